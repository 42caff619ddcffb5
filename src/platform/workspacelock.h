#pragma once
// One running program per workspace.
//
// The workspace (the program's current folder) holds the INI file, the
// orders and everything received; two programs on one workspace would
// overwrite each other's files. The lock is taken on a file in the folder
// and held by the operating system for this process: it ends with the
// process however the process ends, so a killed program never blocks the
// next start.

#include <QByteArray>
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
// A second call for the same folder in the same process returns Taken. A
// lock that fails is no reason to keep the program from starting: nothing
// is told of it.
Result Acquire(const QString& folder);

// How long a change waits for another program's change of the same folder
// when no waiter (below) is set.
inline constexpr int kFolderWaitMs = 10000;

// The program that made a folder's lock or a change's work folder: its
// computer and its process. Where a file system knows no folder locks, this
// is all that tells whether the program is gone.
struct TOwner {
    QString Host;    // the computer's name
    QString Machine; // the computer's identity, when the system tells it
    QString Boot;    // the identity of the computer's current run
    qint64 Pid = 0;
    quint64 Start = 0; // when the process started, in clock ticks since the boot

    // This process.
    static TOwner Self();
    // As a small text file holds it, and read back; false for a text that
    // names no computer or no process.
    QByteArray Bytes() const;
    static bool Parse(const QByteArray& bytes, TOwner& out);

    enum class State {
        Gone,      // a process of this computer that no longer runs
        Running,   // a process of this computer that runs (or may: its number is in use)
        Elsewhere, // a process of another computer: whether it runs cannot be told
    };
    State Judge() const;
    // "компьютер <host>, процесс <pid>", for the user.
    QString Text() const;
};

// Where a file system knows no folder locks, a folder is held by a folder
// of this name made inside it, holding its owner. The folder change's own
// temporaries never take this name.
extern const QString LockFolderName;

// Told while a change waits for another program's lock. The program's
// windows set one that keeps the window alive, says so and lets the user
// give up; without one a change waits kFolderWaitMs and gives up.
class TFolderWaiter {
public:
    virtual ~TFolderWaiter() = default;
    // The folder is held by another program: called again and again while
    // this one waits, each call taking a short while; false gives up.
    virtual bool Waiting(const QString& folder) = 0;
    // The wait is over: the folder is taken, or given up.
    virtual void WaitOver() = 0;
};
void SetFolderWaiter(TFolderWaiter* waiter);
TFolderWaiter* FolderWaiter();

// A lock on a folder whose files are being changed, held for the change.
// Programs of two workspaces that share a folder (an order folder on a share)
// take turns in it, and the start-up sweep leaves a change alone while its
// program still runs. The lock belongs to the folder's open handle: it ends
// with the process however the process ends. One process may take a folder
// again while it holds it. Where the file system knows no such locks, the
// lock is a folder made inside the folder that names its owner
// (LockFolderName); a lock of a program of this computer that no longer
// runs is taken over, one of another computer is waited for. Where not even
// that can be made (a folder that cannot be written), the folder counts as
// held, as it always did.
class TFolderLock {
public:
    // Waits for another program's lock on the folder: through the waiter
    // when one is set, else up to `waitMs`; 0 does not wait.
    explicit TFolderLock(const QString& folder, int waitMs = kFolderWaitMs);
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    bool Held() const { return m_held; }
    // Whether the system's own lock is held: then no other program's change
    // runs in the folder. Otherwise (a lock folder, or a folder that counts
    // as held) a change left in the folder is taken for abandoned only
    // when its owner is known to be gone.
    bool SystemLock() const { return m_system; }
    // The system's error code when not held (EWOULDBLOCK: another program
    // holds the folder).
    int Error() const { return m_error; }

private:
    QString m_key;
    bool m_held = false;
    bool m_system = false;
    int m_error = 0;
};

} // namespace workspacelock
