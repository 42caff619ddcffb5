#pragma once
// Starting outside programs: always with an argument list, never through a
// shell.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Splits a command line by the Windows rules: blanks separate arguments,
// double quotes group, backslashes escape only before a quote.
QStringList SplitCommandLine(const QString& commandLine);

// Where a program name is found: a name with a folder is taken as a path
// (stored form accepted) when it is absolute; a bare name is looked up
// along the absolute folders of PATH, with and without an ".exe" ending.
// Never in the current folder, where received files land. Empty when not
// found.
QString ResolveProgram(const QString& program);

// Starts a command line (program and arguments split as above), not waited
// for. Like the system's simple program start it returns a value above 31 on
// success, or an error code below 32: 2 the program was not found, 5 it may
// not be run, 11 it is not a program, 0 nothing to start.
int WinExec(const QString& commandLine);

// Starts a program with arguments, not waited for. 0 on success, else a
// system error code (2 not found, 5 access denied, 193 not a program).
int StartProcess(const QString& program, const QStringList& arguments,
                 const QString& workingDir = QString());

// Whether this system can start the file as a program: a file the user may
// run that is one of this system's programs or a script ("#!"). A Windows
// program, or a file without the right to run it, is not.
bool RunsOnThisSystem(const QString& path);

struct RunResult {
    bool started = false;  // the program could be started
    bool finished = false; // it ended before the time limit
    int exitCode = -1;
    int errorCode = 0; // as StartProcess when not started
    QByteArray output; // standard output and error, merged
};
// Runs a program with arguments and waits for it (up to timeoutMs; -1 for no
// limit). A program still running at the limit is killed.
RunResult RunAndWait(const QString& program, const QStringList& arguments,
                     const QString& workingDir = QString(), int timeoutMs = -1);

// "Ошибка #N при выполнении команды " followed by the command line in
// double quotes.
QString LaunchErrorText(int code, const QString& commandLine);
