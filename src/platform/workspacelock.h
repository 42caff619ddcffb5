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

} // namespace workspacelock
