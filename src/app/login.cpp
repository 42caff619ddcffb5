// Login at start-up and before the settings.

#include "app/mainform.h"
#include "app/passworddlg.h"
#include "app/unblockcode.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "settings/inikeys.h"
#include "settings/scrambler.h"
#include "settings/workspacefiles.h"

#include <QLineEdit>

// Returns true when this start must be refused and sets FAdmin to the rights granted; FLoginFailed
// ends equal to the result on every path.
bool TMainForm::LoginFailed()
{
    QString admin;
    QString user;
    {
        // The INI object lives only inside this block, so it is closed before the dialog runs.
        TIniFile ini(IniPath);
        admin = UnscramblePassword(inikeys::Read(ini, inikeys::PassAdmin));
        user = UnscramblePassword(inikeys::Read(ini, inikeys::PassUser));
    }
    // No administrator password: no question, full rights.
    if (admin.isEmpty()) {
        FAdmin = true;
        FLoginFailed = false;
        return false;
    }

    // Refusal is assumed; only a matching password or unblock key below clears it, so Cancel or a
    // wrong entry refuses.
    FLoginFailed = true;
    TPasswordDlg dlg(this);
    // PasswordDlg points at the local dialog only while it runs and is reset before returning.
    PasswordDlg = &dlg;
    if (dialogs::ExecModal(&dlg) == QDialog::Accepted) {
        if (dlg.UnblockKey().isEmpty()) {
            const QString typed = dlg.Password->text();
            // The administrator password is checked first, so if both stored passwords are equal
            // the login gets administrator rights.
            if (typed == admin) {
                FAdmin = true;
                FLoginFailed = false;
            } else if (typed == user) {
                FAdmin = false;
                FLoginFailed = false;
            }
        } else if (UnblockKeyForCode(dlg.UnblockCode()) == dlg.UnblockKey()) {
            // Unblocked: operator rights; the stored passwords stay.
            FAdmin = false;
            FLoginFailed = false;
        }
    }
    PasswordDlg = nullptr;
    return FLoginFailed;
}
