#pragma once
// The dialog of a dial-up phonebook entry: its name, the modem's device and
// the entry's telephone number. A new entry takes a name that the phonebook
// does not have yet; an existing one keeps its name.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TRasEntryDlg;
}

class TRasEntryDlg : public QDialog {
    Q_OBJECT
public:
    // newEntry: the name is typed; otherwise it is shown and kept.
    explicit TRasEntryDlg(bool newEntry, QWidget* owner = nullptr);
    ~TRasEntryDlg() override;

    QLineEdit* editName = nullptr;
    QComboBox* cbDevice = nullptr;
    QLineEdit* editPhone = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Checks the name of a new entry and closes with OK when it may be used.
    void OKBtnClick();

    QString EntryName() const;
    QString DeviceName() const;
    QString PhoneNumber() const;

private:
    Ui::TRasEntryDlg* ui;
    bool FNewEntry;
};
