// Order numbers, order files byte for byte, the close-time question,
// reopening and duplicating orders, and orders that must never be lost.

#include "platform/filehelpers.h"
#include "app/workspacesweep.h"
#include "orders/formstock.h"
#include "orders/orderbook.h"
#include "orders/orderfile.h"
#include "platform/exceptions.h"
#include "platform/filechange.h"
#include "platform/inifile.h"
#include "platform/killpoint.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "settings/workspacefiles.h"
#include "faultyfs.h"
#include "stockfixture.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QSpinBox>
#include <QToolButton>

#include <sys/wait.h>
#include <unistd.h>

using pelmartest::Workspace;
using namespace stockfixture;

namespace {

// Anal'gin 10.50 roubles, Ambroxol a dollar ware at 2.1234, Bint 5.00.
const QStringList kWares{
    "Анальгин табл. 500мг №10;A100;S1;001;Медфарм;;уп;10;100;;10.50;;10;0;0;1001;0;0;",
    "Амброксол сироп;B200;S2;002;Биохим;;фл;1;50;;2.1234;;10;0;0;1002;1;0;",
    "Бинт стерильный;C300;S3;003;;;шт;1;500;;5.00;;20;0;0;1003;0;0;",
};

// Builds the workspace INI text from a fixed base of [Setting], [Client] and [Update] lines. The
// `extra` lines are appended after that base and then passed to Ini, so a test can add its own
// sections and keys on top of the base.
QStringList orderIni(const QStringList& extra)
{
    return Ini(QStringList({"[Setting]", "KA=0", "KB1=0", "KB2=10", "KC=0", "Fin=0", "ChangeOtsr=1", "[Client]",
                            "Contract=Д-15", "3=33;Третья;ООО Третья;;;;", "[Update]", "Version=4107"})
               + extra);
}

QString ini(const QString& section, const QString& key)
{
    return TIniFile(IniPath).ReadString(section, key, QStringLiteral("<none>"));
}

// A fixture order file with today's date in it.
QByteArray expected(const QString& name)
{
    // The open result is not checked, so a missing fixture reads as empty. The {DATE} placeholder
    // becomes today's DateToStr text in CP1251, which makes the comparison with a saved order file
    // byte for byte.
    QFile f(pelmartest::testData(QStringLiteral("orders/") + name));
    f.open(QIODevice::ReadOnly);
    return f.readAll().replace("{DATE}", pelmartest::toCp1251(DateToStr(QDate::currentDate())));
}

// Sets quantities (ware, slot, text) and shows the totals.
void order(TFormStock& f, const QList<std::tuple<int, int, QString>>& quantities)
{
    // Each slot is the 1-based consignee column and Qnt.Set takes a 0-based index, so slot 1
    // writes Qnt[0]. The text goes in as typed, e.g. "2,5" or "-1", so the form's own parsing is
    // what gets tested.
    for (const auto& [ware, slot, text] : quantities)
        f.Wares().Ware(ware).Qnt.Set(slot - 1, text);
    // Moving the grid's current cell is the step the tests rely on before reading labelSum or
    // saving.
    f.StringGrid1->SetCurrentCell(1, 3);
}

} // namespace

// Qt Test slots. Each name with a _data twin is data-driven and runs once per row added with
// QTest::newRow or addRow.
class TestOrderFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before every test function and every data row. Resetting the hooks here
    // keeps queued dialog answers and recorded messages from one row out of the next.
    void init() { pelmartest::resetHooks(); }

    void numbering_data();
    void numbering();
    void openingNumber_data();
    void openingNumber();
    void savedFileForTheOrderSender();
    void savedFilesForThreeConsignees();
    void emptyOrderIsNotSaved();
    void refusedSaveLosesNothing_data();
    void refusedSaveLosesNothing();
    void saveOfSeveralFilesIsAllOrNothing_data();
    void saveOfSeveralFilesIsAllOrNothing();
    void customerCodeNotANumber();
    void commandReadsSettingsOnce_data();
    void commandReadsSettingsOnce();
    void saveReadsNoFolderWhole_data();
    void saveReadsNoFolderWhole();
    void closeQuestion_data();
    void closeQuestion();
    void newOrder();
    void reopenAndSaveAgain();
    void reopenPresetFile();
    void reopenMatchesLines();
    void reopenedQuantities_data();
    void reopenedQuantities();
    void duplicate();
    void ordersAreNeverLost_data();
    void ordersAreNeverLost();
    void sentOrdersFull();
    void sharedOrderFolder_data();
    void sharedOrderFolder();
};

// Columns: extra [Setting] keys, how many numbers to reserve, files to create, and the first
// number expected. A file entry "Folder/a-b" stands for one file per number from a to b.
void TestOrderFile::numbering_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("next");
    // Numbers wrap: the number after 999 is 1, not 1000.
    QTest::newRow("999 is followed by 1") << QStringList({"Custom=999"}) << 1 << QStringList() << 1;
    // A reserved range Custom..CustomLast of 5..7 pushes the next number past its end, to 8.
    QTest::newRow("after the reserved range") << QStringList({"Custom=5", "CustomLast=7"}) << 1 << QStringList() << 8;
    // A CustomLast below Custom does not count as a range, so the number after 5 is 6.
    QTest::newRow("a range below the number is ignored")
        << QStringList({"Custom=5", "CustomLast=3"}) << 1 << QStringList() << 6;
    QTest::newRow("no keys") << QStringList() << 1 << QStringList() << 2;
    // Number 6 has a saved file and 7 has a sent one. The sent one is named in upper case, so the
    // match ignores letter case and the result is 8.
    QTest::newRow("numbers whose files exist, saved or sent, are skipped")
        << QStringList({"Custom=5"}) << 1 << QStringList({"Ord/00123z006.txt", "OrdArc/00123Z007.TXT"}) << 8;
    // Three numbers from 6 would be 6, 7 and 8, but 8 is sent. The range must be free in full, so
    // it starts at 9 and runs to 11.
    QTest::newRow("a range is free as a whole")
        << QStringList({"Custom=5"}) << 3 << QStringList({"OrdArc/00123z008.txt"}) << 9;
    // 998, 999 and 1000 would pass 999, so the range restarts at 1 and runs to 3.
    QTest::newRow("a range does not run past 999")
        << QStringList({"Custom=997"}) << 3 << QStringList() << 1;
    // "OrdArc/1-999" stands for the sent orders 1 to 999.
    QTest::newRow("sent orders partly full: the first number without a file")
        << QStringList({"Custom=5"}) << 1 << QStringList({"OrdArc/6-500"}) << 501;
    // Only 400 lacks a sent file among 1..999, so a single number lands on it.
    QTest::newRow("sent orders full but one (998 numbers): that one")
        << QStringList({"Custom=5"}) << 1 << QStringList({"OrdArc/1-399", "OrdArc/401-999"}) << 400;
    // No three free numbers in a row exist, so the sequence simply goes on from 5 to 6..8 over the
    // sent files.
    QTest::newRow("sent orders full but one, a range: the sequence goes on over the sent")
        << QStringList({"Custom=5"}) << 3 << QStringList({"OrdArc/1-399", "OrdArc/401-999"}) << 6;
    QTest::newRow("sent orders full (999 numbers): the sequence goes on")
        << QStringList({"Custom=5"}) << 1 << QStringList({"OrdArc/1-999"}) << 6;
    // The range ends at 6, so two numbers from 7 are wanted. 7–8 hits the unsent 7 and 8–9 the
    // unsent 9, so 10–11 is the first pair free of unsent files.
    QTest::newRow("sent orders full: unsent orders are still skipped")
        << QStringList({"Custom=5", "CustomLast=6"}) << 2
        << QStringList({"OrdArc/1-999", "Ord/00123z007.txt", "Ord/00123z009.txt"}) << 10;
    // After 999 comes 1, but 1 has an unsent file, so the result is 2 even though every number is
    // sent.
    QTest::newRow("sent orders full: 999 is followed by 1")
        << QStringList({"Custom=999"}) << 1 << QStringList({"OrdArc/1-999", "Ord/00123z001.txt"}) << 2;
}

// Builds the Ord and OrdArc folders from the row, asks TakeNewNumber for `count` numbers, and
// checks both the returned number and the keys it writes back.
void TestOrderFile::numbering()
{
    QFETCH(QStringList, keys);
    QFETCH(int, count);
    QFETCH(QStringList, files);
    QFETCH(int, next);
    Workspace ws;
    // CustomOpen and CustomArc are set to nonzero values so the test can check that taking a
    // number resets both to 0.
    ws.writeIni(orderIni(QStringList({"[Setting]", "CustomOpen=4", "CustomArc=9"}) + keys));
    ws.mkdir("Ord");
    ws.mkdir("OrdArc");
    for (const QString& f : files) {
        // The part after '/' is split on '-'. "OrdArc/6-500" gives ["6","500"], while a plain file
        // name gives one part and is written as a single text file.
        const QStringList range = f.section('/', 1).split('-');
        if (range.size() != 2) {
            ws.writeText(f, "saved\n");
            continue;
        }
        // Each number becomes a zero-padded name in the same folder, e.g. 6 gives
        // OrdArc/00123z006.txt.
        for (int n = range[0].toInt(); n <= range[1].toInt(); ++n)
            ws.writeBytes(f.section('/', 0, 0) + QString::asprintf("/00123z%03d.txt", n), "sent\r\n");
    }
    QCOMPARE(orderbook::TakeNewNumber(count), next);
    // The INI is left holding the range taken. For example, next 9 with count 3 gives Custom=9 and
    // CustomLast=11.
    QCOMPARE(ini("Setting", "Custom"), QString::number(next));
    QCOMPARE(ini("Setting", "CustomLast"), QString::number(next + count - 1));
    for (const char* key : {"CustomOpen", "CustomArc"})
        QCOMPARE(ini("Setting", key), QStringLiteral("0"));
}

// Columns: the stored Custom text, the number of consignees (one number each), and the number the
// opening must show.
void TestOrderFile::openingNumber_data()
{
    QTest::addColumn<QString>("custom");
    QTest::addColumn<int>("consignees");
    QTest::addColumn<int>("number");
    QTest::newRow("the current number") << "7" << 2 << 7;
    // 999 with two consignees needs 999 and 1000, so the book starts again at 1 and reserves 1–2.
    QTest::newRow("a range that would pass 999 takes new numbers") << "999" << 2 << 1;
    // At 2147483647, adding the consignee count would overflow int. The expected result is still
    // 1, with CustomLast 2.
    QTest::newRow("the largest number there is") << "2147483647" << 2 << 1;
}

// Opens a TOrderBook for the row's consignees and counts the INI reads and file syncs that the
// opening does.
void TestOrderFile::openingNumber()
{
    QFETCH(QString, custom);
    QFETCH(int, consignees);
    QFETCH(int, number);
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=" + custom}));
    TOrderBook book;
    // mid(0, consignees) keeps the first codes, e.g. 2 gives "11" and "22".
    book.SetConsignees(QStringList({"11", "22", "33"}).mid(0, consignees));
    // the opening reads the settings once and replaces the file once
    QStringList synced;
    // IniFileReads is a running counter, so the difference from this snapshot is the number of
    // reads done by Open alone.
    const qint64 reads = IniFileReads();
    // Syncs are recorded into `synced` until recording is switched off again with nullptr.
    pelmartest::RecordSyncs(&synced);
    const int opened = book.Open(0, false);
    pelmartest::RecordSyncs(nullptr);
    QCOMPARE(IniFileReads() - reads, 1);
    QCOMPARE(synced.size(), 1);
    QCOMPARE(opened, number);
    // The reserved range is one number per consignee: 7 with two consignees leaves CustomLast=8.
    QCOMPARE(ini("Setting", "CustomLast"), QString::number(number + consignees - 1));
    // The book is closed with an INI object before the workspace goes away.
    TIniFile iniFile(IniPath);
    book.Close(iniFile);
}

// One consignee, so the single file is the sender's own order under the current number 45.
void TestOrderFile::savedFileForTheOrderSender()
{
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=45"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    auto f = Open();
    // Two of ware 0 and one of the dollar ware 1, both for consignee 1. The dollar ware enters the
    // rouble total after conversion.
    order(*f, {{0, 1, "2"}, {1, 1, "1"}});
    QCOMPARE(f->labelSum->text(), QStringLiteral("81.52 р."));
    // The queued text answers the comment prompt that SaveOrder(true) shows.
    dialogs::QueueInputAnswer(QStringLiteral("Срочно, до обеда"));
    // SaveOrder returns the number of files written, here one.
    QCOMPARE(f->SaveOrder(true), 1);
    QCOMPARE(ws.readBytes("Ord/00123z045.txt"), expected("sender-045.txt"));
    QCOMPARE(dialogs::InputPrompts(), QStringList({"Введите сопроводительный текст :"}));
    QCOMPARE(f->FComment, QStringLiteral("Срочно, до обеда"));
    // saving takes no number
    QCOMPARE(ini("Setting", "Custom"), QStringLiteral("45"));
    CloseWithoutSaving(f);
}

// Three consignees order differently. The one with no positive quantity gets no file, and a file
// left by another order must survive the save.
void TestOrderFile::savedFilesForThreeConsignees()
{
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=7", "[SelClient]", "P1=11", "P2=22", "P3=33", "E1=22"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    // A file with a higher number than the order's range, used to show that saving does not touch
    // it.
    ws.writeText("Ord/00123z010.txt", "another order\n");
    auto f = Open();
    // Consignee 1 takes ware 0; consignee 2 has only "0" and "-1", so nothing positive; consignee
    // 3 takes "2,5" and 3. Only consignees 1 and 3 get files, numbered 7 and 8.
    order(*f, {{0, 1, "1"}, {2, 2, "0"}, {1, 2, "-1"}, {1, 3, "2,5"}, {2, 3, "3"}});
    // One comment prompt per file written: the first answer goes with file 7 and the Cancel with
    // file 8.
    dialogs::QueueInputAnswer(QStringLiteral("Первой"));
    dialogs::QueueInputAnswer(std::nullopt); // Cancel: an empty comment
    QCOMPARE(f->SaveOrder(true), 2);
    QCOMPARE(ws.readBytes("Ord/00123z007.txt"), expected("three-007.txt"));
    QCOMPARE(ws.readBytes("Ord/00123z008.txt"), expected("three-008.txt"));
    // consignee 2 ordered nothing above 0: no file; another order's file is not touched
    QVERIFY(!QFile::exists(ws.file("Ord/00123z009.txt")));
    // writeText stores CRLF line ends, as the bytes read back show.
    QCOMPARE(ws.readBytes("Ord/00123z010.txt"), QByteArray("another order\r\n"));
    // FComment ends up as the last answer given, the empty comment from Cancel.
    QVERIFY(f->FComment.isEmpty());
    // without the question each file keeps its comment
    QCOMPARE(f->SaveOrder(false), 2);
    QCOMPARE(ws.readBytes("Ord/00123z007.txt"), expected("three-007.txt"));
    QCOMPARE(ws.readBytes("Ord/00123z008.txt"), expected("three-008.txt"));
    CloseWithoutSaving(f);
}

// "2" and "-2" for ware 0 in two columns add up to 0. The save refuses with a warning and writes
// no file.
void TestOrderFile::emptyOrderIsNotSaved()
{
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=45"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    auto f = Open();
    order(*f, {{0, 1, "2"}, {0, 2, "-2"}}); // total 0
    QCOMPARE(f->SaveOrder(true), 0);
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Заказ пустой !\r\nПожалуйста, заполните заказ."));
    QCOMPARE(shown[0].caption, QStringLiteral("Предупреждение"));
    QVERIFY(!QFile::exists(ws.file("Ord/00123z045.txt")));
    // Destroying the form runs its close path. With nothing to keep, no "save?" question is shown.
    f.reset();
    QVERIFY(msgbox::TakeShown().isEmpty()); // and no close question
}

// Rows: the order folder made read-only, or only the existing order file.
void TestOrderFile::refusedSaveLosesNothing_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("read-only folder") << true;
    QTest::newRow("read-only file") << false;
}

// Reopens a saved order, changes it, and makes the save target unwritable. Neither the file nor
// the form's order may be lost.
void TestOrderFile::refusedSaveLosesNothing()
{
    QFETCH(bool, readOnlyFolder);
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=45"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    const QByteArray saved = expected("sender-045.txt");
    // The existing file holds the fixture bytes, so any change to it would show up.
    ws.writeBytes("Ord/00123z045.txt", saved);
    const QString path = ws.file("Ord/00123z045.txt");
    auto f = Open();
    dialogs::QueueFileAnswer(path);
    f->btnRestore->click();
    order(*f, {{0, 1, "3"}});
    const QString target = readOnlyFolder ? ws.file("Ord") : path;
    const auto perms = QFile::permissions(target);
    // Owner read and execute only: the folder can still be listed and the file read, but nothing
    // can be written.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The refused save writes nothing and reports one message, which is checked after the
    // permissions are restored.
    QCOMPARE(f->SaveOrder(false), 0);
    auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    // the window keeps an order that is to be saved and cannot be
    msgbox::QueueAnswers({msgbox::IDYES});
    // "Yes" to the close question triggers a save that fails again, so close() returns false and
    // the form stays open.
    QVERIFY(!f->close());
    QCOMPARE(msgbox::TakeShown().size(), 2); // the question and the failure
    QCOMPARE(f->Wares().Ware(0).Qnt[0], QStringLiteral("3"));
    // The permissions are restored before the remaining checks, because a failing QCOMPARE returns
    // at once and would leave the target unwritable.
    QFile::setPermissions(target, perms);
    QCOMPARE(shown[0].text, QStringLiteral("Невозможно записать файл ./Ord/00123z045.txt: нет доступа"));
    QCOMPARE(ws.readBytes("Ord/00123z045.txt"), saved);
    // Only the original file remains, so the failed save left no stray or temporary file in the
    // folder.
    QCOMPARE(QDir(ws.file("Ord")).entryList(QDir::Files), QStringList({"00123z045.txt"}));
    CloseWithoutSaving(f);
}

namespace {

// The order folder's files with their bytes.
QMap<QString, QByteArray> orderFolder(const Workspace& ws)
{
    // The map is keyed by file name, so two folder states compare name by name in sorted order.
    QMap<QString, QByteArray> files;
    for (const QString& name : pelmartest::filesIn(ws.file("Ord")))
        files.insert(name, ws.readBytes("Ord/" + name));
    return files;
}

// An order of three consignees saved as files 7 and 8, then changed so that
// a save replaces both and adds 9 for the second consignee. `prepare` runs
// before that save; afterwards the next start's sweep runs. Gives the order
// folder before and after, and the messages of the save.
struct SaveRun {
    // `written` stays -1 when the first save does not write two files, so callers' checks fail
    // instead of testing a wrong setup.
    QMap<QString, QByteArray> before, after;
    int written = -1;
    QStringList shown;
};
// Runs the whole scenario in a fresh workspace and returns the folder state before and after the
// second save and sweep.
SaveRun saveAgain(const std::function<void(const Workspace&)>& prepare)
{
    SaveRun run;
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=7", "[SelClient]", "P1=11", "P2=22", "P3=33"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    auto f = Open();
    // Consignee 1 orders ware 0 and consignee 3 orders wares 1 and 2. Consignee 2 orders nothing,
    // so the first save writes 7 and 8.
    order(*f, {{0, 1, "1"}, {1, 3, "2,5"}, {2, 3, "3"}});
    if (f->SaveOrder(false) != 2)
        return run;
    run.before = orderFolder(ws);
    // Now all three consignees have positive quantities, so a full save rewrites 7 and 8 and adds
    // 9.
    order(*f, {{0, 1, "4"}, {2, 2, "2"}, {2, 3, "5"}});
    // `prepare` runs after the quantities change and before the second save, so its fault hits
    // only that save.
    prepare(ws);
    run.written = f->SaveOrder(false);
    run.shown = pelmartest::shownTexts();
    // StopAfter is set again before the sweep, so the sweep does not run under the count that
    // prepare may have set.
    filechange::testing::StopAfter(-1);
    // The sweep stands for the next program start finishing or undoing an interrupted change.
    SweepWorkspace(IniPath);
    // Every file gets owner read and write back before the folder is read, so the read-only row
    // leaves no file the folder read cannot handle.
    for (const QString& name : pelmartest::filesIn(ws.file("Ord")))
        QFile::setPermissions(ws.file("Ord/" + name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    run.after = orderFolder(ws);
    // the order archive lists what lies there, each order once
    if (ListFiles(LocalPath(ws.file("Ord")), "00123*.*") != run.after.keys())
        run.after.insert("<listing differs>", QByteArray());
    CloseWithoutSaving(f);
    return run;
}

} // namespace

// Rows describe how the second save is disturbed, the message it must show, and whether the full
// result must appear after the sweep.
void TestOrderFile::saveOfSeveralFilesIsAllOrNothing_data()
{
    QTest::addColumn<QString>("fault");    // "readonly:NAME", "folder:NAME" or "kill:STEPS"
    QTest::addColumn<QString>("message");  // of the failed save
    QTest::addColumn<bool>("made");
    // A directory named 00123z009.txt takes the new file's name, so that file cannot be created
    // and nothing may change.
    QTest::newRow("the second file cannot be written")
        << "folder:00123z009.txt" << "Невозможно записать файл ./Ord/00123z009.txt: нет доступа" << false;
    // File 8 made read-only blocks its replacement, so 7 must not be replaced either.
    QTest::newRow("the third file is read-only")
        << "readonly:00123z008.txt" << "Невозможно записать файл ./Ord/00123z008.txt: нет доступа" << false;
    // the work folder, three files staged, the journal written and named,
    // 7 aside and in, 9 in, 8 aside and in, the journal and the work folder
    // gone
    for (int steps = 0; steps <= 11; ++steps)
        QTest::addRow("killed after %d steps", steps) << QString("kill:%1").arg(steps) << "" << (steps >= 6);
}

// First records a clean run as the reference, then repeats the run with the row's fault and
// compares.
void TestOrderFile::saveOfSeveralFilesIsAllOrNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(bool, made);
    // Without a fault the second save writes all three files and really changes file 7.
    const SaveRun whole = saveAgain([](const Workspace&) {});
    QCOMPARE(whole.written, 3);
    QCOMPARE(whole.after.keys(), QStringList({"00123z007.txt", "00123z008.txt", "00123z009.txt"}));
    QVERIFY(whole.after["00123z007.txt"] != whole.before["00123z007.txt"]);

    const QString kind = fault.section(':', 0, 0);
    const QString arg = fault.section(':', 1);
    const SaveRun run = saveAgain([&](const Workspace& ws) {
        if (kind == "folder")
            ws.mkdir("Ord/" + arg);
        else if (kind == "readonly")
            QFile::setPermissions(ws.file("Ord/" + arg), QFileDevice::ReadOwner);
        else
            filechange::testing::StopAfter(arg.toInt());
    });
    // Every faulty save reports zero files, whether it was refused or killed.
    QCOMPARE(run.written, 0);
    QCOMPARE(run.shown, message.isEmpty() ? QStringList() : QStringList{message});
    // In the folder row, the directory named 009 is not listed as a file, so only 7 and 8 remain,
    // each with its old bytes.
    if (kind == "folder")
        QCOMPARE(run.after.keys(), QStringList({"00123z007.txt", "00123z008.txt"}) );
    else
        QCOMPARE(run.after, made ? whole.after : run.before);
    if (kind == "folder")
        for (const QString& name : run.before.keys())
            QCOMPARE(run.after[name], run.before[name]);
}

// [Client] Customer holds text that is not a number. The save throws EConvertError, and no file
// appears in the order folder.
void TestOrderFile::customerCodeNotANumber()
{
    Workspace ws;
    ws.writeIni(orderIni({"[Client]", "Customer=Склад;", "[SelClient]", "P1=11"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    auto f = Open();
    order(*f, {{0, 1, "2"}});
    QVERIFY_THROWS_EXCEPTION(EConvertError, f->SaveOrder(true));
    QVERIFY(QDir(ws.file("Ord")).entryList(QDir::Files).isEmpty());
    CloseWithoutSaving(f);
}

// Columns: how many consignees are ordered for, and whether the command is the export instead of
// the save.
void TestOrderFile::commandReadsSettingsOnce_data()
{
    QTest::addColumn<int>("consignees");
    QTest::addColumn<bool>("exportOrder");
    QTest::newRow("save, one consignee") << 1 << false;
    QTest::newRow("save, six consignees") << 6 << false;
    QTest::newRow("export, six consignees") << 6 << true;
}

// However many consignees and client keys, a command reads the INI file
// once, and a save under the order's numbers does not write it.
void TestOrderFile::commandReadsSettingsOnce()
{
    QFETCH(int, consignees);
    QFETCH(bool, exportOrder);
    Workspace ws;
    // [Client] entries 4 to 6 add named consignees, so up to six consignees exist. E1=22 is kept
    // in place.
    QStringList extra{"[Setting]", "Custom=7", "[Client]", "4=44;Четвёртая;;;;;", "5=55;Пятая;;;;;",
                      "6=66;Шестая;;;;;", "[SelClient]", "E1=22"};
    // Consignee codes go 11, 22, … up to 11 × consignees, e.g. six consignees give P6=66.
    for (int k = 1; k <= consignees; ++k)
        extra << QStringLiteral("P%1=%2").arg(k).arg(11 * k);
    ws.writeIni(orderIni(extra));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    auto f = Open();
    QList<std::tuple<int, int, QString>> quantities;
    for (int k = 1; k <= consignees; ++k)
        quantities.append({k % 3, k, QStringLiteral("1")});
    order(*f, quantities);
    // A byte snapshot of Pelmar.ini, used to show that neither the saves nor the exports write it.
    const QByteArray settings = ws.readBytes("Pelmar.ini");
    QString made;
    // Two runs, so a second command on the same form is held to one read as well.
    for (int run = 0; run < 2; ++run) {
        const qint64 before = IniFileReads();
        if (exportOrder)
            made = f->WriteOrderForExcel(QStringLiteral("Order.txt"));
        else
            QCOMPARE(f->SaveOrder(false), consignees);
        // Exactly one INI read per command, whatever the number of consignees.
        QCOMPARE(IniFileReads() - before, 1);
    }
    QCOMPARE(ws.readBytes("Pelmar.ini"), settings);
    if (exportOrder)
        QVERIFY(pelmartest::readFile(made).contains(pelmartest::toCp1251(QStringLiteral(";Шестая;\r\n"))));
    else
        QVERIFY(ws.readBytes(QString::asprintf("Ord/00123z%03d.txt", 6 + consignees))
                    .contains(QByteArray("\r\n!") + QByteArray::number(11 * consignees) + ';'));
    CloseWithoutSaving(f);
}

// Columns: the consignee count, the number of sent files, the files saved meanwhile, the expected
// listings of Ord, and the first file number.
void TestOrderFile::saveReadsNoFolderWhole_data()
{
    QTest::addColumn<int>("consignees");
    QTest::addColumn<int>("sent");        // sent orders of other senders, and the sender's 1 to 6
    QTest::addColumn<int>("savedSince");  // orders another program saved from 7 on after the form opened
    QTest::addColumn<int>("orderFolderReads");
    QTest::addColumn<int>("first");       // the number of the first consignee's file
    QTest::newRow("one consignee") << 1 << 0 << 0 << 0 << 7;
    // Many sent files of other senders, plus the sender's 1 to 6, must not make the save list
    // OrdArc.
    QTest::newRow("six consignees among many sent orders") << 6 << 500 << 0 << 0 << 7;
    // the numbers it then tries are many: the order folder is read, once
    QTest::newRow("six consignees, forty numbers taken meanwhile") << 6 << 500 << 40 << 1 << 47;
}

// A save asks the folders about the numbers it takes, however many files
// they hold: the first save of a new order lists no folder for each of its
// files, and at most once when it must look far.
void TestOrderFile::saveReadsNoFolderWhole()
{
    QFETCH(int, consignees);
    QFETCH(int, sent);
    QFETCH(int, savedSince);
    QFETCH(int, orderFolderReads);
    QFETCH(int, first);
    // Fills the folders, opens the form, then adds files as another program would, and counts the
    // folder listings done by the save alone.
    Workspace ws;
    QStringList extra{"[Setting]", "Custom=7", "[Client]", "4=44;Четвёртая;;;;;", "5=55;Пятая;;;;;",
                      "6=66;Шестая;;;;;", "[SelClient]"};
    for (int k = 1; k <= consignees; ++k)
        extra << QStringLiteral("P%1=%2").arg(k).arg(11 * k);
    ws.writeIni(orderIni(extra));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    ws.mkdir("OrdArc");
    for (int i = 0; i < sent; ++i)
        ws.writeBytes(QString::asprintf("OrdArc/%05dz%03d.txt", 200 + i / 100, i % 100 + 1), "sent\r\n");
    if (sent)
        for (int n = 1; n <= 6; ++n)
            ws.writeBytes(QString::asprintf("OrdArc/00123z%03d.txt", n), "sent\r\n");
    auto f = Open();
    QCOMPARE(f->labelNum->text(), QStringLiteral("7"));
    // These files appear after the form showed 7, so the save finds them only by checking the
    // numbers it takes.
    for (int n = 7; n < 7 + savedSince; ++n)
        ws.writeBytes(QString::asprintf("Ord/00123z%03d.txt", n), "other\r\n");
    QList<std::tuple<int, int, QString>> quantities;
    for (int k = 1; k <= consignees; ++k)
        quantities.append({k % 3, k, QStringLiteral("1")});
    order(*f, quantities);
    // Called once to drop the listings recorded so far, so the next call returns only the save's
    // own.
    pelmartest::FoldersRead();
    QCOMPARE(f->SaveOrder(false), consignees);
    const QStringList read = pelmartest::FoldersRead();
    QCOMPARE(pelmartest::ReadsOf(read, ws.file("Ord")), orderFolderReads);
    QCOMPARE(pelmartest::ReadsOf(read, ws.file("OrdArc")), 0);
    for (int k = 0; k < consignees; ++k)
        QVERIFY(ws.readBytes(QString::asprintf("Ord/00123z%03d.txt", first + k)).startsWith("!"));
    // The meanwhile files are kept alongside the new ones, none replaced.
    QCOMPARE(pelmartest::filesIn(ws.file("Ord")).size(), savedSince + consignees);
    CloseWithoutSaving(f);
}

// Columns: quantities as "ware:slot:text", the close answer, extra INI lines, questions shown,
// Custom after closing, files in Ord, ColWidths key 1, and whether a save comes before the close.
void TestOrderFile::closeQuestion_data()
{
    QTest::addColumn<QStringList>("quantities"); // ware:slot:text
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("width1");
    QTest::addColumn<bool>("savedFirst");
    // Two consignees ordered, so Yes writes 7 and 8 and Custom is left at 8.
    QTest::newRow("Yes: saved, Custom the last number used")
        << QStringList({"0:1:1", "2:3:2"}) << msgbox::IDYES << QStringList() << 1 << "8"
        << QStringList({"00123z007.txt", "00123z008.txt"}) << "50" << false;
    // No writes nothing, and Custom keeps the opening number 7.
    QTest::newRow("No: nothing saved") << QStringList({"0:1:1"}) << msgbox::IDNO << QStringList() << 1 << "7"
                                       << QStringList() << "50" << false;
    QTest::newRow("no order: no question; Change 0 keeps the widths")
        << QStringList() << msgbox::IDYES << QStringList({"[ColWidths]", "Change=0"}) << 0 << "7" << QStringList()
        << "<none>" << false;
    // After a save with no later change, the close asks nothing, and the queued No goes unused.
    QTest::newRow("saved just before: no question")
        << QStringList({"0:1:1", "2:3:2"}) << msgbox::IDNO << QStringList() << 0 << "8"
        << QStringList({"00123z007.txt", "00123z008.txt"}) << "50" << true;
}

// Builds the order, optionally saves, closes with the row's answer, and checks the INI keys and
// order files that remain.
void TestOrderFile::closeQuestion()
{
    QFETCH(QStringList, quantities);
    QFETCH(int, answer);
    QFETCH(QStringList, extra);
    QFETCH(int, questions);
    QFETCH(QString, custom);
    QFETCH(QStringList, files);
    QFETCH(QString, width1);
    QFETCH(bool, savedFirst);
    Workspace ws;
    // CustomArc=0 and Column=7 are given so the test can check that closing leaves them exactly as
    // they were.
    ws.writeIni(orderIni(QStringList({"[Setting]", "Custom=7", "CustomArc=0", "Column=7", "[SelClient]", "P1=11",
                                      "P2=22", "P3=33"})
                         + extra));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    auto f = Open();
    QList<std::tuple<int, int, QString>> q;
    for (const QString& s : quantities)
        q.append({s.section(':', 0, 0).toInt(), s.section(':', 1, 1).toInt(), s.section(':', 2)});
    order(*f, q);
    if (savedFirst)
        QCOMPARE(f->SaveOrder(true), files.size());
    msgbox::QueueAnswers({answer});
    // close() must succeed in every row.
    QVERIFY(f->close());
    // Destroying the form after close() must not show the question a second time.
    f.reset(); // the question is asked once per form
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), questions);
    if (questions) {
        QCOMPARE(shown[0].text, QStringLiteral("Сохранить текущий заказ ?"));
        QCOMPARE(shown[0].caption, QString());
        QCOMPARE(shown[0].flags, msgbox::MB_YESNO | msgbox::MB_ICONQUESTION);
    }
    QCOMPARE(ini("Setting", "Custom"), custom);
    // Closing clears the reserved range's end back to 0.
    QCOMPARE(ini("Setting", "CustomLast"), QStringLiteral("0"));
    QCOMPARE(ini("Setting", "CustomArc"), QStringLiteral("0"));
    QCOMPARE(ini("Setting", "Column"), QStringLiteral("7"));
    QCOMPARE(QDir(ws.file("Ord")).entryList(QDir::Files), files);
    QCOMPARE(ini("ColWidths", "1"), width1);
    if (width1 != "<none>") {
        // the quantity columns all keep the width of the first one
        QCOMPARE(ini("ColWidths", "11"), ini("ColWidths", "6"));
        QCOMPARE(ini("ColWidths", "6"), QStringLiteral("46"));
    }
}

// New must take a fresh range and clear the quantities, totals and comment.
void TestOrderFile::newOrder()
{
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=20", "[SelClient]", "P1=11", "P2=22", "P3=33"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    auto f = Open();
    order(*f, {{0, 1, "1"}});
    // The maker choice and comment are changed first, so New can be seen to reset state that the
    // order alone does not hold.
    f->comboMaker->setCurrentIndex(1);
    f->FComment = "старый";
    f->btnNew->click();
    // With three consignees the new range is 23 to 25, one number each.
    QCOMPARE(f->labelNum->text(), QStringLiteral("23"));
    QCOMPARE(ini("Setting", "Custom"), QStringLiteral("23"));
    QCOMPARE(ini("Setting", "CustomLast"), QStringLiteral("25"));
    QCOMPARE(f->StringGrid1->RowCount(), 5);
    QVERIFY(!f->Wares().Ware(0).HasQnt());
    QVERIFY(f->StringGrid1->Cells(5, 2).isEmpty());
    QCOMPARE(f->labelSum->text(), QStringLiteral("0.00"));
    QCOMPARE(f->labelSumRozn->text(), QStringLiteral("0.00"));
    QVERIFY(f->FComment.isEmpty());
    CloseWithoutSaving(f);
}

// Reopens the sender fixture with its deferral days changed. The form takes the file's number,
// days, quantities and comment.
void TestOrderFile::reopenAndSaveAgain()
{
    Workspace ws;
    // the order sender is the one consignee, as in the file
    ws.writeIni(orderIni({"[Setting]", "Custom=3", "KB1=0.01"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    QByteArray file = expected("sender-045.txt");
    // The only change to the fixture is the header field of deferral days, here 5.
    file.replace("!0;0;10;10;0;;0", "!0;0.01;10;5;0;;0"); // saved with 5 deferral days
    ws.writeBytes("Ord/00123z045.txt", file);
    auto f = Open();
    QCOMPARE(f->Days(), 10);
    dialogs::QueueFileAnswer(ws.file("Ord/00123z045.txt"));
    f->btnRestore->click();
    // Exactly one open dialog runs, so a reopen through the button always asks for the file.
    QCOMPARE(dialogs::Executed(), QStringList({"TOpenDialog"}));
    QCOMPARE(f->OpenDialog1.InitialDir, QDir::toNativeSeparators(QStringLiteral("./Ord/")));
    QCOMPARE(f->labelNum->text(), QStringLiteral("45"));
    // A reopened order records its number in CustomOpen and narrows the range to that one number.
    QCOMPARE(ini("Setting", "CustomOpen"), QStringLiteral("45"));
    QCOMPARE(ini("Setting", "CustomLast"), QStringLiteral("45"));
    QCOMPARE(f->spinDaysOtsr->value(), 5);
    QCOMPARE(f->Days(), 5);
    // The price is recomputed for the file's 5 days, not the form's 10.
    QCOMPARE(f->Wares().Ware(0).PrcOrder(), QStringLiteral("11.03 р.")); // repriced at 5 days
    QCOMPARE(f->Wares().Ware(0).Qnt[0], QStringLiteral("2"));
    QCOMPARE(f->Wares().Ware(1).Qnt[0], QStringLiteral("1"));
    QCOMPARE(f->FComment, QStringLiteral("Срочно, до обеда"));
    QCOMPARE(f->StringGrid1->Cells(5, 1), QStringLiteral("Склад"));
    QCOMPARE(ini("SelClient", "P1"), QStringLiteral("123")); // untouched without FRestoreFile
    QVERIFY(!f->labelSum->text().startsWith("0.00"));
    // saving writes under the reopened number again
    dialogs::QueueInputAnswer(QStringLiteral("Второй раз"));
    QCOMPARE(f->SaveOrder(true), 1);
    const QByteArray again = ws.readBytes("Ord/00123z045.txt");
    // The second save writes "!45;" into the same file, and no file appears under the opening
    // number 3.
    QVERIFY(again.contains("!45;"));
    // The new comment is the file's last line, after a leading '.'.
    QVERIFY(again.endsWith(pelmartest::toCp1251(".Второй раз\r\n")));
    QVERIFY(!QFile::exists(ws.file("Ord/00123z003.txt")));
    CloseWithoutSaving(f);
}

// With FRestoreFile set, btnRestoreClick opens OpenDialog1.FileName without a dialog. The file's
// consignee must be one of the form's own.
void TestOrderFile::reopenPresetFile()
{
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=3", "[SelClient]", "P1=22", "P2=33"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    ws.writeBytes("Ord/00123z007.txt", expected("three-007.txt")); // consignee 11's file
    ws.writeBytes("Ord/00123z008.txt", expected("three-008.txt")); // consignee 33's file
    auto f = Open();
    // FRestoreFile is cleared again after each call, so later reopens are back to the dialog path.
    const auto preset = [&](const QString& name) {
        f->OpenDialog1.FileName = ws.file(name);
        f->FRestoreFile = true;
        f->btnRestoreClick(nullptr);
        f->FRestoreFile = false;
    };
    // File 8 belongs to consignee 33, the form's P2, so its quantities go into the second column
    // (index 1).
    preset("Ord/00123z008.txt");
    QVERIFY(dialogs::Executed().isEmpty());
    // its quantities go to its consignee's column; the form keeps its consignees
    QCOMPARE(f->StringGrid1->Cells(6, 1), QStringLiteral("Третья"));
    QCOMPARE(f->Wares().Ware(1).Qnt[1], QStringLiteral("2")); // the file's "2,5", as it counts
    QCOMPARE(f->Wares().Ware(2).Qnt[1], QStringLiteral("3"));
    QVERIFY(f->Wares().Ware(2).Qnt[0].isEmpty());
    QCOMPARE(ini("SelClient", "P1"), QStringLiteral("22"));
    QCOMPARE(ini("SelClient", "P2"), QStringLiteral("33"));
    // The form keeps its two consignees from [SelClient]; the reopen adds none.
    QCOMPARE(f->FClientCount, 2);
    // The form shows the file's number, 8, instead of its own 3.
    QCOMPARE(f->labelNum->text(), QStringLiteral("8"));
    QCOMPARE(f->labelSum->text(), QStringLiteral("136.04 р."));
    QVERIFY(msgbox::TakeShown().isEmpty());

    // a file of a consignee who is not one of the form's is left alone
    preset("Ord/00123z007.txt");
    QCOMPARE(pelmartest::shownTexts(),
             QStringList({"Заказ в файле " + ws.file("Ord/00123z007.txt")
                          + " сделан для грузополучателя \"Первая\",\r\nкоторого нет среди грузополучателей этого "
                            "заказа. Файл не открыт."}));
    QCOMPARE(f->Wares().Ware(2).Qnt[1], QStringLiteral("3"));
    QVERIFY(f->Wares().Ware(0).Qnt[0].isEmpty());
    QCOMPARE(f->labelNum->text(), QStringLiteral("8"));

    // a file that cannot be opened changes nothing
    preset("Ord/00123z099.txt");
    QCOMPARE(msgbox::TakeShown().last().text,
             QStringLiteral("Невозможно открыть файл ") + ws.file("Ord/00123z099.txt"));
    QCOMPARE(f->Wares().Ware(2).Qnt[1], QStringLiteral("3"));
    QCOMPARE(ws.readBytes("Ord/00123z007.txt"), expected("three-007.txt"));
    QCOMPARE(ws.readBytes("Ord/00123z008.txt"), expected("three-008.txt"));
    CloseWithoutSaving(f);
}

// A hand-written file checks how item lines are matched to wares: by name part in any letter case,
// code and batch. A later line for the same ware wins.
void TestOrderFile::reopenMatchesLines()
{
    Workspace ws;
    ws.writeIni(orderIni({"[SelClient]", "P1=11"}));
    // A fourth ware shares ware 0's code 1001 and batch A100 but has another name, so a line could
    // match either.
    ws.writeText("WaresCus.txt", PriceListOf(kWares + QStringList({
        "Анальгин табл. 500мг №20;A100;S1;001;;;уп;10;100;;19.00;;10;0;0;1001;0;0;"})));
    ws.mkdir("Ord");
    // Seven header lines start with '!', comment lines with '.', and each item line's fifth field
    // is the quantity. "abc" stands where the days go.
    ws.writeText("Ord/x.txt", "!b\n!s\n!11;Первая;\n!\n!0;0;10;abc;0;;0\n!1;01.01.07\n!;0\n"
                              "анальгин;1001;A100;10.50 р.;4\n"   // a part of the name, any letter case
                              "Бинт;1003;ДРУГАЯ;5.00 р.;1\n"       // another batch
                              "Амброксол сироп;1002;B200;2.1234 $;7\n"
                              "Амброксол сироп;1002;B200;2.1234 $;8\n" // the later line wins
                              ";1003;C300;5.00 р.;9\n"              // an empty name matches nothing
                              "!2.00\n.первый\n.последний\n");
    auto f = Open();
    dialogs::QueueFileAnswer(ws.file("Ord/x.txt"));
    f->btnRestore->click();
    QCOMPARE(f->Wares().Ware(0).Qnt[0], QStringLiteral("4"));
    QVERIFY(!f->Wares().Ware(3).HasQnt()); // the first ware of that batch and code took it
    QCOMPARE(f->Wares().Ware(1).Qnt[0], QStringLiteral("8"));
    // The Bint line names another batch, so the Bint ware stays unordered.
    QVERIFY(!f->Wares().Ware(2).HasQnt());
    // Of the two '.' lines, the last one becomes the comment.
    QCOMPARE(f->FComment, QStringLiteral("последний"));
    QCOMPARE(f->spinDaysOtsr->value(), 0); // days that are not a number
    QStringList texts;
    for (const auto& s : msgbox::TakeShown())
        texts << s.text;
    // Each line that matches no ware gives one message, shown in file order.
    QCOMPARE(texts, QStringList({"Не удается найти 'Бинт;1003;ДРУГАЯ;5.00 р.;1'",
                                 "Не удается найти ';1003;C300;5.00 р.;9'"}));
    // "x.txt" is no order file of the sender: the order keeps the form's number
    QCOMPARE(f->labelNum->text(), QStringLiteral("1"));
    CloseWithoutSaving(f);
}

// Each row replaces ware 0's quantity in the fixture and checks what the order and its next save
// hold.
void TestOrderFile::reopenedQuantities_data()
{
    // the first line's quantity in the reopened file; what the order holds
    // and the saved file carries (empty: the ware is not ordered)
    QTest::addColumn<QString>("inFile");
    QTest::addColumn<QString>("ordered");
    QTest::newRow("letters after the number") << "4x" << "4";
    QTest::newRow("a comma: the number before it") << "2,5" << "2";
    // "1e3" is read as a number in exponent form and written back as 1000.
    QTest::newRow("an exponent, written out") << "1e3" << "1000";
    QTest::newRow("letters first: nothing") << "x4" << "";
    QTest::newRow("a negative number: nothing") << "-3" << "";
}

// Reopens a file with an odd quantity for ware 0, then saves it again to see what the file then
// carries.
void TestOrderFile::reopenedQuantities()
{
    QFETCH(QString, inFile);
    QFETCH(QString, ordered);
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=3"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    QByteArray file = expected("sender-045.txt");
    const QByteArray line = pelmartest::toCp1251("10.50 р.;");
    // The fixture's ware 0 line ends "10.50 р.;2\r\n", and only its quantity is replaced.
    file.replace(line + "2\r\n", line + pelmartest::toCp1251(inFile) + "\r\n");
    ws.writeBytes("Ord/00123z045.txt", file);
    auto f = Open();
    dialogs::QueueFileAnswer(ws.file("Ord/00123z045.txt"));
    f->btnRestore->click();
    QCOMPARE(f->Wares().Ware(0).Qnt[0], ordered);
    // The grid shows the same text in column 5, row 2.
    QCOMPARE(f->StringGrid1->Cells(5, 2), ordered);
    dialogs::QueueInputAnswer(QString());
    QCOMPARE(f->SaveOrder(true), 1);
    const QString saved = pelmartest::fromCp1251(ws.readBytes("Ord/00123z045.txt"));
    // A ware with nothing ordered leaves no line in the saved file.
    QCOMPARE(saved.contains("Анальгин"), !ordered.isEmpty());
    if (!ordered.isEmpty())
        QVERIFY2(saved.contains("10.50 р.;" + ordered + "\r\n"), qPrintable(saved));
    CloseWithoutSaving(f);
}

// Duplicating copies a saved order into a new number on the form's own consignees. The source file
// is left as it was.
void TestOrderFile::duplicate()
{
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=7", "[SelClient]", "P1=22", "P2=33"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    ws.writeBytes("Ord/00123z045.txt", expected("sender-045.txt"));
    auto f = Open();
    // An empty file answer is Cancel. The form keeps its number 7.
    dialogs::QueueFileAnswer(QString()); // Cancel
    f->btnDuble->click();
    QCOMPARE(f->labelNum->text(), QStringLiteral("7"));
    f->FRestoreFile = true; // duplicating always asks
    dialogs::QueueFileAnswer(ws.file("Ord/00123z045.txt"));
    f->btnDubleClick(nullptr);
    // Two open dialogs ran: the duplicate asks even with FRestoreFile set.
    QCOMPARE(dialogs::Executed(), QStringList({"TOpenDialog", "TOpenDialog"}));
    // the next number after the range 7 to 8 that the form reserved
    QCOMPARE(f->labelNum->text(), QStringLiteral("9"));
    QCOMPARE(ini("Setting", "Custom"), QStringLiteral("9"));
    // The form's range 7..8 is used up, so the copy takes 9 and 10 for its two consignees, and
    // CustomOpen is cleared.
    QCOMPARE(ini("Setting", "CustomLast"), QStringLiteral("10"));
    QCOMPARE(ini("Setting", "CustomOpen"), QStringLiteral("0"));
    QCOMPARE(ini("SelClient", "P1"), QStringLiteral("22"));
    QCOMPARE(f->Wares().Ware(0).Qnt[0], QStringLiteral("2"));
    QCOMPARE(f->FComment, QStringLiteral("Срочно, до обеда"));
    // the copy is saved under the new number, for the form's own consignee
    dialogs::QueueInputAnswer(QString());
    QCOMPARE(f->SaveOrder(true), 1);
    // File 9 carries the form's first consignee, 22, not the source file's consignee.
    QVERIFY(ws.readBytes("Ord/00123z009.txt").contains(pelmartest::toCp1251("!22;Вторая;")));
    QCOMPARE(ws.readBytes("Ord/00123z045.txt"), expected("sender-045.txt"));
    CloseWithoutSaving(f);
}

namespace {

// What an order file holds, briefly: its consignee's code (header line 3)
// and its items as code:quantity.
QString orderFileBrief(const QString& path)
{
    // Reads the text lines. If the file is empty, value(2) gives an empty string, so the brief's
    // code is empty.
    QStringList lines;
    ReadTextLines(path, lines);
    // The third line is a header such as "!11;Первая;", which gives the code "11".
    QStringList brief({lines.value(2).mid(1).section(';', 0, 0)});
    // Item lines start after the seven header lines, skipping '!' and '.' lines. For example,
    // "анальгин;1001;A100;10.50 р.;4" gives "1001:4".
    for (int i = 7; i < lines.size(); ++i)
        if (!lines[i].startsWith('!') && !lines[i].startsWith('.'))
            brief << lines[i].section(';', 1, 1) + ':' + lines[i].section(';', 4, 4);
    return brief.join(' ');
}

// Every order file of the order and sent-orders folders with its brief.
QStringList orderFilesBriefly(const Workspace& ws)
{
    // Ord comes before OrdArc, with names sorted, so the list order matches the rows' expected
    // file lists.
    QStringList out;
    for (const QString folder : {"Ord", "OrdArc"})
        for (const QString& name : QDir(ws.file(folder)).entryList(QDir::Files, QDir::Name))
            out << folder + '/' + name + ' ' + orderFileBrief(ws.file(folder + '/' + name));
    return out;
}

} // namespace

void TestOrderFile::ordersAreNeverLost_data()
{
    // Steps: "open" (a new order form; the one open before closes, "No" if
    // asked), "qty W S T" (ware W, consignee S, text T), "save", "reopen F"
    // (chosen in the open dialog), "edit F" (the archive hands the order
    // over), "sent" (the files that the order choice offers reach the
    // supplier: they move to the sent orders and the form takes a new
    // order), "close" ("Yes" if asked), "custom N" ([Setting] Custom left at
    // N), "answer yes|no" (for the next question), "ini ro|rw" (the INI file
    // made read-only or writable again), "told T" (the last command showed
    // one message, naming T).
    QTest::addColumn<QStringList>("consignees");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("files");
    // Consignee codes 11, 22 and 33. mid() keeps the first one or two of them.
    const QStringList three({"P1=11", "P2=22", "P3=33"});
    QTest::newRow("reopening one file of an order of three consignees keeps the others")
        << three
        << QStringList({"custom 7", "open", "qty 0 1 1", "qty 0 2 2", "qty 0 3 3", "save", "open",
                        "reopen Ord/00123z007.txt", "qty 0 1 5", "save", "close"})
        << QStringList({"Ord/00123z007.txt 11 1001:5", "Ord/00123z008.txt 22 1001:2", "Ord/00123z009.txt 33 1001:3"});
    QTest::newRow("a consignee's file reopened is saved for that consignee")
        << three
        << QStringList({"custom 7", "open", "qty 0 1 1", "qty 0 2 2", "save", "open", "reopen Ord/00123z008.txt",
                        "qty 1 2 4", "save", "close"})
        << QStringList({"Ord/00123z007.txt 11 1001:1", "Ord/00123z008.txt 22 1001:2 1002:4"});
    // After the first run, Custom is set back to 3. The new order must skip 3 and 4, which hold
    // saved files, and take 5.
    QTest::newRow("the next run's new order does not take a saved order's number")
        << three.mid(0, 2)
        << QStringList({"custom 3", "open", "qty 0 1 1", "qty 0 2 2", "save", "close", "custom 3", "open",
                        "qty 2 1 9", "save", "close"})
        << QStringList({"Ord/00123z003.txt 11 1001:1", "Ord/00123z004.txt 22 1001:2", "Ord/00123z005.txt 11 1003:9"});
    // The edited sent order is saved back into Ord as 1. The next new order takes 2, not 1.
    QTest::newRow("editing a sent order does not give its number to the next order")
        << three.mid(0, 1)
        << QStringList({"custom 1", "open", "qty 0 1 1", "save", "sent", "close", "edit OrdArc/00123z001.txt",
                        "qty 0 1 7", "save", "close", "open", "qty 2 1 9", "save", "sent", "close"})
        << QStringList({"Ord/00123z001.txt 11 1001:7", "OrdArc/00123z001.txt 11 1001:1",
                        "OrdArc/00123z002.txt 11 1003:9"});
    QTest::newRow("a sent order edited and sent again replaces it")
        << three.mid(0, 1)
        << QStringList({"custom 1", "open", "qty 0 1 1", "save", "sent", "close", "edit OrdArc/00123z001.txt",
                        "qty 0 1 7", "save", "sent", "close"})
        << QStringList({"OrdArc/00123z001.txt 11 1001:7"});
    // Consignee 22's quantity drops to 0. "No" to the save's question keeps his earlier file 8.
    QTest::newRow("a consignee who orders nothing any more keeps his file on No")
        << three.mid(0, 2)
        << QStringList({"custom 7", "open", "qty 0 1 1", "qty 0 2 2", "save", "qty 0 2 0", "answer no", "save",
                        "close"})
        << QStringList({"Ord/00123z007.txt 11 1001:1", "Ord/00123z008.txt 22 1001:2"});
    // The read-only INI refuses the reopen with one message naming Pelmar.ini. The form's own
    // change is then saved as 10, the next free number after 7..9.
    QTest::newRow("the INI file refuses a reopen: the form keeps its order, the reopened files stay")
        << three
        << QStringList({"custom 7", "open", "qty 0 1 1", "qty 0 2 2", "qty 0 3 3", "save", "open", "qty 1 1 4",
                        "ini ro", "reopen Ord/00123z007.txt", "told Pelmar.ini", "ini rw", "save", "close"})
        << QStringList({"Ord/00123z007.txt 11 1001:1", "Ord/00123z008.txt 22 1001:2", "Ord/00123z009.txt 33 1001:3",
                        "Ord/00123z010.txt 11 1002:4"});
    // The form holds the reopened file 20. A refused second reopen leaves it in place, so the
    // later save rewrites 20.
    QTest::newRow("... and the form of a reopened order keeps that order")
        << three
        << QStringList({"custom 7", "open", "qty 0 1 1", "qty 0 2 2", "save", "close", "custom 20", "open",
                        "qty 1 1 4", "save", "open", "reopen Ord/00123z020.txt", "ini ro", "reopen Ord/00123z007.txt",
                        "told Pelmar.ini", "ini rw", "qty 1 1 6", "save", "close"})
        << QStringList({"Ord/00123z007.txt 11 1001:1", "Ord/00123z008.txt 22 1001:2",
                        "Ord/00123z020.txt 11 1002:6"});
    // With "Yes", consignee 22's file 8 is removed.
    QTest::newRow("... and loses it on Yes")
        << three.mid(0, 2)
        << QStringList({"custom 7", "open", "qty 0 1 1", "qty 0 2 2", "save", "qty 0 2 0", "answer yes", "save",
                        "close"})
        << QStringList({"Ord/00123z007.txt 11 1001:1"});
}

// Runs the row's steps on one form at a time, then compares every order file, in brief, with the
// expected list.
void TestOrderFile::ordersAreNeverLost()
{
    QFETCH(QStringList, consignees);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, files);
    Workspace ws;
    ws.writeIni(orderIni(QStringList("[SelClient]") + consignees));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    ws.mkdir("OrdArc");
    std::unique_ptr<TFormStock> f;
    for (const QString& step : steps) {
        const QStringList w = step.split(' ');
        if (w[0] == "custom") {
            // Written straight to the INI, as a stored number between runs.
            TIniFile(IniPath).WriteString("Setting", "Custom", w[1]);
        } else if (w[0] == "open" || w[0] == "edit") {
            // The previous form, if any, is closed without saving before the next one opens.
            CloseWithoutSaving(f);
            if (w[0] == "edit")
                TIniFile(IniPath).WriteString("Setting", "CustomArc", QString::number(orderfile::NumberOfFile(w[1])));
            f = Open();
            if (w[0] == "edit") {
                f->OpenDialog1.FileName = ws.file(w[1]);
                f->FRestoreFile = true;
                f->btnRestoreClick(nullptr);
                f->FRestoreFile = false;
            }
        } else if (w[0] == "qty") {
            order(*f, {{w[1].toInt(), w[2].toInt(), w[3]}});
        } else if (w[0] == "save") {
            QVERIFY(f->SaveOrder(true) >= 0);
        } else if (w[0] == "reopen") {
            dialogs::QueueFileAnswer(ws.file(w[1]));
            f->btnRestore->click();
        } else if (w[0] == "sent") {
            // QFile::rename does not replace an existing file, so any old sent copy is removed
            // first.
            for (const QString& path : orderbook::OrderFilesOfCurrentRange()) {
                const QString sent = ws.file("OrdArc/" + ExtractFileName(path));
                QFile::remove(sent);
                QVERIFY(QFile::rename(path, sent));
            }
            // After sending, the form starts a new order.
            f->btnNew->click();
        } else if (w[0] == "close") {
            // One Yes is queued for a possible question during destruction, then cleared so an
            // unused answer does not reach a later step.
            msgbox::QueueAnswers({msgbox::IDYES});
            f.reset();
            msgbox::ClearAnswers();
        } else if (w[0] == "answer") {
            msgbox::QueueAnswers({w[1] == "yes" ? msgbox::IDYES : msgbox::IDNO});
        } else if (w[0] == "ini") {
            // Owner read only, or read and write.
            QFile::setPermissions(ws.file("Pelmar.ini"), w[1] == "ro" ? QFileDevice::ReadOwner
                                                                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } else if (w[0] == "told") {
            // Exactly one message since the last read, and it contains the named text.
            const QStringList shown = pelmartest::shownTexts();
            QVERIFY2(shown.size() == 1 && shown[0].contains(w[1]), qPrintable(shown.join('|')));
        }
    }
    CloseWithoutSaving(f);
    QCOMPARE(orderFilesBriefly(ws), files);
}

// Every number has a sent order: a new order still takes a number and is
// saved, skipping the unsent ones, and sending it replaces the old sent copy.
void TestOrderFile::sentOrdersFull()
{
    // Every number from 1 to 999 is sent. A new order must still get numbers, skipping the unsent
    // ones.
    Workspace ws;
    ws.writeIni(orderIni({"[Setting]", "Custom=999", "[SelClient]", "P1=11", "P2=22"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    ws.mkdir("Ord");
    ws.mkdir("OrdArc");
    for (int n = 1; n <= 999; ++n)
        ws.writeBytes(QString::asprintf("OrdArc/00123z%03d.txt", n), "old\r\n");
    // The one unsent file, number 2.
    ws.writeText("Ord/00123z002.txt", "unsent\n");
    auto f = Open();
    // After 999 comes 1. Two consignees need 1–2, which hits the unsent 2, so the range is 3–4.
    QCOMPARE(f->labelNum->text(), QStringLiteral("3"));
    order(*f, {{0, 1, "1"}, {2, 2, "2"}});
    // Both files are saved with no message.
    QCOMPARE(f->SaveOrder(false), 2);
    QCOMPARE(pelmartest::shownTexts(), QStringList());
    QVERIFY(ws.readBytes("Ord/00123z003.txt").contains("A100"));
    QVERIFY(ws.readBytes("Ord/00123z004.txt").contains("C300"));
    // The unsent file's content is untouched.
    QCOMPARE(ws.readBytes("Ord/00123z002.txt"), QByteArray("unsent\r\n"));
    // sent: the move replaces the old sent copies
    for (const QString& path : orderbook::OrderFilesOfCurrentRange())
        QVERIFY(CopyFileTo(path, ws.file("OrdArc/"), true));
    QVERIFY(ws.readBytes("OrdArc/00123z003.txt").contains("A100"));
    QVERIFY(!QFile::exists(ws.file("Ord/00123z003.txt")));
    CloseWithoutSaving(f);
}


// Four rows: folder locks on or off, with the other program paused at the change's write or at its
// placement.
void TestOrderFile::sharedOrderFolder_data()
{
    QTest::addColumn<bool>("locks");
    QTest::addColumn<QByteArray>("step"); // where the other program's save is
    for (const bool locks : {true, false})
        for (const char* step : {"change-write", "change-place"})
            QTest::addRow("%s, the other save at %s", locks ? "folder locks" : "no folder locks", step)
                << locks << QByteArray(step);
}

// Two programs of two workspaces whose order folder is one: the other one
// makes its order file of the same number while this one saves. Neither file
// replaces the other; this order takes the next number, and the form shows
// it.
void TestOrderFile::sharedOrderFolder()
{
    // Forks a second process that saves 00123z001.txt into the shared folder and pauses mid-save.
    // Meanwhile this form saves, and its own order must take 2.
    QFETCH(bool, locks);
    QFETCH(QByteArray, step);
    pelmartest::FaultyFileSystem fs;
    if (!locks)
        fs.WithoutFolderLocks();
    Workspace ws;
    QTemporaryDir shared;
    // LocalOrdDir makes the shared temporary folder the order folder, and Custom=1 points this
    // save at the same number as the other program's.
    ws.writeIni(orderIni({"[Setting]", "Custom=1", "[Order]", "LocalOrdDir=" + shared.path() + "/"}));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    auto f = Open();
    order(*f, {{0, 1, "2"}});
    // The child writes one byte into the pipe when it reaches the row's step, so the parent saves
    // only while the child is paused there.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t other = ::fork();
    QVERIFY(other >= 0);
    if (other == 0) {
        // the other program, in the middle of its save when this one saves
        static int g_ready;
        static QByteArray g_step;
        g_ready = ready[1];
        g_step = step;
        killpoint::SetHook([](const char* at) {
            // At the named step, the child signals and then sleeps 300 ms, holding its save half
            // done while the parent saves.
            if (g_step == at) {
                ::write(g_ready, "r", 1);
                ::usleep(300000);
            }
            return false;
        });
        TFolderChange change(shared.path());
        // The child exits 0 only if both the write and the commit succeed. _exit skips atexit
        // handlers and static destructors in the copied process.
        const bool written = change.WriteNew(shared.filePath("00123z001.txt"), "other").Ok();
        ::_exit(written && change.Commit().Ok() ? 0 : 1);
    }
    char c = 0;
    // Blocks until the child is paused at its step.
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    QCOMPARE(f->SaveOrder(false), 1);
    int status = 0;
    QCOMPARE(::waitpid(other, &status, 0), other);
    // The other program's save must still succeed.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Neither file replaces the other: 001 keeps "other", and this order goes to 002.
    QCOMPARE(pelmartest::readFile(shared.filePath("00123z001.txt")), QByteArray("other"));
    QVERIFY(pelmartest::readFile(shared.filePath("00123z002.txt")).startsWith("!"));
    QCOMPARE(pelmartest::filesIn(shared.path()).size(), 2);
    // The form and Custom both move to the number actually used.
    QCOMPARE(f->labelNum->text(), QStringLiteral("2"));
    QCOMPARE(ini("Setting", "Custom"), QStringLiteral("2"));
    // the next save rewrites this order's file, never the other one's
    order(*f, {{0, 1, "3"}});
    // The next save rewrites 002 in place, and the folder still holds two files.
    QCOMPARE(f->SaveOrder(false), 1);
    QCOMPARE(pelmartest::readFile(shared.filePath("00123z001.txt")), QByteArray("other"));
    QCOMPARE(pelmartest::filesIn(shared.path()).size(), 2);
    ::close(ready[0]);
    ::close(ready[1]);
    CloseWithoutSaving(f);
}

// Builds the test executable's main for this class.
PELMAR_TEST_MAIN(TestOrderFile)
#include "tst_orderfile.moc"
