#pragma once
// Enrolment step 2: the codes that the supplier assigned, typed in with a
// check number that catches a typing error.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace Ui {
class TRegistrCodDlg;
}

class TRegistrCodDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRegistrCodDlg(QWidget* owner = nullptr);
    ~TRegistrCodDlg() override;

    QLineEdit* Edit1 = nullptr; // buyer code
    QLineEdit* Edit2 = nullptr; // order sender's code
    QLineEdit* Edit3 = nullptr; // FTP password
    QLineEdit* Edit4 = nullptr; // check number
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The sum of the Windows-1251 codes of the text, each taken as a signed
    // 8-bit number (codes 128 to 255 count as the code less 256).
    static int SumOfCharCodes(const QString& text);
    // The number typed in Edit4 ("%d": 0 without one) equals the sum of the
    // codes of Edit1, Edit2 and Edit3.
    bool CheckNumberMatches() const;
    // 1 all four filled and the check number right, 0 all four filled and
    // it wrong, -1 a field empty; "Ввод" is enabled only for 1.
    int UpdateOkButton();

    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void Edit4Change();
    // The focus left Edit4: a wrong check number is questioned.
    void Edit4Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TRegistrCodDlg* ui;
};

// The codes dialog in use.
extern TRegistrCodDlg* RegistrCodDlg;
