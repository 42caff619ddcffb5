#pragma once
// Enrolment's choice of the road to the supplier: the Internet or the modem.
// For the modem it composes the number to dial from the supplier's number
// and the prefixes of the user's line, stores it, and makes sure that the
// dial-up entry "Zerengal" exists: when it does not, the phonebook's dialog
// for a new entry opens.

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TRadioGroup;

namespace Ui {
class TSetLinkDlg;
}

class TSetLinkDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSetLinkDlg(QWidget* owner = nullptr);
    ~TSetLinkDlg() override;

    TRadioGroup* rgInet = nullptr; // 0 "Интернет", 1 "Модем"
    QGroupBox* groupBoxModem = nullptr;
    QGroupBox* groupBoxPhone = nullptr;
    QGroupBox* groupBoxEntry = nullptr;
    TRadioGroup* rgTonePulse = nullptr;
    QLineEdit* editATS = nullptr;
    QLineEdit* editMejGor = nullptr;
    QLineEdit* editCity = nullptr;
    QCheckBox* cbBeep1 = nullptr;
    QCheckBox* cbBeep2 = nullptr;
    QCheckBox* cbBeep3 = nullptr;
    QLineEdit* EditEntry = nullptr;
    QLineEdit* editUserDialup = nullptr;
    QLineEdit* editPassDialup = nullptr;
    QLineEdit* EditPhone1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void FormCreate();
    void rgInetClick();
    // Rebuilds the number from the prefixes and the stored number.
    void editATSChange();
    void OKBtnClick();

    // The longest stored number that serves as the base of the prefixes.
    static constexpr int kBasePhoneLength = 31;

private:
    void createEntry();

    Ui::TSetLinkDlg* ui;
    QString FBasePhone;
};
