// The diskette and folder exchange dialog on the demo workspace: receiving
// the price list and documents, sending orders and settings files, and what
// stays where when a copy fails or is cut short.

#include "demoworkspace.h"
#include "testfiles.h"
#include "transferjobs.h"
#include "exchange/joblist.h"
#include "exchange/linkdisk.h"
#include "exchange/loadfiles.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "settings/transferkind.h"
#include "testsupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

using pelmartest::FileSizeLimit;
using pelmartest::hiddenFiles;
using pelmartest::Workspace;

namespace {

struct RunOutcome {
    int result = -1;
    QString caption;
    QString statusText;
    QList<int> statuses;
    QStringList messages;
};

// Shows the dialog as the exchange commands do; under test its first
// activation and the copy button are worked by hand.
RunOutcome runDialog(QList<TLoadFiles*>& jobs, rlim_t limit = 0)
{
    RunOutcome out;
    dialogs::QueueHandler("TLinkDisk", [&](QDialog* d) {
        auto* dlg = static_cast<TLinkDisk*>(d);
        dlg->FormActivate();
        {
            FileSizeLimit cut(limit);
            dlg->btnStartClick();
        }
        out.caption = dlg->windowTitle();
        out.statusText = dlg->StatusBar()->currentMessage();
        return dlg->result();
    });
    TLinkDisk dlg;
    dlg.SetJobs(&jobs);
    out.result = dialogs::ExecModal(&dlg);
    for (const TLoadFiles* j : jobs)
        out.statuses << j->Status;
    out.messages = pelmartest::shownTexts();
    return out;
}

} // namespace

class TestLinkDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { std::signal(SIGXFSZ, SIG_IGN); }
    void init() { pelmartest::resetHooks(); }
    void cleanup()
    {
        nofollow::SetRecorder({});
        nofollow::SetStepwiseForTests(false);
    }

    void exchange_data();
    void exchange();
    void supplierFolderLinks_data();
    void supplierFolderLinks();
    void durableOrder_data();
    void durableOrder();
    void emptyJobList();
    void remoteFolderGetsSeparator();
    void preview_data();
    void preview();
    void cancelBeforeTheRun();
};

void TestLinkDisk::exchange_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("build"); // "kinds" or "kinds:file,file"
    QTest::addColumn<int>("sizeLimit");     // bytes a file may grow to during the run; 0 none
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QStringList>("present"); // "path" or "path=text"
    QTest::addColumn<QStringList>("absent");

    const QString receiving = "Получение файлов с дискеты / диска";
    const QString sending = "Отправка файлов на дискету / диск";
    const auto done = [](int copied, int expected, const QString& notReceived = QString()) {
        return QString::asprintf("Успешно скопировано файлов : %d из %d.", copied, expected)
               + (notReceived.isEmpty() ? QString() : "\r\nНе получены файлы : " + notReceived);
    };
    // a file that did not go is named with the reason when the run ends
    const auto notSent = [](int copied, int expected, const QString& why) {
        return QString::asprintf("Успешно скопировано файлов : %d из %d.\r\n", copied, expected) + why;
    };
    const QString noOrders = "Невозможно скопировать файл ./Ord/00012z001.txt в папку ./Supplier/Orders/: ";

    QTest::newRow("price list received and unpacked")
        << QStringList{"WaresCus.txt=old", "zip:Supplier/WARES.ZIP=WaresCus.txt:new"} << QStringList{"2"} << 0
        << receiving << QList<int>{1} << QStringList{done(1, 1)} << "Скопировано файлов : 1"
        << QStringList{"WaresCus.txt=new", "WARES.ZIP", "Supplier/WARES.ZIP"} << QStringList();
    QTest::newRow("a damaged price list leaves the old one and stays at the supplier")
        << QStringList{"WaresCus.txt=old", "Supplier/WARES.ZIP=PK garbage"} << QStringList{"2"} << 0 << receiving
        << QList<int>{2}
        << QStringList{"Невозможно открыть файл ./WARES.ZIP: архив повреждён.",
                       done(0, 1, "WARES.ZIP (архив повреждён)")}
        << "Невозможно распаковать файл ./WARES.ZIP: архив повреждён."
        << QStringList{"WaresCus.txt=old", "Supplier/WARES.ZIP"} << QStringList();
    QTest::newRow("a price list cut short leaves the old one")
        << QStringList{"WaresCus.txt=old", "WARES.ZIP=old archive", "zip:Supplier/WARES.ZIP=WaresCus.txt:@300000"}
        << QStringList{"2"} << 65536 << receiving << QList<int>{2}
        << QStringList{done(0, 1, "WARES.ZIP (недостаточно места на диске)")}
        << "Невозможно скопировать файл ./Supplier/WARES.ZIP в папку ./: недостаточно места на диске." << QStringList{"WaresCus.txt=old", "WARES.ZIP=old archive"}
        << QStringList();

    const QStringList docs{"Supplier/Docs/00012F0001.txt=f", "Supplier/Docs/00012N0001.txt=n",
                           "Supplier/Docs/00012.otk=o", "Doc/old.txt=old"};
    QTest::newRow("documents received and deleted at the supplier")
        << (docs + QStringList{"ini:Docs/DeleteFromFTP=1"}) << QStringList{"4"} << 0 << receiving << QList<int>{1}
        << QStringList{done(3, 3)} << "Скопировано файлов : 3"
        << QStringList{"Doc/00012F0001.txt=f", "Doc/00012N0001.txt=n", "Doc/00012.otk=o", "DocArc/old.txt=old"}
        << QStringList{"Supplier/Docs/00012F0001.txt", "Supplier/Docs/00012N0001.txt", "Supplier/Docs/00012.otk",
                       "Doc/old.txt"};
    QTest::newRow("documents moved into the supplier's archive")
        << QStringList{"Supplier/Docs/00012F0001.txt=f", "dir:Supplier/DocArc",
                       "ini:Docs/RemoteDocArcDir=.\\Supplier\\DocArc\\"}
        << QStringList{"4"} << 0 << receiving << QList<int>{1} << QStringList{done(1, 1)} << "Скопировано файлов : 1"
        << QStringList{"Doc/00012F0001.txt=f", "Supplier/DocArc/00012F0001.txt=f"}
        << QStringList{"Supplier/Docs/00012F0001.txt"};
    QTest::newRow("documents with archives inside are unpacked")
        << QStringList{"zip:Supplier/Docs/00012d.zip=Накладная.txt:n"} << QStringList{"4"} << 0 << receiving
        << QList<int>{1} << QStringList{done(1, 1)} << "Скопировано файлов : 1"
        << QStringList{"Doc/00012d.zip", "Doc/Накладная.txt=n"} << QStringList();
    QTest::newRow("documents from an empty folder")
        << QStringList() << QStringList{"4"} << 0 << receiving << QList<int>{2} << QStringList{done(0, 1)}
        << "Невозможно скопировать файлы папки ./Supplier/Docs/: файл не найден." << QStringList() << QStringList();
    QTest::newRow("a document that could not be copied: the row fails, the document stays at the supplier")
        << QStringList{"Supplier/Docs/00012F0001.txt=f", "Supplier/Docs/00012N0001.txt=n", "dir:Doc/00012N0001.txt",
                       "ini:Docs/DeleteFromFTP=1"}
        << QStringList{"4"} << 0 << receiving << QList<int>{2}
        << QStringList{done(1, 2, "00012N0001.txt (нет доступа)")}
        << "Невозможно скопировать файл ./Supplier/Docs/00012N0001.txt в папку ./Doc/: нет доступа."
        << QStringList{"Doc/00012F0001.txt=f", "Supplier/Docs/00012N0001.txt=n"}
        << QStringList{"Supplier/Docs/00012F0001.txt"};

    // A step of a receive that fails leaves the file at the supplier and is
    // named with its reason.
    QTest::newRow("a document's folder does not reach the disk: the document stays at the supplier")
        << QStringList{"Supplier/Docs/00012F0001.txt=f", "ini:Docs/DeleteFromFTP=1", "fail:sync-folder=/Doc"}
        << QStringList{"4"} << 0 << receiving << QList<int>{2}
        << QStringList{done(0, 1, "00012F0001.txt (ошибка записи на диск)")}
        << "Невозможно скопировать файл ./Supplier/Docs/00012F0001.txt в папку ./Doc/: ошибка записи на диск."
        << QStringList{"Supplier/Docs/00012F0001.txt=f"} << QStringList();
    for (const char* call : {"sync-staged", "sync-placed"})
        QTest::addRow("the unpacked files do not reach the disk (%s): the archive stays at the supplier", call)
            << QStringList{"zip:Supplier/Docs/00012d.zip=Накладная.txt:n", "ini:Docs/DeleteFromFTP=1",
                           QString("fail:%1=/Doc").arg(call)}
            << QStringList{"4"} << 0 << receiving << QList<int>{2}
            << QStringList{QString("Невозможно %1 файл ./Doc/00012d.zip: ошибка записи на диск.")
                               .arg(QString(call) == "sync-staged" ? "открыть" : "распаковать"),
                           done(0, 1, "00012d.zip (ошибка записи на диск)")}
            << "Невозможно распаковать файл ./Doc/00012d.zip: ошибка записи на диск."
            << QStringList{"Supplier/Docs/00012d.zip"} << QStringList();
    QTest::newRow("the documents' archive folder does not reach the disk: the old document is named")
        << QStringList{"Supplier/Docs/00012F0001.txt=f", "Doc/old.txt=old", "fail:sync-folder=/DocArc"}
        << QStringList{"4"} << 0 << receiving << QList<int>{1}
        << QStringList{done(1, 1) + "\r\nНе перенесены в папку ./DocArc/ : old.txt (ошибка записи на диск)"}
        << "Скопировано файлов : 1" << QStringList{"Doc/old.txt=old", "Doc/00012F0001.txt=f"} << QStringList();

    const QStringList orders{"Ord/00012z001.txt=o1", "Ord/00012z002.txt=o2", "Ini/05141230.ini=s"};
    QTest::newRow("orders and a settings file sent")
        << orders << QStringList{"1:Ord/00012z001.txt,Ord/00012z002.txt", "128:Ini/05141230.ini"} << 0 << sending
        << QList<int>{1, 1, 1} << QStringList{done(3, 3)} << "Скопировано файлов : 3"
        << QStringList{"Supplier/Orders/00012z001.txt=o1", "Supplier/Orders/00012z002.txt=o2",
                       "Supplier/Ini/05141230.ini=s", "OrdArc/00012z001.txt=o1", "OrdArc/00012z002.txt=o2"}
        << QStringList{"Ord/00012z001.txt", "Ord/00012z002.txt", "Ini/05141230.ini"};
    QTest::newRow("no order folder at the supplier: the order stays")
        << QStringList{"Ord/00012z001.txt=o1", "rmdir:Supplier/Orders"} << QStringList{"1:Ord/00012z001.txt"} << 0
        << sending << QList<int>{2} << QStringList{notSent(0, 1, noOrders + "папка не найдена.")}
        << "Невозможно скопировать файл ./Ord/00012z001.txt в папку ./Supplier/Orders/: папка не найдена."
        << QStringList{"Ord/00012z001.txt=o1"} << QStringList{"OrdArc/00012z001.txt"};
    const QString notMoved = "Файл ./Ord/00012z001.txt не удалось перенести в папку ./OrdArc/: нет доступа. "
                             "Файл не отправлен и остался на месте.";
    QTest::newRow("order folder read-only: the order is taken back and stays")
        << QStringList{"Ord/00012z001.txt=o1", "readonly:Ord"} << QStringList{"1:Ord/00012z001.txt"} << 0 << sending
        << QList<int>{2} << QStringList{notMoved, done(0, 1)} << notMoved << QStringList{"Ord/00012z001.txt=o1"}
        << QStringList{"OrdArc/00012z001.txt", "Supplier/Orders/00012z001.txt"};
    QTest::newRow("an order cut short stays; the next one goes")
        << QStringList{"big:Ord/00012z001.txt=300000", "Ord/00012z002.txt=o2"}
        << QStringList{"1:Ord/00012z001.txt,Ord/00012z002.txt"} << 65536 << sending << QList<int>{2, 1}
        << QStringList{notSent(1, 2, noOrders + "недостаточно места на диске.")} << "Скопировано файлов : 1"
        << QStringList{"Ord/00012z001.txt", "Supplier/Orders/00012z002.txt=o2", "OrdArc/00012z002.txt=o2"}
        << QStringList{"OrdArc/00012z001.txt", "Supplier/Orders/00012z001.txt", "Ord/00012z002.txt"};
    QTest::newRow("the supplier's folder full: the order stays, the file and the reason named")
        << QStringList{"big:Ord/00012z001.txt=300000"} << QStringList{"1:Ord/00012z001.txt"} << 65536 << sending
        << QList<int>{2} << QStringList{notSent(0, 1, noOrders + "недостаточно места на диске.")}
        << "Невозможно скопировать файл ./Ord/00012z001.txt в папку ./Supplier/Orders/: недостаточно места на диске."
        << QStringList{"Ord/00012z001.txt"} << QStringList{"OrdArc/00012z001.txt", "Supplier/Orders/00012z001.txt"};
    QTest::newRow("the half-made copies a killed send left at the supplier go")
        << QStringList{"Ord/00012z001.txt=o1", "Supplier/Orders/.~pelmar-00012z001.txt-a1B2c3.tmp=half",
                       "Supplier/Orders/.00012z001.txt.Q1w2E3=half"}
        << QStringList{"1:Ord/00012z001.txt"} << 0 << sending << QList<int>{1} << QStringList{done(1, 1)}
        << "Скопировано файлов : 1" << QStringList{"Supplier/Orders/00012z001.txt=o1"} << QStringList();
    QTest::newRow("sending and receiving in one list")
        << QStringList{"Ord/00012z001.txt=o1", "zip:Supplier/WARES.ZIP=WaresCus.txt:new"}
        << QStringList{"1:Ord/00012z001.txt", "2"} << 0 << "Обмен файлами с дискетой / диском" << QList<int>{1, 1}
        << QStringList{done(2, 2)} << "Скопировано файлов : 2"
        << QStringList{"Supplier/Orders/00012z001.txt=o1", "WaresCus.txt=new"} << QStringList{"Ord/00012z001.txt"};
}

void TestLinkDisk::exchange()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, build);
    QFETCH(int, sizeLimit);
    QFETCH(QString, caption);
    QFETCH(QList<int>, statuses);
    QFETCH(QStringList, messages);
    QFETCH(QString, statusText);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    Workspace ws;
    pelmartest::SetUpDemo(ws, false);
    pelmartest::ApplySetup(ws, setup);
    QList<TLoadFiles*> jobs;
    pelmartest::BuildJobs(jobs, ws, build, chDisk);
    const RunOutcome run = runDialog(jobs, rlim_t(sizeLimit));
    qDeleteAll(jobs);

    QCOMPARE(run.result, int(QDialog::Accepted));
    QCOMPARE(run.caption, caption);
    QCOMPARE(run.statuses, statuses);
    QCOMPARE(run.messages, messages);
    QCOMPARE(run.statusText, statusText);
    pelmartest::CheckFiles(ws, present, absent);
    // nothing half-written anywhere
    QCOMPARE(hiddenFiles(ws.path()), QStringList());
}


namespace {

// Files of a folder (links as "name@"), with their contents: "name=text".
QStringList folderContents(const QString& dir)
{
    QStringList out;
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                                       QDir::Name)) {
        if (fi.isSymLink()) {
            out << fi.fileName() + "@";
            continue;
        }
        QFile f(fi.filePath());
        out << fi.fileName() + "=" + (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : "?");
    }
    return out;
}

QStringList replaced(QStringList lines, const QList<QPair<QString, QString>>& names)
{
    for (QString& line : lines)
        for (const auto& [from, to] : names)
            line.replace(from, to);
    return lines;
}

} // namespace

// Below the supplier's folders no link leads out: a folder or file the
// supplier turned into a link out of its folder is skipped and named, and
// nothing outside is read, written or deleted; a link that stays in the
// supplier's folder is followed. The folder the user configured may be a
// link.
void TestLinkDisk::supplierFolderLinks_data()
{
    QTest::addColumn<QStringList>("setup"); // {home}: a folder outside; {share}: the user's share
    QTest::addColumn<QStringList>("build");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QStringList>("messages"); // {ws}: the workspace
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QString skipped = "\r\nПропущены ссылки в папке поставщика : ";
    const QString link = "ссылка в папке поставщика пропущена";
    const auto done = [](int copied, int expected) {
        return QString::asprintf("Успешно скопировано файлов : %d из %d.", copied, expected);
    };

    QTest::newRow("the price list's folder inside the supplier's turned into a link")
        << QStringList{"ini:PriceList/LocalDir=.\\Supplier\\in\\", "zip:Supplier/WARES.ZIP=.bashrc:evil|WaresCus.txt:new",
                       "link:Supplier/in={home}"}
        << QStringList{"2"} << QList<int>{2}
        << QStringList{done(0, 1) + skipped + "{ws}/Supplier/in\r\nНе получены файлы : WARES.ZIP (" + link + ")"}
        << "Невозможно скопировать файл ./Supplier/WARES.ZIP в папку ./Supplier/in/: " + link + "."
        << QStringList{"Supplier/WARES.ZIP"} << QStringList();
    QTest::newRow("a document that is a link stays at the supplier, the others come")
        << QStringList{"Supplier/Docs/00012N0001.txt=n", "link:Supplier/Docs/00012F0001.txt={home}/notes.txt",
                       "ini:Docs/DeleteFromFTP=1"}
        << QStringList{"4"} << QList<int>{1}
        << QStringList{done(1, 1) + skipped + "./Supplier/Docs/00012F0001.txt"} << "Скопировано файлов : 1"
        << QStringList{"Doc/00012N0001.txt=n", "Supplier/Docs/00012F0001.txt=notes"}
        << QStringList{"Doc/00012F0001.txt", "Supplier/Docs/00012N0001.txt"};
    QTest::newRow("the price list a link to a file of the same folder is received")
        << QStringList{"dir:Supplier/prices", "zip:Supplier/prices/wares-20261215.zip=WaresCus.txt:new",
                       "link:Supplier/WARES.ZIP=prices/wares-20261215.zip", "WaresCus.txt=old"}
        << QStringList{"2"} << QList<int>{1} << QStringList{done(1, 1)} << "Скопировано файлов : 1"
        << QStringList{"WaresCus.txt=new", "WARES.ZIP", "Supplier/prices/wares-20261215.zip"} << QStringList();
    QTest::newRow("a document linked to another folder of the supplier's is received and its link deleted")
        << QStringList{"Supplier/Docs2/00012F0001.txt=f", "link:Supplier/Docs/00012F0001.txt=../Docs2/00012F0001.txt",
                       "ini:Docs/DeleteFromFTP=1"}
        << QStringList{"4"} << QList<int>{1} << QStringList{done(1, 1)} << "Скопировано файлов : 1"
        << QStringList{"Doc/00012F0001.txt=f", "Supplier/Docs2/00012F0001.txt=f"}
        << QStringList{"Supplier/Docs/00012F0001.txt"};
    QTest::newRow("a document linked out through the supplier's folder stays there")
        << QStringList{"Supplier/Docs/00012N0001.txt=n",
                       "link:Supplier/Docs/00012F0001.txt=../../Supplier/Docs/00012N0001.txt",
                       "ini:Docs/DeleteFromFTP=1"}
        << QStringList{"4"} << QList<int>{1} << QStringList{done(1, 1) + skipped + "./Supplier/Docs/00012F0001.txt"}
        << "Скопировано файлов : 1" << QStringList{"Doc/00012N0001.txt=n"}
        << QStringList{"Doc/00012F0001.txt", "Supplier/Docs/00012N0001.txt"};
    QTest::newRow("the documents folder turned into a link: nothing copied or deleted there")
        << QStringList{"link:Supplier/Docs={home}", "ini:Docs/DeleteFromFTP=1"} << QStringList{"4"}
        << QList<int>{2} << QStringList{done(0, 1) + skipped + "{ws}/Supplier/Docs"}
        << "Невозможно скопировать файлы папки ./Supplier/Docs/: " + link + "." << QStringList()
        << QStringList{"Doc/notes.txt", "Doc/mail.ini"};
    QTest::newRow("the supplier's archive folder turned into a link: the documents stay")
        << QStringList{"Supplier/Docs/00012F0001.txt=f", "link:Supplier/DocArc={home}",
                       "ini:Docs/RemoteDocArcDir=.\\Supplier\\DocArc\\"}
        << QStringList{"4"} << QList<int>{1} << QStringList{done(1, 1)}
        << "Не все файлы перенесены в папку ./Supplier/DocArc/."
        << QStringList{"Doc/00012F0001.txt=f", "Supplier/Docs/00012F0001.txt=f"} << QStringList();
    QTest::newRow("an archive folder outside the supplier's folder is not used")
        << QStringList{"Supplier/Docs/00012F0001.txt=f", "ini:Docs/RemoteDocArcDir={home}/"} << QStringList{"4"}
        << QList<int>{1} << QStringList{done(1, 1)}
        << "Файлы не перенесены в папку {home}/: она вне папки поставщика."
        << QStringList{"Doc/00012F0001.txt=f", "Supplier/Docs/00012F0001.txt=f"} << QStringList();
    QTest::newRow("the settings file to send is a link into the home folder")
        << QStringList{"link:Supplier/Ini/05141230.ini={home}/mail.ini", "ini:Ini/LocalDir=.\\Supplier\\Ini\\",
                       "ini:Ini/DiskDir=.\\Supplier\\IniOut\\", "dir:Supplier/IniOut"}
        << QStringList{"128:Supplier/Ini/05141230.ini"} << QList<int>{2}
        << QStringList{done(0, 1) + "\r\nНевозможно скопировать файл ./Supplier/Ini/05141230.ini в папку "
                       "./Supplier/IniOut/: " + link + "." + skipped + "./Supplier/Ini/05141230.ini"}
        << "Невозможно скопировать файл ./Supplier/Ini/05141230.ini в папку ./Supplier/IniOut/: " + link + "."
        << QStringList() << QStringList{"Supplier/IniOut/05141230.ini"};
    QTest::newRow("the user's share linked as the supplier's folder is taken")
        << QStringList{"link:Supplier={share}", "dir:Supplier/Orders", "Supplier/Docs/00012F0001.txt=f",
                       "Ord/00012z001.txt=o1", "ini:Docs/DeleteFromFTP=1"}
        << QStringList{"1:Ord/00012z001.txt", "4"} << QList<int>{1, 1} << QStringList{done(2, 2)}
        << "Скопировано файлов : 2"
        << QStringList{"Supplier/Orders/00012z001.txt=o1", "OrdArc/00012z001.txt=o1", "Doc/00012F0001.txt=f"}
        << QStringList{"Supplier/Docs/00012F0001.txt", "Ord/00012z001.txt"};
}

void TestLinkDisk::supplierFolderLinks()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, build);
    QFETCH(QList<int>, statuses);
    QFETCH(QStringList, messages);
    QFETCH(QString, statusText);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    // Both ways of opening a folder step by step: the kernel's and the
    // fallback for kernels without it.
    for (const bool stepwise : {false, true}) {
        nofollow::SetStepwiseForTests(stepwise);
        QTemporaryDir home;
        QTemporaryDir share;
        const QStringList homeFiles{".bashrc=mine", "mail.ini=secret", "notes.txt=notes"};
        for (const QString& f : homeFiles) {
            QFile file(home.filePath(f.section('=', 0, 0)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(f.section('=', 1).toUtf8());
        }
        ::chmod(QFile::encodeName(home.filePath("mail.ini")).constData(), 0600);

        Workspace ws;
        pelmartest::SetUpDemo(ws, false);
        pelmartest::ApplySetup(ws, replaced(setup, {{"{home}", home.path()}, {"{share}", share.path()}}));
        QList<TLoadFiles*> jobs;
        pelmartest::BuildJobs(jobs, ws, build, chDisk);
        const RunOutcome run = runDialog(jobs);
        qDeleteAll(jobs);

        const QList<QPair<QString, QString>> names{{"{home}", home.path()}, {"{ws}", ws.path()}};
        QCOMPARE(run.statuses, statuses);
        QCOMPARE(run.messages, replaced(messages, names));
        QCOMPARE(run.statusText, replaced({statusText}, names).first());
        pelmartest::CheckFiles(ws, present, absent);
        // nothing outside read into the workspace, written or deleted there
        QCOMPARE(folderContents(home.path()), homeFiles);
        QCOMPARE(QFileInfo(home.filePath("mail.ini")).permissions() & 0x0fff,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(hiddenFiles(ws.path()), QStringList());
    }
}

// A change that spans two folders reaches the disk in order: the copy and
// its folder are synced at the destination before the source is moved or
// removed, and each move and removal is synced in its folders.
void TestLinkDisk::durableOrder_data()
{
    QTest::addColumn<QStringList>("setup"); // {other}: a folder on another file system
    QTest::addColumn<QStringList>("build");
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("an order sent, then moved into the archive")
        << QStringList{"Ord/00012z001.txt=o1"} << QStringList{"1:Ord/00012z001.txt"}
        << QStringList{"sync Supplier/Orders", "rename Ord/00012z001.txt -> OrdArc/00012z001.txt", "sync OrdArc",
                       "sync Ord"};
    QTest::newRow("an order sent, then moved into an archive on another disk")
        << QStringList{"Ord/00012z001.txt=o1", "link:OrdArc={other}"} << QStringList{"1:Ord/00012z001.txt"}
        << QStringList{"sync Supplier/Orders", "rename Ord/00012z001.txt -> OrdArc/00012z001.txt", "sync OrdArc",
                       "remove Ord/00012z001.txt", "sync Ord"};
    QTest::newRow("a settings file sent, then removed")
        << QStringList{"Ini/05141230.ini=s"} << QStringList{"128:Ini/05141230.ini"}
        << QStringList{"sync Supplier/Ini", "remove Ini/05141230.ini", "sync Ini"};
    QTest::newRow("documents received, then deleted at the supplier")
        << QStringList{"Supplier/Docs/00012F0001.txt=f", "ini:Docs/DeleteFromFTP=1"} << QStringList{"4"}
        << QStringList{"sync Doc", "remove Supplier/Docs/00012F0001.txt", "sync Supplier/Docs"};
    QTest::newRow("documents received, then moved into the supplier's archive")
        << QStringList{"Supplier/Docs/00012F0001.txt=f", "dir:Supplier/DocArc",
                       "ini:Docs/RemoteDocArcDir=.\\Supplier\\DocArc\\"}
        << QStringList{"4"}
        << QStringList{"sync Doc", "sync Supplier/DocArc", "remove Supplier/Docs/00012F0001.txt",
                       "sync Supplier/Docs"};
    QTest::newRow("the documents folder emptied into its archive before the receive")
        << QStringList{"Doc/old.txt=old", "Supplier/Docs/00012F0001.txt=f"} << QStringList{"4"}
        << QStringList{"sync DocArc", "remove Doc/old.txt", "sync Doc", "sync Doc"};
}

void TestLinkDisk::durableOrder()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, build);
    QFETCH(QStringList, steps);

    Workspace ws;
    QTemporaryDir other("/dev/shm/pelmar-test-XXXXXX");
    struct stat a, b;
    const bool otherDisk = other.isValid() && ::stat(QFile::encodeName(other.path()).constData(), &a) == 0
                           && ::stat(QFile::encodeName(ws.path()).constData(), &b) == 0 && a.st_dev != b.st_dev;
    if (setup.join(' ').contains("{other}") && !otherDisk)
        QSKIP("no second file system here");
    pelmartest::SetUpDemo(ws, false);
    pelmartest::ApplySetup(ws, replaced(setup, {{"{other}", other.path()}}));
    QList<TLoadFiles*> jobs;
    pelmartest::BuildJobs(jobs, ws, build, chDisk);
    QStringList seen;
    const QString head = ws.path() + "/";
    nofollow::SetRecorder([&](const QString& line) {
        QString l = line;
        seen << l.replace(head, QString());
    });
    const RunOutcome run = runDialog(jobs);
    nofollow::SetRecorder({});
    qDeleteAll(jobs);
    QVERIFY(!run.statuses.contains(2));
    QCOMPARE(seen, steps);
}

void TestLinkDisk::emptyJobList()
{
    Workspace ws;
    QList<TLoadFiles*> jobs;
    TLinkDisk dlg;
    dlg.SetJobs(&jobs);
    dlg.FormActivate();
    QCOMPARE(dlg.windowTitle(), QString("Обмен файлами с дискетой / диском"));
    QVERIFY(!dlg.StartButton()->isEnabled());
    QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QString("Нет файлов для обмена"));
    QCOMPARE(shown[0].caption, QString("Информация"));
    QCOMPARE(shown[0].flags, msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    // a later activation does not fill the grid again
    dlg.FormActivate();
    QCOMPARE(msgbox::TakeShown().size(), 0);

    dlg.btnStartClick();
    shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QString("Нет файлов для копирования."));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void TestLinkDisk::remoteFolderGetsSeparator()
{
    Workspace ws;
    ws.writeBytes("Ord/00012z001.txt", "o1");
    QDir().mkpath(NativePath("a:\\"));
    QList<TLoadFiles*> jobs{new TLoadFiles(0, "a:", "", LocalPath(ws.file("Ord")), ws.file("Ord/00012z001.txt"), "", LocalPath(), 0, 0,
                                           false)};
    TLinkDisk dlg;
    dlg.SetJobs(&jobs);
    dlg.FormActivate();
    QCOMPARE(jobs[0]->RemoteDir, QString("a:") + QDir::separator());
    QCOMPARE(dlg.JobGrid()->item(0, 2)->text(), jobs[0]->RemoteDir);
    dlg.btnStartClick();
    QCOMPARE(jobs[0]->Status, 1);
    QFile copy(NativePath("a:\\00012z001.txt"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("o1"));
    copy.remove();
    qDeleteAll(jobs);
}

void TestLinkDisk::preview_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("status");
    QTest::newRow("source cell of an order") << 1 << true << "Содержание файла %1"
                                             << "!1;01.07.06;Аптека\n1;Анальгин;2;" << "";
    QTest::newRow("the order file is gone") << 1 << false << "" << "" << "Невозможно открыть файл %1";
    QTest::newRow("target cell names a folder") << 2 << true << "" << "" << "";
    QTest::newRow("remark cell") << 3 << true << "" << "" << "";
}

void TestLinkDisk::preview()
{
    QFETCH(int, column);
    QFETCH(bool, fileThere);
    QFETCH(QString, label);
    QFETCH(QString, memo);
    QFETCH(QString, status);
    Workspace ws;
    const QString order = ws.file("Ord/00012z001.txt");
    if (fileThere)
        ws.writeText("Ord/00012z001.txt", "!1;01.07.06;Аптека\n1;Анальгин;2;\n");
    else
        ws.mkdir("Ord");
    QList<TLoadFiles*> jobs{new TLoadFiles(0, ws.mkdir("Supplier"), "", LocalPath(ws.file("Ord")), order, "", LocalPath(), 0, 2,
                                           false)};
    TLinkDisk dlg;
    dlg.SetJobs(&jobs);
    dlg.FormActivate();
    dlg.Memo()->setPlainText("earlier");
    dlg.JobGrid()->setCurrentCell(0, column);
    dlg.StringGrid1DblClick();
    const auto named = [&](const QString& text) { return text.isEmpty() ? text : text.arg(order); };
    QCOMPARE(dlg.labelFile->text(), named(label));
    QCOMPARE(dlg.Memo()->toPlainText(), memo);
    QCOMPARE(dlg.StatusBar()->currentMessage(), named(status));
    qDeleteAll(jobs);
}

void TestLinkDisk::cancelBeforeTheRun()
{
    Workspace ws;
    pelmartest::SetUpDemo(ws, false);
    ws.writeBytes("Ord/00012z001.txt", "o1");
    QList<TLoadFiles*> jobs;
    const QStringList files{ws.file("Ord/00012z001.txt")};
    BuildTransferJobs(jobs, tkSendOrders, chDisk, &files, QDate::currentDate());
    dialogs::QueueHandler("TLinkDisk", [](QDialog* d) {
        auto* dlg = static_cast<TLinkDisk*>(d);
        dlg->FormActivate();
        dlg->btnCancelClick();
        return dlg->result();
    });
    TLinkDisk dlg;
    dlg.SetJobs(&jobs);
    QCOMPARE(dialogs::ExecModal(&dlg), int(QDialog::Rejected));
    QCOMPARE(jobs[0]->Status, 0);
    QCOMPARE(ws.readBytes("Ord/00012z001.txt"), QByteArray("o1"));
    QVERIFY(!QFile::exists(ws.file("Supplier/Orders/00012z001.txt")));
    qDeleteAll(jobs);
}

PELMAR_TEST_MAIN(TestLinkDisk)
#include "tst_linkdisk.moc"
