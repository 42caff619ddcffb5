// The office connection when another user has taken the pipe's name first:
// her socket is never connected to, and the export gets an office of the
// user's own on a pipe whose name nobody could foresee.

#include "officefixture.h"
#include "testsupport.h"

#include "platform/calcautomation.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

using pelmartest::OfficeFixture;

namespace {

// Listens, as user nobody, on the socket where the office's runtime keeps
// the pipe's, and tells of every connection made to it.
const char* const kListener = R"(
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(5)
print("listening", flush=True)
while True:
    c, _ = s.accept()
    print("connected", flush=True)
    c.close()
)";

QString socketOf(const QString& pipe)
{
    return QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(getuid()).arg(pipe);
}

// The pipe named on the office's command line.
QString acceptedPipe(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& arg : cmdline.readAll().split('\0'))
        if (arg.startsWith("--accept=pipe,name="))
            return QString::fromUtf8(arg.mid(19).split(';').first());
    return QString();
}

} // namespace

class TestOfficePipe : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void othersSocketRefused();

private:
    OfficeFixture office;
    QString m_pipe;
    QProcess m_listener;
};

void TestOfficePipe::initTestCase()
{
    if (!calc::BridgeBuiltIn())
        QSKIP("built without the LibreOffice UNO SDK");
    if (geteuid() != 0)
        QSKIP("only root can make a socket of another user");
    // the fixture's pipe, taken by another user before the office is started
    m_pipe = calc::Options().pipeName;
    QFile::remove(socketOf(m_pipe));
    m_listener.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--pdeathsig=TERM",
                                          "/usr/bin/python3", "-c", kListener, socketOf(m_pipe)});
    // the line may come in more than one piece
    while (!m_listener.canReadLine() && m_listener.waitForReadyRead(10000)) {
    }
    QCOMPARE(m_listener.readLine(), QByteArray("listening\n"));
    QCOMPARE(QFileInfo(socketOf(m_pipe)).ownerId(), uint(65534));
    PELMAR_START_OFFICE(office);
}

void TestOfficePipe::cleanupTestCase()
{
    if (m_listener.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_listener.processId()), SIGTERM);
        m_listener.waitForFinished(5000);
    }
    if (!m_pipe.isEmpty())
        QFile::remove(socketOf(m_pipe));
}

void TestOfficePipe::othersSocketRefused()
{
    // the office started is the user's own, on a pipe of its own
    QVERIFY(!office.app().IsNull());
    const QString own = acceptedPipe(calc::StartedOfficePid());
    QVERIFY2(own.startsWith(m_pipe + "_") && own.size() >= m_pipe.size() + 33, qPrintable(own));
    QCOMPARE(QFileInfo(socketOf(own)).ownerId(), uint(geteuid()));
    // later exports reach that office again, and it works
    calc::Application again = calc::Application::Attach();
    QVERIFY(!again.IsNull());
    QVERIFY(!again.GetWorkbooks().Add().IsNull());
    // nothing ever knocked at the other user's socket
    m_listener.waitForReadyRead(200);
    QCOMPARE(m_listener.readAllStandardOutput(), QByteArray());
    QCOMPARE(m_listener.state(), QProcess::Running);
}

PELMAR_TEST_MAIN(TestOfficePipe)
#include "tst_officepipe.moc"
