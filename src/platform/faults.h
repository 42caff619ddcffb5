#pragma once
// A seam in the file-system layer through which tests make one call fail as
// a failing disk or a poorer file system would: a sync that reports an I/O
// error or a full disk, a refused rename, a file system without folder locks
// or without renaming that never replaces. The program sets no hook, and then
// a call costs one test of an empty function.

#include <QString>

#include <functional>

namespace faults {

enum class Call {
    FileSync,        // a written file pushed to the disk
    FolderSync,      // a folder's names pushed to the disk
    StagedSync,      // the files a change staged, pushed to the disk before its journal
    PlacedSync,      // a folder a change placed its files in, pushed to the disk (a folder sync too)
    Rename,          // a file taking its final name
    Write,           // bytes written into a file
    FolderLock,      // the lock on a folder (flock)
    RenameNoReplace, // a rename that must not replace what is at the target
};

// The hook answers with the error (errno value) the call fails with, or 0
// when it goes as usual. `path` names the file or folder where the caller
// knows it.
using Hook = std::function<int(Call call, const QString& path)>;
void SetHook(Hook hook);

// The error the hook gives the call, or 0; with no hook, 0.
int Injected(Call call, const QString& path = QString());

} // namespace faults
