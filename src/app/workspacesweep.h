#pragma once
// What a killed run left in the workspace, dealt with at the next start.

#include <QString>
#include <QStringList>

// The folders of the workspace the program writes into: the working folder
// and every local folder the INI file names (with the defaults of the
// folders the program uses when their keys are missing), each once.
QStringList WorkspaceFolders(const QString& iniPath);

// Completes or puts back every change of several files a killed run left
// unfinished, and removes every temporary file or folder it left, in the
// folders of the workspace. Runs at start-up before anything reads them.
void SweepWorkspace(const QString& iniPath);
