#pragma once
// One running program per workspace.
//
// The workspace (the program's current folder) holds the INI file, the
// orders and everything received; two programs on one workspace would
// overwrite each other's files. The lock is taken on a file in the folder
// and held by the operating system for this process: it ends with the
// process however the process ends, so a killed program never blocks the
// next start.

#include <QString>

namespace workspacelock {

// The lock file's name; it matches no mask of the program or the supplier.
extern const QString FileName;

enum class Result {
    Taken,    // this process holds the workspace now (or held it already)
    Busy,     // another running program holds it
    Failed,   // the lock file cannot be made or locked
};

// Takes the workspace in `folder` for the rest of this process's life.
// A second call for the same folder in the same process returns Taken.
// `error` receives the system's reason when the result is Failed.
Result Acquire(const QString& folder, QString* error = nullptr);

// How long a change waits for another program's change of the same folder.
inline constexpr int kFolderWaitMs = 10000;

// A lock on a folder whose files are being changed, held for the change.
// Programs of two workspaces that share a folder (an order folder on a share)
// take turns in it, and the start-up sweep leaves a change alone while its
// program still runs. The lock belongs to the folder's open handle: it ends
// with the process however the process ends. One process may take a folder
// again while it holds it. Where the file system knows no such locks the
// folder counts as held.
class TFolderLock {
public:
    // Waits up to `waitMs` for another program's lock on the folder.
    explicit TFolderLock(const QString& folder, int waitMs = kFolderWaitMs);
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    bool Held() const { return m_held; }
    // The system's error code when not held (EWOULDBLOCK: another program
    // holds the folder).
    int Error() const { return m_error; }

private:
    QString m_key;
    bool m_held = false;
    int m_error = 0;
};

} // namespace workspacelock
