#pragma once
// Folders that someone else writes (an exchange folder on a share, a
// diskette), opened so that no symbolic link below them leads elsewhere.
//
// A guarded root is itself opened as the system resolves it: it may be the
// user's own link (a share linked into the workspace). Every step below it
// is opened so that nothing leads out of the root: a link whose target stays
// below the root is followed, one that leads out (an absolute target, ".."
// above the root) is not (openat2 with RESOLVE_BENEATH, or the same by hand
// step by step where the kernel lacks it), and so is every file read from
// such a folder. An open folder is then reached through its descriptor, so
// that a step turned into a link after the check redirects nothing.
//
// A file renamed into place, or removed, is on the disk only once its folder
// is: until then a power cut may bring back the old name. Every change the
// program counts on afterwards (a record that an order is on its way, the
// settings file, a letter made) syncs its folder when it is done. Folder
// syncs and the removals that depend on them are reported to a recorder
// that tests install.

#include <QString>
#include <QStringList>

#include <functional>

namespace nofollow {

// The guarded roots, in this machine's form (relative ones against the
// current folder). Replaces the earlier list.
void SetGuardedRoots(const QStringList& folders);
QStringList GuardedRoots();

// A path made absolute and cleaned ("." and ".." resolved as text), without
// a trailing separator.
QString Clean(const QString& path);

// The outermost guarded root that holds the path or is it (cleaned), or an
// empty text when none does.
QString RootOf(const QString& path);

// Whether the path lies in a guarded root, the root itself included.
bool IsGuarded(const QString& path);

class Folder {
public:
    // Opens the folder; a folder outside every guarded root is opened as the
    // system resolves it.
    explicit Folder(const QString& path);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the folder is not open, as an errno value: ELOOP when a step below
    // the guarded root is a link that leads out of it (linkStep() names it),
    // ENOENT or ENOTDIR when a step is missing or no folder.
    int error() const { return m_error; }
    QString linkStep() const { return m_linkStep; }
    bool guarded() const { return m_guarded; }
    int fd() const { return m_fd; }
    // The folder as the caller named it, with a trailing separator.
    QString shown() const { return m_shown; }
    // A path, with a trailing separator, through which the program's file
    // functions reach this very folder: for a guarded folder a path through
    // its descriptor, otherwise the path as given.
    QString path() const;
    // Maps a path below path() back to the folder as the caller named it.
    QString shownPath(const QString& pathBelow) const;

    // The names of the folder's ordinary files that match a DOS mask,
    // sorted; hidden names are left out. In a guarded folder a link that
    // leads to an ordinary file below the root counts as that file; links,
    // when given, gets the names of the other links that match (they are
    // not ordinary files here).
    QStringList files(const QString& mask, QStringList* links = nullptr) const;
    // Whether the name is a link in this folder.
    bool isLink(const QString& name) const;
    // Whether the name is a link in a guarded folder that the program does
    // not follow: it leads out of the root, nowhere, or to no ordinary file.
    bool isForeignLink(const QString& name) const;
    // Opens a file of the folder for reading without waiting on a pipe; a
    // link is followed only in a guarded folder and only below the root. -1
    // with errno set (ELOOP for a link not followed, EISDIR or EINVAL for
    // something other than an ordinary file).
    int openRead(const QString& name) const;
    // Removes a file of the folder; a link that the program does not follow
    // stays (false, errno ELOOP), one it follows goes as a name, what it
    // leads to stays. Reported to the recorder.
    bool remove(const QString& name) const;
    // Pushes the folder's entries to the disk. Reported to the recorder.
    // False, errno set, when the disk refused.
    bool sync() const;

private:
    // Opens the name of this folder below the guarded root (see above).
    int openBeneathRoot(const QString& name, int flags) const;

    QString m_shown;
    QString m_linkStep;
    QString m_rel;     // below the guarded root
    int m_rootFd = -1; // the guarded root
    int m_fd = -1;
    int m_error = 0;
    bool m_guarded = false;
};

// Syncs the folder (its names); false when it cannot be opened or synced.
bool SyncFolder(const QString& folder);
// Syncs the folder that holds (or is, with a trailing separator) the path.
bool SyncFolderOf(const QString& path);
// With `on` false no folder sync of the program (these, and those of a
// change of several files) reaches the disk, each is still reported: a
// stand-in for a power cut, and the yardstick of what the syncs cost.
void SetFolderSyncs(bool on);
bool FolderSyncsOn();

// What tests see, one line per step: "sync <folder>" after a folder was
// synced, "remove <file>" before a file is removed, "rename <from> -> <to>"
// before a file is moved. Folders and files as the callers named them,
// cleaned.
using Recorder = std::function<void(const QString& line)>;
void SetRecorder(Recorder recorder);
void Record(const QString& event, const QString& path, const QString& to = QString());

// Opens below the roots step by step even where openat2 is there. For tests.
void SetStepwiseForTests(bool on);

} // namespace nofollow
