#include "servers.h"

#include "testfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelmartest {

namespace {

// The interpreter that every script peer, aiosmtpd included, runs under.
const QString kPython = QStringLiteral("/usr/bin/python3");

QString supportScript(const QString& name)
{
    // PELMAR_SOURCE_DIR is a string literal pasted ahead of the folder at compile time, so the
    // scripts are found in the source tree wherever the tests run.
    return QStringLiteral(PELMAR_SOURCE_DIR "/tests/support/") + name;
}

sockaddr_in loopback(int port)
{
    // Zeroed first so unset fields such as sin_zero hold nothing stray; port and address go in
    // network byte order.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

} // namespace

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // Port 0 lets the kernel choose a free port, which getsockname then reveals. The socket is
    // closed before returning, so another process may take that port before it is used, and
    // callers that need a fixed port retry. Returns 0 when any step fails.
    sockaddr_in addr = loopback(0);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool portOpen(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr = loopback(port);
    // A blocking connect on loopback: success means something listens, while a refusal or any
    // other error reads as closed.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

PeerProcess::~PeerProcess()
{
    stop();
}

// 0 while no process has been started.
qint64 PeerProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

bool PeerProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void PeerProcess::stop()
{
    if (!isRunning())
        return;
    // A process frozen by SIGSTOP does not act on SIGTERM until it is continued, so SIGCONT goes
    // first. One still running after 3 seconds gets SIGKILL and another 3-second wait.
    const pid_t id = pid_t(pid());
    ::kill(id, SIGCONT);
    ::kill(id, SIGTERM);
    if (!m_process->waitForFinished(3000)) {
        ::kill(id, SIGKILL);
        m_process->waitForFinished(3000);
    }
}

void PeerProcess::kill()
{
    if (!isRunning())
        return;
    ::kill(pid_t(pid()), SIGKILL);
    // Waits up to 3 seconds, so the state normally reads NotRunning afterwards.
    m_process->waitForFinished(3000);
}

bool PeerProcess::waitForExit(int ms)
{
    // True at once when there is no process or it has already ended.
    return !m_process || m_process->state() == QProcess::NotRunning || m_process->waitForFinished(ms);
}

void PeerProcess::resume()
{
    if (isRunning())
        ::kill(pid_t(pid()), SIGCONT);
}

bool PeerProcess::launch(const QString& program, const QStringList& args, const QString& portFile, int fixedPort,
                         const QProcessEnvironment& env)
{
    // Reset first, so a failed launch leaves port() at 0.
    m_port = 0;
    // The lambda runs only inside launchUntil, while the arguments it refers to still exist.
    return launchUntil(
        program, args,
        [&] {
            int port = fixedPort;
            // The port file may not exist yet or may be half written; a read that gives no number
            // just means not ready on this poll.
            if (!port) {
                QFile f(portFile);
                if (f.open(QIODevice::ReadOnly))
                    port = f.readAll().trimmed().toInt();
            }
            // A port counts only once a connection to it succeeds, since a written file or a fixed
            // port does not by itself mean the peer listens.
            if (!port || !portOpen(port))
                return false;
            m_port = port;
            return true;
        },
                       env);
}

bool PeerProcess::launchUntil(const QString& program, const QStringList& args, const std::function<bool()>& ready,
                              const QProcessEnvironment& env)
{
    // One process per object: an earlier one is ended before the QProcess is replaced.
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Every launch from this object appends to the same log, so a failure message may also hold
    // the output of earlier runs.
    m_process->setStandardOutputFile(workFile(QStringLiteral("peer.log")), QIODevice::Append);
    // Stdin reads from the null device, so a peer that reads input sees end of file instead of
    // waiting.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setProcessEnvironment(env);
    m_process->start(program, args);
    if (!m_process->waitForStarted(5000)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(program, m_process->errorString());
        return false;
    }
    // Polls every 20 ms for up to 15 seconds and stops early when the process has exited, since it
    // can then never become ready.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning)
            break;
        if (ready())
            return true;
        QThread::msleep(20);
    }
    // On failure the whole log becomes the error text and the process is stopped; a failure to
    // start above keeps only Qt's error string.
    QFile log(workFile(QStringLiteral("peer.log")));
    log.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("%1 is not ready: %2").arg(program, QString::fromLocal8Bit(log.readAll()));
    stop();
    return false;
}

bool FtpServer::start(const Options& options)
{
    m_options = options;
    QStringList args{supportScript(QStringLiteral("ftpserver.py")),
                     QStringLiteral("--root"), options.root,
                     QStringLiteral("--user"), options.user,
                     QStringLiteral("--password"), options.password,
                     QStringLiteral("--portfile"), workFile(QStringLiteral("port"))};
    // Each option becomes a flag only when it differs from its default (-1, 0, empty or false).
    // renameReplaces works the other way round and gives --no-replace when false. A default
    // Options therefore passes only root, user, password and the port file.
    for (const QString& folder : options.lockedFolders)
        args << QStringLiteral("--locked") << folder;
    if (options.dieAfterBytes >= 0)
        args << QStringLiteral("--die-after") << QString::number(options.dieAfterBytes);
    if (options.stopAfterBytes >= 0)
        args << QStringLiteral("--stop-after") << QString::number(options.stopAfterBytes);
    if (options.throttleBytesPerSecond > 0)
        args << QStringLiteral("--throttle") << QString::number(options.throttleBytesPerSecond);
    for (const QString& command : options.refusedCommands)
        args << QStringLiteral("--refuse") << command;
    if (options.sizeReply >= 0)
        args << QStringLiteral("--size-reply") << QString::number(options.sizeReply);
    if (!options.renameReplaces)
        args << QStringLiteral("--no-replace");
    if (options.endlessListing)
        args << QStringLiteral("--endless-listing");
    if (!options.codepage.isEmpty())
        args << QStringLiteral("--codepage") << options.codepage;
    if (options.humanSizes)
        args << QStringLiteral("--human-sizes");
    if (options.autorename)
        args << QStringLiteral("--autorename");
    if (options.refuseConnections)
        args << QStringLiteral("--refuse-connections");
    if (options.logCommands)
        args << QStringLiteral("--commands") << workFile(QStringLiteral("commands"));
    if (options.quotaBytes >= 0)
        args << QStringLiteral("--quota") << QString::number(options.quotaBytes);
    if (!options.quotaReply.isEmpty())
        args << QStringLiteral("--quota-reply") << options.quotaReply;
    if (options.cutAfterBytes >= 0)
        args << QStringLiteral("--cut-after") << QString::number(options.cutAfterBytes);
    if (!options.droppedReply.isEmpty())
        args << QStringLiteral("--drop-reply") << options.droppedReply;
    for (const QString& reply : options.replies)
        args << QStringLiteral("--reply") << reply;
    if (options.rawNames)
        args << QStringLiteral("--raw-names");
    if (options.noUtf8)
        args << QStringLiteral("--no-utf8");
    if (options.featPrefixed)
        args << QStringLiteral("--feat-prefixed");
    if (!options.folderFirst.isEmpty())
        args << QStringLiteral("--folder-first") << options.folderFirst;
    // Otherwise a port file left by an earlier start would read as ready before the new server
    // writes its own.
    QFile::remove(workFile(QStringLiteral("port")));
    return launch(kPython, args, workFile(QStringLiteral("port")));
}

QStringList FtpServer::commands() const
{
    QFile f(workFile(QStringLiteral("commands")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Empty when the file is missing, as without logCommands; blank lines are dropped.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ScratchFtpServer::put(const QString& path, const QByteArray& bytes) const
{
    writeFile(m_root.filePath(path), bytes);
}

bool ScratchFtpServer::start(Options options)
{
    // Options is taken by value, so root is replaced with the scratch folder without touching the
    // caller's copy.
    options.root = m_root.path();
    return FtpServer::start(options);
}

bool HttpServer::start(const QString& root, const QString& authUser, const QString& authPassword)
{
    QStringList args{supportScript(QStringLiteral("httpserver.py")),
                     QStringLiteral("--root"), root,
                     QStringLiteral("--portfile"), workFile(QStringLiteral("port")),
                     QStringLiteral("--requests"), workFile(QStringLiteral("requests"))};
    // --auth gets "user:password", and only when a user is given.
    if (!authUser.isEmpty())
        args << QStringLiteral("--auth") << authUser + QLatin1Char(':') + authPassword;
    QFile::remove(workFile(QStringLiteral("port")));
    return launch(kPython, args, workFile(QStringLiteral("port")));
}

QString HttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path);
}

QStringList HttpServer::requests() const
{
    QFile f(workFile(QStringLiteral("requests")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ProxyServer::start(const QString& user, const QString& password)
{
    // tinyproxy takes its port from the configuration: try a few free ones.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The proxy reads its port from its configuration, so the port is chosen here and passed
        // to launch as fixedPort. If another process takes it first, the next attempt writes a new
        // configuration with a fresh port.
        const int port = freeLoopbackPort();
        QFile conf(workFile(QStringLiteral("tinyproxy.conf")));
        // A configuration that cannot be written ends all attempts at once.
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QString text = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nMaxClients 50\nLogLevel Critical\n")
                           .arg(port);
        if (!user.isEmpty())
            text += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
        conf.write(text.toUtf8());
        conf.close();
        // -d keeps tinyproxy from daemonizing, so the started process is the one that stop()
        // signals. The port file stays empty because the fixed port is used.
        if (launch(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), conf.fileName()},
                   QString(), port))
            return true;
    }
    return false;
}

bool SmtpServer::start(Mode mode)
{
    // The folder where the handler saves each message.
    const QString mail = workFile(QStringLiteral("mail"));
    QDir().mkpath(mail);
    // The mode name follows the mail folder as the handler's second argument.
    const char* modeName = mode == Mode::RefuseRecipient ? "refuse-rcpt" : mode == Mode::RefuseData ? "refuse-data" : "accept";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets aiosmtpd import the handler class from the support folder.
    env.insert(QStringLiteral("PYTHONPATH"), QStringLiteral(PELMAR_SOURCE_DIR "/tests/support"));
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = freeLoopbackPort();
        // aiosmtpd runs as a script under kPython. -l sets the listen address and -c the handler
        // class, which receives the two remaining arguments.
        const QStringList args{QStringLiteral("/usr/bin/aiosmtpd"), QStringLiteral("-n"),
                               QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(port),
                               QStringLiteral("-c"), QStringLiteral("smtphandler.SaveHandler"),
                               mail, QString::fromLatin1(modeName)};
        if (launch(kPython, args, QString(), port, env))
            return true;
    }
    return false;
}

int SmtpServer::messageCount() const
{
    // Counts the msg*.json summaries as one per accepted message.
    return int(QDir(workFile(QStringLiteral("mail"))).entryList({QStringLiteral("msg*.json")}, QDir::Files).size());
}

QByteArray SmtpServer::rawMessage(int n) const
{
    QFile f(workFile(QStringLiteral("mail/msg%1.eml").arg(n)));
    // Empty when message n has no file, as for n below 1.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject SmtpServer::summary(int n) const
{
    QFile f(workFile(QStringLiteral("mail/msg%1.json").arg(n)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // An empty object when the file is missing or does not hold a JSON object.
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool ModemSimulator::start(const QStringList& answers, bool mute)
{
    // Clears the device and removes the old device and command files, so readiness and commands()
    // reflect only this run.
    m_device.clear();
    const QString devFile = workFile(QStringLiteral("device"));
    QFile::remove(devFile);
    QFile::remove(workFile(QStringLiteral("commands")));
    QStringList args{supportScript(QStringLiteral("modem.py")), QStringLiteral("--devfile"), devFile,
                     QStringLiteral("--log"), workFile(QStringLiteral("commands")), QStringLiteral("--answers"),
                     answers.join(QLatin1Char(','))};
    if (mute)
        args << QStringLiteral("--mute");
    // Ready once the modem has written a non-empty device path. The check stores it in m_device,
    // so after a failed start m_device stays empty.
    return launchUntil(kPython, args, [&] {
        QFile f(devFile);
        if (f.open(QIODevice::ReadOnly))
            m_device = QString::fromLocal8Bit(f.readAll().trimmed());
        return !m_device.isEmpty();
    });
}

QStringList ModemSimulator::commands() const
{
    QFile f(workFile(QStringLiteral("commands")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Read as Latin-1, so every byte becomes one character.
    return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<qint64> ModemSimulator::lineHolders() const
{
    QList<qint64> holders;
    // Each descriptor's link target is compared with the device's absolute path, so this needs
    // m_device from a successful start.
    const QFileInfo line(m_device);
    // Each numeric entry of /proc is a process. Only the modem's own pid is skipped, so the test
    // process counts when it holds the line. Folders that cannot be read list no descriptors and
    // are passed over.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 id = pid.toLongLong(&numeric);
        if (!numeric || id == this->pid())
            continue;
        const QDir fds(QStringLiteral("/proc/") + pid + QStringLiteral("/fd"));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == line.absoluteFilePath()) {
                holders << id;
                // One entry per process, however many descriptors it holds on the line.
                break;
            }
    }
    return holders;
}

void UsePppdStandIn(const QStringList& link, const QString& logPath, bool installed)
{
    // When not installed, the variable names a path that does not exist, so starting pppd fails as
    // if it were absent.
    qputenv("PELMAR_TEST_PPPD",
            installed ? supportScript(QStringLiteral("pppdstandin.py")).toLocal8Bit() : QByteArray("/nonexistent/pppd"));
    qputenv("PELMAR_TEST_PPPD_LOG", logPath.toLocal8Bit());
    // The phases are joined by commas and converted as Latin-1.
    qputenv("PELMAR_TEST_LINK", link.join(QLatin1Char(',')).toLatin1());
}

QList<QJsonObject> PppdStandInStarts(const QString& logPath)
{
    QList<QJsonObject> starts;
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return starts;
    // One JSON object per line. Lines that are blank or do not parse give an empty object and are
    // skipped, as are objects without "start".
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QStringLiteral("start")))
            starts << o;
    }
    return starts;
}

} // namespace pelmartest
