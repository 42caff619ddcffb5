/*
 * Thin wrappers that open each exchange dialog with the main window as owner and turn its outcome
 * into what the exchange commands expect. The disk dialog's result of 1 becomes mrOk and any other
 * becomes mrCancel, and the FTP result is copied field by field into FtpDialogResult.
 */
#include "exchangedialogs.h"

#include "docs/formnews.h"
#include "exchange/letterdlg.h"
#include "exchange/linkdisk.h"
#include "exchange/formsendmail.h"
#include "exchange/linkftp.h"
#include "exchange/linkhttp.h"
#include "platform/dialogs.h"
#include "settings/shell.h"

int RunDiskDialog(QList<TLoadFiles*>& jobs)
{
    TLinkDisk dialog(ShellWindow());
    return dialog.ExecWithJobs(jobs) == 1 ? mrOk : mrCancel;
}

FtpDialogResult RunFtpDialog(QList<TLoadFiles*>& jobs, bool useModem)
{
    const LinkFtpResult r = RunLinkFtp(jobs, useModem);
    return {r.modalResult, r.jobCount, r.lastOk};
}

int RunHttpDialog(QList<TLoadFiles*>& jobs)
{
    return RunLinkHttp(jobs);
}

int RunMailDialog(bool orderMode)
{
    return RunSendMail(orderMode);
}

bool RunLetterDialog(QStringList& attachments)
{
    TFormLetter dialog(ShellWindow());
    if (dialogs::ExecModal(&dialog) != QDialog::Accepted)
        return false;
    // Appended, so entries already in the caller's list stay ahead of the letter's files.
    attachments << dialog.Files();
    return true;
}

void ShowNewsViewer(const QString& newsFile)
{
    // The viewer frees itself when it closes.
    dialogs::ExecModal(new TFormNews(newsFile, ShellWindow()));
}
