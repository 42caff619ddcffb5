#pragma once
// The new-password dialog: a password typed twice, or both fields emptied to
// remove the password.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace Ui {
class TNewPasswordDlg;
}

class TNewPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNewPasswordDlg(QWidget* owner = nullptr);
    ~TNewPasswordDlg() override;

    QLineEdit* Password = nullptr;
    QLineEdit* Confirm = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // "Изменить" is enabled while both fields are empty or both are filled.
    void PasswordChange();
    // Closes with OK when the two texts agree; otherwise asks again.
    void OKBtnClick();

private:
    Ui::TNewPasswordDlg* ui;
};

// The new-password dialog in use.
extern TNewPasswordDlg* NewPasswordDlg;
