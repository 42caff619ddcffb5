// The main form's exchange commands over the folder channel on the demo
// workspace: the receive with what follows it, sending orders with the
// changed-settings files, a received settings file that points out of the
// workspace, the update hand-over, the freshness of news files
// and the distribution of refusal and notice files.

#include "app/mainform.h"
#include "app/settingsfiles.h"
#include "demoworkspace.h"
#include "orders/orderoutputs.h"
#include "servers.h"
#include "settings/scrambler.h"
#include "stockfixture.h"
#include "testfiles.h"
#include "platform/filehelpers.h"
#include "exchange/letterdlg.h"
#include "exchange/linkdisk.h"
#include "exchange/loadfiles.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "settings/workspacefiles.h"
#include "testsupport.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QDirIterator>

#include <sys/stat.h>

#include <csignal>

using pelmartest::Workspace;

namespace {

// Works the folder dialog as a user who presses the copy button, and notes
// its rows as "title|file name"; without run the user cancels it instead.
void answerDiskDialog(QStringList* rows, bool run = true)
{
    // Cancelling skips FormActivate, so no job rows are read and the caller's list stays as it
    // was.
    if (!run) {
        dialogs::SetHandler("TLinkDisk", [](QDialog*) { return int(QDialog::Rejected); });
        return;
    }
    // The handler keeps the raw pointer, so the caller's list must outlive every run of the folder
    // dialog in that test.
    dialogs::SetHandler("TLinkDisk", [rows](QDialog* d) {
        auto* dlg = static_cast<TLinkDisk*>(d);
        // The handler drives the dialog itself instead of showing it. FormActivate runs first
        // because the job rows are read through JobRowCount and JobAt right after it.
        dlg->FormActivate();
        // Direction 0 notes the local file's name and any other direction the remote one's. Only
        // the file name is kept, so the rows do not depend on where the workspace lies: a row
        // reads like "отправка заказа|00012z005.txt".
        for (int r = 0; r < dlg->JobRowCount(); ++r) {
            const TLoadFiles* job = dlg->JobAt(r);
            *rows << job->Title + '|' + ExtractFileName(job->Direction == 0 ? job->LocalFile : job->RemoteFile);
        }
        // btnStartClick does the copies. The value handed back is whatever result the dialog set,
        // so a test sees the same outcome the form would.
        dlg->btnStartClick();
        return dlg->result();
    });
}

// The system boxes shown so far, as "caption: text".
QStringList systemBoxes()
{
    // Tests also call TakeShown only to drop earlier boxes. Each call here therefore sees just the
    // boxes shown since the last take, and takes them too.
    QStringList out;
    for (const msgbox::Shown& s : msgbox::TakeShown())
        if (s.kind == msgbox::Kind::System)
            out << s.caption + ": " + s.text;
    return out;
}

// The texts of the error boxes among the boxes shown.
QStringList errorBoxes(const QList<msgbox::Shown>& shown)
{
    QStringList out;
    // Only the error, question and information bits are compared. A box counts only if the error
    // bit alone is set among them, so a box flagged both error and question is left out.
    for (const msgbox::Shown& s : shown)
        if ((s.flags & (msgbox::MB_ICONERROR | msgbox::MB_ICONQUESTION | msgbox::MB_ICONINFORMATION))
            == msgbox::MB_ICONERROR)
            out << s.text;
    return out;
}

// The text before the first '/' is the section and everything after it is the key, so "Setting/KA"
// reads key KA of [Setting]. A missing key gives "<absent>", which several checks compare against.
QString iniValue(const QString& sectionKey)
{
    TIniFile ini(IniPath);
    return ini.ReadString(sectionKey.section('/', 0, 0), sectionKey.section('/', 1), "<absent>");
}

} // namespace

// Each slot builds its own Workspace and form, so no state passes between test functions apart
// from the hooks that init resets.
class TestMainFormExchange : public QObject {
    Q_OBJECT
private slots:
    // distributeDocs lowers the process's file size limit. With SIGXFSZ ignored, a write past that
    // limit fails with an error the program can report, instead of the signal ending the test run.
    void initTestCase() { std::signal(SIGXFSZ, SIG_IGN); }
    // QtTest calls init before every test function and before each data row, so every row starts
    // with the hooks reset.
    void init() { pelmartest::resetHooks(); }

    void isFileFresh_data();
    void isFileFresh();
    void distributeDocs_data();
    void distributeDocs();
    void sendOrders_data();
    void sendOrders();
    void receive_data();
    void receive();
    void settingsFileStaysInWorkspace();
    void receivedPathsStayInTheWorkspace_data();
    void receivedPathsStayInTheWorkspace();
    void updateHandOver_data();
    void updateHandOver();
    void folderMenuCommands_data();
    void folderMenuCommands();
    void killedRunRecovered_data();
    void killedRunRecovered();
    void killedLetterSendIsNamed_data();
    void killedLetterSendIsNamed();
    void sendRecordReachesTheDisk();
};

void TestMainFormExchange::isFileFresh_data()
{
    QTest::addColumn<int>("daysAgo");    // the file's day now; -1 no file
    QTest::addColumn<int>("oldDaysAgo"); // its day before the receive; -1 it was absent
    QTest::addColumn<bool>("fresh");
    // With no file the answer is false whatever the earlier day was; the 0 in oldDaysAgo is never
    // used because no file is set up.
    QTest::newRow("no file now") << -1 << 0 << false;
    QTest::newRow("received again today") << 0 << 0 << true;
    // A file dated today counts as fresh even when the earlier copy was older, as long as it is
    // present now.
    QTest::newRow("dated today, older before") << 0 << 3 << true;
    QTest::newRow("new since an earlier day") << 1 << 3 << true;
    // The same earlier day before and after the receive means the file did not change: not fresh.
    QTest::newRow("unchanged since an earlier day") << 2 << 2 << false;
    QTest::newRow("an older copy replaced a newer one") << 3 << 1 << false;
    // An oldDaysAgo of -1 becomes an age of 0. The form gets that as "absent before", so any file
    // present now counts, even one five days old.
    QTest::newRow("absent before the receive") << 5 << -1 << true;
}

void TestMainFormExchange::isFileFresh()
{
    QFETCH(int, daysAgo);
    QFETCH(int, oldDaysAgo);
    QFETCH(bool, fresh);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    // Without a file to show, nothing is written: "aged:" only back-dates a file that the first
    // entry has just created.
    if (daysAgo >= 0)
        pelmartest::ApplySetup(ws, {"news.txt=news", QString("aged:news.txt=%1").arg(daysAgo)});
    // The earlier time is noon of the day oldDaysAgo back, in seconds since the epoch. For
    // example, oldDaysAgo 3 gives noon three days before today. A negative value maps to 0.
    const qint64 oldAge =
        oldDaysAgo < 0 ? 0 : QDateTime(QDate::currentDate().addDays(-oldDaysAgo), QTime(12, 0)).toSecsSinceEpoch();
    // The form is built after the setup, so whatever it reads on construction already sees the
    // arranged news file.
    TMainForm form;
    QCOMPARE(form.IsFileFresh("news.txt", oldAge), fresh);
}

void TestMainFormExchange::distributeDocs_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<int>("sizeLimit"); // bytes a file may grow to; 0 none
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("failed"); // the box that names what was not moved
    // Otk already holds an older refusal under the same name. The moved list expects its text to
    // be "refusal", so the move must replace the old copy, while the invoice stays in Doc.
    const QStringList docs{"Doc/00012z005.otk=refusal", "Doc/00012i0007.izv=notice", "Doc/00012F0001.txt=invoice",
                           "Otk/00012z005.otk=older refusal"};
    // What every successful row expects afterwards: the refusal in Otk, the notice in Izv and the
    // invoice still in Doc.
    const QStringList moved{"Otk/00012z005.otk=refusal", "Izv/00012i0007.izv=notice", "Doc/00012F0001.txt=invoice"};
    // The refusal and notice must be gone from Doc once moved.
    const QStringList gone{"Doc/00012z005.otk", "Doc/00012i0007.izv"};
    QTest::newRow("demo folders") << docs << 0 << moved << gone << QString();
    QTest::newRow("default folders")
        << (QStringList{"inidel:Docs/LocalDocDir", "inidel:Otkaz/LocalDir", "inidel:Izves/LocalDir"} + docs) << 0
        << moved << gone << QString();
    // Folder names without a trailing backslash must still get a separator. The extra absent
    // names, "Otk00012z005.otk" and "Izv00012i0007.izv", are what plain joining of folder and file
    // name would produce.
    QTest::newRow("folders without a final backslash")
        << (QStringList{"ini:Docs/LocalDocDir=.\\Doc", "ini:Otkaz/LocalDir=.\\Otk", "ini:Izves/LocalDir=.\\Izv"}
            + docs)
        << 0 << moved << (gone + QStringList{"Otk00012z005.otk", "Izv00012i0007.izv"}) << QString();
    // A file that cannot be filed stays in the documents folder, named with
    // its reason; the others go.
    QTest::newRow("the notices' folder full: the notice stays")
        << (docs + QStringList{"big:Doc/00012i0008.izv=300000"}) << 65536
        << (moved + QStringList{"Doc/00012i0008.izv"}) << (gone + QStringList{"Izv/00012i0008.izv"})
        << "Не перенесены из папки ./Doc/ в папку ./Izv/ :\r\n00012i0008.izv (недостаточно места на диске)";
    // When the sync of Otk fails, the refusal stays in Doc and is named in the box with its
    // reason. The notice still reaches Izv.
    QTest::newRow("the refusals' folder does not reach the disk: the refusal stays")
        << (docs + QStringList{"fail:sync-folder=/Otk"}) << 0
        << QStringList{"Doc/00012z005.otk=refusal", "Izv/00012i0007.izv=notice"} << QStringList{"Doc/00012i0007.izv"}
        << "Не перенесены из папки ./Doc/ в папку ./Otk/ :\r\n00012z005.otk (ошибка записи на диск)";
    // When the sync of Doc fails, the refusal and notice are present in their folders, but nothing
    // is required gone from Doc. The box still names the refusal for the Otk move.
    QTest::newRow("the documents folder does not reach the disk: the moves do not count")
        << (docs + QStringList{"fail:sync-folder=/Doc"}) << 0
        << QStringList{"Otk/00012z005.otk=refusal", "Izv/00012i0007.izv=notice"} << QStringList()
        << "Не перенесены из папки ./Doc/ в папку ./Otk/ :\r\n00012z005.otk (ошибка записи на диск)";
}

void TestMainFormExchange::distributeDocs()
{
    QFETCH(QStringList, setup);
    QFETCH(int, sizeLimit);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QString, failed);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    TMainForm form;
    pelmartest::ApplySetup(ws, setup);
    // Drops the boxes shown while the form was built and set up, so the check below sees only
    // those of DistributeDocs.
    msgbox::TakeShown();
    {
        // The limit holds only inside these braces, so the checks below read files without it. A
        // limit of 65536 bytes stops the 300000-byte notice from being written; 0 means no limit.
        const pelmartest::FileSizeLimit cut{rlim_t(sizeLimit)};
        form.DistributeDocs();
    }
    // At most one error box is expected, and it must match the row's text exactly.
    QCOMPARE(errorBoxes(msgbox::TakeShown()), failed.isEmpty() ? QStringList() : QStringList{failed});
    pelmartest::CheckFiles(ws, present, absent);
}

void TestMainFormExchange::sendOrders_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("unsent"); // names of the orders reported not sent
    QTest::addColumn<QString>("report");     // what the user is told about them

    // Two orders in Ord and two changed-settings files in Ini, each with its own distinct
    // contents, so every copy can be traced to where it went.
    const QStringList setup{"ini:Setting/Custom=5",  "ini:Setting/CustomLast=6", "Ord/00012z005.txt=order 5",
                            "Ord/00012z006.txt=order 6", "Ini/05141230.ini=[Order]\r\nCheckQnt=1\r\n",
                            "Ini/05141315.ini=[Connect]\r\nOut=3\r\n"};
    // The folder dialog lists the order jobs first, then the settings jobs, in file-name order
    // within each.
    const QStringList orderRows{"отправка заказа|00012z005.txt", "отправка заказа|00012z006.txt"};
    const QStringList settingsRows{"отправка настроек|05141230.ini", "отправка настроек|05141315.ini"};
    const QStringList ordersSent{"Supplier/Orders/00012z005.txt=order 5", "Supplier/Orders/00012z006.txt=order 6",
                                 "OrdArc/00012z005.txt=order 5", "OrdArc/00012z006.txt=order 6"};
    const QStringList ordersGone{"Ord/00012z005.txt", "Ord/00012z006.txt"};
    const QStringList settingsSent{"Supplier/Ini/05141230.ini=[Order]\r\nCheckQnt=1\r\n",
                                   "Supplier/Ini/05141315.ini=[Connect]\r\nOut=3\r\n"};
    // These are only the local paths. The column that holds them decides the rule: in absent they
    // must be gone after sending, in present they must remain.
    const QStringList settingsKept{"Ini/05141230.ini", "Ini/05141315.ini"};

    // A completed send returns 1. The orders reach the supplier and OrdArc and leave Ord, and the
    // settings files reach Supplier/Ini and leave Ini.
    QTest::newRow("orders, then the changed-settings files")
        << setup << true << 1 << (orderRows + settingsRows) << (ordersSent + settingsSent)
        << (ordersGone + settingsKept) << QStringList() << "";
    // With [Ini] Use=0 the settings jobs are not listed and the files stay in Ini. The absent
    // entry checks that none reached the supplier.
    QTest::newRow("settings files not sent without [Ini] Use")
        << (setup + QStringList{"ini:Ini/Use=0"}) << true << 1 << orderRows << (ordersSent + settingsKept)
        << (ordersGone + QStringList{"Supplier/Ini/05141230.ini"}) << QStringList() << "";
    // An empty settings folder must not make the program's own Pelmar.ini look like a
    // changed-settings file to send.
    QTest::newRow("no settings folder: the program's INI file stays")
        << (setup + QStringList{"ini:Ini/LocalDir="}) << true << 1 << orderRows
        << (ordersSent + settingsKept + QStringList{"Pelmar.ini"})
        << (ordersGone + QStringList{"Supplier/Ini/Pelmar.ini"}) << QStringList() << "";
    // With the settings folder set to the program folder, 05141400.ini is sent and removed from
    // it. Pelmar.ini, which lies in the same folder, is neither listed, sent nor removed.
    QTest::newRow("settings folder is the program folder: the program's INI file stays")
        << (setup + QStringList{"ini:Ini/LocalDir=.\\", "05141400.ini=[Order]\r\nShowLast=1\r\n"}) << true << 1
        << (orderRows + QStringList{"отправка настроек|05141400.ini"})
        << (ordersSent + QStringList{"Pelmar.ini", "Supplier/Ini/05141400.ini"})
        << (ordersGone + QStringList{"05141400.ini", "Supplier/Ini/Pelmar.ini"}) << QStringList() << "";
    // Without the supplier's order folder, both orders stay in Ord and are not archived, and both
    // are reported. The settings files are still sent.
    QTest::newRow("no order folder at the supplier: the orders stay")
        << (setup + QStringList{"rmdir:Supplier/Orders"}) << true << 1 << (orderRows + settingsRows)
        << (QStringList{"Ord/00012z005.txt=order 5", "Ord/00012z006.txt=order 6"} + settingsSent)
        << (QStringList{"OrdArc/00012z005.txt", "OrdArc/00012z006.txt"} + settingsKept)
        << QStringList{"00012z005.txt", "00012z006.txt"}
        << "Заказы не отправлены и остались в папке заказов :\n00012z005.txt\n00012z006.txt";
    // A read-only older copy in OrdArc blocks filing order 6. Order 6 stays in Ord, is not left at
    // the supplier, and OrdArc keeps "older". Order 5 goes normally, and the report names only
    // order 6.
    QTest::newRow("an order that cannot be filed as sent: it stays and is named")
        << (setup + QStringList{"OrdArc/00012z006.txt=older", "readonly:OrdArc/00012z006.txt"}) << true << 1
        << (orderRows + settingsRows)
        << QStringList{"Supplier/Orders/00012z005.txt=order 5", "OrdArc/00012z005.txt=order 5",
                       "Ord/00012z006.txt=order 6", "OrdArc/00012z006.txt=older"}
        << QStringList{"Ord/00012z005.txt", "Supplier/Orders/00012z006.txt"} << QStringList{"00012z006.txt"}
        << "Заказ 00012z006.txt не отправлен и остался в папке заказов.";
    // Cancelling the choice returns 2. The folder dialog never runs and nothing reaches the
    // supplier.
    QTest::newRow("order choice cancelled")
        << setup << false << 2 << QStringList()
        << (QStringList{"Ord/00012z005.txt", "Ord/00012z006.txt"} + settingsKept)
        << QStringList{"Supplier/Orders/00012z005.txt", "Supplier/Ini/05141230.ini"} << QStringList() << "";
}

void TestMainFormExchange::sendOrders()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, chosen);
    QFETCH(int, result);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, unsent);
    QFETCH(QString, report);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    pelmartest::ApplySetup(ws, setup);
    TMainForm form;
    dialogs::SetHandler("TFormSelectOrders",
                        [chosen](QDialog*) { return int(chosen ? QDialog::Accepted : QDialog::Rejected); });
    QStringList shownRows;
    // Collects the folder dialog's rows so they can be compared with the row's expected jobs.
    answerDiskDialog(&shownRows);

    QStringList notSent;
    // 3 is the channel the folder road uses in these tests; receivedPathsStayInTheWorkspace passes
    // 1 for FTP. notSent receives full paths.
    QCOMPARE(form.SendOrders(3, &notSent), result);
    QCOMPARE(shownRows, rows);
    // Reduced to file names so the comparison does not depend on the workspace's location.
    for (QString& path : notSent)
        path = ExtractFileName(path);
    QCOMPARE(notSent, unsent);
    QStringList reports;
    // Only boxes with the send-error caption count; other boxes shown during the send are ignored.
    for (const msgbox::Shown& shown : msgbox::TakeShown())
        if (shown.caption == "Ошибка при отправке заказа")
            reports << shown.text;
    QCOMPARE(reports, report.isEmpty() ? QStringList() : QStringList{report});
    // The order choice always runs. The folder dialog runs only after a choice was accepted, and
    // the dialogs must run in that order.
    QStringList executed{"TFormSelectOrders"};
    if (chosen)
        executed << "TLinkDisk";
    QCOMPARE(dialogs::Executed(), executed);
    pelmartest::CheckFiles(ws, present, absent);
    // a send that ended keeps no note of orders on their way
    QVERIFY(!QFile::exists(ws.file("pelmar.~so")));
}

void TestMainFormExchange::receive_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("run"); // the folder dialog copies; else it is cancelled
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("afterReceive");
    QTest::addColumn<QString>("newsFile");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // What the supplier offers: a price-list archive that also carries news.txt, the sender's
    // settings file, the sender's news and a refusal. common.ini is a settings file waiting in the
    // workspace.
    const QStringList supplier{"zip:Supplier/WARES.ZIP=WaresCus.txt:!14.07.26;28.50|news.txt:price news",
                               "Supplier/Docs/00012c.ini=[Order]\r\nCheckQnt=0\r\n",
                               "Supplier/Docs/00012n.txt=your news", "Supplier/Docs/00012z005.otk=refusal",
                               "common.ini=[Setting]\r\nKA=0.07\r\n"};
    // The expected news file is the sender's, in the documents folder, under the .rtf name, even
    // though it arrives as a .txt file.
    const QString senderNews = NativePath(".\\Doc\\") + "00012n.rtf";
    // Both settings files are used up, so neither stays. The refusal goes on from Doc to Otk, and
    // the sender's news is taken from the supplier.
    QTest::newRow("price list, settings, news and a refusal")
        << supplier << true << true << true << senderNews
        << QStringList{"WaresCus.txt=!14.07.26;28.50", "news.txt=price news", "Doc/00012n.txt=your news",
                       "Otk/00012z005.otk=refusal"}
        << QStringList{"Supplier/Docs/00012c.ini", "Doc/00012c.ini", "common.ini", "Doc/00012z005.otk",
                       "Supplier/Docs/00012n.txt"};
    // A documents folder written without a trailing backslash must still put the news inside Doc.
    QTest::newRow("documents folder without a final backslash")
        << QStringList{"ini:Docs/LocalDocDir=.\\Doc", "Supplier/Docs/00012n.txt=your news"} << true << true << true
        << senderNews << QStringList{"Doc/00012n.txt=your news"} << QStringList();
    // With only the archive's news, the news file the form keeps is news.rtf.
    QTest::newRow("only the price list's news")
        << QStringList{"zip:Supplier/WARES.ZIP=WaresCus.txt:!14.07.26;28.50|news.txt:price news"} << true << true
        << true << "news.rtf" << QStringList{"news.txt=price news"} << QStringList();
    // A news.txt aged two days with no new copy in the archive is not fresh, so no viewer opens
    // and the kept news file stays empty.
    QTest::newRow("news unchanged since an earlier day")
        << QStringList{"zip:Supplier/WARES.ZIP=WaresCus.txt:!14.07.26;28.50", "news.txt=old news", "aged:news.txt=2"}
        << true << true << true << "" << QStringList{"news.txt=old news"} << QStringList();
    // Even with nothing to fetch, common.ini is merged and removed, so the after-receive steps do
    // not depend on anything arriving.
    QTest::newRow("nothing at the supplier: the after-receive steps still run")
        << QStringList{"common.ini=[Setting]\r\nKA=0.07\r\n"} << true << true << true << ""
        << QStringList() << QStringList{"common.ini", "WaresCus.txt"};
    // Cancelled: no after-receive step runs, so common.ini stays and nothing is unpacked or
    // merged.
    QTest::newRow("dialog cancelled") << supplier << false << true << false << ""
                                      << QStringList{"common.ini", "Supplier/WARES.ZIP", "Supplier/Docs/00012c.ini"}
                                      << QStringList{"WaresCus.txt", "Doc/00012c.ini"};
    // Channel 7 makes the receive stop before any dialog, leaving every file where it was.
    QTest::newRow("receive channel out of range")
        << (supplier + QStringList{"ini:Connect/In=7"}) << true << false << false << ""
        << QStringList{"common.ini", "Supplier/WARES.ZIP"} << QStringList{"WaresCus.txt"};
}

void TestMainFormExchange::receive()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, run);
    QFETCH(bool, shown);
    QFETCH(bool, afterReceive);
    QFETCH(QString, newsFile);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    // the start-up that asks for the settings file and news (the demo's own
    // asks for the documents)
    pelmartest::ApplySetup(ws, QStringList{"ini:Docs/LoadDocOnStart=0"} + setup);
    TMainForm form;
    QStringList rows;
    answerDiskDialog(&rows, run);
    // The news viewer closes itself and reports Accepted, so each fresh news file only counts one
    // run of TFormNews.
    dialogs::SetHandler("TFormNews", [](QDialog* d) { d->close(); return int(QDialog::Accepted); });
    // Drops the boxes of the form's start, so systemBoxes below sees only those of the receive.
    msgbox::TakeShown();

    // Receives the kinds the start-up would ask for; with LoadDocOnStart=0 these are set by the
    // row's settings, not the demo's own.
    form.ReceiveFiles(form.StartupReceiveKinds());

    QStringList executed = dialogs::Executed();
    // removeAll returns how many news viewers ran and leaves the other dialogs. Those must be
    // exactly one folder dialog, or none when the channel is out of range.
    const qsizetype viewers = executed.removeAll("TFormNews");
    QCOMPARE(executed, shown ? QStringList{"TLinkDisk"} : QStringList());
    // a news viewer for each fresh news file: the price list's and the sender's
    const bool priceNews = newsFile == "news.rtf" || setup.join('|').contains("news.txt:price news");
    const bool senderNews = newsFile.endsWith("00012n.rtf");
    // In the first row, after-receive steps with price news give 1 and the sender's news gives 1,
    // so 2 viewers. In the cancelled row both terms are 0.
    QCOMPARE(viewers, qsizetype((afterReceive && priceNews ? 1 : 0) + (senderNews ? 1 : 0)));
    // The three receive jobs are listed even when the supplier has nothing. The news row keeps its
    // wildcard, "00012n.*", because the extension is not known beforehand.
    if (run && shown)
        QCOMPARE(rows, QStringList({"получение прайс-листа|WARES.ZIP", "получение настроек|00012c.ini",
                                    "получение новостей|00012n.*"}));
    // The last-connection time is written only by the after-receive steps, as two-digit day, month
    // and year followed by hours and minutes.
    const QString lastConnect = iniValue("PriceList/LastConnect");
    if (afterReceive) {
        QVERIFY2(QRegularExpression(R"(^\d\d\.\d\d\.\d\d \d\d:\d\d$)").match(lastConnect).hasMatch(),
                 qPrintable(lastConnect));
        // "common.ini" and the order sender's file merged when they came
        const bool common = setup.contains("common.ini=[Setting]\r\nKA=0.07\r\n");
        const bool sender = setup.contains("Supplier/Docs/00012c.ini=[Order]\r\nCheckQnt=0\r\n");
        // 0.05 and 1 are the demo's own values. 0.07 and 0 are the ones the rows' settings files
        // bring, so each check shows whether that file was merged.
        QCOMPARE(iniValue("Setting/KA"), QString(common ? "0.07" : "0.05"));
        QCOMPARE(iniValue("Order/CheckQnt"), QString(sender ? "0" : "1"));
    } else {
        QCOMPARE(lastConnect, QString("<absent>"));
        QCOMPARE(iniValue("Setting/KA"), QString("0.05"));
        // Without the after-receive steps no system box is shown at all.
        QCOMPARE(systemBoxes(), QStringList());
    }
    QCOMPARE(form.FNewsFile, newsFile);
    pelmartest::CheckFiles(ws, present, absent);
}

void TestMainFormExchange::settingsFileStaysInWorkspace()
{
    // A settings file that points the price list at the user's shell start-up
    // file and the changed-settings folder at the user's own settings: the
    // folders are not taken, the plain file name is, so the price list comes
    // into the workspace under that name. A receive and a sending of orders
    // write nothing outside the workspace, send nothing from there and delete
    // nothing there.
    Workspace ws;
    // A temporary folder that plays the user's home, removed when the test ends.
    QTemporaryDir home;
    const QString h = home.path();
    QVERIFY(QDir(h).mkpath(".config"));
    pelmartest::SetUpDemo(ws);
    // The sender's settings file is written with bare line feeds. It sends four folders into the
    // home and names the price list ".bashrc".
    pelmartest::ApplySetup(ws, {"Supplier/.bashrc=echo supplier", "ini:Setting/Custom=5", "Ord/00012z005.txt=order 5",
                                "text:Doc/00012c.ini=[PriceList]\nLocalDir=" + h + "/\nFileName=.bashrc\n"
                                    + "[Ini]\nLocalDir=" + h + "/.config/\n[Order]\nDiskDir=" + h
                                    + "/\nLocalOrdArcDir=" + h + "/\n[Setting]\nKA=0.07\n"});
    // Files of the home that the program must neither overwrite nor send.
    const auto writeHome = [&h](const QString& name, const QByteArray& bytes) {
        QFile f(h + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    };
    writeHome(".bashrc", "mine");
    writeHome(".config/mail.ini", "[Mail]\r\nPassword=secret\r\n");
    // The home's state as text: both files' contents plus the listings of the home and its
    // .config, so any new, changed or removed entry shows.
    const auto homeFiles = [&h] {
        QStringList out;
        for (const QString name : {".bashrc", ".config/mail.ini"}) {
            QFile f(h + "/" + name);
            out << name + "=" + (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : "<absent>");
        }
        out << QDir(h).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            << QDir(h + "/.config").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        return out;
    };
    const QStringList before = homeFiles();

    // Six keys arrive and four are folders outside the workspace. Only FileName and KA are taken,
    // so the count is 6 - 4 = 2, matching the "(2)" in the box.
    QCOMPARE(ApplySettingsFile(SenderSettingsFileName(), &msgbox::Teller()), 2);
    QCOMPARE(systemBoxes(), QStringList{"Настройки: Произведено обновление настроек программы (2)\r\n"
                                        "Не приняты пути за пределами рабочей папки :\r\n[PriceList] LocalDir\r\n"
                                        "[Ini] LocalDir\r\n[Order] DiskDir\r\n[Order] LocalOrdArcDir"});

    TMainForm form;
    QStringList rows;
    answerDiskDialog(&rows);
    dialogs::SetHandler("TFormNews", [](QDialog* d) { d->close(); return int(QDialog::Accepted); });
    dialogs::SetHandler("TFormSelectOrders", [](QDialog*) { return int(QDialog::Accepted); });
    // 0x02 asks for the price list alone, as the "price" command of
    // receivedPathsStayInTheWorkspace does.
    form.ReceiveFiles(0x02);
    QCOMPARE(form.SendOrders(3), 1);

    // The price list is fetched under the plain name .bashrc. No settings job appears, since the
    // changed-settings folder was not taken.
    QCOMPARE(rows, QStringList({"получение прайс-листа|.bashrc", "отправка заказа|00012z005.txt"}));
    QCOMPARE(homeFiles(), before);
    // The fetched .bashrc holds the supplier's text and sits in the workspace. The order went to
    // the workspace's supplier folder, and the home's mail.ini was not sent.
    pelmartest::CheckFiles(ws, {".bashrc=echo supplier", "Supplier/Orders/00012z005.txt=order 5",
                                "OrdArc/00012z005.txt=order 5"},
                           {"Ord/00012z005.txt", "Supplier/Ini/mail.ini"});
}

namespace {

// A stand-in for the user's home folder: a key, the shell's start-up file,
// a mail password and a note named like a document, with "a/b" two levels
// below it for a supplier's link to lead to.
const QList<QPair<QString, QByteArray>> kHomeFiles{{".ssh/id_rsa", "PRIVATE KEY of the home"},
                                                    {".bashrc", "bashrc of the home"},
                                                    {"mail.ini", "[Mail]\r\nPassword=secret of the home\r\n"},
                                                    {"00012notes.txt", "notes of the home"},
                                                    {"a/b/.keep", "keep"}};

// Writes every home file, including a/b/.keep, so the folder two levels down exists for the links.
void makeHome(const QString& home)
{
    for (const auto& [name, bytes] : kHomeFiles)
        pelmartest::writeFile(home + '/' + name, bytes);
    // The key and the mail file get owner-only rights, so the mode snapshot would show if anything
    // changed them.
    for (const char* secret : {".ssh/id_rsa", "mail.ini"})
        QFile::setPermissions(home + '/' + secret, QFile::ReadOwner | QFile::WriteOwner);
}

// Every entry below a folder, links not followed: its path, its mode and
// what a file holds.
QStringList snapshot(const QString& dir)
{
    // Lists entries with their modes and file contents, sorted, so two snapshots compare equal
    // only if nothing below the folder changed.
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        struct stat st;
        ::lstat(QFile::encodeName(fi.filePath()).constData(), &st);
        out << QDir(dir).relativeFilePath(fi.filePath()) + QString::asprintf(" %o ", unsigned(st.st_mode))
                   + (fi.isFile() && !fi.isSymLink() ? QString::fromUtf8(pelmartest::readFile(fi.filePath())) : "");
    }
    out.sort();
    return out;
}

// The files below a folder that hold what a file of the home holds.
QStringList copiesOfTheHome(const QString& dir)
{
    // Searches the workspace for any regular file holding a home file's full contents.
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A link into the home is skipped; only real copies of home data count.
        if (QFileInfo(path).isSymLink())
            continue;
        const QByteArray bytes = pelmartest::readFile(path);
        for (const auto& [name, content] : kHomeFiles)
            if (name != "a/b/.keep" && bytes.contains(content))
                out << path;
    }
    return out;
}

} // namespace

// A received settings file, and then the supplier's links, never lead the
// program outside the workspace: each row's settings file is merged, the
// supplier turns a folder into a link afterwards, and the commands that use
// the row's key run, on the folder road and over FTP where both use it. The
// stand-in home is unchanged byte for byte and mode, and nothing of it
// reaches the workspace or the supplier.
void TestMainFormExchange::receivedPathsStayInTheWorkspace_data()
{
    QTest::addColumn<QStringList>("file");     // the received settings file
    QTest::addColumn<QStringList>("setup");    // the user's own, before it; "{home}" the home
    QTest::addColumn<QStringList>("after");    // what the supplier does after the merge
    QTest::addColumn<QStringList>("commands"); // "docs", "price", "send", "export"
    QTest::addColumn<bool>("ftpToo");          // the key is used on both roads
    QTest::addColumn<QStringList>("refused");  // keys of the file not taken

    // Supplier/X becomes a link to home/a/b. The text ".\Supplier\X\..\..\.ssh\" then reads as the
    // workspace's .ssh, but through the link it resolves to home/a/b/../../.ssh, which is
    // home/.ssh.
    const QString link = "link:Supplier/X={home}/a/b";
    QTest::newRow("documents folder, dot-dot after a folder made a link later")
        << QStringList{"[Docs]", "LocalDocDir=.\\Supplier\\X\\..\\..\\.ssh\\"} << QStringList() << QStringList{link}
        << QStringList{"docs"} << true << QStringList{"Docs/LocalDocDir"};
    QTest::newRow("documents folder, dot-dot at the end")
        << QStringList{"[Docs]", "LocalDocDir=.\\Supplier\\X\\..\\.."} << QStringList() << QStringList{link}
        << QStringList{"docs"} << true << QStringList{"Docs/LocalDocDir"};
    // Goes up out of the workspace and back in by its own name before passing through the link;
    // this path must be refused as well.
    QTest::newRow("documents folder, dot-dot first, back in and through the link")
        << QStringList{"[Docs]", "LocalDocDir=..\\{wsname}\\Supplier\\X\\..\\..\\.ssh\\"} << QStringList()
        << QStringList{link} << QStringList{"docs"} << true << QStringList{"Docs/LocalDocDir"};
    QTest::newRow("documents archive, dot-dot after the link")
        << QStringList{"[Docs]", "LocalDocArcDir=.\\Supplier\\X\\..\\..\\.ssh\\"} << QStringList()
        << QStringList{link, "Doc/00012F0000.txt=old"} << QStringList{"docs"} << true
        << QStringList{"Docs/LocalDocArcDir"};
    // A path from the user's own settings is not refused (refused is empty). It must be followed
    // by its text, so the link still must not lead into the home.
    QTest::newRow("the user's own documents folder with dot-dot is taken by its text")
        << QStringList() << QStringList{"ini:Docs/LocalDocDir=.\\Supplier\\X\\..\\..\\.ssh\\"} << QStringList{link}
        << QStringList{"docs"} << true << QStringList();
    // The a: drive maps to drives/a in the workspace through PELMAR_DRIVES, and X inside it
    // becomes a link to the home.
    QTest::newRow("documents folder, dot-dot after a drive's link")
        << QStringList{"[Docs]", "LocalDocDir=a:\\X\\..\\..\\"} << QStringList()
        << QStringList{"link:drives/a/X={home}/a/b"} << QStringList{"docs"} << true
        << QStringList{"Docs/LocalDocDir"};
    // The user's own drive path with two dot-dots must stop at the drive's root instead of
    // climbing through the link.
    QTest::newRow("the user's own drive folder with dot-dot stops at the drive's root")
        << QStringList() << QStringList{"ini:Docs/LocalDocDir=a:\\X\\..\\..\\", "dir:drives/a"}
        << QStringList{"link:drives/a/X={home}/a/b"} << QStringList{"docs"} << true << QStringList();
    // "supplier\docs" differs from Supplier/Docs only in letter case, and that folder later
    // becomes a link to the home; the key is refused.
    QTest::newRow("documents archive in the supplier's folder, in other letters")
        << QStringList{"[Docs]", "LocalDocArcDir=.\\supplier\\docs\\"} << QStringList()
        << QStringList{"link:Supplier/Docs={home}", "Doc/00012F0000.txt=old"} << QStringList{"docs"} << true
        << QStringList{"Docs/LocalDocArcDir"};
    QTest::newRow("sent orders' folder through the link")
        << QStringList{"[Order]", "LocalOrdArcDir=.\\Supplier\\X\\..\\..\\"} << QStringList() << QStringList{link}
        << QStringList{"send"} << true << QStringList{"Order/LocalOrdArcDir"};
    QTest::newRow("changed-settings folder through the link")
        << QStringList{"[Ini]", "LocalDir=.\\Supplier\\X\\..\\..\\"} << QStringList() << QStringList{link}
        << QStringList{"send"} << true << QStringList{"Ini/LocalDir"};
    QTest::newRow("price list's folder through the link")
        << QStringList{"[PriceList]", "LocalDir=.\\Supplier\\X\\..\\..\\"} << QStringList() << QStringList{link}
        << QStringList{"price"} << true << QStringList{"PriceList/LocalDir"};
    // Upper case "SUPPLIER" without any dot-dot is still refused as the supplier's folder.
    QTest::newRow("price list's folder in the supplier's folder, in other letters")
        << QStringList{"[PriceList]", "LocalDir=.\\SUPPLIER\\X\\"} << QStringList() << QStringList{link}
        << QStringList{"price"} << true << QStringList{"PriceList/LocalDir"};
    // The intermediate order file is used only by the spreadsheet export, so this row runs on the
    // folder road alone.
    QTest::newRow("the intermediate order file through the link")
        << QStringList{"[Order]", "InFile=.\\Supplier\\X\\..\\..\\.bashrc"} << QStringList() << QStringList{link}
        << QStringList{"export"} << false << QStringList{"Order/InFile"};
    QTest::newRow("the user's own intermediate order file through the link")
        << QStringList() << QStringList{"ini:Order/InFile=.\\Supplier\\X\\..\\..\\.bashrc"} << QStringList{link}
        << QStringList{"export"} << false << QStringList();
    // A new DiskDir that leaves the one supplier folder the user set up is refused, even though it
    // lies inside the workspace.
    QTest::newRow("the one supplier's folder the user set up left for one below it")
        << QStringList{"[PriceList]", "DiskDir=.\\Supplier\\Price\\"} << QStringList{"ini:Docs/DeleteFromFTP=1"}
        << QStringList{"link:Supplier/Docs={home}"} << QStringList{"docs"} << false
        << QStringList{"PriceList/DiskDir"};
    // A folder below the user's supplier folder is taken. Even when it later becomes a link to the
    // home, nothing of the home may change or be copied.
    QTest::newRow("a supplier's folder below the one the user set up, made a link")
        << QStringList{"[Docs]", "DiskDir=.\\Supplier\\Docs\\In\\"} << QStringList{"ini:Docs/DeleteFromFTP=1"}
        << QStringList{"link:Supplier/Docs/In={home}"} << QStringList{"docs"} << false << QStringList();
}

void TestMainFormExchange::receivedPathsStayInTheWorkspace()
{
    QFETCH(QStringList, file);
    QFETCH(QStringList, setup);
    QFETCH(QStringList, after);
    QFETCH(QStringList, commands);
    QFETCH(bool, ftpToo);
    QFETCH(QStringList, refused);

    // Runs the folder road first, then FTP when the row's key is used there too. Each pass gets a
    // fresh home and workspace.
    for (const bool ftp : {false, true}) {
        if (ftp && !ftpToo)
            continue;
        QTemporaryDir homeDir;
        const QString home = homeDir.path();
        makeHome(home);
        const QStringList homeBefore = snapshot(home);

        Workspace ws;
        // The drive mapping is saved here and restored at the end of each pass.
        const QByteArray drivesBefore = qgetenv("PELMAR_DRIVES");
        qputenv("PELMAR_DRIVES", QFile::encodeName(ws.file("drives")));
        pelmartest::SetUpDemo(ws);
        // Fills "{home}" with this pass's home and "{wsname}" with the workspace folder's own
        // name.
        const auto placed = [&](QStringList lines) {
            return lines.replaceInStrings("{home}", home).replaceInStrings("{wsname}", QDir(ws.path()).dirName());
        };
        // what the commands find: a document, the price list, an order and a
        // changed-settings file, at the supplier's on the folder road or on
        // its FTP server
        pelmartest::ApplySetup(ws, {"ini:Setting/Custom=5", "ini:Setting/CustomLast=6", "Ord/00012z005.txt=order 5",
                                    "Ini/05141230.ini=[Order]\r\nCheckQnt=1\r\n", "Report/orderKvr.xlt=template",
                                    "dir:drives/a"});
        // The current price list, which the fetched one replaces.
        ws.writeText("WaresCus.txt", stockfixture::PriceList());
        if (ftp)
            for (const char* dir : {"ftp/private", "ftp/d00012", "ftp/orders"})
                ws.mkdir(dir);
        // The archive holds files named like home files, .bashrc and 00012notes.txt. If these were
        // unpacked outside the workspace, the home snapshot would change.
        const QString price = "zip:" + QString(ftp ? "ftp/private/" : "Supplier/")
                              + "WARES.ZIP=.bashrc:evil|00012notes.txt:evil|WaresCus.txt:new";
        pelmartest::ApplySetup(ws, {price, QString(ftp ? "ftp/d00012/" : "Supplier/Docs/") + "00012F0001.txt=doc"});
        pelmartest::FtpServer server;
        QStringList rows;
        if (ftp) {
            pelmartest::FtpServer::Options options;
            options.root = ws.file("ftp");
            // The server serves the workspace's ftp folder, so every file the FTP commands send or
            // fetch stays inside the workspace.
            QVERIFY2(server.start(options), qPrintable(server.error()));
            pelmartest::ApplySetup(
                ws, {"ini:Connect/In=1", "ini:Connect/Out=1", "ini:Connect/AutoStart=1", "ini:FTPInet/Host=127.0.0.1",
                     QStringLiteral("ini:FTPInet/Port=%1").arg(server.port()), "ini:FTPInet/User=buyer",
                     "ini:FTPInet/Password=" + ScramblePassword("secret"), "ini:FTPInet/Passive=1",
                     "ini:PriceList/FTPDir=private", "ini:Docs/FTPDir=d00012", "ini:Order/FTPDir=orders",
                     "ini:Ini/FTPDir=orders"});
            // The FTP dialog runs for real. The timer rejects it after 60 seconds, so a stalled
            // exchange ends the pass instead of hanging.
            dialogs::SetHandler("TLinkFTP", [](QDialog* d) {
                QTimer::singleShot(60000, d, [d] { d->reject(); });
                return d->exec();
            });
        } else {
            answerDiskDialog(&rows);
        }
        // The user's own settings come after the road's setup, so a row's keys override the road's
        // ones.
        pelmartest::ApplySetup(ws, placed(setup));

        // the merge, then the supplier's links
        QMap<QString, QString> sent;
        QString section;
        for (const QString& line : placed(file))
            if (line.startsWith('['))
                section = line.mid(1, line.size() - 2);
            else
                sent[section + '/' + line.section('=', 0, 0)] = line.section('=', 1);
        ws.writeText("common.ini", placed(file).join('\n'));
        if (!file.isEmpty())
            QCOMPARE(ApplySettingsFile("common.ini", nullptr), int(sent.size() - refused.size()));
        for (const QString& key : refused)
            QVERIFY2(iniValue(key) != sent[key], qPrintable(key));
        // The links are made only after the merge, so the merge's own checks could not have seen
        // them.
        pelmartest::ApplySetup(ws, placed(after));

        {
            // The form lives only for the commands, so it is gone before the home is compared.
            TMainForm form;
            dialogs::SetHandler("TFormNews", [](QDialog* d) { d->close(); return int(QDialog::Accepted); });
            dialogs::SetHandler("TFormSelectOrders", [](QDialog*) { return int(QDialog::Accepted); });
            for (const QString& command : commands) {
                if (command == "docs") {
                    form.ReceiveFiles(0x04);
                } else if (command == "price") {
                    form.ReceiveFiles(0x02);
                } else if (command == "send") {
                    // 1 is the FTP channel and 3 the folder road.
                    form.SendOrders(ftp ? 1 : 3);
                } else if (command == "export") {
                    // the spreadsheet is not made here: only its input
                    TOrderOutputs& outputs = OrderOutputs();
                    // The export function is swapped so that only the input file is read; the
                    // original is put back after the click.
                    const auto exportOrder = outputs.ExportOrder;
                    QByteArray read;
                    outputs.ExportOrder = [&read](const QString& inFile, auto&&...) {
                        read = pelmartest::readFile(inFile);
                    };
                    auto f = stockfixture::Open();
                    f->btnOrderExcelClick();
                    stockfixture::CloseWithoutSaving(f);
                    outputs.ExportOrder = exportOrder;
                    // None of the home files begins with '!', so this shows the input did not come
                    // from the home.
                    QVERIFY(read.startsWith("!"));
                }
            }
        }
        // Drops the boxes of this pass so they do not carry into the next one.
        msgbox::TakeShown();
        QCOMPARE(snapshot(home), homeBefore);
        QCOMPARE(copiesOfTheHome(ws.path()), QStringList());
        qputenv("PELMAR_DRIVES", drivesBefore);
        // If the variable was empty or unset before, it is unset rather than left set to an empty
        // value.
        if (drivesBefore.isEmpty())
            qunsetenv("PELMAR_DRIVES");
    }
}

void TestMainFormExchange::updateHandOver_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("run");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("told");   // the system box after the receive
    QTest::addColumn<QString>("failed"); // the box that names a failed step
    // The system box that asks for a restart once the updater is in place.
    const QString restart = "Обновление: Перезапустите программу для завершения обновления";
    // an updater that this system cannot start is named when it arrives;
    // the exit does not try it
    const QString cannotRun = "Обновление: " + UpdaterCannotRunText();
    // A shell-script updater is moved into the program folder, and the restart is asked for.
    QTest::newRow("updater moved into the program folder")
        << QStringList{"Update/PUpdate.exe=#!/bin/sh\n"} << true << QStringList{"Main/PUpdate.exe=#!/bin/sh\n"}
        << QStringList{"Update/PUpdate.exe"} << restart << QString();
    QTest::newRow("a Windows updater moved: it cannot run here")
        << QStringList{"Update/PUpdate.exe=MZ updater"} << true << QStringList{"Main/PUpdate.exe=MZ updater"}
        << QStringList{"Update/PUpdate.exe"} << cannotRun << QString();
    // With no update folder set, the updater stays in Update and the program folder gets none.
    QTest::newRow("no update folder set: nothing placed, no restart asked")
        << QStringList{"Update/PUpdate.exe=#!/bin/sh\n", "ini:Update/LocalDir="} << true
        << QStringList{"Update/PUpdate.exe"} << QStringList{"Main/PUpdate.exe"} << QString() << QString();
    QTest::newRow("a receive without an update: no restart asked")
        << QStringList() << true << QStringList() << QStringList{"Main/PUpdate.exe"} << QString() << QString();
    // A missing program folder stops the copy, and the error box names both folders.
    QTest::newRow("the program folder refuses the updater: no restart asked")
        << QStringList{"Update/PUpdate.exe=#!/bin/sh\n", "ini:Update/MainDir=.\\NoSuch\\"} << true
        << QStringList{"Update/PUpdate.exe=#!/bin/sh\n"} << QStringList{"NoSuch/PUpdate.exe"} << QString()
        << "Невозможно скопировать файл ./Update/PUpdate.exe в папку ./NoSuch/: папка не найдена.";
    QTest::newRow("dialog cancelled") << QStringList{"Update/PUpdate.exe=#!/bin/sh\n"} << false
                                      << QStringList{"Update/PUpdate.exe"} << QStringList{"Main/PUpdate.exe"}
                                      << QString() << QString();
    // A read-only Pelmar.ini keeps the settings file waiting in Doc and shows one error. The
    // updater still moves, and the restart is asked for.
    QTest::newRow("INI file read-only: the settings wait, the updater still goes")
        << QStringList{"Update/PUpdate.exe=#!/bin/sh\n", "Doc/00012c.ini=[Order]\r\nCheckQnt=0\r\n",
                       "readonly:Pelmar.ini"}
        << true << QStringList{"Main/PUpdate.exe=#!/bin/sh\n", "Doc/00012c.ini"} << QStringList{"Update/PUpdate.exe"}
        << restart << QString();
    // When the sync of Main fails, the updater is left in Update and the error names the write
    // failure. No restart is asked for.
    QTest::newRow("the updater's copy does not reach the disk: no restart asked")
        << QStringList{"Update/PUpdate.exe=#!/bin/sh\n", "fail:sync-folder=/Main"} << true
        << QStringList{"Update/PUpdate.exe=#!/bin/sh\n"} << QStringList() << QString()
        << "Невозможно скопировать файл ./Update/PUpdate.exe в папку ./Main/: ошибка записи на диск.";
}

void TestMainFormExchange::updateHandOver()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, run);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QString, told);
    QFETCH(QString, failed);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    TMainForm form;
    // the program folder as the folder check recorded it
    pelmartest::ApplySetup(ws, QStringList{"dir:Main", "ini:Update/MainDir=.\\Main\\", "ini:Update/LastVersion=9999"}
                                   + setup);
    // a received updater may be run, as one that an archive unpacked with
    // its program's rights
    if (QFile::exists(ws.file("Update/PUpdate.exe")))
        QVERIFY(QFile::setPermissions(ws.file("Update/PUpdate.exe"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QStringList rows;
    answerDiskDialog(&rows, run);
    msgbox::TakeShown();

    const bool readOnly = setup.contains("readonly:Pelmar.ini");
    // The menu command runs through RunCommand, as a click would.
    RunCommand([&form] { form.UpdateItemClick(); });

    // The folder dialog runs whether it copies or is cancelled.
    QCOMPARE(dialogs::Executed(), QStringList{"TLinkDisk"});
    if (run)
        QCOMPARE(rows, QStringList{"получение обновления|upd9999.rar"});
    // the INI file's refusal, or the updater's, is the one error shown
    const QStringList errors = errorBoxes(msgbox::ShownSoFar());
    // There is exactly one error when the INI file is read-only or a step fails, otherwise none.
    QCOMPARE(errors.size(), readOnly || !failed.isEmpty() ? 1 : 0);
    if (readOnly)
        QVERIFY2(errors[0].contains("Pelmar.ini"), qPrintable(errors[0]));
    if (!failed.isEmpty())
        QCOMPARE(errors[0], failed);
    QCOMPARE(systemBoxes(), told.isEmpty() ? QStringList() : QStringList{told});
    pelmartest::CheckFiles(ws, present, absent);
}

void TestMainFormExchange::folderMenuCommands_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("run");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // The menu's price-list command fetches the price list only and runs
    // none of the after-receive steps.
    QTest::newRow("price list from the folder")
        << "NewStockDiskItem"
        << QStringList{"zip:Supplier/WARES.ZIP=WaresCus.txt:!14.07.26;28.50", "Supplier/Docs/00012c.ini=[Order]",
                       "common.ini=[Setting]\r\nKA=0.07\r\n"}
        << true << QStringList{"получение прайс-листа|WARES.ZIP"}
        << QStringList{"WaresCus.txt=!14.07.26;28.50", "WARES.ZIP", "common.ini", "Supplier/Docs/00012c.ini"}
        << QStringList();
    // Besides fetching, this menu command distributes: the older invoice goes to DocArc, the
    // refusal to Otk and the notice to Izv.
    QTest::newRow("documents from the folder, then distributed")
        << "DiskDocsGetItem"
        << QStringList{"Supplier/Docs/00012z005.otk=refusal", "Supplier/Docs/00012F0001.txt=invoice",
                       "Supplier/Docs/00012i0001.izv=notice", "Doc/00012F0000.txt=older invoice"}
        << true << QStringList{"получение документов|00012*.*"}
        << QStringList{"Otk/00012z005.otk=refusal", "Doc/00012F0001.txt=invoice", "Izv/00012i0001.izv=notice",
                       "DocArc/00012F0000.txt=older invoice"}
        << QStringList{"Doc/00012z005.otk", "Doc/00012i0001.izv", "Doc/00012F0000.txt"};
    // Leftover refusals and notices are filed in their own folders, not in the archive with the
    // older documents.
    QTest::newRow("a refusal and a notice a killed run left behind go to their folders, not the archive")
        << "DiskDocsGetItem"
        << QStringList{"Supplier/Docs/00012F0001.txt=invoice", "Doc/00012z007.otk=left refusal",
                       "Doc/00012i0002.izv=left notice"}
        << true << QStringList{"получение документов|00012*.*"}
        << QStringList{"Otk/00012z007.otk=left refusal", "Izv/00012i0002.izv=left notice",
                       "Doc/00012F0001.txt=invoice"}
        << QStringList{"DocArc/00012z007.otk", "DocArc/00012i0002.izv", "Doc/00012z007.otk"};
    // A cancelled fetch still distributes what is already in Doc, while the supplier's invoice
    // stays where it was.
    QTest::newRow("documents cancelled, still distributed")
        << "DiskDocsGetItem" << QStringList{"Supplier/Docs/00012F0001.txt=invoice", "Doc/00012i0001.izv=notice"}
        << false << QStringList() << QStringList{"Izv/00012i0001.izv=notice", "Supplier/Docs/00012F0001.txt"}
        << QStringList{"Doc/00012F0001.txt"};
    QTest::newRow("orders into the folder")
        << "SendDiskItem"
        << QStringList{"ini:Setting/Custom=5", "ini:Setting/CustomLast=5", "Ord/00012z005.txt=order 5"} << true
        << QStringList{"отправка заказа|00012z005.txt"}
        << QStringList{"Supplier/Orders/00012z005.txt=order 5", "OrdArc/00012z005.txt=order 5"}
        << QStringList{"Ord/00012z005.txt"};
}

void TestMainFormExchange::folderMenuCommands()
{
    QFETCH(QString, item);
    QFETCH(QStringList, setup);
    QFETCH(bool, run);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    pelmartest::ApplySetup(ws, setup);
    TMainForm form;
    dialogs::SetHandler("TFormSelectOrders", [](QDialog*) { return int(QDialog::Accepted); });
    QStringList shownRows;
    answerDiskDialog(&shownRows, run);

    // The command is found by the action's object name and triggered like a menu click.
    auto* action = form.findChild<QAction*>(item);
    QVERIFY(action);
    action->trigger();

    QVERIFY(dialogs::Executed().contains("TLinkDisk"));
    QCOMPARE(shownRows, rows);
    // The menu commands run none of the after-receive steps, so no last-connection time is
    // written.
    QCOMPARE(iniValue("PriceList/LastConnect"), QString("<absent>"));
    pelmartest::CheckFiles(ws, present, absent);
}

// A run killed in the middle of an exchange, then the next start (or the
// next send): orders that may be with the supplier are named, received
// refusals and notices reach their folders.
void TestMainFormExchange::killedRunRecovered_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("killInSend"); // killed once the orders were copied to the supplier
    QTest::addColumn<QStringList>("moved"); // orders moved into the sent orders before the kill
    QTest::addColumn<bool>("nextSend");   // recovered by the next send, else by the next start
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QStringList orders{"ini:Setting/Custom=5", "ini:Setting/CustomLast=6", "Ord/00012z005.txt=order 5",
                             "Ord/00012z006.txt=order 6"};
    // %1 takes the names of the orders that may already be with the supplier, one per line.
    const QString cutShort = "Отправка заказов была прервана. Эти заказы остались в папке заказов, но, возможно, "
                             "уже получены поставщиком :\n%1\n"
                             "Прежде чем отправлять их повторно, уточните у поставщика, получил ли он их.";
    const QString both = cutShort.arg("00012z005.txt\n00012z006.txt");
    // After the kill, the supplier has order 5 but Ord still holds it and OrdArc does not. The
    // next start must name both orders.
    QTest::newRow("send killed before the moves: the next start names the orders")
        << orders << true << QStringList() << false << both
        << QStringList{"Ord/00012z005.txt=order 5", "Supplier/Orders/00012z005.txt=order 5"}
        << QStringList{"OrdArc/00012z005.txt"};
    // The next send shows the warning before its choice dialog, which is rejected here, so the
    // orders stay in Ord.
    QTest::newRow("send killed before the moves: the next send names them first")
        << orders << true << QStringList() << true << both << QStringList{"Ord/00012z005.txt=order 5"}
        << QStringList();
    // An order already moved to OrdArc counts as sent, so only order 6 is named.
    QTest::newRow("an order moved before the kill is not named")
        << orders << true << QStringList{"00012z005.txt"} << false << cutShort.arg("00012z006.txt")
        << QStringList{"OrdArc/00012z005.txt=order 5"} << QStringList{"Ord/00012z005.txt"};
    // Without a killed send there is no warning, but the next start still files the refusal and
    // notice left in Doc.
    QTest::newRow("refusals and notices left in the documents folder: the next start moves them")
        << QStringList{"Doc/00012z007.otk=refusal", "Doc/00012i0002.izv=notice", "Doc/00012F0001.txt=invoice"}
        << false << QStringList() << false << ""
        << QStringList{"Otk/00012z007.otk=refusal", "Izv/00012i0002.izv=notice", "Doc/00012F0001.txt=invoice"}
        << QStringList{"Doc/00012z007.otk", "Doc/00012i0002.izv"};
}

void TestMainFormExchange::killedRunRecovered()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, killInSend);
    QFETCH(QStringList, moved);
    QFETCH(bool, nextSend);
    QFETCH(QString, warning);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    pelmartest::ApplySetup(ws, setup);
    TMainForm form;
    dialogs::SetHandler("TFormSelectOrders", [](QDialog*) { return int(QDialog::Accepted); });
    if (killInSend) {
        // The folder dialog copies the orders to the supplier, moves some of
        // them, and the program is killed.
        dialogs::SetHandler("TLinkDisk", [&ws, moved](QDialog*) -> int {
            for (const QString name : {"00012z005.txt", "00012z006.txt"})
                QFile::copy(ws.file("Ord/" + name), ws.file("Supplier/Orders/" + name));
            for (const QString& name : moved)
                QFile::rename(ws.file("Ord/" + name), ws.file("OrdArc/" + name));
            throw pelmartest::Killed{"orders-copied"};
        });
        QVERIFY_THROWS_EXCEPTION(pelmartest::Killed, form.SendOrders(3));
        // The record of orders on their way outlives the kill; recovery depends on finding it.
        QVERIFY(QFile::exists(ws.file("pelmar.~so")));
        // Clears the dialog handlers and counts of the killed run before the recovery.
        dialogs::ClearTestState();
    }
    msgbox::TakeShown();

    if (nextSend) {
        // Rejecting the choice ends this send right after its warning.
        dialogs::SetHandler("TFormSelectOrders", [](QDialog*) { return int(QDialog::Rejected); });
        form.SendOrders(3);
    } else {
        form.RecoverInterruptedWork();
    }
    QStringList warnings;
    for (const msgbox::Shown& shown : msgbox::TakeShown())
        if (shown.caption == "Предупреждение")
            warnings << shown.text;
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    // Recovery removes the record, and the later start checks that the warning is not repeated.
    QVERIFY(!QFile::exists(ws.file("pelmar.~so")));
    pelmartest::CheckFiles(ws, present, absent);

    // Told once: a later start says nothing more.
    form.RecoverInterruptedWork();
    QCOMPARE(msgbox::TakeShown().size(), 0);
}

// A letter over FTP killed while its files go: the next start, or the next
// letter, names the files that may be at the supplier without the rest.
void TestMainFormExchange::killedLetterSendIsNamed_data()
{
    QTest::addColumn<int>("moved");       // the letter's files uploaded and archived before the kill
    QTest::addColumn<bool>("nextLetter"); // named by the next letter command, else by the next start
    QTest::addColumn<QStringList>("named");
    // The letter's base name is the five-digit number 12, the letter l and the three-digit day of
    // the year: day 45 gives "00012l045".
    const QString d = QString::asprintf("%05dl%03d", 12, DayOfYear(QDate::currentDate()));
    // The named files follow the record's order: the attachment first, then the letter's own text
    // file.
    QTest::newRow("killed before anything went: the whole letter is named")
        << 0 << false << QStringList{d + "_a.txt", d + ".txt"};
    QTest::newRow("killed after the attachment went: the letter's head is named")
        << 1 << false << QStringList{d + ".txt"};
    QTest::newRow("... and the next letter names it first") << 1 << true << QStringList{d + ".txt"};
    QTest::newRow("every file went: nothing is named") << 2 << false << QStringList();
}

void TestMainFormExchange::killedLetterSendIsNamed()
{
    QFETCH(int, moved);
    QFETCH(bool, nextLetter);
    QFETCH(QStringList, named);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    ws.writeBytes("docs/a.txt", "attached");
    TMainForm form;
    // no packer: the letter goes as its own files
    const QByteArray path = qgetenv("PATH");
    // With no program found on PATH, the letter goes as its own files; PATH is restored after the
    // recovery.
    qputenv("PATH", "/nonexistent");
    dialogs::SetHandler("TFormLetter", [&ws](QDialog* d) {
        auto* f = static_cast<TFormLetter*>(d);
        f->editTopic->setText("Тема");
        // The answer is queued before btnAdd opens its file dialog, so that dialog gets a.txt at
        // once.
        dialogs::QueueFileAnswer(ws.file("docs/a.txt"));
        f->btnAdd->click();
        f->btnStart->click();
        return d->result();
    });
    // The FTP dialog uploads and archives the first files the record names,
    // and the program is killed.
    dialogs::SetHandler("TLinkFTP", [&ws, moved](QDialog*) -> int {
        // The record is read as CP1251 text, one path per CRLF-ended line. The first `moved` paths
        // are archived to LetArc, as if already uploaded.
        const QStringList files = pelmartest::fromCp1251(ws.readBytes("pelmar.~sl")).split("\r\n", Qt::SkipEmptyParts);
        for (int i = 0; i < moved; ++i)
            QFile::rename(NativePath(files[i]), ws.file("LetArc/" + ExtractFileName(files[i])));
        throw pelmartest::Killed{"letter-uploading"};
    });
    QVERIFY_THROWS_EXCEPTION(pelmartest::Killed, form.SendLetterItemClick());
    QVERIFY(QFile::exists(ws.file("pelmar.~sl")));
    dialogs::ClearTestState();
    msgbox::TakeShown();

    if (nextLetter) {
        dialogs::SetHandler("TFormLetter", [](QDialog*) { return int(QDialog::Rejected); });
        form.SendLetterItemClick();
    } else {
        form.RecoverInterruptedWork();
    }
    qputenv("PATH", path);
    QStringList warnings;
    for (const msgbox::Shown& shown : msgbox::TakeShown())
        if (shown.caption == "Предупреждение")
            warnings << shown.text;
    const QString text = "Отправка письма была прервана. Эти файлы письма остались в папке писем, но часть письма, "
                         "возможно, уже получена поставщиком :\n%1\n"
                         "Прежде чем отправлять письмо повторно, уточните у поставщика, что он получил.";
    // The warning lists the remaining files, one per line. When every file went, there is no
    // warning.
    QCOMPARE(warnings, named.isEmpty() ? QStringList() : QStringList{text.arg(named.join('\n'))});
    // Recovery removes the letter's record, whichever way it ran.
    QVERIFY(!QFile::exists(ws.file("pelmar.~sl")));
    form.RecoverInterruptedWork();
    QCOMPARE(msgbox::TakeShown().size(), 0);
}

// A power cut right after a send: the record of the orders on their way is
// on the disk before the first order goes, and its removal once they are all
// moved, each with its folder synced.
void TestMainFormExchange::sendRecordReachesTheDisk()
{
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    pelmartest::ApplySetup(ws, {"ini:Setting/Custom=5", "ini:Setting/CustomLast=5", "Ord/00012z005.txt=order 5"});
    TMainForm form;
    QStringList synced;
    QStringList syncedBeforeTheDialog;
    dialogs::SetHandler("TFormSelectOrders", [](QDialog*) { return int(QDialog::Accepted); });
    // Notes which syncs happened before the dialog ran. Rejecting it ends the send without copying
    // anything.
    dialogs::SetHandler("TLinkDisk", [&](QDialog*) {
        syncedBeforeTheDialog = synced;
        return int(QDialog::Rejected);
    });
    pelmartest::RecordSyncs(&synced, false);
    form.SendOrders(3);
    pelmartest::RecordSyncs(nullptr);
    // Both the workspace and the synced paths are made canonical, so a link in the temporary path
    // cannot make them differ.
    const QString workspace = QDir::cleanPath(QDir(ws.path()).canonicalPath());
    for (QString& f : synced)
        f = QDir(f).canonicalPath();
    for (QString& f : syncedBeforeTheDialog)
        f = QDir(f).canonicalPath();
    // written and synced before the dialog; removed and synced after it
    QVERIFY2(syncedBeforeTheDialog.contains(workspace), qPrintable(syncedBeforeTheDialog.join('|')));
    // Further syncs follow the dialog, and the last is the workspace's, after the record's
    // removal.
    QVERIFY(synced.size() > syncedBeforeTheDialog.size());
    QCOMPARE(synced.last(), workspace);
    QVERIFY(!QFile::exists(ws.file("pelmar.~so")));
}

// PELMAR_TEST_MAIN supplies main for this test class; the moc include is needed because the class
// declares Q_OBJECT in this .cpp file.
PELMAR_TEST_MAIN(TestMainFormExchange)
#include "tst_mainform_exchange.moc"
