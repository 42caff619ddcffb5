#pragma once
// What a killed run left in the workspace, dealt with at the next start.

#include "platform/outcome.h"

#include <QString>
#include <QStringList>

// The folders of the workspace the program writes into: the working folder
// and every local folder the INI file names by a key the program knows
// (with the defaults of the folders the program uses when their keys are
// missing), each once, in the one local form every reader uses. A folder in
// one of the supplier's folders (the folder road's) is none of them; no
// change is recovered there.
QStringList WorkspaceFolders(const QString& iniPath);

// Completes or puts back every change of several files a killed run left
// unfinished, and removes every temporary file or folder it left (the
// program's temporary names only), in the folders of the workspace. Runs at
// start-up before anything reads them; a folder whose change another running
// program holds is left alone. What the start tells the user comes back: a
// supplier's folder that is the working folder or holds it, and the
// workspace's folders the sweep could not visit because they lie in a
// supplier's folder.
TOutcome SweepWorkspace(const QString& iniPath);
