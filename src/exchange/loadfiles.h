#pragma once
// One transfer job of an exchange with the supplier: a file or a file mask to
// upload or download, the folders on both sides, what happens to the file
// afterwards and whether the user may skip the job.

#include "platform/outcome.h"
#include "platform/paths.h"

#include <QString>

class TLoadFiles {
public:
    // Local folders get a trailing separator; an archive move (action 2)
    // without an archive folder becomes "nothing" (0).
    TLoadFiles(int direction, const QString& remoteDir, const QString& remoteFile, const LocalPath& localDir,
               const QString& localFile, const QString& remoteArcDir, const LocalPath& localArcDir, int remoteAction,
               int localAction, bool locked);

    int Direction;         // 0 send (upload), 1 receive (download)
    QString Title;         // the operation as the job grids show it
    QString RemoteDir;     // FTP folder below the root, Web folder or disk folder
    QString RemoteFile;    // receive: a name, or a mask with "*"; send: empty
    LocalPath LocalDir;    // receive: where the files go; send: the file's folder
    QString LocalFile;     // send: full path of the file; receive: empty
    QString RemoteArcDir;  // for RemoteAction 2
    LocalPath LocalArcDir; // for LocalAction 2
    int RemoteAction;      // after a download: 0 nothing, 1 delete, 2 move into RemoteArcDir
    int LocalAction;       // send, after the upload: 0 nothing, 1 delete, 2 move into LocalArcDir;
                           // receive, before it: the same for every file of LocalDir
    int Status = 0;        // 0 pending, 1 done, 2 failed (written by the dialogs)
    bool Enabled = true;   // ticked
    bool Locked;           // the user may not untick it
};

// The local action of a send job once its file reached the supplier:
// What became of a file that went to the supplier.
struct TSentFileEnd {
    // Done, or the notice that tells the user which file stayed and why.
    TOutcome Outcome;
    // An order that changed during the send: it must go again whatever
    // became of its copy at the supplier.
    bool Changed = false;
};

// LocalAction 2 moves the file into LocalArcDir, 1 deletes it. Done when
// that is done, or when the job has none. An order of the send under way
// (ordersend.h) moves only when it is still the file that was sent; one that
// another program moved meanwhile counts as done. Otherwise the file is
// where it was.
TSentFileEnd FinishSentFile(const TLoadFiles& job, const QString& file);

// "The file could not be moved into the folder", with the reason of a code
// of MoveOneFile.
QString NotMovedText(const QString& file, const QString& folder, int code);

// What the user is told of a sent file that FinishSentFile left in place:
// the supplier's copy was taken back (the file was not sent), or it could
// not be and the file went all the same; an order that changed during the
// send is to be sent again.
QString SentFileStaysText(const QString& why, bool takenBack, bool changed = false);

// Whether a file that FinishSentFile left in place counts as sent: only
// when its copy at the supplier stays and it did not change.
inline bool SentFileCounts(bool takenBack, bool changed)
{
    return !takenBack && !changed;
}
