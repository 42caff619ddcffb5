#pragma once
// Real peers for the transport tests, each a process started by the test
// and stopped by its PID: on a free 127.0.0.1 port an FTP server
// (pyftpdlib), an HTTP server (http.server with a few odd replies), an
// HTTP proxy with or without Basic authentication (tinyproxy) and an SMTP
// server that keeps every message it accepts (aiosmtpd); on a
// pseudo-terminal a modem that answers AT commands.

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace pelmartest {

class PeerProcess {
public:
    PeerProcess() = default;
    virtual ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int port() const { return m_port; }
    qint64 pid() const;
    bool isRunning() const;
    // The reason when start failed.
    QString error() const { return m_error; }
    // Ends the process (SIGTERM, then SIGKILL) and waits for it.
    void stop();
    // Kills it at once (SIGKILL), as a crash or a pulled cable would.
    void kill();
    // Continues a process frozen by SIGSTOP.
    void resume();
    // Waits (bounded) for the process to end by itself; true when it ended.
    bool waitForExit(int ms);

protected:
    // Starts the program and waits (bounded) until it listens: on the port
    // written to portFile, or on fixedPort when that is not 0.
    bool launch(const QString& program, const QStringList& args, const QString& portFile, int fixedPort = 0,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // Starts the program and waits (bounded) until ready() says it is.
    bool launchUntil(const QString& program, const QStringList& args, const std::function<bool()>& ready,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    QString workFile(const QString& name) const { return m_work.filePath(name); }

    QTemporaryDir m_work;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

class FtpServer : public PeerProcess {
public:
    struct Options {
        QString root; // the folder served as "/"
        QString user = QStringLiteral("buyer");
        QString password = QStringLiteral("secret");
        QStringList lockedFolders; // relative to the root; CWD gets 550
        qint64 dieAfterBytes = -1;  // the process ends after so many data bytes
        qint64 stopAfterBytes = -1; // the process freezes there (SIGSTOP)
        int throttleBytesPerSecond = 0;
        QStringList refusedCommands; // each answered with 550 ("RNFR", "DELE", "SIZE"; "STOR ~": on names beginning so)
        qint64 sizeReply = -1;       // SIZE answers this for every file, whatever its size
        bool renameReplaces = true;  // RNTO onto a file that exists; else 550
        bool endlessListing = false; // every folder listing goes on for ever
        QString codepage;            // names in this code page, no UTF8 in FEAT ("cp1251")
        bool humanSizes = false;     // LIST shows sizes as "1.0K"
        bool autorename = false;     // an upload onto a name that exists lands as NAME.1
        bool refuseConnections = false; // 421 at every connection
        bool logCommands = false;    // keeps what commands() returns
        qint64 quotaBytes = -1;      // what the served folder may hold in all
        QString quotaReply;          // the reply to an upload beyond it (lines apart by "\n")
        qint64 cutAfterBytes = -1;   // the line is cut once a data connection moved so many bytes
        QString droppedReply;        // "COMMAND [PREFIX]": carried out once, its reply never sent
        QStringList replies;         // "COMMAND [PREFIX]=TEXT": answered so, nothing done
        bool rawNames = false;       // names are the disk's bytes, in commands and listings
        bool noUtf8 = false;         // no UTF8 in FEAT, names unconverted
        bool featPrefixed = false;   // FEAT lines as "211-FEATURE"
        QString folderFirst;         // a folder's line of that name first in every LIST
    };
    bool start(const Options& options);
    const Options& options() const { return m_options; }
    // With logCommands, the commands the server received so far, one per
    // entry ("STOR name"); the password is left out.
    QStringList commands() const;

private:
    Options m_options;
};

// An FTP server over a scratch folder of its own, for a test that needs a
// server apart from the shared one: one that is slow, freezes or dies.
class ScratchFtpServer : public FtpServer {
public:
    // Writes a file below the served folder, making its folders first.
    void put(const QString& path, const QByteArray& bytes) const;
    // Starts with the options, serving the scratch folder.
    bool start(Options options);

private:
    QTemporaryDir m_root;
};

class HttpServer : public PeerProcess {
public:
    // Serves root; /odd/auth/ asks for Basic authentication with user and password.
    bool start(const QString& root, const QString& authUser = QString(), const QString& authPassword = QString());
    QString url(const QString& path) const;
    // "METHOD PATH USER-AGENT AUTHORIZATION" per request so far.
    QStringList requests() const;
};

class ProxyServer : public PeerProcess {
public:
    // Basic authentication with user and password; an empty user asks none.
    bool start(const QString& user, const QString& password);
};

class SmtpServer : public PeerProcess {
public:
    enum class Mode {
        Accept,
        RefuseRecipient, // 550 for every RCPT
        RefuseData,      // 554 at the end of the message
    };
    bool start(Mode mode = Mode::Accept);
    // Messages accepted so far.
    int messageCount() const;
    // Message n (from 1) as received, byte for byte.
    QByteArray rawMessage(int n) const;
    // What the server read in message n: "helo", "mail_from", "rcpt_tos",
    // "content_type", "headers" (decoded values) and "parts" (each with
    // "content_type", "charset", "encoding", "filename" and "file", the
    // decoded bytes).
    QJsonObject summary(int n) const;
};

// A modem on a pseudo-terminal (modem.py): it echoes, answers each AT
// command with OK and each dial with the next of its answers ("connect",
// "busy", "nocarrier", "nodialtone", "silence"; the last one serves every
// later dial), or nothing at all when mute.
class ModemSimulator : public PeerProcess {
public:
    bool start(const QStringList& answers, bool mute = false);
    // The terminal's device, which the dialler opens.
    QString device() const { return m_device; }
    // The command lines the modem received, in order ("ATZ", "ATDT555").
    QStringList commands() const;
    // The processes other than the modem that hold its line open.
    QList<qint64> lineHolders() const;

private:
    QString m_device;
};

// Makes the tests' dial library start the stand-in for pppd
// (pppdstandin.py), which plays these link phases one per start ("up",
// "drop", "updrop", "authfail", "authlie", "chaplie", "nokernel",
// "peerauth"; the last serves every later start) and logs each start to logPath; not installed: as if pppd were
// missing.
void UsePppdStandIn(const QStringList& link, const QString& logPath, bool installed = true);
// The stand-in's starts so far: "start" (the link phase), "args", "options"
// (the options file's text), "mode" (its permissions), "pid".
QList<QJsonObject> PppdStandInStarts(const QString& logPath);

// A TCP port of 127.0.0.1 that nothing listens on just now.
int freeLoopbackPort();
// Whether something accepts connections on 127.0.0.1:port.
bool portOpen(int port);

} // namespace pelmartest
