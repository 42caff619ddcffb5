/*
 * Starts outside programs from a program name or a command line, always with an argument list and
 * never through a shell. SplitCommandLine breaks a command line into arguments and ResolveProgram
 * finds the program file. checkRunnable vets that file, and then StartProcess or RunAndWait passes
 * the resolved path and the arguments to QProcess. WinExec chains the split and StartProcess, then
 * maps the result to small legacy codes. RunsOnThisSystem adds a look at the file's first bytes.
 */
#include "process.h"

#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QStringList SplitCommandLine(const QString& commandLine)
{
    QStringList out;
    QString cur;
    bool inQuotes = false;
    bool have = false;
    const qsizetype n = commandLine.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = commandLine.at(i);
        // A run of backslashes is measured first, because they pair up only when a quote follows.
        // Three backslashes and a quote give count 3: 3/2 = 1 backslash, and since 3 is odd the
        // quote is literal. Two backslashes and a quote give one backslash, and the quote is left
        // to toggle quoting.
        if (c == QLatin1Char('\\')) {
            qsizetype k = i;
            while (k < n && commandLine.at(k) == QLatin1Char('\\'))
                ++k;
            const qsizetype count = k - i;
            if (k < n && commandLine.at(k) == QLatin1Char('"')) {
                cur += QString(count / 2, QLatin1Char('\\'));
                if (count % 2) {
                    cur += QLatin1Char('"');
                    i = k;
                } else {
                    // Setting i to k - 1 lets the loop's ++i land on the quote, so the next pass
                    // toggles inQuotes.
                    i = k - 1;
                }
            } else {
                cur += QString(count, QLatin1Char('\\'));
                i = k - 1;
            }
            have = true;
        } else if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            // Setting have here makes a bare pair of quotes produce an empty argument rather than
            // nothing.
            have = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !inQuotes) {
            // A run of blanks outside quotes ends at most one argument, because have is reset
            // after each push.
            if (have) {
                out << cur;
                cur.clear();
                have = false;
            }
        } else {
            cur += c;
            have = true;
        }
    }
    if (have)
        out << cur;
    return out;
}

namespace {

// A bare name along PATH. Only absolute folders count: an empty or
// relative entry would stand for the current folder.
QString findOnPath(const QString& name)
{
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
}

} // namespace

QString ResolveProgram(const QString& program)
{
    if (program.isEmpty())
        return QString();
    // A slash, a backslash or a drive colon as in "C:" means the name carries a folder, so it is
    // never searched along PATH.
    const bool hasFolder = program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\'))
                           || (program.size() >= 2 && program.at(1) == QLatin1Char(':'));
    QStringList candidates{program};
    // A name like "tool.exe" is tried as given and then as "tool"; the first hit wins.
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        candidates << program.left(program.size() - 4);
    for (const QString& cand : candidates) {
        if (hasFolder) {
            // never a path relative to the current folder
            if (!QDir::isAbsolutePath(NativePath(cand)))
                continue;
            const QString p = FindFileNoCase(cand);
            // An empty result means no file matched, and the next candidate is tried.
            if (!p.isEmpty())
                return QFileInfo(p).absoluteFilePath();
            continue;
        }
        const QString onPath = findOnPath(cand);
        if (!onPath.isEmpty())
            return onPath;
    }
    return QString();
}

namespace {

// 0 when the file can be started, else the reason as a system error code.
int checkRunnable(const QString& path)
{
    // The result is 2 for a missing file, including an empty path from a failed resolve. It is 5
    // for a folder or for a file without the right to run it.
    if (path.isEmpty())
        return 2;
    const QFileInfo fi(path);
    if (!fi.exists())
        return 2;
    if (!fi.isFile() || !fi.isExecutable())
        return 5;
    return 0;
}

} // namespace

bool RunsOnThisSystem(const QString& path)
{
    if (checkRunnable(path) != 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    // Only ELF binaries and scripts starting with "#!" pass. Any other file fails even when it may
    // be run.
    return head == QByteArray("\x7f" "ELF", 4) || head.startsWith("#!");
}

int StartProcess(const QString& program, const QStringList& arguments, const QString& workingDir)
{
    const QString path = ResolveProgram(program);
    if (const int why = checkRunnable(path))
        return why;
    QProcess p;
    p.setProgram(path);
    p.setArguments(arguments);
    // A detached start falls back to the current folder explicitly. RunAndWait instead leaves
    // QProcess's default when no folder is given.
    p.setWorkingDirectory(workingDir.isEmpty() ? QDir::currentPath() : NativePath(workingDir));
    p.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    // A start that fails after the checks have passed is reported as 193.
    if (!p.startDetached(&pid))
        return 193;
    return 0;
}

int WinExec(const QString& commandLine)
{
    const QStringList parts = SplitCommandLine(commandLine);
    if (parts.isEmpty())
        return 0;
    const int r = StartProcess(parts.first(), parts.mid(1));
    switch (r) {
    // A success becomes 33, which is above 31. Codes 2 and 5 from checkRunnable pass through, and
    // anything else, such as 193, becomes 11.
    case 0: return 33;
    case 2: return 2;
    case 5: return 5;
    default: return 11;
    }
}

RunResult RunAndWait(const QString& program, const QStringList& arguments, const QString& workingDir,
                     int timeoutMs)
{
    RunResult res;
    const QString path = ResolveProgram(program);
    if (const int why = checkRunnable(path)) {
        res.errorCode = why;
        return res;
    }
    QProcess p;
    p.setProgram(path);
    p.setArguments(arguments);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(NativePath(workingDir));
    // With merged channels, readAll returns standard output and standard error together.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted()) {
        res.errorCode = 193;
        return res;
    }
    res.started = true;
    // On timeout the child is killed and waited for. started stays true, finished stays false and
    // exitCode stays -1, while output keeps whatever was produced.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        res.output = p.readAll();
        return res;
    }
    res.finished = p.exitStatus() == QProcess::NormalExit;
    res.exitCode = p.exitCode();
    res.output = p.readAll();
    return res;
}

QString LaunchErrorText(int code, const QString& commandLine)
{
    return QString::asprintf("Ошибка #%d при выполнении команды ", code) + QLatin1Char('"') + commandLine
           + QLatin1Char('"');
}
