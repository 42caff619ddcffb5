/*
 * Builds the login password dialog and its way to the unblock procedure. A left-click on the
 * picture and the btnPass button both run Image1Click. When the unblock dialog is accepted, the
 * code and key it gave are kept for callers to read through UnblockCode and UnblockKey. Whether
 * this dialog is then accepted depends on the key.
 */
#include "passworddlg.h"

#include "app/mainform.h"
#include "app/unblockdlg.h"
#include "platform/dialogs.h"
#include "settings/branding.h"
#include "settings/workspacefiles.h"
#include "ui_passworddlg.h"

#include <QMouseEvent>
#include <QStyle>

TPasswordDlg* PasswordDlg = nullptr;

TPasswordDlg::TPasswordDlg(QWidget* owner) : QDialog(owner), ui(new Ui::TPasswordDlg)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Image1 = ui->Image1;
    Password = ui->Password;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;
    btnPass = ui->btnPass;

    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    LoadImageFromIni(Image1, IniPath);
    // A QLabel has no clicked signal, so a filter catches the left-button release on it.
    Image1->installEventFilter(this);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPass, &QPushButton::clicked, this, &TPasswordDlg::Image1Click);
    Password->setFocus();
}

TPasswordDlg::~TPasswordDlg()
{
    delete ui;
}

bool TPasswordDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Image1Click();
        // Returning true consumes the release, so the label does nothing more with it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPasswordDlg::Image1Click()
{
    {
        // The unblock dialog lives in its own block, so it is destroyed before this dialog can be
        // accepted.
        TUnBlockDlg dlg(this);
        if (dialogs::ExecModal(&dlg) == QDialog::Accepted) {
            // A cancelled unblock dialog leaves the values of an earlier accepted one in place.
            FUnblockCode = dlg.editCod->text();
            FUnblockKey = dlg.KeyText();
        }
    }
    // A typed key begins with a digit; a blank one leaves the dialog open.
    if (!FUnblockKey.isEmpty() && FUnblockKey.at(0) >= QLatin1Char('0'))
        accept();
}
