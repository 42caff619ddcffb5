/*
 * Sets up and resets the test hooks of the program's platform layer, and gives tests a scratch
 * workspace and file helpers. init runs once per test program and ends with resetHooks, which
 * clears message-box and dialog state, print output, format settings, kill points, sync limits and
 * failure hooks. KillAt and FailAt install hooks that throw Killed at a named step or make one
 * matching file-system call return an error. Workspace makes a temporary folder the current folder
 * while it lives, and writes files into it as Windows-1251 with CR LF line ends.
 */
#include "testsupport.h"

#include "app/orderwindows.h"
#include "platform/filechange.h"
#include "platform/cp1251.h"
#include "platform/dialogs.h"
#include "platform/faults.h"
#include "platform/fonts.h"
#include "platform/killpoint.h"
#include "platform/msgbox.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "platform/printing.h"
#include "platform/sysutils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>

#include <optional>

namespace pelmartest {

void init()
{
    // Fonts and window connections are set up before the test modes, so boxes and dialogs shown
    // later are recorded rather than shown.
    fonts::SetUp();
    ConnectOrderWindows();
    msgbox::SetTestMode(true);
    dialogs::SetTestMode(true);
    // as the program's top level does: a change that waits is told in a box
    SetRecoveryTeller(&msgbox::Teller());
    // Clearing last keeps init's state equal to the state each later resetHooks call leaves
    // behind.
    resetHooks();
}

void resetHooks()
{
    msgbox::ClearTestState();
    dialogs::ClearTestState();
    printing::SetTestOutputFile(QString());
    ResetFormatSettings();
    KillAt(nullptr);
    FailAt(nullptr);
    filechange::testing::StopAfter(-1);
    faults::SetHook({});
}

namespace {
// Holds a copy of the step, so the caller's string need not outlive the call.
QByteArray g_killStep;
bool killHere(const char* step)
{
    // Reaching the chosen step throws, and the throw carries the step's name to the test that
    // catches Killed.
    if (g_killStep == step)
        throw Killed{g_killStep};
    return false;
}
} // namespace

void KillAt(const char* step)
{
    g_killStep = step;
    // The hook is installed only for a non-null step; KillAt(nullptr) removes it and leaves
    // g_killStep empty.
    killpoint::SetHook(step ? killHere : nullptr);
}

namespace {
// The calls of the file-system layer's fault seam by the names set-up
// lines give them.
std::optional<faults::Call> callNamed(const char* name)
{
    static const std::pair<const char*, faults::Call> names[] = {
        {"sync-file", faults::Call::FileSync},     {"sync-folder", faults::Call::FolderSync},
        {"sync-staged", faults::Call::StagedSync}, {"sync-placed", faults::Call::PlacedSync},
        {"rename", faults::Call::Rename},          {"write", faults::Call::Write},
    };
    for (const auto& [n, call] : names)
        if (qstrcmp(n, name) == 0)
            return call;
    // An unknown name stops the test program, so FailAt's dereference of the result is reached
    // only when a call was found.
    qFatal("no call named %s", name);
}
} // namespace

void FailAt(const char* call, int error, const QString& path)
{
    if (!call) {
        faults::SetHook({});
        return;
    }
    const faults::Call which = *callNamed(call);
    // The mutable failed flag makes the hook fire once: the first call of that kind whose path
    // contains `path` gets `error`, and every call after it gets 0.
    faults::SetHook([which, error, path, failed = false](faults::Call c, const QString& where) mutable {
        if (failed || c != which || !where.contains(path))
            return 0;
        failed = true;
        return error;
    });
}

Workspace::Workspace() : m_oldCurrent(QDir::currentPath())
{
    // m_dir is declared before m_oldCurrent, so the temporary folder already exists when it
    // becomes the current folder.
    QDir::setCurrent(m_dir.path());
}

Workspace::~Workspace()
{
    // The earlier current folder is restored first, so the scratch folder is no longer current
    // when it is removed.
    QDir::setCurrent(m_oldCurrent);
    // A folder a test made read-only is emptied all the same.
    QDirIterator it(m_dir.path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile dir(it.next());
        // Owner write permission on every folder lets m_dir's destructor, which runs after this
        // body, delete what those folders hold.
        dir.setPermissions(dir.permissions() | QFileDevice::WriteOwner);
    }
}

void writeBuyerIni(const Workspace& ws, const QStringList& extra)
{
    // MainDir is this program's folder, and the extra lines follow Customer, so they stay in the
    // [Client] section unless they open a new one.
    ws.writeIni(QStringList{QStringLiteral("[Update]"), QStringLiteral("MainDir=") + ProgramFolder(),
                            QStringLiteral("[Client]"), QStringLiteral("Buyer=77;Аптека;"), QStringLiteral("Customer=12;")}
                + extra);
}

QStringList shownTexts()
{
    QStringList out;
    for (const msgbox::Shown& s : msgbox::TakeShown())
        out << s.text;
    return out;
}

void printToPdf(const QString& pdf, bool defaultPrinter, bool accept, QString* proposed)
{
    printing::SetTestOutputFile(pdf, defaultPrinter);
    // The lambda copies `proposed`, so the pointed-to string must still exist whenever a print
    // dialog appears while this handler is installed.
    dialogs::SetHandler("QPrintDialog", [=](QDialog* d) {
        *proposed = static_cast<QPrintDialog*>(d)->printer()->outputFileName();
        // The dialog never actually runs; the handler's return value becomes its result.
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
}

QByteArray toCp1251(const QString& text)
{
    QByteArray out;
    // Text with a character outside Windows-1251 stops the test program instead of writing a lossy
    // file.
    if (!cp1251::encode(text, out))
        qFatal("text does not fit Windows-1251");
    return out;
}

QString fromCp1251(const QByteArray& bytes)
{
    return cp1251::decode(bytes);
}

void Workspace::writeBytes(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    // Folders are created first, so names like "sub/file.txt" work; `file(name)` resolves against
    // the workspace, not the current folder.
    QDir().mkpath(QFileInfo(f).absolutePath());
    // A short write counts as a failure, just like a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
}

void RecordSyncs(QStringList* synced, bool sync)
{
    // Syncs reach the disk when recording is switched off, or when `sync` is true.
    nofollow::SetFolderSyncs(!synced || sync);
    if (!synced) {
        nofollow::SetRecorder({});
        return;
    }
    nofollow::SetRecorder([synced](const QString& line) {
        // Only "sync " lines are kept, with the prefix cut: "sync /tmp/x" becomes "/tmp/x".
        if (line.startsWith(QLatin1String("sync ")))
            synced->append(line.mid(5));
    });
}

void Workspace::writeText(const QString& name, const QString& text) const
{
    QString crlf = text;
    // CR LF is first folded to LF so that existing CR LF pairs do not become CR CR LF: "a\r\nb\n"
    // becomes "a\nb\n" and then "a\r\nb\r\n".
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    writeBytes(name, toCp1251(crlf));
}

QByteArray Workspace::readBytes(const QString& name) const
{
    QFile f(file(name));
    // A missing file and an empty file both give empty bytes.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void Workspace::writeIni(const QStringList& lines) const
{
    // Every line, the last one included, ends with a newline, which writeText turns into CR LF.
    writeText(QStringLiteral("Pelmar.ini"), lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

QString Workspace::mkdir(const QString& name) const
{
    // The name is taken relative to the workspace, and nested names create every level.
    QDir(m_dir.path()).mkpath(name);
    return file(name);
}

QString fixturesDir()
{
    const QString env = qEnvironmentVariable("PELMAR_FIXTURES");
    // The environment variable takes precedence over the built-in folder; when it names a missing
    // folder, the result is empty, with no fallback.
    const QString dir = env.isEmpty() ? QStringLiteral(PELMAR_FIXTURES_DIR) : env;
    return QDir(dir).exists() ? dir : QString();
}

QString testData(const QString& name)
{
    // No existence check is made here; the path is returned as built.
    return QDir(QStringLiteral(PELMAR_TEST_DATA_DIR)).filePath(name);
}

} // namespace pelmartest
