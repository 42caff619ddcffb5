#pragma once
// The exchange dialogs as the exchange commands show them: each call creates
// the dialog of a channel with the main form as owner, hands it the caller's
// job list, shows it modally and releases it once its results are read. The
// caller keeps the jobs and deletes them afterwards.

#include "platform/modalresults.h"

#include <QList>
#include <QStringList>

class TLoadFiles;

// The diskette and folder dialog.
int RunDiskDialog(QList<TLoadFiles*>& jobs);

// The FTP dialog, with or without the modem dial-up; besides its result the
// number of its job rows and whether the last transfer succeeded.
struct FtpDialogResult {
    int modalResult = mrCancel;
    int jobCount = 0;
    bool lastOk = false;
};
FtpDialogResult RunFtpDialog(QList<TLoadFiles*>& jobs, bool useModem);

// The Web dialog.
int RunHttpDialog(QList<TLoadFiles*>& jobs);

// The e-mail dialog, for the orders or for a free letter; OK when the
// message was sent.
int RunMailDialog(bool orderMode);

// The letter dialog; on OK the files to send (the packed letter) are
// appended to attachments.
bool RunLetterDialog(QStringList& attachments);

// The news viewer for a news file.
void ShowNewsViewer(const QString& newsFile);
