// The direct road: URL splitting, HTTP downloads and the FTP session against
// live servers on loopback.

#include "exchange/winehttp.h"
#include "servers.h"
#include "settings/scrambler.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QPlainTextEdit>

using pelmartest::filesIn;
using pelmartest::FtpServer;
using pelmartest::HttpServer;
using pelmartest::ProxyServer;
using pelmartest::randomBytes;
using pelmartest::readFile;
using pelmartest::ScratchFtpServer;
using pelmartest::Workspace;
using pelmartest::writeFile;

namespace {

// Empty lines are skipped, so the list holds only the lines that were written.
QStringList logLines(const QPlainTextEdit& log)
{
    return log.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Planted where a download lands; finding it afterwards shows a failed download left the old file
// intact.
const QByteArray kOld = "the price list of yesterday";

} // namespace

class TestWineHttp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { pelmartest::resetHooks(); }

    void splitUrl_data();
    void splitUrl();

    void httpDownload_data();
    void httpDownload();
    void httpDownloadNamesFileFromUrl();

    void ftpConnect_data();
    void ftpConnect();
    void ftpList_data();
    void ftpList();
    void ftpTransfers();
    void ftpServerKilledDuringDownload();

private:
    void writeFtpIni(const Workspace& ws, const QStringList& extra) const;

    // One root folder served by both the HTTP and the FTP server, so both roads see the same
    // files.
    QTemporaryDir m_serverDir;
    QByteArray m_wares;
    HttpServer m_http;
    FtpServer m_ftp;
    ProxyServer m_proxy;
};

void TestWineHttp::initTestCase()
{
    QVERIFY(m_serverDir.isValid());
    const QString root = m_serverDir.path();
    // 300 KiB of random bytes, compared byte for byte after every successful download.
    m_wares = randomBytes(300 * 1024, 7);
    writeFile(root + "/price/wares.rar", m_wares);
    writeFile(root + "/upd/upd0012.rar", "update");
    writeFile(root + "/docs/d00123/00123a.txt", "a");
    writeFile(root + "/docs/d00123/00123b.txt", "bb");
    // Besides the buyer's two documents, the folder holds another buyer's file, two names with
    // ".." or a backslash, and a name with no extension, to exercise List's masks and filtering.
    writeFile(root + "/docs/d00123/00999c.txt", "ccc");
    writeFile(root + "/docs/d00123/x..y.txt", "dots");
    writeFile(root + "/docs/d00123/back\\slash.txt", "slash");
    writeFile(root + "/docs/d00123/readme", "no extension");
    // Empty folders: orders takes uploads, arc takes renamed files, and locked refuses a change of
    // directory.
    QDir(root).mkpath("orders");
    QDir(root).mkpath("arc");
    QDir(root).mkpath("locked");

    // The server is given web/webpass, yet the rows show that only the odd/auth path asks for
    // them.
    QVERIFY2(m_http.start(root, "web", "webpass"), qPrintable(m_http.error()));
    FtpServer::Options ftp;
    ftp.root = root;
    // Changing into this folder is refused; ftpTransfers expects the 550 "Not enough privileges"
    // reply.
    ftp.lockedFolders << "locked";
    QVERIFY2(m_ftp.start(ftp), qPrintable(m_ftp.error()));
    QVERIFY2(m_proxy.start("lan", "proxypass"), qPrintable(m_proxy.error()));
}

// --- URLs ---

void TestWineHttp::splitUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("parts");
    // The parts are: the scheme with its colon, the host with any port, the folder with a trailing
    // slash, and the file name.
    QTest::newRow("folder and file") << "http://server/price/wares.rar"
                                     << QStringList{"http:", "server", "price/", "wares.rar"};
    QTest::newRow("file at the root") << "http://server/wares.rar" << QStringList{"http:", "server", "", "wares.rar"};
    // In these rows a last segment without a dot becomes the folder, while one with a dot
    // ("wares.rar", "c.zip") becomes the file.
    QTest::newRow("folder without slash") << "http://server/price" << QStringList{"http:", "server", "price/", ""};
    QTest::newRow("no scheme") << "server/a/b/" << QStringList{"", "server", "a/b/", ""};
    QTest::newRow("host only") << "http://server" << QStringList{"http:", "server", "", ""};
    QTest::newRow("host with port") << "http://127.0.0.1:8080/upd/upd0012.rar"
                                    << QStringList{"http:", "127.0.0.1:8080", "upd/", "upd0012.rar"};
    QTest::newRow("deep folder") << "http://server/a/b/c.zip" << QStringList{"http:", "server", "a/b/", "c.zip"};
    const QString longFolder = QString(300, QLatin1Char('f'));
    // A folder of 300 characters must come back whole, not cut at 255.
    QTest::newRow("longer than 255") << "http://server/" + longFolder + "/x.rar"
                                     << QStringList{"http:", "server", longFolder + "/", "x.rar"};
}

void TestWineHttp::splitUrl()
{
    QFETCH(QString, url);
    QFETCH(QStringList, parts);
    QString scheme, host, folder, file;
    SplitUrl(url, scheme, host, folder, file);
    QCOMPARE(QStringList({scheme, host, folder, file}), parts);
}

// --- HTTP ---

void TestWineHttp::httpDownload_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("outcome");

    // Only a whole body with a length succeeds. Chunked and lengthless replies, like a missing
    // page or refused credentials, are logged as "not found", while a body cut short is logged as
    // a download error.
    QTest::newRow("whole file") << "price/wares.rar" << "" << "" << true << " - файл успешно скопирован.";
    QTest::newRow("chunked reply") << "odd/chunked/price/wares.rar" << "" << "" << false << " - файл не найден.";
    QTest::newRow("no Content-Length") << "odd/nolength/price/wares.rar" << "" << "" << false << " - файл не найден.";
    QTest::newRow("error page") << "price/nothere.rar" << "" << "" << false << " - файл не найден.";
    QTest::newRow("body cut short") << "odd/short/price/wares.rar" << "" << "" << false
                                    << " - ошибка при загрузке файла.";
    QTest::newRow("server asks for credentials") << "odd/auth/price/wares.rar" << "web" << "webpass" << true
                                                 << " - файл успешно скопирован.";
    QTest::newRow("wrong credentials") << "odd/auth/price/wares.rar" << "web" << "nope" << false
                                       << " - файл не найден.";
}

void TestWineHttp::httpDownload()
{
    QFETCH(QString, path);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    QFETCH(QString, outcome);

    Workspace ws;
    ws.writeBytes("wares.rar", kOld);
    QPlainTextEdit log;
    // An earlier line is written first, to show the download appends to the log instead of
    // replacing it.
    log.appendPlainText("earlier line");
    const QString url = m_http.url(path);
    QCOMPARE(HttpDownloadFile(url, ws.file("wares.rar"), &log, user, password), ok);

    // Each download adds exactly one line: "Загрузка: ", then the URL, then the outcome.
    QCOMPARE(logLines(log), QStringList({"earlier line", "Загрузка: " + url + outcome}));
    QCOMPARE(ws.readBytes("wares.rar"), ok ? m_wares : kOld);
    // The workspace must hold wares.rar and nothing else, so no temporary file is left behind on
    // failure.
    QCOMPARE(filesIn(ws.path()), QStringList{"wares.rar"});
}

void TestWineHttp::httpDownloadNamesFileFromUrl()
{
    Workspace ws;
    QPlainTextEdit log;
    // With an empty local path, the file takes its name from the URL's last segment and lands in
    // the workspace.
    QVERIFY(HttpDownloadFile(m_http.url("upd/upd0012.rar"), QString(), &log, QString(), QString()));
    QCOMPARE(ws.readBytes("upd0012.rar"), QByteArray("update"));
    QVERIFY(m_http.requests().constLast().startsWith("GET /upd/upd0012.rar Pelmar "));

    // Nothing listens: the request cannot be made.
    const QString dead = QStringLiteral("http://127.0.0.1:%1/upd/upd0012.rar").arg(pelmartest::freeLoopbackPort());
    QVERIFY(!HttpDownloadFile(dead, QString(), &log, QString(), QString()));
    QCOMPARE(logLines(log).constLast(), "Загрузка: " + dead + " - не удалось выполнить запрос к серверу.");
    // The earlier download's file is untouched by the failed one.
    QCOMPARE(ws.readBytes("upd0012.rar"), QByteArray("update"));
}

// --- FTP ---

void TestWineHttp::writeFtpIni(const Workspace& ws, const QStringList& extra) const
{
    QStringList lines;
    for (QString line : extra) {
        // %FTP% and %PROXY% stand for the ports of the servers started in initTestCase.
        line.replace("%FTP%", QString::number(m_ftp.port()));
        line.replace("%PROXY%", QString::number(m_proxy.port()));
        // passwords are stored scrambled
        if (line.startsWith("Password="))
            line = "Password=" + ScramblePassword(line.mid(9));
        lines << line;
    }
    ws.writeIni(lines);
}

void TestWineHttp::ftpConnect_data()
{
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reason"); // the log's line after the failure's

    // Passive=1 asks for passive transfers; the "active transfers" row leaves it out.
    const QStringList server{"[FTPInet]", "Host=127.0.0.1", "Port=%FTP%", "User=buyer", "Password=secret",
                             "Passive=1"};
    const QStringList proxy{"[Proxy]", "ProxyUse=1", "Host=127.0.0.1:%PROXY%", "User=lan", "Password=proxypass"};

    const QString proxyRefused = "Причина: Прокси-сервер отклонил имя пользователя или пароль";
    QTest::newRow("direct") << server << true << "";
    QTest::newRow("active transfers") << QStringList{"[FTPInet]", "Host=127.0.0.1", "Port=%FTP%", "User=buyer",
                                                     "Password=secret"}
                                      << true << "";
    QTest::newRow("wrong password")
        << QStringList{"[FTPInet]", "Host=127.0.0.1", "Port=%FTP%", "User=buyer", "Password=guess", "Passive=1"}
        << false
        << "Причина: Сервер отклонил имя пользователя или пароль (ответ сервера: 530 Authentication failed.)";
    // In=2 selects the [FTPModem] section. [FTPInet] names another port, so success shows the
    // modem section was the one read.
    QTest::newRow("modem section when receiving by modem")
        << QStringList{"[Connect]", "In=2", "[FTPModem]", "Host=127.0.0.1", "Port=%FTP%", "User=buyer",
                       "Password=secret", "Passive=1", "[FTPInet]", "Host=127.0.0.1", "Port=1"}
        << true << "";
    QTest::newRow("through the proxy") << server + proxy << true << "";
    // With the same proxy, SetOption4Internet=0 connects while =2 is refused by the proxy.
    QTest::newRow("proxy credentials with the connection") << server + proxy + QStringList{"SetOption4Internet=0"}
                                                           << true << "";
    QTest::newRow("proxy credentials nowhere") << server + proxy + QStringList{"SetOption4Internet=2"} << false
                                               << proxyRefused;
    QTest::newRow("proxy with a wrong password")
        << server + QStringList{"[Proxy]", "ProxyUse=1", "Host=127.0.0.1:%PROXY%", "User=lan", "Password=bad"}
        << false << proxyRefused;
    // ProxyUse=1 with an empty Host connects directly, so the wrong proxy password never matters.
    QTest::newRow("proxy in use but no host: direct")
        << server + QStringList{"[Proxy]", "ProxyUse=1", "Host=", "User=lan", "Password=bad"} << true << "";
}

void TestWineHttp::ftpConnect()
{
    QFETCH(QStringList, ini);
    QFETCH(bool, ok);
    QFETCH(QString, reason);
    Workspace ws;
    writeFtpIni(ws, ini);
    QPlainTextEdit log;
    TMyFTP ftp(&log);
    // OpenSession must succeed before Connect is called.
    QVERIFY(ftp.OpenSession());
    QCOMPARE(ftp.Connect(), ok);
    // LastOk and HasConnection both follow the result of Connect.
    QCOMPARE(ftp.LastOk, ok);
    QCOMPARE(ftp.HasConnection(), ok);
    // A failed connection logs exactly two lines (the failure, then its reason); a successful one
    // logs nothing.
    QCOMPARE(logLines(log), ok ? QStringList() : QStringList({"Не удалось установить соединение c хостом", reason}));
    if (ok) {
        QVERIFY(ftp.ChangeDir("/price"));
        QVERIFY(ftp.GetFile("wares.rar", ws.file("wares.rar")));
        QCOMPARE(ws.readBytes("wares.rar"), m_wares);
    }
    // The connection is closed before the session, and afterwards HasConnection reports false.
    ftp.CloseConnection();
    ftp.CloseSession();
    QVERIFY(!ftp.HasConnection());
}

void TestWineHttp::ftpList_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("lastSize");

    // Names holding ".." or a backslash are never offered.
    QTest::newRow("no mask") << "" << QStringList{"00123a.txt", "00123b.txt", "00999c.txt", "readme"} << 6;
    QTest::newRow("buyer documents") << "00123*.*" << QStringList{"00123a.txt", "00123b.txt"} << 2;
    QTest::newRow("letter case ignored") << "00123A.TXT" << QStringList{"00123a.txt"} << 1;
    // "*.*" also takes "readme", which has no dot.
    QTest::newRow("star dot star takes names without a dot") << "*.*"
                                                             << QStringList{"00123a.txt", "00123b.txt", "00999c.txt",
                                                                            "readme"}
                                                             << 6;
    // No match gives a count of 0 and a LastSize of -1.
    QTest::newRow("order not on the server") << "00123z001.txt" << QStringList() << -1;
}

void TestWineHttp::ftpList()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, names);
    QFETCH(int, lastSize);
    Workspace ws;
    writeFtpIni(ws, {"[FTPInet]", "Host=127.0.0.1", "Port=%FTP%", "User=buyer", "Password=secret", "Passive=1"});
    TMyFTP ftp(nullptr);
    QVERIFY(ftp.OpenSession() && ftp.Connect());
    QVERIFY(ftp.ChangeDir("/docs/d00123"));
    // Seeded with "kept" to show that List appends to the list rather than clearing it.
    QStringList found{"kept"};
    // List returns the number of names it appended.
    QCOMPARE(ftp.List(mask, found), int(names.size()));
    names.sort();
    QCOMPARE(found.mid(0, 1), QStringList{"kept"});
    QStringList got = found.mid(1);
    got.sort();
    QCOMPARE(got, names);
    // With one match, LastSize is that file's size ("00123a.txt" holds "a", so 1); with none it is
    // -1.
    if (names.size() == 1 || names.isEmpty())
        QCOMPARE(ftp.LastSize, lastSize);
    else
        QVERIFY(ftp.LastSize > 0);
}

void TestWineHttp::ftpTransfers()
{
    Workspace ws;
    writeFtpIni(ws, {"[FTPInet]", "Host=127.0.0.1", "Port=%FTP%", "User=buyer", "Password=secret", "Passive=1"});
    QPlainTextEdit log;
    TMyFTP ftp(&log);
    const QString root = m_serverDir.path();

    // Commands before a connection fail without a crash.
    QVERIFY(!ftp.ChangeDir("/price"));
    QVERIFY(!ftp.GetFile("wares.rar", ws.file("wares.rar")));
    // The log is cleared so that only lines from after the connection are compared at the end.
    log.clear();

    QVERIFY(ftp.OpenSession() && ftp.Connect());
    // An empty folder name succeeds.
    QVERIFY(ftp.ChangeDir(""));
    QVERIFY(!ftp.ChangeDir("/locked"));
    QVERIFY(!ftp.ChangeDir("/nowhere"));
    QVERIFY(ftp.ChangeDir("/price"));

    ws.writeBytes("wares.rar", kOld);
    // A failed get sets LastOk to false and leaves the old local file unchanged.
    QVERIFY(!ftp.GetFile("nothere.rar", ws.file("wares.rar")));
    QVERIFY(!ftp.LastOk);
    QCOMPARE(ws.readBytes("wares.rar"), kOld);
    QVERIFY(ftp.GetFile("wares.rar", ws.file("wares.rar")));
    QVERIFY(ftp.LastOk);
    QCOMPARE(ws.readBytes("wares.rar"), m_wares);

    // Upload of an order, then it goes to the archive folder on the server.
    ws.writeText("00123z001.txt", "заказ;1;\n");
    QVERIFY(ftp.ChangeDir("/orders"));
    // PutFile takes the local path first and the remote name second.
    QVERIFY(ftp.PutFile(ws.file("00123z001.txt"), "00123z001.txt"));
    QCOMPARE(readFile(root + "/orders/00123z001.txt"), ws.readBytes("00123z001.txt"));
    QStringList names;
    // Listing the uploaded name finds it once, and LastSize equals the local file's size.
    QCOMPARE(ftp.List("00123z001.txt", names), 1);
    QCOMPARE(qint64(ftp.LastSize), QFileInfo(ws.file("00123z001.txt")).size());
    QVERIFY(!ftp.PutFile(ws.file("missing.txt"), "missing.txt"));
    QVERIFY(!QFile::exists(root + "/orders/missing.txt"));
    // An absolute target path moves the file into another folder. The second rename fails because
    // the file has already gone from orders.
    QVERIFY(ftp.RenameFile("00123z001.txt", "/arc/00123z001.txt"));
    QVERIFY(QFile::exists(root + "/arc/00123z001.txt"));
    QVERIFY(!ftp.RenameFile("00123z001.txt", "/arc/again.txt"));
    QVERIFY(ftp.ChangeDir("/arc"));
    QVERIFY(ftp.DeleteFile("00123z001.txt"));
    QVERIFY(!QFile::exists(root + "/arc/00123z001.txt"));
    // Deleting the same file again fails and sets LastOk to false.
    QVERIFY(!ftp.DeleteFile("00123z001.txt"));
    QVERIFY(!ftp.LastOk);

    const QString local = ws.file("00123z001.txt");
    const QString missing = ws.file("missing.txt");
    // Only these lines appear. A failed change of directory logs two lines, and each get or put
    // logs one; the other calls add no line, whether they succeed or fail.
    QCOMPARE(logLines(log),
             QStringList({"Ошибка при переходе в каталог /locked",
                          "Причина: Нет доступа к каталогу на сервере (ответ сервера: 550 Not enough privileges.)",
                          "Ошибка при переходе в каталог /nowhere",
                          "Причина: Нет доступа к каталогу на сервере (ответ сервера: 550 No such file or directory.)",
                          "nothere.rar - ошибка при получении файла : Файл не найден на сервере (ответ сервера: 550 No such file or directory.)",
                          "wares.rar - файл получен",
                          local + " - файл отправлен",
                          missing + " - ошибка при отправке файла : Не удалось открыть файл " + missing}));
}

void TestWineHttp::ftpServerKilledDuringDownload()
{
    ScratchFtpServer dying;
    // 4 MiB on a server that dies after sending 512 KiB, so the transfer breaks well before its
    // end.
    dying.put("price/wares.rar", randomBytes(4 * 1024 * 1024, 11));
    FtpServer::Options options;
    options.dieAfterBytes = 512 * 1024;
    QVERIFY2(dying.start(options), qPrintable(dying.error()));

    Workspace ws;
    ws.writeIni({"[FTPInet]", "Host=127.0.0.1", QStringLiteral("Port=%1").arg(dying.port()), "User=buyer",
                 "Password=" + ScramblePassword("secret"), "Passive=1"});
    ws.writeBytes("wares.rar", kOld);
    QPlainTextEdit log;
    TMyFTP ftp(&log);
    QVERIFY(ftp.OpenSession() && ftp.Connect());
    QVERIFY(ftp.ChangeDir("/price"));
    QVERIFY(!ftp.GetFile("wares.rar", ws.file("wares.rar")));
    // Waits up to 5000 ms for the server process to exit.
    QVERIFY(dying.waitForExit(5000));
    QCOMPARE(ws.readBytes("wares.rar"), kOld);
    // Only the ini and the old file remain; no partial download is left beside them.
    QCOMPARE(filesIn(ws.path()), QStringList({"Pelmar.ini", "wares.rar"}));
    // The failure logs a "get" error line for wares.rar as the last line.
    QVERIFY(logLines(log).constLast().startsWith("wares.rar - ошибка при получении файла : "));
}

PELMAR_TEST_MAIN(TestWineHttp)
#include "tst_winehttp.moc"
