#pragma once
// Changes of several files at once.
//
// TFolderChange replaces, adds and removes files of one folder (and of its
// sub-folders) all together or not at all, also when the program is killed
// on the way:
//  1. every new file is written in full, and pushed to the disk, into a
//     hidden work folder inside the folder (under a temporary name, see
//     tempnames.h); many staged files go to the disk with one sync of the
//     file system;
//  2. a journal naming each file's place is written there and pushed to the
//     disk: from now on the change counts as made;
//  3. each old file is set aside into the work folder and the new one
//     renamed into its place;
//  4. the journal goes, then the work folder with the old files.
// A change interrupted before step 2 left nothing but its work folder; one
// interrupted later is completed, or put back when a file cannot take its
// place. A change that fails in step 3 (a rename refused) puts the old
// files back, and one killed while it does so is put back. RecoverFolder does this for a folder; a TFolderChange does it for
// its folder before it starts, and the start-up sweep for the workspace.
//
// A change holds the folder's lock (workspacelock::TFolderLock) from its
// start to its end, so that programs sharing the folder take turns and a
// change is recovered only once its program is gone. Its work folder names
// the computer and the process that made it: where the file system knows
// no folder locks, a change is recovered only when that process of this
// computer no longer runs; one of another computer, of a process that still
// runs, or that names none (an earlier version's) is left as it is, and
// each recovery says so. It names each place
// once. Recovery goes through no link: the work folder, its journal and
// every place the journal names are opened name by name without following
// one, and a journal that names a place twice, outside its folder or
// through a link leaves its work folder as it is, with a message. An old
// file is never removed unless its successor took its place. A change
// that can neither be completed nor put back keeps its work folder, and
// every later recovery says which file waits there and why.

#include "platform/outcome.h"
#include "platform/workspacelock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace filechange {
struct Journal;
}

// Every name in the folder but "." and "..": one pass over its names,
// unsorted, nothing read but the names.
QStringList NamesIn(const QString& folder);

// Pushes a written file to the disk; false, errno set, when the disk refused
// the bytes. `path` names the file for the tests' fault seam (faults.h).
bool SyncFile(int fd, const QString& path = QString());

class TFolderChange {
public:
    // A change in the folder (it is not made when missing). Recovers what an
    // interrupted change left in it.
    explicit TFolderChange(const QString& folder);
    // An uncommitted change leaves nothing behind.
    ~TFolderChange();
    TFolderChange(const TFolderChange&) = delete;
    TFolderChange& operator=(const TFolderChange&) = delete;

    // Makes the work folder (Write does it when needed). False, with the
    // system's error code.
    bool Open(int* err = nullptr);
    // A folder inside the work folder where the caller may make the new
    // files itself (Open first).
    QString StagingFolder() const;

    // A new file with these bytes at `target` (a path in the folder or one
    // of its sub-folders). It keeps the permissions of the file it
    // replaces; `mode` (as for chmod) when not negative. A failure, with
    // the notice for the user (a simple box's), when it cannot be written.
    TOutcome Write(const QString& target, const QByteArray& bytes, int mode = -1);
    // The same for a file that must be new: the change fails when a file
    // is at `target` by the time it is made.
    TOutcome WriteNew(const QString& target, const QByteArray& bytes);
    // The complete file `staged`, made inside StagingFolder(), goes to
    // `target`. `present`, when the caller knows it from a listing of the
    // folder made after the change began: whether something is at `target`.
    void Place(const QString& staged, const QString& target, int present = -1);
    // The file at `target` goes.
    void Remove(const QString& target);
    // A sub-folder to be made (missing parents first; before the files
    // written into it).
    void MakeFolder(const QString& folder);

    // Makes the change. A failure, with the notice for the user, when it
    // could not: then nothing changed. A change stopped as if the program
    // were killed fails with nothing to tell. A change that names one place
    // twice is refused.
    TOutcome Commit();

    const QString& Folder() const { return m_folder; }
    // After a Commit that failed because the folder of a placed file could
    // not be pushed to the disk: why not (an errno value); the change was
    // put back. Otherwise 0.
    int SyncError() const { return m_syncError; }

private:
    struct Entry {
        QString target;  // absolute
        QString staged;  // absolute; empty for a removal
        bool synced;     // the staged file is known to be on the disk
        QString shown;   // the target as the caller named it
        bool fresh;      // no file may be at the target
        int present = -1; // something is at the target, as the caller knows
    };
    // The file a failure of the whole change is told by: the first one.
    QString shownFile() const;
    // The failure "the file cannot be written" for the system's error.
    static TOutcome refused(const QString& file, int err);
    // The change stopped by the test hook as if the program were killed:
    // it is abandoned as it is, with nothing to tell.
    TOutcome stopped();

    // The steps of Commit, in their order; those that can fail say why.
    // The journal: each place once, as a path below the folder, with
    // whether a file is there now.
    TOutcome planJournal(filechange::Journal& journal) const;
    // The new files made in the staging folder, and the folders they are
    // in, pushed to the disk.
    TOutcome syncStaged() const;
    // The journal written and pushed to the disk under a temporary name...
    TOutcome writeJournal(const filechange::Journal& journal) const;
    // ...and under its own: from here on the change counts as made.
    TOutcome nameJournal() const;
    // The new folders made, each old file set aside into the work folder and
    // each new one renamed into its place; a refusal puts everything back.
    TOutcome placeFiles(const filechange::Journal& journal);
    // Puts back what placeFiles did, after `path` was refused for `err`.
    TOutcome putBack(const filechange::Journal& journal, const QString& path, int err);
    // Each folder a file was placed in pushed to the disk; a failure puts
    // everything back and is kept for SyncError.
    TOutcome syncTargets(const filechange::Journal& journal);
    // The journal removed: the change is made.
    void dropJournal() const;
    // The work folder removed with what was set aside in it.
    void dropWork();

    QString m_folder;
    workspacelock::TFolderLock m_lock;
    QString m_work;
    QList<Entry> m_entries;
    QStringList m_folders;
    bool m_abandoned = false;
    int m_workFd = -1; // the work folder, open since it was made
    int m_syncError = 0;
};

// Completes or puts back every change left in the folder by a program that
// was killed; removes their work folders. A change whose files could not be
// moved either way keeps its work folder for the next try, and the user is
// told which file waits. Nothing is done while another program changes the
// folder.
void RecoverFolder(const QString& folder);

// RecoverFolder, then removes every other temporary file or folder of the
// program's in the folder (not in its sub-folders), in one pass over the
// folder's names.
void SweepFolder(const QString& folder);

// Where a change that waits is told (see RecoverFolder): the program's top
// level hands the teller of its windows; none, and it is not told.
void SetRecoveryTeller(TTeller* teller);

// Folders (the supplier's) in which no change is recovered: a work folder
// found there is left as it is. Paths in canonical form.
void SetForeignFolders(const QStringList& folders);

// Removes the temporary files that stand for the file `name` in the folder
// (those made with it as their hint, and the hidden "." + name + ".XXXXXX"
// of earlier versions).
void RemoveTempsFor(const QString& folder, const QString& name);

namespace filechange::testing {
// Stops the next changes (and their putting back) after `steps` steps on
// the disk as if the program had been killed there: the change is abandoned
// as it is, Commit returns false and nothing is cleaned up. It sets the kill
// hook (killpoint) to count the steps; negative: no stop, and the hook goes
// when it is this one.
void StopAfter(int steps);
// Whether a change was stopped since the last StopAfter.
bool Stopped();
// Syncs of files and folders (of folders alone), and passes over a folder's
// names (folderlisting), since the last ResetCounts.
int Syncs();
int FolderSyncs();
int Listings();
void ResetCounts();
} // namespace filechange::testing
