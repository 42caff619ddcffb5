#pragma once
// Named system calls that tests make fail, as a full or failing disk would:
// the one hook answers the error (an errno value) a call on a path is to
// fail with, or 0 to let it run. The program sets none, and then a call costs one test
// of a pointer. The calls are named where they are made: "sync-folder" (a
// folder's names pushed to the disk), "sync-staged" (the staged files of a
// change), "sync-placed" (the folders a change placed its files in).

#include <QString>

namespace faultpoint {

using Hook = int (*)(const char* call, const QString& path);

void SetHook(Hook hook);
// The error the hook wants this call on the path to fail with; 0 to let it
// run.
int Injected(const char* call, const QString& path);

} // namespace faultpoint
