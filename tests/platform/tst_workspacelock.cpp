// One running program per workspace: a second program in the same folder is
// refused with a message, and a program that was killed blocks nothing.

#include "app/mainform.h"
#include "platform/msgbox.h"
#include "platform/workspacelock.h"
#include "testsupport.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <thread>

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
