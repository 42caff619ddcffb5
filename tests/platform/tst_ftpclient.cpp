// The FTP component of the exchange dialogs against a live server on
// loopback: its events, its listings, Cancel during a transfer and a server
// that stops sending.

#include "platform/ftpclient.h"
#include "servers.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QTimer>

using pelmartest::filesIn;
using pelmartest::FtpServer;
using pelmartest::randomBytes;
using pelmartest::ScratchFtpServer;
using pelmartest::Workspace;
using pelmartest::writeFile;

namespace {

// Records what the component reports, one text per signal.
struct Recorder {
    QStringList events;
    QStringList statuses;
    QStringList items;
    // Minus one means no packet signal has arrived since construction or the last clear, so a
    // check against a real size fails if the signal never came.
    qint64 lastReceived = -1, lastReceivedTotal = -1, lastSent = -1;
    // Counts received and sent packets together; cancelDuringDownload reads it to know that bytes
    // have started to arrive before it cancels.
    int packets = 0;

    explicit Recorder(FtpClient& c)
    {
        QObject::connect(&c, &FtpClient::connected, [this] { events << "connected"; });
        QObject::connect(&c, &FtpClient::connectionFailed, [this] { events << "connectionFailed"; });
        QObject::connect(&c, &FtpClient::disconnected, [this] { events << "disconnected"; });
        QObject::connect(&c, &FtpClient::transactionStart, [this] { events << "start"; });
        QObject::connect(&c, &FtpClient::transactionStop, [this] { events << "stop"; });
        QObject::connect(&c, &FtpClient::success, [this](int cmd) { events << QStringLiteral("success %1").arg(cmd); });
        // The bool pointer of failure is left untouched, so the component is never told the
        // failure was handled here.
        QObject::connect(&c, &FtpClient::failure, [this](bool*, int cmd) {
            events << QStringLiteral("failure %1").arg(cmd);
        });
        QObject::connect(&c, &FtpClient::status, [this](const QString& s) { statuses << s; });
        QObject::connect(&c, &FtpClient::listItem, [this](const QString& s) { items << s; });
        // Only the latest pair is kept, so after a finished download both the received count and
        // the total equal the file's size.
        QObject::connect(&c, &FtpClient::packetReceived, [this](qint64 n, qint64 total) {
            ++packets;
            lastReceived = n;
            lastReceivedTotal = total;
        });
        QObject::connect(&c, &FtpClient::packetSent, [this](qint64 n, qint64) {
            ++packets;
            lastSent = n;
        });
    }
    // Tests call this after connecting or changing folder, so the following checks see only the
    // events of the step under test; the connections to the component stay in place.
    void clear()
    {
        events.clear();
        statuses.clear();
        items.clear();
        packets = 0;
        lastReceived = lastReceivedTotal = lastSent = -1;
    }
};

// Put into the local target before a transfer that must fail; the tests then check it is still
// there byte for byte, so a failed transfer neither overwrites the file nor leaves a partial one.
const QByteArray kOld = "the price list of yesterday";

} // namespace

// Each slot runs one scenario against a loopback server: m_ftp, started once in initTestCase,
// serves the tests that need an ordinary server, while the others start their own ScratchFtpServer
// with options that make it slow, hung, endless or refusing.
class TestFtpClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before every test, so hooks such as RecordSyncs set by an earlier test do not carry
    // over.
    void init() { pelmartest::resetHooks(); }

    void downloadEvents();
    void commandFailures_data();
    void commandFailures();
    void listings();
    void uploadChecked();
    void uploadReplaces_data();
    void uploadReplaces();
    void uploadCommands_data();
    void uploadCommands();
    void connectFailures();
    void cancelDuringDownload();
    void stalledServerTimesOut();
    void endlessListing();
    void parseListLine_data();
    void parseListLine();

private:
    void setUp(FtpClient& c, const FtpServer& server) const;

    // The folder tree m_ftp serves; it lives as long as the test object.
    QTemporaryDir m_root;
    QByteArray m_wares;
    FtpServer m_ftp;
};

void TestFtpClient::initTestCase()
{
    // 2 * 1024 * 1024 + 17 is 2097169 bytes, a size that is not a multiple of any power-of-two
    // chunk.
    m_wares = randomBytes(2 * 1024 * 1024 + 17, 3);
    writeFile(m_root.filePath("price/wares.rar"), m_wares);
    writeFile(m_root.filePath("docs/d00123/00123a.txt"), "a");
    writeFile(m_root.filePath("docs/d00123/00123b.txt"), "bb");
    // A name with a double dot: NList leaves it out and List reports its raw line, but the parsed
    // directory list holds only the two ordinary files.
    writeFile(m_root.filePath("docs/d00123/x..y.txt"), "dots");
    QDir(m_root.path()).mkpath("orders");
    // Listed in lockedFolders below, so the server refuses to enter it; commandFailures relies on
    // that.
    QDir(m_root.path()).mkpath("locked");
    FtpServer::Options options;
    options.root = m_root.path();
    options.lockedFolders << "locked";
    // A failure here stops the whole test case and shows the server's own error text.
    QVERIFY2(m_ftp.start(options), qPrintable(m_ftp.error()));
}

// Points a client at a loopback server with that server's user and password, in passive mode,
// which is why uploadCommands expects EPSV.
void TestFtpClient::setUp(FtpClient& c, const FtpServer& server) const
{
    c.Host = "127.0.0.1";
    c.Port = server.port();
    c.UserID = server.options().user;
    c.Password = server.options().password;
    c.Passive = true;
}

void TestFtpClient::downloadEvents()
{
    Workspace ws;
    FtpClient c;
    setUp(c, m_ftp);
    Recorder r(c);
    // Connect blocks until the login is over and reports the result as a bool as well as through
    // the connected signal.
    QVERIFY(c.Connect());
    QVERIFY(c.Connected());
    QCOMPARE(r.events, QStringList{"connected"});
    r.clear();

    QVERIFY(c.ChangeDir("/price"));
    QCOMPARE(c.CurrentDir(), "/price");
    // the file's name is on the disk once the download reports success
    QStringList synced;
    // Exactly one sync is expected, of the workspace folder itself rather than of the file.
    pelmartest::RecordSyncs(&synced);
    QVERIFY(c.Download("wares.rar", ws.file("wares.rar")));
    pelmartest::RecordSyncs(nullptr);
    QCOMPARE(synced, QStringList{QDir::cleanPath(ws.path())});
    // The clear above came before ChangeDir, so its success is recorded first; start and stop
    // bracket the data transfer, and the download's own success comes last.
    QCOMPARE(r.events, QStringList({"success 0", "start", "stop", "success 8"}));
    QCOMPARE(r.lastReceived, qint64(m_wares.size()));
    QCOMPARE(r.lastReceivedTotal, qint64(m_wares.size()));
    QCOMPARE(ws.readBytes("wares.rar"), m_wares);

    r.clear();
    c.Disconnect();
    QCOMPARE(r.events, QStringList{"disconnected"});
    QVERIFY(!c.Connected());
    // After Disconnect, a download fails with the download's failure number and creates no local
    // file.
    QVERIFY(!c.Download("wares.rar", ws.file("again.rar")));
    QCOMPARE(r.events.constLast(), "failure 8");
    QVERIFY(!QFile::exists(ws.file("again.rar")));
}

void TestFtpClient::commandFailures_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("reason");

    // Each row gives the command, its argument and the status text the component must report last.
    QTest::newRow("folder that cannot be entered") << int(FtpClient::cmdChangeDir) << "/locked"
                                                   << "Нет доступа к каталогу на сервере";
    QTest::newRow("missing folder") << int(FtpClient::cmdChangeDir) << "/nowhere"
                                    << "Нет доступа к каталогу на сервере";
    QTest::newRow("missing file") << int(FtpClient::cmdDownload) << "nothere.rar" << "Файл не найден на сервере";
    QTest::newRow("delete of a missing file") << int(FtpClient::cmdDelete) << "nothere.rar"
                                              << "Сервер отклонил команду";
    QTest::newRow("rename of a missing file") << int(FtpClient::cmdRename) << "nothere.rar"
                                              << "Сервер отклонил команду";
}

void TestFtpClient::commandFailures()
{
    QFETCH(int, command);
    QFETCH(QString, argument);
    QFETCH(QString, reason);
    Workspace ws;
    // Pre-filled so the failing download has an existing target to leave alone; the other cases
    // check the workspace is untouched.
    ws.writeBytes("nothere.rar", kOld);
    FtpClient c;
    setUp(c, m_ftp);
    QVERIFY(c.Connect());
    QVERIFY(c.ChangeDir("/price"));
    // Attached only after connecting and entering /price, so the events recorded belong to the
    // failing command alone.
    Recorder r(c);
    bool ok = true;
    // There is no default case, so an unknown command leaves ok true and the next check fails.
    switch (command) {
    case FtpClient::cmdChangeDir:
        ok = c.ChangeDir(argument);
        break;
    case FtpClient::cmdDownload:
        ok = c.Download(argument, ws.file("nothere.rar"));
        break;
    case FtpClient::cmdDelete:
        ok = c.Delete(argument);
        break;
    case FtpClient::cmdRename:
        ok = c.Rename(argument, "/orders/" + argument);
        break;
    }
    QVERIFY(!ok);
    QCOMPARE(r.events.constLast(), QStringLiteral("failure %1").arg(command));
    QCOMPARE(r.statuses.constLast(), reason);
    // No failed command moves the current folder, a refused ChangeDir included.
    QCOMPARE(c.CurrentDir(), "/price");
    QCOMPARE(ws.readBytes("nothere.rar"), kOld);
    QCOMPARE(filesIn(ws.path()), QStringList{"nothere.rar"});
    // The connection serves on.
    QVERIFY(c.ChangeDir("/docs"));
}

void TestFtpClient::listings()
{
    FtpClient c;
    setUp(c, m_ftp);
    Recorder r(c);
    QVERIFY(c.Connect());
    QVERIFY(c.ChangeDir("/docs/d00123"));
    r.clear();
    QVERIFY(c.NList());
    // Sorted because the server's order of names is not relied on.
    r.items.sort();
    QCOMPARE(r.items, QStringList({"00123a.txt", "00123b.txt"}));
    QCOMPARE(r.events, QStringList({"start", "stop", "success 13"}));

    // With ParseList set, List also fills DirectoryList with the parsed entries.
    c.ParseList = true;
    r.clear();
    QVERIFY(c.List());
    // All three raw lines are reported as items, yet DirectoryList below holds only the two files,
    // each with its size in bytes.
    QCOMPARE(r.items.size(), 3); // the raw lines, the odd name too
    QCOMPARE(r.events.constLast(), "success 4");
    QStringList parsed;
    for (const FtpListEntry& e : c.DirectoryList())
        parsed << QStringLiteral("%1 %2").arg(e.name).arg(e.size);
    parsed.sort();
    QCOMPARE(parsed, QStringList({"00123a.txt 1", "00123b.txt 2"}));

    QVERIFY(c.ChangeDir("/orders"));
    r.clear();
    QVERIFY(c.NList());
    // An empty folder gives a successful listing with no items.
    QVERIFY(r.items.isEmpty());
    QCOMPARE(r.events.constLast(), "success 13");
}

void TestFtpClient::uploadChecked()
{
    Workspace ws;
    ws.writeText("00123z007.txt", "заказ;7;\n");
    FtpClient c;
    setUp(c, m_ftp);
    Recorder r(c);
    QVERIFY(c.Connect());
    QVERIFY(c.ChangeDir("/orders"));
    r.clear();
    QVERIFY(c.Upload(ws.file("00123z007.txt"), "00123z007.txt"));
    QCOMPARE(r.events, QStringList({"start", "stop", "success 9"}));
    const qint64 size = QFileInfo(ws.file("00123z007.txt")).size();
    QCOMPARE(r.lastSent, size);
    // FileSize returns the size on the server, and -1 for a name that is not there.
    QCOMPARE(c.FileSize("00123z007.txt"), size);
    QCOMPARE(c.FileSize("00123z999.txt"), qint64(-1));
    QFile sent(m_root.filePath("orders/00123z007.txt"));
    QVERIFY(sent.open(QIODevice::ReadOnly));
    QCOMPARE(sent.readAll(), ws.readBytes("00123z007.txt"));
    // the name it went up under is gone
    QCOMPARE(QDir(m_root.filePath("orders")).entryList(QDir::Files), QStringList{"00123z007.txt"});

    // A local file that does not exist makes the upload fail with the upload's number and puts
    // nothing on the server.
    QVERIFY(!c.Upload(ws.file("missing.txt"), "missing.txt"));
    QCOMPARE(r.events.constLast(), "failure 9");
    QVERIFY(!QFile::exists(m_root.filePath("orders/missing.txt")));
}

void TestFtpClient::uploadReplaces_data()
{
    QTest::addColumn<bool>("renameReplaces");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<bool>("goesUp");
    // renameReplaces says whether the server's rename overwrites an existing file; refused holds
    // commands the server rejects, matched by their start as the rows use, so "STOR ~" refuses
    // only the temporary name; goesUp is the expected result of Upload.
    QTest::newRow("rename replaces the older file") << true << QStringList() << true;
    QTest::newRow("no rename onto a file: the older one steps aside") << false << QStringList() << true;
    QTest::newRow("no rename onto a file, no delete: the older one stays aside") << false << QStringList{"DELE"}
                                                                                  << true;
    QTest::newRow("no rename at all: the file goes up under its name") << true << QStringList{"RNTO"} << true;
    QTest::newRow("no file under the part's name: the file goes up under its name")
        << true << QStringList{"STOR ~"} << true;
    // With both the rename and the store under the final name refused, Upload returns false and
    // the older content stays on the server.
    QTest::newRow("no rename, no file under its name: the server keeps the older file")
        << true << QStringList{"RNTO", "STOR 00123"} << false;
}

void TestFtpClient::uploadReplaces()
{
    QFETCH(bool, renameReplaces);
    QFETCH(QStringList, refused);
    QFETCH(bool, goesUp);
    ScratchFtpServer ftp;
    // The older file is put in place before the server starts, so every row starts with a file to
    // replace.
    ftp.put("orders/00123z007.txt", "sent before");
    FtpServer::Options options;
    options.renameReplaces = renameReplaces;
    options.refusedCommands = refused;
    QVERIFY2(ftp.start(options), qPrintable(ftp.error()));
    Workspace ws;
    ws.writeText("00123z007.txt", "заказ;7;\n");
    FtpClient c;
    setUp(c, ftp);
    QVERIFY(c.Connect());
    QVERIFY(c.ChangeDir("/orders"));
    QCOMPARE(c.Upload(ws.file("00123z007.txt"), "00123z007.txt"), goesUp);
    const QString folder = ftp.options().root + "/orders";
    QCOMPARE(pelmartest::readFile(folder + "/00123z007.txt"),
             goesUp ? ws.readBytes("00123z007.txt") : QByteArray("sent before"));
    QStringList left = filesIn(folder);
    // Any other leftover, such as the temporary part file, still fails the comparison.
    left.removeAll("~pelmar-00123z007.txt.old"); // what a server that cannot delete keeps
    QCOMPARE(left, QStringList{"00123z007.txt"});
}

void TestFtpClient::uploadCommands_data()
{
    QTest::addColumn<QString>("codepage");
    QTest::addColumn<QStringList>("login");
    // The client sends OPTS UTF8 ON only after FEAT advertises UTF8; the cp1251 server does not,
    // so its login ends at FEAT.
    QTest::newRow("UTF-8 names: the server is told") << QString()
                                                    << QStringList{"USER buyer", "PASS", "PWD", "FEAT", "OPTS UTF8 ON"};
    QTest::newRow("Windows-1251 names") << "cp1251" << QStringList{"USER buyer", "PASS", "PWD", "FEAT"};
    QTest::newRow("UTF-8 named on a 211- line of FEAT")
        << "prefixed" << QStringList{"USER buyer", "PASS", "PWD", "FEAT", "OPTS UTF8 ON"};
}

void TestFtpClient::uploadCommands()
{
    // Every command is a round trip: the login asks no more than how names
    // travel, a checked upload asks the size of its part once.
    QFETCH(QString, codepage);
    QFETCH(QStringList, login);
    ScratchFtpServer ftp;
    ftp.put("orders/00123z001.txt", "sent before");
    FtpServer::Options options;
    // "prefixed" is a row marker, not a codepage: the server keeps its default codepage but writes
    // its features on a 211- line.
    options.codepage = codepage == "prefixed" ? QString() : codepage;
    options.featPrefixed = codepage == "prefixed";
    // Makes ftp.commands() return every command in order; PASS is logged without its argument.
    options.logCommands = true;
    QVERIFY2(ftp.start(options), qPrintable(ftp.error()));
    Workspace ws;
    ws.writeText("00123z007.txt", "заказ;7;\n");
    FtpClient c;
    setUp(c, ftp);
    QVERIFY(c.Connect());
    QVERIFY(c.ChangeDir("/orders"));
    QVERIFY(c.Upload(ws.file("00123z007.txt"), "00123z007.txt"));
    // The expected upload: enter the folder, open a passive data channel, switch to binary, delete
    // any stale part, store it, check its size once, then rename it onto the final name; the older
    // file has another name, so nothing is moved aside.
    const QStringList upload{"CWD /orders",
                             "EPSV",
                             "TYPE I",
                             "DELE ~pelmar-00123z007.txt.part",
                             "STOR ~pelmar-00123z007.txt.part",
                             "SIZE ~pelmar-00123z007.txt.part",
                             "RNFR ~pelmar-00123z007.txt.part",
                             "RNTO 00123z007.txt"};
    QCOMPARE(ftp.commands(), login + upload);
    QCOMPARE(pelmartest::readFile(ftp.options().root + "/orders/00123z007.txt"), ws.readBytes("00123z007.txt"));
}

void TestFtpClient::connectFailures()
{
    FtpClient c;
    setUp(c, m_ftp);
    // A wrong password makes the server refuse the login.
    c.Password = "guess";
    Recorder r(c);
    QVERIFY(!c.Connect());
    QVERIFY(!c.Connected());
    // A refused login reports only connectionFailed, neither connected nor disconnected.
    QCOMPARE(r.events, QStringList{"connectionFailed"});
    QCOMPARE(r.statuses.constLast(), "Сервер отклонил имя пользователя или пароль");
    // Commands on a client that is not connected fail at once, reporting ChangeDir's number.
    QVERIFY(!c.ChangeDir("/price"));
    QCOMPARE(r.events.constLast(), "failure 0");

    // A host that does not resolve: the handler gives the right one.
    r.clear();
    c.Host = "nonexistent.invalid";
    c.Password = m_ftp.options().password;
    int asked = 0;
    // The invalidHost handler may replace Host and set the flag, after which Connect tries again
    // with the new host; asked proves it was called once.
    connect(&c, &FtpClient::invalidHost, this, [&](bool* handled) {
        ++asked;
        c.Host = "127.0.0.1";
        *handled = true;
    });
    QVERIFY(c.Connect());
    QCOMPARE(asked, 1);
    // The unresolved first host leaves no connectionFailed behind, only the final connected.
    QCOMPARE(r.events, QStringList{"connected"});
}

void TestFtpClient::cancelDuringDownload()
{
    ScratchFtpServer slow;
    slow.put("price/wares.rar", randomBytes(8 * 1024 * 1024, 5));
    slow.put("price/small.txt", "small");
    FtpServer::Options options;
    // 8 * 1024 * 1024 bytes at 256 * 1024 bytes per second take 32 s, so the 15 s bound below can
    // only hold if Cancel ended the transfer.
    options.throttleBytesPerSecond = 256 * 1024;
    QVERIFY2(slow.start(options), qPrintable(slow.error()));

    Workspace ws;
    ws.writeBytes("wares.rar", kOld);
    FtpClient c;
    setUp(c, slow);
    Recorder r(c);
    QVERIFY(c.Connect());
    QVERIFY(c.ChangeDir("/price"));
    r.clear();

    // The window goes on ticking while the transfer runs; Cancel comes from
    // it once bytes have arrived, however long the server takes to start.
    int ticks = 0;
    int ticksAtAbort = -1;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++ticks;
        // Aborts once only, after bytes have arrived and at least six ticks of 20 ms have passed;
        // the timer fires while Download is still running, so Abort arrives mid-transfer.
        if (ticksAtAbort < 0 && r.packets > 0 && ticks > 5) {
            ticksAtAbort = ticks;
            c.Abort();
        }
    });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!c.Download("wares.rar", ws.file("wares.rar")));
    QVERIFY2(clock.elapsed() < 15000, "Cancel did not stop the transfer"); // it would take 32 s
    QVERIFY2(ticksAtAbort > 0, "the transfer ended before Cancel");
    QCOMPARE(r.events, QStringList({"start", "stop", "failure 8"}));
    QCOMPARE(r.statuses.constLast(), "Передача прервана");
    // The interrupted download leaves the old file as it was and no partial or temporary file
    // beside it.
    QCOMPARE(ws.readBytes("wares.rar"), kOld);
    QCOMPARE(filesIn(ws.path()), QStringList{"wares.rar"});

    // The component is ready for the next command.
    QVERIFY(c.Download("small.txt", ws.file("small.txt")));
    QCOMPARE(ws.readBytes("small.txt"), QByteArray("small"));
}

void TestFtpClient::stalledServerTimesOut()
{
    ScratchFtpServer hung;
    hung.put("price/wares.rar", randomBytes(8 * 1024 * 1024, 9));
    FtpServer::Options options;
    // The server sends 256 KiB of the file and then goes silent without closing the connection.
    options.stopAfterBytes = 256 * 1024;
    QVERIFY2(hung.start(options), qPrintable(hung.error()));

    Workspace ws;
    ws.writeBytes("wares.rar", kOld);
    FtpClient c;
    setUp(c, hung);
    // A short stall limit, so the silent server is given up on quickly.
    c.StallTimeout = 1;
    Recorder r(c);
    QVERIFY(c.Connect());
    // An absolute path works without entering the folder first.
    QVERIFY(!c.Download("/price/wares.rar", ws.file("wares.rar")));
    QCOMPARE(r.events.constLast(), "failure 8");
    QCOMPARE(r.statuses.constLast(), "Сервер не отвечает слишком долго");
    QCOMPARE(ws.readBytes("wares.rar"), kOld);
    QCOMPARE(filesIn(ws.path()), QStringList{"wares.rar"});
    // Stops the hung server explicitly rather than waiting on it.
    hung.kill();
}

void TestFtpClient::endlessListing()
{
    ScratchFtpServer endless;
    endless.put("docs/00123a.txt", "1");
    FtpServer::Options options;
    // The server never finishes the listing; the client gives up with a status about the list
    // being too large.
    options.endlessListing = true;
    QVERIFY2(endless.start(options), qPrintable(endless.error()));

    FtpClient c;
    setUp(c, endless);
    Recorder r(c);
    QVERIFY(c.Connect());
    QVERIFY(c.ChangeDir("/docs"));
    r.clear();
    QVERIFY(!c.NList());
    // No partial names are reported before the client gives up.
    QVERIFY(r.items.isEmpty());
    QCOMPARE(r.statuses.constLast(), "Список файлов на сервере слишком велик");
    // The connection serves on.
    QVERIFY(c.ChangeDir("/"));
    endless.kill();
}

void TestFtpClient::parseListLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size"); // -1: no size in bytes
    QTest::addColumn<QString>("kind"); // "file", "dir" or "other"

    QTest::newRow("unix file") << "-rw-r--r--   1 owner    group      100000 Jun 10 10:00 wares.rar" << true
                               << "wares.rar" << qint64(100000) << "file";
    QTest::newRow("unix, no group, year") << "-rw-r--r--   1 owner   5120 Jan  3  2023 my order.txt" << true
                                          << "my order.txt" << qint64(5120) << "file";
    QTest::newRow("unix folder") << "drwxr-xr-x   2 owner    group        4096 Jun 10 10:00 d00123" << true
                                 << "d00123" << qint64(4096) << "dir";
    QTest::newRow("unix link") << "lrwxrwxrwx   1 owner    group          9 Jun 10 10:00 last -> wares.rar"
                               << true << "last" << qint64(9) << "other";
    // the blanks around a name are the name's own
    QTest::newRow("unix, blank before the name")
        << "-rw-r--r--   1 owner    group           1 Jun 10 10:00  00123z009.txt" << true << " 00123z009.txt"
        << qint64(1) << "file";
    QTest::newRow("unix, blank after the name")
        << "-rw-r--r--   1 owner    group           1 Jun 10 10:00 00123z009.txt " << true << "00123z009.txt "
        << qint64(1) << "file";
    // A size too large for qint64 still parses the line, with -1 as its size.
    QTest::newRow("unix, size beyond 64 bits")
        << "-rw-r--r--   1 owner    group 99999999999999999999 Jun 10 10:00 00123z009.txt" << true
        << "00123z009.txt" << qint64(-1) << "file";
    // A size with a unit suffix is not accepted, so the whole line is rejected.
    QTest::newRow("unix, size as 1.0K") << "-rw-r--r--   1 owner    group        1.0K Jun 10 10:00 00123z009.txt"
                                        << false << "" << qint64(0) << "";
    QTest::newRow("dos file") << "06-10-24  10:00AM               100000 wares.rar" << true << "wares.rar"
                              << qint64(100000) << "file";
    QTest::newRow("dos, blank before the name") << "06-10-24  10:00AM                    1  00123z009.txt" << true
                                                << " 00123z009.txt" << qint64(1) << "file";
    // A DOS folder line carries no byte count and parses with size 0.
    QTest::newRow("dos folder") << "06-10-24  10:00AM       <DIR>          d00123" << true << "d00123" << qint64(0)
                                << "dir";
    // The total line of a Unix listing is not an entry.
    QTest::newRow("total line") << "total 12" << false << "" << qint64(0) << "";
}

void TestFtpClient::parseListLine()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, kind);
    FtpListEntry e;
    // Fields are compared only when the line parses; for a link, kind "other" means isDir and
    // isFile are both false.
    QCOMPARE(CurlSession::ParseListLine(line, e), ok);
    if (ok) {
        QCOMPARE(e.name, name);
        QCOMPARE(e.size, size);
        QCOMPARE(e.isDir, kind == "dir");
        QCOMPARE(e.isFile, kind == "file");
    }
}

PELMAR_TEST_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
