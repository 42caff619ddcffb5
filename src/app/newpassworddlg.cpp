/*
 * Runs the new-password dialog: both fields accept only Windows-1251 text, OK is enabled only
 * while the two fields are both empty or both filled, and the dialog closes with OK only when the
 * two texts match. PasswordChange runs on every edit of either field.
 */
#include "newpassworddlg.h"

#include "platform/cp1251validator.h"
#include "platform/msgbox.h"
#include "ui_newpassworddlg.h"

TNewPasswordDlg* NewPasswordDlg = nullptr;

TNewPasswordDlg::TNewPasswordDlg(QWidget* owner) : QDialog(owner), ui(new Ui::TNewPasswordDlg)
{
    ui->setupUi(this);
    Password = ui->Password;
    Confirm = ui->Confirm;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;
    // The stored form holds Windows-1251 characters only.
    Password->setValidator(new Cp1251Validator(Password));
    Confirm->setValidator(new Cp1251Validator(Confirm));
    connect(Password, &QLineEdit::textChanged, this, &TNewPasswordDlg::PasswordChange);
    connect(Confirm, &QLineEdit::textChanged, this, &TNewPasswordDlg::PasswordChange);
    connect(OKBtn, &QPushButton::clicked, this, &TNewPasswordDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Sets OK's starting state; with both fields empty, OK begins enabled.
    PasswordChange();
}

TNewPasswordDlg::~TNewPasswordDlg()
{
    delete ui;
}

void TNewPasswordDlg::PasswordChange()
{
    OKBtn->setEnabled(Password->text().isEmpty() == Confirm->text().isEmpty());
}

void TNewPasswordDlg::OKBtnClick()
{
    // Two empty fields match here, so accepting them leaves an empty password in the dialog.
    if (Password->text() != Confirm->text()) {
        msgbox::Application(QStringLiteral("Повторите попытку."), QStringLiteral("Ошибка"), msgbox::MB_OK);
        return;
    }
    accept();
}
