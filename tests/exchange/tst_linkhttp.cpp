// The Web exchange dialog against a live HTTP server and proxies on
// loopback, on both roads: what is received, what is kept when a file does
// not come whole, the summary and the receive log, and Cancel.

#include "archivemaker.h"
#include "servers.h"
#include "exchange/linkhttp.h"
#include "exchange/loadfiles.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "settings/scrambler.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>

#include <csignal>

using pelmartest::filesIn;
using pelmartest::HttpServer;
using pelmartest::ProxyServer;
using pelmartest::randomBytes;
using pelmartest::Workspace;
using pelmartest::writeFile;

namespace {

// Holds what one run of the dialog yields: the modal result (still -1 if RunLinkHttp never
// returned one), every message box shown in order, and whether Start was enabled right after
// activation. startEnabled stays true if the queued handler never runs.
struct Outcome {
    int result = -1;
    QStringList messages; // "caption: text"
    bool startEnabled = true;
};

// Shows the dialog as the receive commands do; under test its first
// activation and the start button are worked by hand.
Outcome runDialog(QList<TLoadFiles*>& jobs, bool start = true)
{
    Outcome out;
    // The handler is queued before RunLinkHttp shows the dialog and runs in place of the user. It
    // activates the form, notes Start's state, and presses Start only when asked to and when Start
    // is enabled. Its return value is taken as the dialog's result.
    dialogs::QueueHandler("TLinkHTTP", [&](QDialog* d) {
        auto* dlg = static_cast<TLinkHTTP*>(d);
        dlg->FormActivate();
        out.startEnabled = dlg->StartButton()->isEnabled();
        if (start && out.startEnabled)
            dlg->btnStartClick();
        // A dialog that is still shown, or has no result yet (0), is rejected before its result is
        // read, so an idle dialog cannot keep the run waiting. A dialog that closed itself after
        // Start keeps its own result.
        if (dlg->isVisible() || dlg->result() == 0)
            dlg->reject();
        return dlg->result();
    });
    // Boxes are gathered only after RunLinkHttp returns, so the closing summary and the receive
    // log shown on closing are included, in the order they appeared.
    out.result = RunLinkHttp(jobs);
    for (const msgbox::Shown& s : msgbox::TakeShown())
        out.messages << s.caption + ": " + s.text;
    return out;
}

// Builds the expected closing box. The received line appears only when received > 0 and the
// missing line only when missing > 0, each ending in CRLF, before the reminder. For example,
// summary(1, 1) gives "Информация: Приём 1 файлов…\r\nНе найдено файлов : 1\r\nНе забудьте…", and
// summary(0, 0) gives the caption and the reminder alone.
QString summary(int received, int missing)
{
    QString text;
    if (received > 0)
        text += QStringLiteral("Приём %1 файлов успешно завершен.\r\n").arg(received);
    if (missing > 0)
        text += QStringLiteral("Не найдено файлов : %1\r\n").arg(missing);
    return "Информация: " + text + "Не забудьте отключиться от Интернета.";
}

// Planted in Price before a run. Finding these bytes afterwards shows that a failed download
// neither overwrote nor truncated the old file.
const QByteArray kOld = "yesterday's file";

} // namespace

// The servers and fixtures are started once in initTestCase and shared by every row of every test
// function.
class TestLinkHttp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before every data row of every test function, not only once per function.
    void init() { pelmartest::resetHooks(); }

    void receive_data();
    void receive();
    void damagedArchiveIsNotReceived_data();
    void damagedArchiveIsNotReceived();
    void unknownHostCorrected();
    void onlyMaskedJobs();
    void cancelStopsTheRun();

private:
    // Root folder that the HTTP server serves, so a URL path is a folder under it.
    QTemporaryDir m_root;
    HttpServer m_http;
    // Started with an empty user and password; m_authProxy demands lan/proxypass.
    ProxyServer m_openProxy;
    ProxyServer m_authProxy;
    // The exact bytes of price/WARES.ZIP as served, compared byte for byte with a downloaded copy;
    // m_priceList is its single unpacked member.
    QByteArray m_wares;
    QByteArray m_priceList;
    QByteArray m_settings;
};

void TestLinkHttp::initTestCase()
{
    QVERIFY(m_root.isValid());
    // the price list: an archive with the price-list file in it
    m_priceList = randomBytes(200 * 1024, 3);
    QDir(m_root.path()).mkpath("price");
    // The archive holds one member, WaresCus.txt, so a successful receive leaves both WARES.ZIP
    // and WaresCus.txt in Price.
    QVERIFY(pelmartest::WriteZip(m_root.filePath("price/WARES.ZIP"), {{"WaresCus.txt", m_priceList, {}}}));
    QFile zip(m_root.filePath("price/WARES.ZIP"));
    QVERIFY(zip.open(QIODevice::ReadOnly));
    m_wares = zip.readAll();
    // Begins like a ZIP but cannot be unpacked, which is what damagedArchiveIsNotReceived relies
    // on.
    writeFile(m_root.filePath("damaged/WARES.ZIP"), "PK garbage");
    m_settings = "[Setting]\r\nKA=1.05\r\n";
    writeFile(m_root.filePath("docs/00123c.ini"), m_settings);
    // The odd/... paths the rows use are not written here; the server itself answers them with the
    // replies those rows name.
    QVERIFY2(m_http.start(m_root.path()), qPrintable(m_http.error()));
    QVERIFY2(m_openProxy.start(QString(), QString()), qPrintable(m_openProxy.error()));
    QVERIFY2(m_authProxy.start("lan", "proxypass"), qPrintable(m_authProxy.error()));
}

// A job is "folder|file": the folder relative to the server's root, the file
// as the job names it. The received files land in the folder "Price".
void TestLinkHttp::receive_data()
{
    // true writes WinInet=1 (the direct road); false writes WinInet=0 (the component).
    QTest::addColumn<bool>("winInet");
    // "", "open", "auth", "auth-wrong"; "desktop", "desktop-wrong": none set,
    // the desktop's in the environment
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QStringList>("jobs");
    // One status per job that stays in the list: 1 received, 2 not received. Rows with a masked
    // documents job list fewer statuses than jobs, because that job is dropped.
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QStringList>("receiveLog");
    QTest::addColumn<QStringList>("present"); // files of "Price" afterwards ("name" or "name=old")

    // Each row is added twice, once per road, and its name is prefixed with the road so the two
    // copies do not clash.
    for (const bool winInet : {false, true}) {
        const char* road = winInet ? "direct road: " : "component: ";
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(QString::fromLatin1(road) + name)); };

        // The mask job 00123*.* is dropped: only one status remains, and 00123c.ini does not reach
        // Price.
        row("price list received and unpacked, documents mask dropped")
            << winInet << "" << QStringList{"price|WARES.ZIP", "docs|00123*.*"} << QList<int>{1}
            << QStringList{"Файл WARES.ZIP принят"} << QStringList{"WARES.ZIP", "WaresCus.txt"};
        row("one of two files missing")
            << winInet << "" << QStringList{"price|WARES.ZIP", "upd|upd4109.rar"} << QList<int>{1, 2}
            << QStringList{"Файл WARES.ZIP принят", "Файл upd4109.rar не найден"}
            << QStringList{"WARES.ZIP", "WaresCus.txt"};
        // Only the direct road asks for the length.
        row("reply without Content-Length")
            << winInet << "" << QStringList{"odd/chunked/price|WARES.ZIP"} << QList<int>{winInet ? 2 : 1}
            << QStringList{winInet ? "Файл WARES.ZIP не найден" : "Файл WARES.ZIP принят"}
            << (winInet ? QStringList{"WARES.ZIP=old"} : QStringList{"WARES.ZIP", "WaresCus.txt"});
        row("redirected to a reply whose status line is not in capitals")
            << winInet << "" << QStringList{"odd/moved/price|WARES.ZIP"} << QList<int>{1}
            << QStringList{"Файл WARES.ZIP принят"} << QStringList{"WARES.ZIP", "WaresCus.txt"};
        row("reply cut short")
            << winInet << "" << QStringList{"odd/short/price|WARES.ZIP"} << QList<int>{2}
            << QStringList{"Файл WARES.ZIP не найден"} << QStringList{"WARES.ZIP=old"};
        // Proxies are set in the ini here; the desktop rows leave the ini without a proxy and use
        // http_proxy instead.
        row("through a proxy without credentials")
            << winInet << "open" << QStringList{"price|WARES.ZIP", "docs|00123c.ini"} << QList<int>{1, 1}
            << QStringList{"Файл WARES.ZIP принят", "Файл 00123c.ini принят"}
            << QStringList{"WARES.ZIP", "WaresCus.txt", "00123c.ini"};
        row("through a proxy with credentials")
            << winInet << "auth" << QStringList{"price|WARES.ZIP"} << QList<int>{1}
            << QStringList{"Файл WARES.ZIP принят"} << QStringList{"WARES.ZIP", "WaresCus.txt"};
        row("proxy refuses the credentials")
            << winInet << "auth-wrong" << QStringList{"price|WARES.ZIP"} << QList<int>{2}
            << QStringList{"Файл WARES.ZIP не найден"} << QStringList{"WARES.ZIP=old"};
        row("no proxy set: the desktop's")
            << winInet << "desktop" << QStringList{"price|WARES.ZIP"} << QList<int>{1}
            << QStringList{"Файл WARES.ZIP принят"} << QStringList{"WARES.ZIP", "WaresCus.txt"};
        row("no proxy set: the desktop's is asked, and refuses")
            << winInet << "desktop-wrong" << QStringList{"price|WARES.ZIP"} << QList<int>{2}
            << QStringList{"Файл WARES.ZIP не найден"} << QStringList{"WARES.ZIP=old"};
    }
}

void TestLinkHttp::receive()
{
    QFETCH(bool, winInet);
    QFETCH(QString, proxy);
    QFETCH(QStringList, jobs);
    QFETCH(QList<int>, statuses);
    QFETCH(QStringList, receiveLog);
    QFETCH(QStringList, present);

    Workspace ws;
    ws.mkdir("Price");
    // An old WARES.ZIP is planted, so a row that fails must leave kOld in place, not a partial
    // body.
    ws.writeBytes("Price/WARES.ZIP", kOld);
    QStringList ini{"[Connect]", QStringLiteral("WinInet=%1").arg(winInet ? 1 : 0)};
    // http_proxy is saved with whether it was set at all, so the guard can tell an unset variable
    // from an empty one. The guard restores it when the function leaves, including an early return
    // from a failed QCOMPARE.
    const bool hadProxy = qEnvironmentVariableIsSet("http_proxy");
    const QByteArray desktopProxy = qgetenv("http_proxy");
    const auto restore = qScopeGuard([&] {
        if (hadProxy)
            qputenv("http_proxy", desktopProxy);
        else
            qunsetenv("http_proxy");
    });
    if (proxy.startsWith("desktop")) {
        // Points the desktop proxy at the proxy that wants credentials, with the right or the
        // wrong password, so "desktop-wrong" must end in status 2.
        qputenv("http_proxy", QStringLiteral("http://lan:%1@127.0.0.1:%2")
                                  .arg(proxy == "desktop" ? "proxypass" : "wrong")
                                  .arg(m_authProxy.port())
                                  .toUtf8());
    } else if (!proxy.isEmpty()) {
        const ProxyServer& server = proxy == "open" ? m_openProxy : m_authProxy;
        ini << "[Proxy]" << "ProxyUse=1" << "Host=127.0.0.1" << QStringLiteral("Port=%1").arg(server.port());
        if (proxy.startsWith("auth"))
            ini << "User=lan" << "Password=" + ScramblePassword(proxy == "auth" ? "proxypass" : "wrong");
    }
    ws.writeIni(ini);

    QList<TLoadFiles*> list;
    for (const QString& job : jobs) {
        // the Web folder without its trailing slash: the dialog adds it
        const QString folder = m_http.url(job.section('|', 0, 0));
        list << new TLoadFiles(1, folder, job.section('|', 1), ToLocal(StoredPath(".\\Price")), "", "", LocalPath(), 0,
                               0, false);
        list.constLast()->Title = "получение прайс-листа";
    }

    const Outcome out = runDialog(list);

    // The dialog returns 1 even when some files were not received; failures show only in the
    // statuses and boxes.
    QCOMPARE(out.result, 1);
    QList<int> got;
    for (const TLoadFiles* j : std::as_const(list))
        got << j->Status;
    QCOMPARE(got, statuses);
    // Statuses other than 1 count as missing. For example, {1, 2} gives summary(1, 1), and {2}
    // gives summary(0, 1).
    const int received = int(statuses.count(1));
    // Exactly two boxes, in order: the summary, then the receive log with one line per file joined
    // by '\n' and a trailing '\n'.
    QCOMPARE(out.messages, QStringList({summary(received, int(statuses.size()) - received),
                                        "Протокол загрузки: " + receiveLog.join('\n') + '\n'}));

    QStringList expectedFiles;
    for (const QString& p : present) {
        const QString name = p.section('=', 0, 0);
        expectedFiles << name;
        const QByteArray bytes = ws.readBytes("Price/" + name);
        // "name=old" means the old bytes must survive; any other name is compared with the fixture
        // it came from.
        if (p.endsWith("=old"))
            QCOMPARE(bytes, kOld);
        else if (name == "WARES.ZIP")
            QCOMPARE(bytes, m_wares);
        else if (name == "WaresCus.txt")
            QCOMPARE(bytes, m_priceList);
        else if (name == "00123c.ini")
            QCOMPARE(bytes, m_settings);
    }
    // Sorted before the comparison, so any extra file left in Price, such as a temporary download,
    // fails the row.
    expectedFiles.sort();
    // nothing half-written lies about
    QCOMPARE(filesIn(ws.file("Price")), expectedFiles);
    // the header file holds the last reply's header alone, whatever the
    // letter case of its status line
    if (!winInet) {
        // Head.txt is checked only on the component road.
        const QList<QByteArray> head = ws.readBytes("Head.txt").split('\n');
        // The status line is matched lowercased, so "HTTP/1.1" and "http/1.1" both pass. A later
        // line starting with "http/" would mean an earlier reply's header was kept, for example
        // the redirect's in the "moved" row.
        QVERIFY(!head.isEmpty() && head.first().toLower().startsWith("http/1."));
        for (const QByteArray& line : head.mid(1))
            QVERIFY2(!line.toLower().startsWith("http/"), line.constData());
    }
    // The test owns the jobs and deletes them; RunLinkHttp leaves this list intact here.
    qDeleteAll(list);
}

// An archive that came but cannot be unpacked is not counted as received:
// its box says why, and the closing message names it.
void TestLinkHttp::damagedArchiveIsNotReceived_data()
{
    QTest::addColumn<bool>("winInet");
    QTest::newRow("component") << false;
    QTest::newRow("direct road") << true;
}

void TestLinkHttp::damagedArchiveIsNotReceived()
{
    QFETCH(bool, winInet);
    Workspace ws;
    ws.mkdir("Price");
    // An old WaresCus.txt is planted; finding it unchanged shows the damaged archive unpacked
    // nothing over it.
    ws.writeBytes("Price/WaresCus.txt", kOld);
    ws.writeIni({"[Connect]", QStringLiteral("WinInet=%1").arg(winInet ? 1 : 0)});
    QList<TLoadFiles*> list{new TLoadFiles(1, m_http.url("damaged"), "WARES.ZIP", ToLocal(StoredPath(".\\Price")), "",
                                           "", LocalPath(), 0, 0, false)};
    const Outcome out = runDialog(list);
    QCOMPARE(out.result, 1);
    // Status 2 even though the bytes arrived, because the archive could not be opened.
    QCOMPARE(list[0]->Status, 2);
    // Three boxes, in order: the error naming the archive, the closing summary with the file and
    // its reason, then the receive log.
    QCOMPARE(out.messages, QStringList({"Pelmar: Невозможно открыть файл ./Price/WARES.ZIP: архив повреждён.",
                                        "Информация: Не получены файлы : WARES.ZIP (архив повреждён)\r\n"
                                        "Не забудьте отключиться от Интернета.",
                                        "Протокол загрузки: Файл WARES.ZIP не распакован: архив повреждён\n"}));
    QCOMPARE(ws.readBytes("Price/WaresCus.txt"), kOld);
    qDeleteAll(list);
}

void TestLinkHttp::unknownHostCorrected()
{
    Workspace ws;
    ws.mkdir("Price");
    // A .invalid host cannot resolve; the port is the real server's, so only the host has to be
    // corrected.
    QList<TLoadFiles*> list{new TLoadFiles(1, QStringLiteral("http://nosuchhost.invalid:%1/price").arg(m_http.port()),
                                           "WARES.ZIP", ToLocal(StoredPath(".\\Price")), "", "", LocalPath(), 0, 0, false)};
    // The queued answer supplies host:port in place of the unresolvable host when the program asks
    // for another address.
    dialogs::QueueInputAnswer(QStringLiteral("127.0.0.1:%1").arg(m_http.port()));
    const Outcome out = runDialog(list);
    // The prompt is asked exactly once, with this text.
    QCOMPARE(dialogs::InputPrompts(), QStringList{"Пожалуйста, введите другой адрес"});
    QCOMPARE(out.result, 1);
    // The corrected address is used for the download, so the job ends received with the served
    // bytes.
    QCOMPARE(list[0]->Status, 1);
    QCOMPARE(ws.readBytes("Price/WARES.ZIP"), m_wares);
    qDeleteAll(list);
}

void TestLinkHttp::onlyMaskedJobs()
{
    Workspace ws;
    const LocalPath doc = ToLocal(StoredPath(".\\Doc"));
    // Both jobs carry masks, so once activated the dialog has nothing left to start.
    QList<TLoadFiles*> list{new TLoadFiles(1, m_http.url("docs"), "00123*.*", doc, "", "", LocalPath(), 0, 2, true),
                            new TLoadFiles(1, m_http.url("docs"), "00123n.*", doc, "", "", LocalPath(), 1, 0, true)};
    const Outcome out = runDialog(list);
    QVERIFY(!out.startEnabled);
    // Start stays disabled and the result is 2 without Start ever being pressed.
    QCOMPARE(out.result, 2);
    // the dropped jobs are gone from the list (and deleted); closing shows no log
    QVERIFY(list.isEmpty());
    QCOMPARE(out.messages, QStringList{"Информация: Нет файлов для получения"});
}

void TestLinkHttp::cancelStopsTheRun()
{
    // A server that accepts the connection and then says nothing.
    HttpServer frozen;
    // The server is started normally, then its process is stopped with SIGSTOP. From then on it
    // sends no reply at all.
    QVERIFY2(frozen.start(m_root.path()), qPrintable(frozen.error()));
    ::kill(pid_t(frozen.pid()), SIGSTOP);

    Workspace ws;
    ws.mkdir("Price");
    ws.writeBytes("Price/WARES.ZIP", kOld);
    const LocalPath price = ToLocal(StoredPath(".\\Price"));
    // Two jobs, so the test can tell the job cut off by Cancel from the one that never began.
    QList<TLoadFiles*> list{new TLoadFiles(1, frozen.url("price/"), "WARES.ZIP", price, "", "", LocalPath(), 0, 0, false),
                            new TLoadFiles(1, frozen.url("docs/"), "00123c.ini", price, "", "", LocalPath(), 0, 0, false)};
    TLinkHTTP* shown = nullptr;
    dialogs::QueueHandler("TLinkHTTP", [&](QDialog* d) {
        shown = static_cast<TLinkHTTP*>(d);
        shown->FormActivate();
        // Fires 300 ms after the dialog is shown, while the download to the stopped server is
        // waiting. It checks that the dialog is running and that Cancel is enabled, then presses
        // Cancel. A QVERIFY failing here leaves only this lambda.
        QTimer::singleShot(300, shown, [&] {
            QVERIFY(shown->Running());
            QVERIFY(shown->CancelButton()->isEnabled());
            shown->CancelButton()->click();
        });
        // Start is pressed after the timer is armed; the timer fires while the run is under way.
        shown->btnStartClick();
        return shown->result();
    });
    // A cancelled run closes with result 2.
    QCOMPARE(RunLinkHttp(list), 2);
    // Lets the stopped server process run again.
    frozen.resume();

    // the row in flight failed, the next one never started
    QCOMPARE(list[0]->Status, 2);
    QCOMPARE(list[1]->Status, 0);
    // Cancel shows no boxes: no summary and no receive log.
    QCOMPARE(msgbox::TakeShown().size(), 0);
    // Only the old file remains, unchanged; nothing partly downloaded is left in Price.
    QCOMPARE(filesIn(ws.file("Price")), QStringList{"WARES.ZIP"});
    QCOMPARE(ws.readBytes("Price/WARES.ZIP"), kOld);
    qDeleteAll(list);
}

PELMAR_TEST_MAIN(TestLinkHttp)
#include "tst_linkhttp.moc"
