// Sending orders when another program shares the order folder and the
// supplier's folder (two workspaces of one buyer on a share), and when a
// step of the send fails: every order reaches the supplier once, the sent
// orders hold exactly what the supplier got, a change made during a send
// is sent afterwards, and a step that fails is told with its file and its
// reason; with folder locks and on a file system without them.

#include "app/mainform.h"
#include "exchange/formsendmail.h"
#include "exchange/linkdisk.h"
#include "exchange/linkftp.h"
#include "exchange/loadfiles.h"
#include "orders/formselectorders.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/filechange.h"
#include "platform/killpoint.h"
#include "platform/msgbox.h"
#include "settings/scrambler.h"
#include "demoworkspace.h"
#include "faultyfs.h"
#include "servers.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QListWidget>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using pelmartest::Workspace;

namespace {

// The other program is this test program started again: it works in a
// workspace of its own that names the shared folders, and acts when told.
const char* const kSharedVar = "PELMAR_TEST_SHARED_FOLDERS";
const char* const kActionVar = "PELMAR_TEST_OTHER_ACTION";
const char* const kNoLocksVar = "PELMAR_TEST_NO_FOLDER_LOCKS";

const QString kOrder1 = QStringLiteral("00012z001.txt");
const QString kOrder2 = QStringLiteral("00012z002.txt");

// A demo workspace whose order folder, sent orders and supplier's order
// folder are the shared ones.
void setUpWorkspace(const Workspace& ws, const QString& shared)
{
    pelmartest::SetUpDemo(ws);
    pelmartest::ApplySetup(ws, {"ini:Order/LocalOrdDir=" + shared + "/Ord/", "ini:Order/LocalOrdArcDir=" + shared
                                    + "/OrdArc/", "ini:Order/DiskDir=" + shared + "/Supplier/Orders/"});
}

// Sends the orders as the user does: chosen in the order choice, then
// copied by the folder dialog or sent by the FTP dialog; by e-mail, the
// orders of the current range in one message. The chosen orders that were
// not sent (by e-mail: none).
QStringList sendOrders(const QStringList& files, int channel = 3)
{
    if (channel == 0) {
        dialogs::QueueHandler("TFormSendMail", [](QDialog* d) {
            auto* dlg = static_cast<TFormSendMail*>(d);
            RunCommand([dlg] { dlg->FormActivate(); });
            RunCommand([dlg] { dlg->btnStartClick(); });
            return dlg->result();
        });
        RunSendMail(true);
        return {};
    }
    TMainForm form;
    dialogs::SetHandler("TFormSelectOrders", [files](QDialog* d) {
        auto* choice = static_cast<TFormSelectOrders*>(d);
        choice->ListBox1->clear();
        choice->ListBox1->addItems(files);
        return int(QDialog::Accepted);
    });
    dialogs::SetHandler("TLinkDisk", [](QDialog* d) {
        auto* dlg = static_cast<TLinkDisk*>(d);
        dlg->FormActivate();
        dlg->btnStartClick();
        return dlg->result();
    });
    dialogs::SetHandler("TLinkFTP", [](QDialog* d) {
        auto* dlg = static_cast<TLinkFTP*>(d);
        dlg->FormActivate();
        dlg->btnStartClick();
        return dlg->result();
    });
    // a send that cannot start sent none
    QStringList unsent = files;
    RunCommand([&] { form.SendOrders(channel, &unsent); });
    return unsent;
}

// The supplier's reader, which takes each file as soon as it appears in its
// folder: what it took, name by name, in the order taken.
class SupplierReader {
public:
    explicit SupplierReader(const QString& folder) : m_folder(folder), m_thread([this] { run(); }) {}
    ~SupplierReader() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    QMap<QString, QList<QByteArray>> Taken()
    {
        QMutexLocker lock(&m_mutex);
        return m_taken;
    }

private:
    void run()
    {
        int n = 0;
        while (!m_stop) {
            for (const QString& name : QDir(m_folder).entryList(QDir::Files)) {
                const QString path = m_folder + "/" + name;
                const QByteArray bytes = pelmartest::readFile(path);
                // taken away, as the supplier's reader does
                if (!QFile::rename(path, m_folder + "/../taken-" + QString::number(n++) + "-" + name))
                    continue;
                QMutexLocker lock(&m_mutex);
                m_taken[name] << bytes;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    QString m_folder;
    std::atomic<bool> m_stop{false};
    QMutex m_mutex;
    QMap<QString, QList<QByteArray>> m_taken;
    std::thread m_thread;
};

// The order files of a folder and what they hold; hidden names too, so
// that nothing a change or a lock left goes unseen.
QMap<QString, QByteArray> folderFiles(const QString& dir)
{
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        out[name] = pelmartest::readFile(dir + "/" + name);
    return out;
}

// This program's send stops at one step while the other program acts.
struct Pause {
    QProcess* other = nullptr;
    QByteArray step;
    bool done = false;
};
Pause g_pause;

QByteArray readLine(QProcess& p)
{
    while (!p.canReadLine() && p.waitForReadyRead(20000)) {
    }
    return p.readLine().trimmed();
}

bool pauseHere(const char* step)
{
    if (g_pause.done || g_pause.step != step)
        return false;
    g_pause.done = true;
    g_pause.other->write("go\n");
    g_pause.other->waitForBytesWritten(5000);
    // the other program acts, and waits for this one's folder a while
    while (g_pause.other->state() == QProcess::Running && readLine(*g_pause.other) != "acting") {
    }
    QThread::msleep(200);
    return false;
}

// The other program: told "go", it sends both orders or changes the first
// one, and says what it was shown.
int runOtherProgram(int argc, char* argv[])
{
    pelmartest::OwnUserSettings userSettings;
    QApplication app(argc, argv);
    pelmartest::init();
    pelmartest::FaultyFileSystem fs;
    if (qEnvironmentVariableIsSet(kNoLocksVar))
        fs.WithoutFolderLocks();
    const QString shared = qEnvironmentVariable(kSharedVar);
    Workspace ws;
    setUpWorkspace(ws, shared);
    std::puts("ready");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    std::puts("acting");
    std::fflush(stdout);
    const QString action = qEnvironmentVariable(kActionVar);
    if (action == "send") {
        const QStringList unsent = sendOrders({shared + "/Ord/" + kOrder1, shared + "/Ord/" + kOrder2});
        std::printf("unsent:%d\n", int(unsent.size()));
    } else {
        TFolderChange change(shared + "/Ord");
        TOutcome made = change.Write(shared + "/Ord/" + kOrder1, "o1 changed");
        if (made.Ok())
            made = change.Commit();
        std::printf("edit:%s\n", made.Ok() ? "made" : qPrintable(made.Text()));
    }
    for (QString text : pelmartest::shownTexts())
        std::printf("shown:%s\n", qPrintable(text.replace('\n', ' ').replace('\r', ' ')));
    std::puts("end");
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestOrderSend : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }
    void cleanup()
    {
        killpoint::SetHook(nullptr);
        g_pause = Pause();
    }

    void twoProgramsOneOrderFolder_data();
    void twoProgramsOneOrderFolder();
    void orderChangedDuringTheSend_data();
    void orderChangedDuringTheSend();
    void failedStepOfASend_data();
    void failedStepOfASend();
};

void TestOrderSend::twoProgramsOneOrderFolder_data()
{
    QTest::addColumn<QString>("other"); // what the other program does: "send" or "edit"
    QTest::addColumn<QByteArray>("step"); // where this program's send waits while it does
    QTest::addColumn<bool>("locks");
    for (const bool locks : {true, false})
        for (const char* other : {"send", "edit"})
            for (const char* step : {"send-chosen", "send-copied", "send-archived"})
                QTest::addRow("%s while this one's send is at %s, %s", other, step,
                              locks ? "folder locks" : "no folder locks")
                    << QString(other) << QByteArray(step) << locks;
}

void TestOrderSend::twoProgramsOneOrderFolder()
{
    QFETCH(QString, other);
    QFETCH(QByteArray, step);
    QFETCH(bool, locks);
    QTemporaryDir sharedDir;
    const QString shared = sharedDir.path();
    for (const char* d : {"Ord", "OrdArc", "Supplier/Orders"})
        QVERIFY(QDir().mkpath(shared + "/" + d));
    pelmartest::writeFile(shared + "/Ord/" + kOrder1, "o1");
    pelmartest::writeFile(shared + "/Ord/" + kOrder2, "o2");
    pelmartest::FaultyFileSystem fs;
    if (!locks)
        fs.WithoutFolderLocks();
    Workspace ws;
    setUpWorkspace(ws, shared);
    SupplierReader reader(shared + "/Supplier/Orders");

    QProcess otherProgram;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSharedVar, shared);
    env.insert(kActionVar, other);
    if (!locks)
        env.insert(kNoLocksVar, "1");
    otherProgram.setProcessEnvironment(env);
    otherProgram.start(QCoreApplication::applicationFilePath(), {});
    QCOMPARE(readLine(otherProgram), QByteArray("ready"));

    g_pause.other = &otherProgram;
    g_pause.step = step;
    killpoint::SetHook(pauseHere);
    QCOMPARE(sendOrders({shared + "/Ord/" + kOrder1, shared + "/Ord/" + kOrder2}), QStringList());
    killpoint::SetHook(nullptr);
    QVERIFY(g_pause.done);
    QVERIFY(otherProgram.waitForFinished(30000));
    QStringList said;
    for (QByteArray line = readLine(otherProgram); line != "end" && !line.isEmpty(); line = readLine(otherProgram))
        said << QString::fromUtf8(line);
    // every order this program chose went
    const QStringList shown = pelmartest::shownTexts();
    QVERIFY2(shown.filter("не отправлен").isEmpty(), qPrintable(shown.join('|')));

    QMap<QString, QList<QByteArray>> expected{{kOrder1, {"o1"}}, {kOrder2, {"o2"}}};
    if (other == "send") {
        // the other program found them sent: nothing twice, nobody told of
        // an order that did not go
        QCOMPARE(said, QStringList({"unsent:0", "shown:Выбранных заказов уже нет в папке заказов."}));
    } else {
        // the change waited for the send, and goes with the next one
        QCOMPARE(said, QStringList{"edit:made"});
        QCOMPARE(folderFiles(shared + "/Ord"), (QMap<QString, QByteArray>{{kOrder1, "o1 changed"}}));
        QCOMPARE(sendOrders({shared + "/Ord/" + kOrder1}), QStringList());
        expected[kOrder1] << "o1 changed";
    }
    QTRY_COMPARE(reader.Taken(), expected);
    reader.Stop();
    // the sent orders are what the supplier got last, and nothing is left
    // in the order folder, a lock or a change's work folder included
    QMap<QString, QByteArray> sent;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        sent[it.key()] = it.value().last();
    QCOMPARE(folderFiles(shared + "/OrdArc"), sent);
    QCOMPARE(folderFiles(shared + "/Ord"), (QMap<QString, QByteArray>()));
}

void TestOrderSend::orderChangedDuringTheSend_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("change"); // what happens to the order while it is at the supplier
    for (const int channel : {3, 1, 0}) {
        const char* road = channel == 3 ? "folder" : channel == 1 ? "FTP" : "e-mail";
        QTest::addRow("%s: rewritten in place", road) << channel << "rewritten";
        QTest::addRow("%s: replaced by a file of the same bytes", road) << channel << "replaced";
        QTest::addRow("%s: sent and moved by an older program", road) << channel << "removed";
    }
}

void TestOrderSend::orderChangedDuringTheSend()
{
    // A program that does not hold the order folder (an earlier version)
    // changes the order after its copy reached the supplier: the order goes
    // into the sent orders only when it is the file that was sent.
    QFETCH(int, channel);
    QFETCH(QString, change);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    pelmartest::FtpServer server;
    pelmartest::SmtpServer mail;
    const QString supplier = channel == 3 ? ws.file("Supplier/Orders") : ws.file("ftp/orders");
    // what the supplier has: its folder, or what the last message brought
    const auto supplierHas = [&] {
        if (channel != 0)
            return folderFiles(supplier);
        QMap<QString, QByteArray> got;
        if (mail.messageCount() > 0)
            for (const QJsonValue part : mail.summary(mail.messageCount()).value("parts").toArray())
                if (!part.toObject().value("filename").toString().isEmpty())
                    got[part.toObject().value("filename").toString()] =
                        pelmartest::readFile(part.toObject().value("file").toString());
        return got;
    };
    if (channel == 0) {
        QVERIFY2(mail.start(), qPrintable(mail.error()));
        pelmartest::ApplySetup(ws, {"ini:Mail/Host=127.0.0.1", QString("ini:Mail/Port=%1").arg(mail.port()),
                                    "ini:Mail/FromAddress=apteka@example.ru", "ini:Mail/ToAddress=orders@supplier.ru"});
    }
    if (channel == 1) {
        QVERIFY(QDir().mkpath(supplier));
        pelmartest::FtpServer::Options options;
        options.root = ws.file("ftp");
        QVERIFY2(server.start(options), qPrintable(server.error()));
        pelmartest::ApplySetup(ws, {"ini:Connect/Out=1", "ini:FTPInet/Host=127.0.0.1",
                                    QString("ini:FTPInet/Port=%1").arg(server.port()), "ini:FTPInet/User=buyer",
                                    "ini:FTPInet/Password=" + ScramblePassword("secret"), "ini:FTPInet/Passive=1",
                                    "ini:Order/FTPDir=orders", "ini:Ini/Use=0"});
    }
    ws.writeBytes("Ord/" + kOrder1, "o1");
    static QString g_change;
    static QString g_order;
    g_change = change;
    g_order = ws.file("Ord/" + kOrder1);
    killpoint::SetHook([](const char* step) {
        if (QByteArray(step) != "send-copied")
            return false;
        if (g_change == "rewritten") {
            QFile f(g_order);
            f.open(QIODevice::ReadWrite);
            f.write("o7");
        } else if (g_change == "replaced") {
            pelmartest::writeFile(g_order + ".new", "o1");
            ::rename(QFile::encodeName(g_order + ".new").constData(), QFile::encodeName(g_order).constData());
        } else {
            QFile::remove(g_order);
        }
        return false;
    });
    const QStringList unsent = sendOrders({"./Ord/" + kOrder1}, channel);
    killpoint::SetHook(nullptr);

    QStringList errors;
    for (const msgbox::Shown& s : msgbox::TakeShown())
        if (s.caption.startsWith("Ошибка при отправке") || (s.flags & 0xF0) == msgbox::MB_ICONWARNING)
            errors << s.text;
    if (change == "removed") {
        // another program moved it: it counts as sent, its copy stays
        QCOMPARE(unsent, QStringList());
        QCOMPARE(errors, QStringList());
        QCOMPARE(supplierHas(), (QMap<QString, QByteArray>{{kOrder1, "o1"}}));
        return;
    }
    const QString changed = "Заказ ./Ord/00012z001.txt изменился во время отправки.";
    if (channel == 0) {
        // a message cannot be taken back: the user learns that the order
        // is to go again
        QCOMPARE(errors, QStringList("Сообщение с заказом передано.\n" + changed
                                     + " Поставщик получил его прежний вариант, а новый остался в папке заказов: "
                                       "отправьте его ещё раз. Не забудьте отключиться от Интернета."));
        QCOMPARE(supplierHas(), (QMap<QString, QByteArray>{{kOrder1, "o1"}}));
    } else {
        // it stays to be sent again; the copy of what it was is taken back
        QCOMPARE(unsent, QStringList{"./Ord/" + kOrder1});
        QCOMPARE(errors, QStringList({changed + " Файл не отправлен и остался на месте.",
                                      "Заказ 00012z001.txt не отправлен и остался в папке заказов."}));
        QCOMPARE(supplierHas(), (QMap<QString, QByteArray>()));
    }
    QCOMPARE(folderFiles(ws.file("OrdArc")), (QMap<QString, QByteArray>()));
    const QByteArray now = change == "rewritten" ? "o7" : "o1";
    QCOMPARE(ws.readBytes("Ord/" + kOrder1), now);
    // the next send takes it as it is now
    QCOMPARE(sendOrders({"./Ord/" + kOrder1}, channel), QStringList());
    QCOMPARE(supplierHas(), (QMap<QString, QByteArray>{{kOrder1, now}}));
    QCOMPARE(folderFiles(ws.file("OrdArc")), (QMap<QString, QByteArray>{{kOrder1, now}}));
}

void TestOrderSend::failedStepOfASend_data()
{
    QTest::addColumn<int>("call"); // faults::Call
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // an order and a file of changed settings go
    const QString half = "Успешно скопировано файлов : 1 из 2.";
    const QString notCopied = "\r\nНевозможно скопировать файл ./Ord/00012z001.txt в папку ./Supplier/Orders/: "
                              "ошибка записи на диск.";
    const QString notFiled = "Файл ./Ord/00012z001.txt не удалось перенести в папку ./OrdArc/: ошибка записи на диск. "
                             "Файл не отправлен и остался на месте.";
    const QString unsent = "Заказ 00012z001.txt не отправлен и остался в папке заказов.";
    const QStringList orderStays{"Ord/00012z001.txt=o1", "Supplier/Ini/05141230.ini=s"};
    const QStringList orderGone{"OrdArc/00012z001.txt", "Supplier/Orders/00012z001.txt", "Ini/05141230.ini"};
    const auto row = [](const char* name, faults::Call call, const QString& where, const QStringList& told,
                        const QStringList& present, const QStringList& absent) {
        QTest::newRow(name) << int(call) << where << told << present << absent;
    };
    row("the copy's bytes at the supplier", faults::Call::FileSync, "Supplier/Orders/00012z001.txt",
        {half + notCopied, unsent}, orderStays, orderGone);
    row("the copy's name at the supplier", faults::Call::FolderSync, "Supplier/Orders", {half + notCopied, unsent},
        orderStays, orderGone);
    row("the copy taking its name", faults::Call::Rename, "Supplier/Orders/00012z001.txt", {half + notCopied, unsent},
        orderStays, orderGone);
    row("the move into the sent orders", faults::Call::Rename, "OrdArc/00012z001.txt", {notFiled, half, unsent},
        orderStays, orderGone);
    row("the sent orders' folder", faults::Call::FolderSync, "OrdArc", {notFiled, half, unsent}, orderStays,
        orderGone);
    row("the order folder after the move", faults::Call::FolderSync, "./Ord/", {notFiled, half, unsent}, orderStays,
        orderGone);
    row("the settings file's folder after its removal", faults::Call::FolderSync, "./Ini/",
        {"Файл ./Ini/05141230.ini не удалось удалить: ошибка записи на диск. Файл не отправлен и остался на месте.",
         half},
        {"Ini/05141230.ini=s", "OrdArc/00012z001.txt=o1", "Supplier/Orders/00012z001.txt=o1"},
        {"Supplier/Ini/05141230.ini", "Ord/00012z001.txt"});
    row("the record of the orders on their way", faults::Call::FileSync, "pelmar.~so",
        {"Невозможно записать файл pelmar.~so: ошибка записи на диск."}, {"Ord/00012z001.txt=o1", "Ini/05141230.ini=s"},
        {"OrdArc/00012z001.txt", "Supplier/Orders/00012z001.txt", "Supplier/Ini/05141230.ini"});
}

void TestOrderSend::failedStepOfASend()
{
    // One failing call of the disk: the step stops, its file stays where it
    // was (an order in the order folder, not among the sent orders, a
    // settings file in its folder), the copy at the supplier goes again, and
    // the user learns which file and why; nothing ends as a plain success.
    QFETCH(int, call);
    QFETCH(QString, where);
    QFETCH(QStringList, told);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    pelmartest::ApplySetup(ws, {"Ord/00012z001.txt=o1", "Ini/05141230.ini=s"});
    pelmartest::FaultyFileSystem fs;
    fs.Failing(faults::Call(call), where, EIO);
    const QStringList unsent = sendOrders({"./Ord/" + kOrder1});
    QVERIFY(fs.Failed());
    QCOMPARE(unsent, present.contains("Ord/00012z001.txt=o1") ? QStringList{"./Ord/" + kOrder1} : QStringList());
    QCOMPARE(pelmartest::shownTexts(), told);
    pelmartest::CheckFiles(ws, present, absent);
    // nothing half-made anywhere
    QCOMPARE(pelmartest::hiddenFiles(ws.path()), QStringList());
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(kSharedVar))
        return runOtherProgram(argc, argv);
    pelmartest::OwnUserSettings userSettings;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    pelmartest::init();
    TestOrderSend tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ordersend.moc"
