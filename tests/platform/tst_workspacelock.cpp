// One running program per workspace: a second program in the same folder is
// refused with a message, and a program that was killed blocks nothing.

#include "app/folderwait.h"
#include "app/mainform.h"
#include "platform/msgbox.h"
#include "platform/workspacelock.h"
#include "settings/shell.h"
#include "faultyfs.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kHoldVar = "PELMAR_TEST_HOLD_WORKSPACE";

// This test program started again as another program that takes the
// workspace and keeps it until it is killed.
class Holder {
public:
    explicit Holder(const QString& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHoldVar), folder);
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(), {});
    }
    ~Holder() { Kill(); }
    // What the other program's attempt gave: "taken" or "busy".
    QByteArray Answer()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        return m_process.readLine().trimmed();
    }
    void Kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

// A process that holds a folder's lock until it is killed.
pid_t holdFolder(const QString& folder)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const workspacelock::TFolderLock lock(folder, 0);
        ::write(ready[1], lock.Held() ? "h" : "n", 1);
        for (;;)
            ::pause();
    }
    char c = 0;
    ::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return c == 'h' ? child : -1;
}

void endProcess(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The main window as far as a folder's wait shows in it: its status line.
class StatusShell : public TShell {
public:
    QWidget* Window() override { return &window; }
    QStatusBar* StatusBar() override { return window.statusBar(); }
    void EnableCommand(ShellCommand, bool) override {}
    int SendOrders(int, QStringList*) override { return 0; }
    void OpenOrderForm(const QString&) override {}
    void DistributeDocs() override {}
    QMainWindow window;
};

// Gives up after `calls` looks at a busy folder.
class CountingWaiter : public workspacelock::TFolderWaiter {
public:
    explicit CountingWaiter(int calls) : m_calls(calls) {}
    bool Waiting(const QString&) override { return ++looks < m_calls; }
    void WaitOver() override { ++overs; }
    int looks = 0;
    int overs = 0;

private:
    int m_calls;
};

} // namespace

class TestWorkspaceLock : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void secondProgramIsRefusedUntilTheFirstIsKilled()
    {
        pelmartest::Workspace ws;
        Holder first(ws.path());
        QCOMPARE(first.Answer(), QByteArray("taken"));

        // This program comes second: refused, with the folder named.
        QCOMPARE(workspacelock::Acquire(ws.path()), workspacelock::Result::Busy);
        QVERIFY(!TakeWorkspace());
        const QList<msgbox::Shown> shown = msgbox::TakeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith(QStringLiteral("Программа уже запущена в рабочей папке")));
        QVERIFY(shown[0].text.contains(QDir::toNativeSeparators(QDir::currentPath())));

        // Killed, the first program leaves its lock file but no lock.
        first.Kill();
        QVERIFY(QFile::exists(ws.file(workspacelock::FileName)));
        QVERIFY(TakeWorkspace());
        QVERIFY(msgbox::TakeShown().isEmpty());

        // Now a third program is the one refused.
        Holder third(ws.path());
        QCOMPARE(third.Answer(), QByteArray("busy"));
    }

    void ownerIsJudged_data()
    {
        using State = workspacelock::TOwner::State;
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("state");
        QTest::newRow("this process") << "self" << int(State::Running);
        QTest::newRow("a process of this computer that ended") << "ended" << int(State::Gone);
        QTest::newRow("a process that ended and is not yet collected") << "zombie" << int(State::Gone);
        QTest::newRow("its number now another process's") << "reused" << int(State::Gone);
        QTest::newRow("this computer started again since") << "rebooted" << int(State::Gone);
        QTest::newRow("another computer") << "elsewhere" << int(State::Elsewhere);
        QTest::newRow("another computer of the same name") << "namesake" << int(State::Elsewhere);
    }

    void ownerIsJudged()
    {
        QFETCH(QString, owner);
        QFETCH(int, state);
        workspacelock::TOwner o = workspacelock::TOwner::Self();
        pid_t child = 0;
        if (owner == "ended" || owner == "zombie") {
            child = ::fork();
            if (child == 0)
                ::_exit(0);
            if (owner == "ended")
                QCOMPARE(::waitpid(child, nullptr, 0), child);
            else
                QTest::qWait(100);
            o.Pid = child;
        } else if (owner == "reused") {
            o.Start += 1;
        } else if (owner == "rebooted") {
            o.Boot = "another-boot";
        } else if (owner == "elsewhere") {
            o.Host += "-2";
        } else if (owner == "namesake") {
            o.Machine = "another-machine";
        }
        // as the lock or the work folder keeps it
        workspacelock::TOwner read;
        QVERIFY(workspacelock::TOwner::Parse(o.Bytes(), read));
        QCOMPARE(int(read.Judge()), state);
        if (owner == "zombie")
            ::waitpid(child, nullptr, 0);
        QVERIFY(!workspacelock::TOwner::Parse("host=\npid=12\n", read));
        QVERIFY(!workspacelock::TOwner::Parse("garbage", read));
    }

    // Where the file system knows no folder locks, the lock is a folder that
    // names its owner: the lock of a program of this computer that ended is
    // taken over, one of a program that runs or of another computer is
    // waited for, and given up through the waiter.
    void lockFolderWithoutSystemLocks_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("taken");
        QTest::newRow("nobody") << "" << true;
        QTest::newRow("a program of this computer that ended") << "ended" << true;
        QTest::newRow("a program that runs") << "running" << false;
        QTest::newRow("a program of another computer") << "elsewhere" << false;
        QTest::newRow("a lock that names nobody") << "garbage" << false;
    }

    void lockFolderWithoutSystemLocks()
    {
        QFETCH(QString, holder);
        QFETCH(bool, taken);
        pelmartest::Workspace ws;
        const QString dir = ws.mkdir("Ord");
        const QString lockFolder = dir + "/" + workspacelock::LockFolderName;
        workspacelock::TOwner o = workspacelock::TOwner::Self();
        pid_t running = 0;
        if (holder == "ended") {
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(0);
            ::waitpid(child, nullptr, 0);
            o.Pid = child;
        } else if (holder == "running") {
            running = ::fork();
            if (running == 0)
                for (;;)
                    ::pause();
            o.Pid = running;
            o.Start = 0;
        } else if (holder == "elsewhere") {
            o.Host = "kassa-2";
        }
        if (!holder.isEmpty())
            pelmartest::writeFile(lockFolder + "/owner", holder == "garbage" ? QByteArray("?") : o.Bytes());

        pelmartest::FaultyFileSystem fs;
        fs.WithoutFolderLocks();
        CountingWaiter waiter(3);
        workspacelock::SetFolderWaiter(&waiter);
        {
            const workspacelock::TFolderLock lock(dir);
            QCOMPARE(lock.Held(), taken);
            QVERIFY(!lock.SystemLock());
            QCOMPARE(waiter.looks, taken ? 0 : 3);
            QCOMPARE(waiter.overs, taken ? 0 : 1);
            if (taken) {
                // the lock names this program while it is held
                QCOMPARE(pelmartest::readFile(lockFolder + "/owner"), workspacelock::TOwner::Self().Bytes());
            } else {
                QCOMPARE(lock.Error(), EWOULDBLOCK);
            }
        }
        workspacelock::SetFolderWaiter(nullptr);
        if (running)
            endProcess(running);
        // what is left: nothing of this program's, the other's lock as it was
        QCOMPARE(QFileInfo::exists(lockFolder), !taken);
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 taken ? QStringList() : QStringList{workspacelock::LockFolderName});
    }

    // While another program holds the folder, the window says so in its
    // status line, the cursor is busy, and a box lets the user give up; once
    // the folder is free the wait ends by itself.
    void waitForABusyFolder_data()
    {
        QTest::addColumn<bool>("giveUp");
        QTest::newRow("the user gives up") << true;
        QTest::newRow("the other program ends") << false;
    }

    void waitForABusyFolder()
    {
        QFETCH(bool, giveUp);
        pelmartest::Workspace ws;
        const QString dir = ws.mkdir("Ord");
        const pid_t other = holdFolder(dir);
        QVERIFY(other > 0);
        StatusShell shell;
        Shell = &shell;
        TFolderWaitWindow wait;
        workspacelock::SetFolderWaiter(&wait);

        QString status;
        bool busyCursor = false;
        bool boxShown = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            status = shell.StatusBar()->currentMessage();
            busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            if (!wait.Box())
                return;
            boxShown = wait.Box()->isVisible();
            look.stop();
            if (giveUp)
                wait.Box()->findChild<QPushButton*>("btnCancel")->click();
            else
                endProcess(other);
        });
        look.start(20);
        const bool held = workspacelock::TFolderLock(dir).Held();
        workspacelock::SetFolderWaiter(nullptr);
        Shell = nullptr;
        if (giveUp)
            endProcess(other);

        QCOMPARE(held, !giveUp);
        QCOMPARE(status, "Папка " + dir + " занята другой программой, ожидание…");
        QVERIFY(busyCursor);
        QVERIFY(boxShown);
        // the window as it was
        QCOMPARE(shell.StatusBar()->currentMessage(), QString());
        QVERIFY(!QApplication::overrideCursor());
        QTRY_VERIFY(!wait.Box());
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(kHoldVar)) {
        QCoreApplication app(argc, argv);
        const bool taken =
            workspacelock::Acquire(qEnvironmentVariable(kHoldVar)) == workspacelock::Result::Taken;
        std::printf("%s\n", taken ? "taken" : "busy");
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    pelmartest::OwnUserSettings userSettings;
    QApplication app(argc, argv);
    pelmartest::init();
    TestWorkspaceLock tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_workspacelock.moc"
