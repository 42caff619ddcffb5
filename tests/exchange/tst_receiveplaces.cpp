// One receive on the folder road and on the FTP roads, where the supplier's
// files land on one place here: names that differ only in letter case, one
// name in two folders of an archive (kept by a RAR, dropped by a ZIP), and
// archives whose folders bear names the program keeps for itself. Each row
// checks what was placed, what stayed at the supplier, what was counted and
// what the closing message names.

#include "archivemaker.h"
#include "demoworkspace.h"
#include "testfiles.h"
#include "transferjobs.h"
#include "exchange/joblist.h"
#include "exchange/linkdisk.h"
#include "exchange/linkftp.h"
#include "exchange/loadfiles.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "servers.h"
#include "settings/scrambler.h"
#include "settings/transferkind.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QStatusBar>
#include <QTimer>

using pelmartest::FtpServer;
using pelmartest::Workspace;

namespace {

struct Run {
    QList<int> statuses;
    QStringList messages;
};

Run runDisk(QList<TLoadFiles*>& jobs)
{
    dialogs::QueueHandler("TLinkDisk", [](QDialog* d) {
        auto* dlg = static_cast<TLinkDisk*>(d);
        dlg->FormActivate();
        dlg->btnStartClick();
        return dlg->result();
    });
    TLinkDisk dlg;
    dlg.SetJobs(&jobs);
    dialogs::ExecModal(&dlg);
    Run run;
    for (const TLoadFiles* j : jobs)
        run.statuses << j->Status;
    run.messages = pelmartest::shownTexts();
    return run;
}

Run runFtp(QList<TLoadFiles*>& jobs)
{
    dialogs::QueueHandler("TLinkFTP", [](QDialog* d) {
        auto* dlg = static_cast<TLinkFTP*>(d);
        dlg->FormActivate();
        dlg->btnStartClick();
        if (dlg->ModalResult() == 0)
            dlg->btnCancelClick();
        return dlg->result();
    });
    RunLinkFtp(jobs, false);
    Run run;
    for (const TLoadFiles* j : jobs)
        run.statuses << j->Status;
    run.messages = pelmartest::shownTexts();
    return run;
}

// The one file below the folder whose name is `name` whatever its letter
// case, as "name=content"; empty when there is none or more than one.
QString onlyNamesake(const QString& folder, const QString& name)
{
    QStringList found;
    for (const QString& e : QDir(folder).entryList(QDir::Files))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            found << e + "=" + QString::fromUtf8(pelmartest::readFile(folder + "/" + e));
    return found.size() == 1 ? found.first() : QString();
}

} // namespace

class TestReceivePlaces : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void oneReceive_data();
    void oneReceive();
    void cancelDuringAnUnpack();
};

void TestReceivePlaces::oneReceive_data()
{
    // Set-up lines (see ApplySetup) with {price} and {docs} for the
    // supplier's price-list and documents folders of the road.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QStringList>("boxes");       // shown before the closing message
    QTest::addColumn<int>("received");            // files counted as received
    QTest::addColumn<int>("listed");              // files the row listed (the folder road's count)
    QTest::addColumn<QStringList>("notReceived"); // named in the closing message
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QString deleted = "ini:Docs/DeleteFromFTP=1";
    const QString refused = "архив содержит недопустимые имена файлов";
    // {placed} and {other}: whichever of the two came first, and the other
    QTest::newRow("two documents whose names differ in letter case: the later one stays at the supplier")
        << QStringList{"{docs}/00012a.txt=first", "{docs}/00012A.TXT=second", deleted} << "4" << QStringList() << 1
        << 2 << QStringList{"{other} (совпадает по имени с уже полученным файлом {placed})"}
        << QStringList{"{docs}/{other}"} << QStringList{"{docs}/{placed}"};
    QTest::newRow("a RAR of documents keeps one name in two folders")
        << QStringList{"rar:{docs}/00012d.rar=11\\F00012.txt:a|12\\F00012.txt:b", deleted} << "4" << QStringList()
        << 1 << 1 << QStringList() << QStringList{"Doc/11/F00012.txt=a", "Doc/12/F00012.txt=b", "Doc/00012d.rar"}
        << QStringList{"{docs}/00012d.rar"};
    QTest::newRow("a ZIP of documents lands without folders: the second of one name is named")
        << QStringList{"zip:{docs}/00012d.zip=11/F00012.txt:a|12/F00012.txt:b", deleted} << "4" << QStringList() << 1
        << 1 << QStringList{"00012d.zip\\12\\F00012.txt (совпадает по имени с уже полученным файлом F00012.txt)"}
        << QStringList{"Doc/F00012.txt=a", "Doc/00012d.zip"} << QStringList{"Doc/11", "{docs}/00012d.zip"};
    QTest::newRow("a RAR price list with a folder named like the send record stays at the supplier")
        << QStringList{"WaresCus.txt=old", "rar:{price}/WARES.RAR=pelmar.~so\\x.txt:x|WaresCus.txt:new",
                       "ini:PriceList/FileName=WARES.RAR"}
        << "2" << QStringList{"Невозможно открыть файл ./WARES.RAR: " + refused + "."} << 0 << 1
        << QStringList{"WARES.RAR (" + refused + ")"} << QStringList{"WaresCus.txt=old", "{price}/WARES.RAR"}
        << QStringList{"pelmar.~so"};
    QTest::newRow("a RAR of documents with a folder of the program's temporary name stays at the supplier")
        << QStringList{"rar:{docs}/00012d.rar=.~pelmar-1.chg\\journal:[]|00012F.txt:f", deleted} << "4"
        << QStringList{"Невозможно открыть файл ./Doc/00012d.rar: " + refused + "."} << 0 << 1
        << QStringList{"00012d.rar (" + refused + ")"} << QStringList{"{docs}/00012d.rar"}
        << QStringList{"Doc/00012F.txt", "Doc/.~pelmar-1.chg"};
}

void TestReceivePlaces::oneReceive()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, kinds);
    QFETCH(QStringList, boxes);
    QFETCH(int, received);
    QFETCH(int, listed);
    QFETCH(QStringList, notReceived);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    if (setup.filter("rar:").size() && ResolveProgram("unar").isEmpty())
        QSKIP("unar is not installed");

    for (const QString road : {"folder", "FTP", "FTP direct"}) {
        const bool ftp = road != "folder";
        Workspace ws;
        for (const char* d : {"Doc", "DocArc", "Supplier/Docs", "ftp/price", "ftp/docs"})
            ws.mkdir(d);
        FtpServer server;
        if (ftp) {
            FtpServer::Options options;
            options.root = ws.file("ftp");
            QVERIFY2(server.start(options), qPrintable(server.error()));
        }
        ws.writeIni({"[Connect]", ftp ? "In=1" : "In=3", road == "FTP direct" ? "WinInet=1" : "WinInet=0",
                     "[FTPInet]", "Host=127.0.0.1", QString("Port=%1").arg(server.port()), "User=buyer",
                     "Password=" + ScramblePassword("secret"), "Passive=1", "[Client]", "Customer=00012;Аптека №1;",
                     "[PriceList]", "FTPDir=price", "DiskDir=.\\Supplier\\", "FileName=WARES.ZIP", "LocalDir=.\\",
                     "[Docs]", "FTPDir=docs", "DiskDir=.\\Supplier\\Docs\\", "LocalDocDir=.\\Doc\\",
                     "LocalDocArcDir=.\\DocArc\\"});
        const QString price = ftp ? "ftp/price" : "Supplier";
        const QString docs = ftp ? "ftp/docs" : "Supplier/Docs";
        QStringList lines = setup;
        lines.replaceInStrings("{price}", price).replaceInStrings("{docs}", docs);
        pelmartest::ApplySetup(ws, lines);

        QList<TLoadFiles*> jobs;
        pelmartest::BuildJobs(jobs, ws, {kinds}, ftp ? chFtpInet : chDisk);
        const Run run = ftp ? runFtp(jobs) : runDisk(jobs);
        qDeleteAll(jobs);

        // of two namesakes the one placed decides which is named
        const QString kept = onlyNamesake(ws.file("Doc"), "00012a.txt").section('=', 0, 0);
        const QStringList names{"00012a.txt", "00012A.TXT"};
        const auto resolve = [&](QStringList lines) {
            if (!kept.isEmpty())
                lines.replaceInStrings("{placed}", kept)
                    .replaceInStrings("{other}", names.at(names.indexOf(kept) == 0 ? 1 : 0));
            return lines.replaceInStrings("{docs}", docs).replaceInStrings("{price}", price);
        };
        const QStringList named = resolve(notReceived);
        const QString reminder = " Не забудьте отключиться от удаленного сервера.";
        QString closing;
        if (ftp)
            closing = named.isEmpty()
                          ? QString("Приём %1файлов успешно завершён.")
                                    .arg(received > 1 ? QString::number(received) + " " : "")
                                + reminder
                          : "Обмен файлами завершён." + reminder + "\r\nНе получены файлы : " + named.join(", ");
        else
            closing = QString::asprintf("Успешно скопировано файлов : %d из %d.", received, listed)
                      + (named.isEmpty() ? QString() : "\r\nНе получены файлы : " + named.join(", "));
        const QStringList told = boxes + QStringList{closing};
        QVERIFY2(run.messages == told,
                 qPrintable(road + ":\n" + run.messages.join("\n") + "\nexpected:\n" + told.join("\n")));
        QVERIFY2(run.statuses == QList<int>{named.isEmpty() ? 1 : 2}, qPrintable(road));
        pelmartest::CheckFiles(ws, resolve(present), resolve(absent));
        if (setup.join(' ').contains("00012a.txt"))
            QVERIFY2(!kept.isEmpty(), qPrintable(road + ": not one namesake in Doc"));
        QCOMPARE(pelmartest::hiddenFiles(ws.file("Doc")), QStringList());
    }
}

// A large archive unpacks off the window's thread: the window goes on
// handling its events, shows how far the unpack is, and Cancel stops it.
// Nothing of the archive is placed, the old price list stays, and the
// archive stays on the server.
void TestReceivePlaces::cancelDuringAnUnpack()
{
    Workspace ws;
    ws.mkdir("ftp/price");
    ws.writeBytes("WaresCus.txt", "old");
    QList<pelmartest::ZipMember> members{{"WaresCus.txt", "new", {}}};
    for (int i = 0; i < 20000; ++i)
        members.append({QByteArray("doc") + QByteArray::number(i) + ".txt", "x", {}});
    QVERIFY(pelmartest::WriteZip(ws.file("ftp/price/WARES.ZIP"), members));
    FtpServer server;
    FtpServer::Options options;
    options.root = ws.file("ftp");
    QVERIFY2(server.start(options), qPrintable(server.error()));
    ws.writeIni({"[Connect]", "In=1", "[FTPInet]", "Host=127.0.0.1", QString("Port=%1").arg(server.port()),
                 "User=buyer", "Password=" + ScramblePassword("secret"), "Passive=1", "[Client]",
                 "Customer=00012;Аптека №1;", "[PriceList]", "FTPDir=price", "FileName=WARES.ZIP", "LocalDir=.\\"});
    QList<TLoadFiles*> jobs;
    pelmartest::BuildJobs(jobs, ws, {"2"}, chFtpInet);
    QStringList progress;
    dialogs::QueueHandler("TLinkFTP", [&progress](QDialog* d) {
        auto* dlg = static_cast<TLinkFTP*>(d);
        dlg->FormActivate();
        // the user presses Cancel once the window shows how far the unpack is
        QObject::connect(dlg->StatusBar(), &QStatusBar::messageChanged, dlg, [dlg, &progress](const QString& text) {
            if (!text.startsWith("Распаковка файла WARES.ZIP :") || !progress.isEmpty())
                return;
            progress << text;
            QTimer::singleShot(0, dlg, [dlg] { dlg->btnCancelClick(); });
        });
        dlg->btnStartClick();
        return dlg->result();
    });
    const int result = RunLinkFtp(jobs, false).modalResult;
    qDeleteAll(jobs);
    QCOMPARE(result, 2);
    QCOMPARE(progress.size(), 1);
    QVERIFY2(progress.first().endsWith(" из 20001"), qPrintable(progress.first()));
    QCOMPARE(ws.readBytes("WaresCus.txt"), QByteArray("old"));
    QVERIFY(!QFile::exists(ws.file("doc0.txt")));
    QVERIFY(QFile::exists(ws.file("ftp/price/WARES.ZIP")));
    QCOMPARE(pelmartest::hiddenFiles(ws.path()), QStringList());
}

PELMAR_TEST_MAIN(TestReceivePlaces)
#include "tst_receiveplaces.moc"
