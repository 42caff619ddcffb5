// The transfer job and the job-list builder: kinds, channels, folders, masks,
// actions, locks, the price-list date test and the modem answer.

#include "app/mainform.h"
#include "exchange/joblist.h"
#include "exchange/loadfiles.h"
#include "platform/exceptions.h"
#include "platform/paths.h"
#include "settings/transferkind.h"
#include "testsupport.h"

using pelmartest::Workspace;

namespace {

// One job as "Title|Direction|RemoteDir|RemoteFile|LocalDir|LocalFile|
// RemoteArcDir|LocalArcDir|RemoteAction|LocalAction|Locked|Enabled".
QString describe(const TLoadFiles* j)
{
    // Fields are joined in a fixed order, so one expected string checks the whole job. LocalDir
    // and LocalArcDir go through Text(), so the comparison sees each folder as the constructor
    // normalised it, separator included.
    return QStringList{j->Title,
                       QString::number(j->Direction),
                       j->RemoteDir,
                       j->RemoteFile,
                       j->LocalDir.Text(),
                       j->LocalFile,
                       j->RemoteArcDir,
                       j->LocalArcDir.Text(),
                       QString::number(j->RemoteAction),
                       QString::number(j->LocalAction),
                       QString::number(j->Locked),
                       QString::number(j->Enabled)}
        .join(QLatin1Char('|'));
}

// "{a}" in an expected text stands for the folder of drive a.
QString drives(QString text)
{
    // Only drives a and c are replaced, the two the expected rows use. NativePath decides how
    // "a:\" is written here, so "{c}Kestrova/" becomes the native form of "c:\" followed by
    // "Kestrova/".
    for (const char d : {'a', 'c'})
        text.replace(QStringLiteral("{%1}").arg(QLatin1Char(d)), NativePath(QStringLiteral("%1:\\").arg(QLatin1Char(d))));
    return text;
}

} // namespace

// init resets the hooks before every row, and each row works in its own Workspace, so settings
// written by one row never reach the next.
class TestJobList : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void constructorNormalises_data();
    void constructorNormalises();
    void build_data();
    void build();
    void customerCodeNotANumber();
    void mainFormAppendsToCallersList();
};

// Each row gives the folders and actions passed to the constructor and the describe() text
// expected back. The job is always built with direction 1, "rd", "rf", "lf" and enabled true, so
// only the normalised columns vary.
void TestJobList::constructorNormalises_data()
{
    QTest::addColumn<QString>("localDir");
    QTest::addColumn<QString>("localArcDir");
    QTest::addColumn<QString>("remoteArcDir");
    QTest::addColumn<int>("remoteAction");
    QTest::addColumn<int>("localAction");
    QTest::addColumn<QString>("expected");
    // The local folders gain "/" while the remote archive "rarc" is kept as written. With both
    // archive folders set, action 2 stays 2.
    QTest::newRow("separator appended to local folders, remote ones kept")
        << "c:\\Doc" << "arc" << "rarc" << 2 << 2 << "t|1|rd|rf|c:\\Doc/|lf|rarc|arc/|2|2|1|1";
    QTest::newRow("a folder ending in \\ stays") << "c:\\Doc\\" << "" << "" << 1 << 1
                                                  << "t|1|rd|rf|c:\\Doc\\|lf|||1|1|1|1";
    // Action 2 with empty archive folders comes back as 0 on both sides, while action 1 in the row
    // above survives empty folders.
    QTest::newRow("archive moves without archive folders become nothing")
        << "" << "" << "" << 2 << 2 << "t|1|rd|rf||lf|||0|0|1|1";
}

void TestJobList::constructorNormalises()
{
    QFETCH(QString, localDir);
    QFETCH(QString, localArcDir);
    QFETCH(QString, remoteArcDir);
    QFETCH(int, remoteAction);
    QFETCH(int, localAction);
    QFETCH(QString, expected);
    // Title is not a constructor argument, so it is set afterwards. Status must start at 0 for a
    // fresh job.
    TLoadFiles job(1, "rd", "rf", LocalPath(localDir), "lf", remoteArcDir, LocalPath(localArcDir), remoteAction,
                   localAction, true);
    job.Title = "t";
    QCOMPARE(job.Status, 0);
    QCOMPARE(describe(&job), expected);
}

// Each row writes INI lines and perhaps a price-list file, then calls BuildTransferJobs with a
// kinds mask, a channel and files. It expects the modem answer and the jobs in order. By the
// titles the rows produce, the masks are 0x01 orders, 0x02 price list, 0x04 documents, 0x08
// update, 0x10 letter, 0x20 settings file, 0x40 news and 0x80 changed settings. Channels 0 to 3
// give Web, FTP, modem and diskette folders, and -1 leaves the choice to [Connect].
void TestJobList::build_data()
{
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<uint>("kinds");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("priceHeader"); // first line of WaresCus.txt; empty: no file
    QTest::addColumn<bool>("modem");
    QTest::addColumn<QStringList>("jobs");

    // The date rows compare this day with the header's date written as day, month and two-digit
    // year.
    const QDate day(2006, 7, 13);
    const QStringList ftp{"[Client]", "Customer=123;Аптека;", "[PriceList]", "LocalDir=c:\\Kestrova",
                          "[Docs]", "LocalDocDir=.\\Doc\\"};
    // Customer 123 gives the "00123" prefix of the settings and news masks. Both come from "docs",
    // are locked and are deleted on the server (remote action 1), while the price list comes from
    // "private" and stays unlocked.
    const QStringList ftpJobs{"получение прайс-листа|1|private|WARES.RAR|{c}Kestrova/||||0|0|0|1",
                              "получение настроек|1|docs|00123c.ini|./Doc/||||1|0|1|1",
                              "получение новостей|1|docs|00123n.*|./Doc/||||1|0|1|1"};
    QTest::newRow("price list, settings and news over the Internet")
        << ftp << 0x62u << 1 << QStringList() << day << "" << false << ftpJobs;
    // Channel 2 builds the same jobs as channel 1; only the modem answer changes, to true.
    QTest::newRow("the same over the modem") << ftp << 0x62u << 2 << QStringList() << day << "" << true << ftpJobs;

    const QStringList outModem{"[Connect]", "In=1", "Out=2"};
    // With channel -1 the In and Out keys decide. Sending alone looks at Out=2 and answers true,
    // and receiving alone looks at In=1 and answers false. Both kinds together answer true because
    // one of the two channels is the modem.
    QTest::newRow("sending only: the send channel decides")
        << outModem << 0x01u << -1 << QStringList{"o.txt"} << day << "" << true
        << QStringList{"отправка заказа|0||||o.txt|||0|0|0|1"};
    QTest::newRow("receiving only: the receive channel decides")
        << outModem << 0x02u << -1 << QStringList() << day << "" << false
        << QStringList{"получение прайс-листа|1|private|WARES.RAR|||||0|0|0|1"};
    QTest::newRow("both: either channel")
        << outModem << 0x03u << -1 << QStringList() << day << "" << true
        << QStringList{"получение прайс-листа|1|private|WARES.RAR|||||0|0|0|1"};
    // Even with no kinds, and so no jobs, the answer still tells whether either channel is the
    // modem.
    QTest::newRow("no kinds, one channel is the modem")
        << outModem << 0x00u << -1 << QStringList() << day << "" << true << QStringList();
    QTest::newRow("no kinds, no modem")
        << QStringList{"[Connect]", "In=1", "Out=3"} << 0x00u << -1 << QStringList() << day << "" << false
        << QStringList();
    // Without a [Connect] section both channels count as the modem.
    QTest::newRow("channels default to the modem") << QStringList() << 0x00u << -1 << QStringList() << day << ""
                                                    << true << QStringList();

    // %1 is the Enabled field: 0 when the header's date is today, 1 otherwise.
    const QString priceDisk = "получение прайс-листа|1|{a}|WARES.RAR|||||0|0|0|%1";
    QTest::newRow("price list dated today is unticked")
        << QStringList() << 0x02u << 3 << QStringList() << day << "!13.07.06;28.50" << false
        << QStringList{priceDisk.arg(0)};
    QTest::newRow("price list of yesterday stays ticked")
        << QStringList() << 0x02u << 3 << QStringList() << QDate(2006, 7, 14) << "!13.07.06;28.50" << false
        << QStringList{priceDisk.arg(1)};
    // A header in another form, here with a four-digit year and no "!", or with no date at all,
    // leaves the job ticked.
    QTest::newRow("four-digit year never matches")
        << QStringList() << 0x02u << 3 << QStringList() << day << "13.07.2006;28.50" << false
        << QStringList{priceDisk.arg(1)};
    QTest::newRow("header without a date")
        << QStringList() << 0x02u << 3 << QStringList() << day << "!;28.50" << false << QStringList{priceDisk.arg(1)};

    // Documents take FTPDir as the remote folder and "00123*.*" as the mask. Setting
    // RemoteDocArcDir as well as both local folders gives move action 2 on each side.
    const QStringList docs{"[Client]", "Customer=123;", "[Docs]", "FTPDir=d00123", "LocalDocDir=.\\Doc",
                           "LocalDocArcDir=.\\DocArc\\"};
    QTest::newRow("documents moved into the remote archive")
        << (docs + QStringList{"RemoteDocArcDir=arc"}) << 0x04u << 1 << QStringList() << day << "" << false
        << QStringList{"получение документов|1|d00123|00123*.*|./Doc/||arc|./DocArc/|2|2|1|1"};
    // DeleteFromFTP=1 turns the remote action into 1, while the local move stays 2.
    QTest::newRow("documents deleted on the server")
        << (docs + QStringList{"RemoteDocArcDir=arc", "DeleteFromFTP=1"}) << 0x04u << 1 << QStringList() << day
        << "" << false << QStringList{"получение документов|1|d00123|00123*.*|./Doc/||arc|./DocArc/|1|2|1|1"};
    // Customers 0 and "abc" both give the mask "*.*". Without FTPDir the remote folder is "docs"
    // over FTP and the diskette folder on channel 3. With no archive folders both actions are 0.
    QTest::newRow("documents without archive folders, customer 0")
        << QStringList{"[Client]", "Customer=0;", "[Docs]", "LocalDocDir=.\\Doc\\"} << 0x04u << 1 << QStringList()
        << day << "" << false << QStringList{"получение документов|1|docs|*.*|./Doc/||||0|0|1|1"};
    QTest::newRow("documents from the diskette, customer not a number")
        << QStringList{"[Client]", "Customer=abc;"} << 0x04u << 3 << QStringList() << day << "" << false
        << QStringList{"получение документов|1|{a}|*.*|||||0|0|1|1"};
    // Customer 0 still makes settings and news masks, with the "00000" prefix.
    QTest::newRow("customer 0: settings file and news")
        << QStringList() << 0x60u << 3 << QStringList() << day << "" << false
        << QStringList{"получение настроек|1|{a}|00000c.ini|||||1|0|1|1",
                       "получение новостей|1|{a}|00000n.*|||||1|0|1|1"};
    // On channel 0 the price list takes [PriceList] Web, and both the documents and the settings
    // file take [Docs] WebDir.
    QTest::newRow("Web folders") << QStringList{"[PriceList]", "Web=http://s/p/", "[Docs]", "WebDir=http://s/d/"}
                                 << 0x26u << 0 << QStringList() << day << "" << false
                                 << QStringList{"получение прайс-листа|1|http://s/p/|WARES.RAR|||||0|0|0|1",
                                                "получение документов|1|http://s/d/|*.*|||||0|0|1|1",
                                                "получение настроек|1|http://s/d/|00000c.ini|||||1|0|1|1"};

    // A job is made only when LastVersion differs from Version. The file is named after
    // LastVersion and lands in "./update/".
    const QStringList upd{"[Update]", "LastVersion=4108", "Version=4107", "DiskDir=.\\Supplier\\Update\\"};
    QTest::newRow("update announced") << upd << 0x08u << 3 << QStringList() << day << "" << false
                                      << QStringList{"получение обновления|1|./Supplier/Update/|upd4108.rar|./update/"
                                                     "||||0|0|0|1"};
    QTest::newRow("update already installed")
        << QStringList{"[Update]", "LastVersion=4107", "Version=4107"} << 0x08u << 3 << QStringList() << day << ""
        << false << QStringList();

    // Channel 3 leaves the letter's remote folder empty, while channel 1 uses FTPDir. The given
    // file becomes the local file, and local action 2 moves it into LocalArcDir after sending.
    QTest::newRow("letter over the folder channel has no remote folder")
        << QStringList{"[Letter]", "FTPDir=let", "LocalDir=.\\Let", "LocalArcDir=.\\LetArc"} << 0x10u << 3
        << QStringList{"/w/l.rar"} << day << "" << false
        << QStringList{"отправка письма|0|||./Let/|/w/l.rar||./LetArc/|0|2|0|1"};
    QTest::newRow("letter over FTP")
        << QStringList{"[Letter]", "FTPDir=let", "LocalDir=.\\Let", "LocalArcDir=.\\LetArc"} << 0x10u << 1
        << QStringList{"/w/l.rar"} << day << "" << false
        << QStringList{"отправка письма|0|let||./Let/|/w/l.rar||./LetArc/|0|2|0|1"};
    // The empty middle entry is skipped, and the other two keep the given order, b before a.
    QTest::newRow("orders: one job per non-empty line, in order")
        << QStringList{"[Order]", "DiskDir=.\\Supplier\\Orders\\", "LocalOrdDir=.\\Ord\\", "LocalOrdArcDir=.\\OrdArc\\"}
        << 0x01u << 3 << QStringList{"/w/Ord/b.txt", "", "/w/Ord/a.txt"} << day << "" << false
        << QStringList{"отправка заказа|0|./Supplier/Orders/||./Ord/|/w/Ord/b.txt||./OrdArc/|0|2|0|1",
                       "отправка заказа|0|./Supplier/Orders/||./Ord/|/w/Ord/a.txt||./OrdArc/|0|2|0|1"};
    // Changed settings go to the diskette folder, locked, with local action 1.
    QTest::newRow("changed settings are deleted after sending")
        << QStringList{"[Ini]", "LocalDir=.\\Ini\\"} << 0x80u << 3 << QStringList{"/w/Ini/05141230.ini"} << day << ""
        << false << QStringList{"отправка настроек|0|{a}||./Ini/|/w/Ini/05141230.ini|||0|1|1|1"};
    // Letters, orders and changed settings all need files; with a null list none of them is built.
    QTest::newRow("sending without files adds nothing")
        << QStringList() << 0x91u << 3 << QStringList() << day << "" << false << QStringList();
}

void TestJobList::build()
{
    QFETCH(QStringList, ini);
    QFETCH(uint, kinds);
    QFETCH(int, channel);
    QFETCH(QStringList, files);
    QFETCH(QDate, today);
    QFETCH(QString, priceHeader);
    QFETCH(bool, modem);
    QFETCH(QStringList, jobs);

    Workspace ws;
    ws.writeIni(ini);
    // The price-list file gets the header and one group line. An empty header column means no file
    // at all.
    if (!priceHeader.isEmpty())
        ws.writeText("WaresCus.txt", priceHeader + "\n.Группа;1\n");
    QList<TLoadFiles*> list;
    // An empty files column is passed as a null list; that is how the rows without files test the
    // null case.
    const bool answer = BuildTransferJobs(list, kinds, channel, files.isEmpty() ? nullptr : &files, today);
    QStringList got;
    for (const TLoadFiles* j : list)
        got << describe(j);
    // The jobs belong to the caller and are deleted before any QCOMPARE. A failing QCOMPARE
    // returns from the slot and would leak them.
    qDeleteAll(list);
    QCOMPARE(answer, modem);
    QStringList expected;
    for (const QString& j : jobs)
        expected << drives(j);
    QCOMPARE(got, expected);
}

void TestJobList::customerCodeNotANumber()
{
    Workspace ws;
    ws.writeIni({"[Client]", "Customer=abc;"});
    QList<TLoadFiles*> list;
    // Kinds 0x26 on FTP build the price list, then the documents, and then throw at the settings
    // file, whose name needs the customer code as a number.
    QVERIFY_THROWS_EXCEPTION(EConvertError, BuildTransferJobs(list, 0x26, 1, nullptr, QDate(2006, 7, 13)));
    // what was built before the settings file stays for the caller to delete
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(1)->Title, QString("получение документов"));
    qDeleteAll(list);
}

void TestJobList::mainFormAppendsToCallersList()
{
    Workspace ws;
    ws.writeIni({"[Connect]", "In=1", "Out=3", "[Ini]", "LocalDir=.\\Ini\\"});
    TMainForm form;
    QList<TLoadFiles*> list;
    const QStringList orders{"/w/Ord/a.txt"};
    const QStringList settings{"/w/Ini/a.ini"};
    // BuildJobList appends to the list it is given rather than clearing it. Out=3 is not the
    // modem, so both calls answer false.
    QVERIFY(!form.BuildJobList(list, tkSendOrders, -1, &orders));
    QVERIFY(!form.BuildJobList(list, tkChangedSettings, -1, &settings));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0)->Title, QString("отправка заказа"));
    QCOMPARE(list.at(1)->LocalFile, QString("/w/Ini/a.ini"));
    qDeleteAll(list);
}

PELMAR_TEST_MAIN(TestJobList)
#include "tst_joblist.moc"
