// The order archive: both folders listed with their summaries, the sort by
// date and number, the filters, the order lines with the refused quantities,
// reopening an order in a new order form and deleting an order.

#include "app/mainform.h"
#include "orders/formarchive.h"
#include "orders/formstock.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/stringgrid.h"
#include "platform/sysutils.h"
#include "settings/workspacefiles.h"
#include "stockfixture.h"
#include "testsupport.h"

#include <QDialog>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <unistd.h>

using pelmartest::Workspace;

namespace {

// The consignee record goes in the third '!' line of each order unless a case passes its own.
const QString kConsignee = QStringLiteral("11;Первая;ООО Первая;;;;");

// An INI file with the three folders of the archive and the extra lines,
// recorded in the program's folder.
QStringList archiveIni(const QStringList& extra = {})
{
    // Every folder is relative to MainDir, which is the program's folder. stockfixture::Ini adds
    // the common settings, and the extra lines follow these.
    return stockfixture::Ini(QStringList({"[Update]", "MainDir=" + ProgramFolder(), "[Order]",
                                          "LocalOrdArcDir=.\\OrdArc\\", "[Otkaz]", "LocalDir=.\\Otk\\",
                                          "[Docs]", "LocalDocDir=.\\Doc\\"})
                             + extra);
}

// An order file as the order form writes it.
QString orderText(const QString& date, const QStringList& items, const QString& total = QStringLiteral("100.00"),
                  const QString& consignee = kConsignee)
{
    // Each item line ends with a newline, so an empty list adds no line at all. Items read
    // name;code;batch;price;quantity. Before them come the client, supplier and consignee records,
    // an empty line, a fixed line of numbers and '!number;date' as the sixth line. After them come
    // '!total' and a comment line.
    const QString lines = items.isEmpty() ? QString() : items.join('\n') + '\n';
    return "!77;Аптека Берёзка;ООО Берёзка;123-45-67;ул. Лесная, 1;7701;\n!123;Склад;ООО Склад;;;;\n!" + consignee
           + "\n!\n!0;0;10;10;0;;0\n!45;" + date + "\n!Д-15;4107\n" + lines
           + "!" + total + "\n.Комментарий\n";
}

// The texts of the order list, row by row: number, date, sum, count, state.
QStringList orderRows(const TFormArchive& a)
{
    // Row 0 is the header, so rows start at 1; each row becomes its five cells joined with '|'.
    QStringList rows;
    for (int r = 1; r < a.StringGridCus->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << a.StringGridCus->Cells(c, r);
        rows << cells.join('|');
    }
    return rows;
}

// The line grid's rows: name, price, quantity, refusal, and the marks of the
// row ("r" red, "s" struck out, per column, "-" plain).
QStringList lineRows(const TFormArchive& a)
{
    QStringList rows;
    // Cells counts the header row but item() does not, so grid row r is item row r - 1. A mark of
    // 'S' means red and struck out; for example, 'SSSr' is a row whose name, price and quantity
    // are red and struck while its refusal is red only.
    for (int r = 1; r < a.StringGrid1->RowCount(); ++r) {
        QStringList cells;
        QString marks;
        for (int c = 0; c < 4; ++c) {
            cells << a.StringGrid1->Cells(c, r);
            const QTableWidgetItem* item = a.StringGrid1->item(r - 1, c);
            const bool red = item && item->foreground().color() == QColor(Qt::red);
            const bool struck = item && item->font().strikeOut();
            marks += red ? (struck ? 'S' : 'r') : (struck ? 's' : '-');
        }
        rows << cells.join('|') + ' ' + marks;
    }
    return rows;
}

QString iniValue(const QString& section, const QString& key)
{
    return TIniFile(IniPath).ReadString(section, key, QStringLiteral("<none>"));
}

// Makes a file impossible to delete: a folder without write permission, or
// for root a file marked immutable. False when neither can be done here.
bool makeUndeletable(const QString& file, bool on)
{
    const QString folder = QFileInfo(file).absolutePath();
    // Without root, taking write permission off the folder stops the unlink. Root ignores
    // permission bits, so the file is made immutable instead, and that depends on chattr
    // succeeding. Turning it off gives the owner write permission back.
    if (geteuid() != 0) {
        QFile::setPermissions(folder, on ? QFile::ReadOwner | QFile::ExeOwner
                                         : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return true;
    }
    return QProcess::execute(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), file}) == 0;
}

} // namespace

class TestFormArchive : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void listing();
    void sortOrder_data();
    void sortOrder();
    void customerCode_data();
    void customerCode();
    void filters();
    void refusals_data();
    void refusals();
    void unreadableOrderFile();
    void reloadsWhenActivated();
    void activationReadsEachFolderOnce_data();
    void activationReadsEachFolderOnce();
    void openedFromTheMenu();
    void editOpensANewOrderForm();
    void deleting();
    void deletingTheOnlyOrder();
    void orderThatCannotBeDeleted();
    void printsTheSelectedOrder();
};

void TestFormArchive::listing()
{
    Workspace ws;
    ws.writeIni(archiveIni());
    FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yy");
    // The date format must match the dates in the files for them to be read. Order 045 is in the
    // sent folder with two lines and a refusal file; 046 is a prepared order with one line.
    ws.writeText("OrdArc/00123z045.txt", orderText("01.07.06", {"Анальгин;1001;A1;10.50 р.;2", "Бинт;1003;;5.00 р.;1"}, "26.00"));
    ws.writeText("Ord/00123z046.txt", orderText("02.07.06", {"Бинт;1003;;5.00 р.;4"}, "20.00"));
    ws.writeText("Otk/00123z045.otk", "!отказ\nБинт;1003;;5.00 р.;1\n");
    // another order sender's file and a file of the sender elsewhere
    ws.writeText("Ord/00999z001.txt", orderText("03.07.06", {"Бинт;1003;;5.00 р.;4"}));
    ws.writeText("Doc/00123z047.txt", orderText("03.07.06", {"Бинт;1003;;5.00 р.;4"}));
    // a client record longer than one read of the original listing: the date
    // is still found in the sixth line
    ws.writeText("Ord/00123z044.txt",
                 orderText("30.06.06", {"Бинт;1003;;5.00 р.;1"}, "5.00", "11;" + QString(300, QChar(u'Я')) + ";;;;;"));

    TFormArchive a;
    a.show();
    QCOMPARE(a.windowTitle(), QStringLiteral("Архив заказов"));
    QCOMPARE(a.StringGridCus->Cells(0, 0), QStringLiteral("Номер"));
    QCOMPARE(a.StringGridCus->Cells(4, 0), QStringLiteral("Состояние"));
    QCOMPARE(a.StringGrid1->Cells(3, 0), QStringLiteral("Отказ"));
    // The newest date comes first: 046 (02.07.06), 045 (01.07.06), 044 (30.06.06). The count is
    // the number of order lines, and the state follows the folder: prepared for Ord, sent for
    // OrdArc.
    QCOMPARE(orderRows(a), QStringList({"046|02.07.06|20.00|1|подготовлен", "045|01.07.06|26.00|2|отправлен",
                                        "044|30.06.06|5.00|1|подготовлен"}));
    QCOMPARE(a.CustomList().size(), size_t(3));
    // RowCustom takes grid rows, so 2 is the second order, 045. Its path is relative to the
    // program folder and uses native separators.
    QCOMPARE(a.RowCustom(2)->FileName, QDir::toNativeSeparators("./OrdArc/00123z045.txt"));
    QVERIFY(a.RowCustom(2)->HasOtkaz);
    QVERIFY(!a.RowCustom(1)->HasOtkaz);
    // only the count of the order with a refusal file is marked
    QCOMPARE(a.StringGridCus->item(1, 3)->foreground().color(), QColor(Qt::red));
    QVERIFY(a.StringGridCus->item(1, 3)->font().strikeOut());
    QVERIFY(!a.StringGridCus->item(0, 3)->font().strikeOut());
    // the first order is selected and its lines shown
    QCOMPARE(a.SelectedCustom(), a.RowCustom(1));
    // Order 046 has no refusal file, so its single line is plain in all four columns.
    QCOMPARE(lineRows(a), QStringList({"Бинт|5.00 р.|4| ----"}));
    // selecting another order shows its lines
    a.StringGridCus->SetCurrent(0, 2);
    // The refusal file lists Бинт with 1, equal to the ordered 1, so the whole quantity is
    // refused. Name, price and quantity are red and struck, and the refusal cell is red.
    QCOMPARE(lineRows(a), QStringList({"Анальгин|10.50 р.|2| ----", "Бинт|5.00 р.|1|1 SSSr"}));

    // a new order saved elsewhere shows at the next activation
    ws.writeText("Ord/00123z048.txt", orderText("05.07.06", {}, "0.00"));
    // Activation rereads the folders. Order 048 has the newest date, so it comes first and is
    // selected.
    a.FormActivate();
    QCOMPARE(orderRows(a).first(), QStringLiteral("048|05.07.06|0.00|0|подготовлен"));
    QCOMPARE(lineRows(a), QStringList({"||| ----"})); // an order without lines keeps one empty row
    QVERIFY(msgbox::TakeShown().isEmpty());
}

void TestFormArchive::sortOrder_data()
{
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QStringList>("files"); // folder/number/date
    QTest::addColumn<QStringList>("numbers");
    // Orders from both folders sort together, newest date first. On the same date the larger
    // number comes first.
    QTest::newRow("same date: the larger number first; a later date before both")
        << "dd.mm.yy" << QStringList({"Ord/045/01.07.06", "OrdArc/046/01.07.06", "OrdArc/012/02.07.06"})
        << QStringList({"012", "046", "045"});
    // Compared as texts, descending order would be 15.12.05, 10.06.06, 02.07.06. Compared as
    // dates, it is 02.07.06, 10.06.06, 15.12.05.
    QTest::newRow("dates compared as dates, not as texts")
        << "dd.mm.yy" << QStringList({"Ord/001/10.06.06", "Ord/002/02.07.06", "Ord/003/15.12.05"})
        << QStringList({"002", "001", "003"});
    QTest::newRow("day first") << "dd.mm.yy" << QStringList({"Ord/001/10.01.05", "Ord/002/05.02.06"})
                               << QStringList({"002", "001"});
    // With 'yymmdd', a date with separators reads year first, so year 10 comes before year 05.
    // '060630' and '060701' do not read and go last, the larger number first.
    QTest::newRow("the enrolment's format: year first; without separators a date does not read")
        << "yymmdd" << QStringList({"Ord/001/10.01.05", "Ord/002/05.02.06", "Ord/007/060630", "OrdArc/008/060701"})
        << QStringList({"001", "002", "008", "007"});
    // Orders whose date does not read, whether text or empty, follow the dated ones. Among
    // themselves the larger number comes first, so 010 precedes 009.
    QTest::newRow("a date that does not read comes after the dated orders")
        << "dd.mm.yy" << QStringList({"Ord/009/перечень", "Ord/008/01.07.06", "Ord/010/", "OrdArc/001/30.06.06"})
        << QStringList({"008", "001", "010", "009"});
}

void TestFormArchive::sortOrder()
{
    QFETCH(QString, dateFormat);
    QFETCH(QStringList, files);
    QFETCH(QStringList, numbers);
    Workspace ws;
    ws.writeIni(archiveIni());
    // The short date format decides how the dates inside the files are read.
    FormatSettings().ShortDateFormat = dateFormat;
    for (const QString& f : files) {
        const QStringList p = f.split('/');
        // Each spec is folder/number/date, and the number becomes the last three digits of the
        // file name.
        ws.writeText(p[0] + "/00123z" + p[1] + ".txt", orderText(p[2], {"Бинт;1003;;5.00 р.;1"}));
    }
    TFormArchive a;
    a.show();
    QStringList shown;
    for (int r = 1; r < a.StringGridCus->RowCount(); ++r)
        shown << a.StringGridCus->Cells(0, r);
    QCOMPARE(shown, numbers);
    QVERIFY(msgbox::TakeShown().isEmpty());
}

void TestFormArchive::customerCode_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("listed");
    // Only files named with the customer code, zero-padded to five digits, are listed, and each
    // row lets exactly one of the three files match. The code is the leading number of the first
    // field, or 0 when there is none.
    QTest::newRow("the number before the first field's end") << "123;Склад;" << "00123z001.txt";
    QTest::newRow("letters count as 0") << "Склад;123;" << "00000z001.txt";
    QTest::newRow("empty counts as 0") << "" << "00000z001.txt";
    QTest::newRow("a number followed by letters") << "12ab;" << "00012z001.txt";
}

void TestFormArchive::customerCode()
{
    QFETCH(QString, customer);
    QFETCH(QString, listed);
    Workspace ws;
    ws.writeIni(archiveIni({"[Client]", "Customer=" + customer}));
    for (const char* name : {"00123z001.txt", "00000z001.txt", "00012z001.txt"})
        ws.writeText("Ord/" + QString(name), orderText("01.07.06", {}));
    TFormArchive a;
    a.show();
    QCOMPARE(a.CustomList().size(), size_t(1));
    QCOMPARE(ExtractFileName(a.CustomList()[0]->FileName), listed);
    QVERIFY(msgbox::TakeShown().isEmpty()); // no conversion error
}

void TestFormArchive::filters()
{
    Workspace ws;
    ws.writeIni(archiveIni());
    FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yy");
    // Orders 001, 003 and 004 are sent and 002 is prepared. By date the list reads 003, 002, 001,
    // 004.
    ws.writeText("OrdArc/00123z001.txt", orderText("01.07.06", {}));
    ws.writeText("Ord/00123z002.txt", orderText("02.07.06", {}));
    ws.writeText("OrdArc/00123z003.txt", orderText("03.07.06", {}));
    ws.writeText("OrdArc/00123z004.txt", orderText("30.06.06", {}));
    TFormArchive a;
    a.show();
    const auto numbers = [&] {
        QStringList n;
        for (int r = 1; r < a.StringGridCus->RowCount(); ++r)
            n << a.StringGridCus->Cells(0, r);
        return n;
    };
    QCOMPARE(numbers(), QStringList({"003", "002", "001", "004"}));
    // The sent filter keeps the OrdArc orders and selects the first row that remains.
    a.btnSend->click();
    QCOMPARE(numbers(), QStringList({"003", "001", "004"}));
    QCOMPARE(a.SelectedCustom()->Num, QStringLiteral("003"));
    // the filter stays over a reload
    a.FormActivate();
    QCOMPARE(numbers(), QStringList({"003", "001", "004"}));
    // The current filter keeps only the Ord orders.
    a.btnCur->click();
    QCOMPARE(numbers(), QStringList({"002"}));
    a.btnAll->click();
    QCOMPARE(numbers().size(), 4);
    // a filter that shows nothing: one empty row, no order selected
    ws.writeIni(archiveIni({"[Order]", "LocalOrdDir=.\\Пусто\\"}));
    a.btnCur->click();
    a.FormActivate();
    QCOMPARE(numbers(), QStringList({""}));
    QCOMPARE(a.SelectedCustom(), nullptr);
    QCOMPARE(lineRows(a), QStringList({"||| ----"}));
}

void TestFormArchive::refusals_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("lines");
    const QStringList plain{"Анальгин|10.50 р.|3| ----", "Бинт|5.00 р.|3| ----", "Вата|2.00 р.|1| ----",
                            "Йод|7.00 р.|2| ----", "Зелёнка|3.00 р.|1| ----"};
    QStringList all = plain;
    all[1] = "Бинт|5.00 р.|3|3 SSSr";
    // A refusal line matches an order line by code and batch. Here the refused 3 equals the
    // ordered 3, so the name is struck as well.
    QTest::newRow("refused all of it: name struck out too") << "!ответ\n.к заказу 45\nБинт;1003;P3;5.00 р.;3\n" << all;
    QStringList part = plain;
    part[1] = "Бинт|5.00 р.|3|1 rSSr";
    // Refusing 1 of 3 leaves the name red but not struck, while price and quantity are struck.
    QTest::newRow("refused part of it: the name stays") << "Бинт;1003;P3;5.00 р.;1\n" << part;
    // Batch P9 differs from the ordered P3, so no line is marked.
    QTest::newRow("same code, another batch: no match") << "Бинт;1003;P9;5.00 р.;3\n" << plain;
    QStringList first = plain;
    first[0] = "Анальгин|10.50 р.|3|2 rSSr";
    // Only the first refusal line for Анальгин counts, so 2 is shown rather than 3 or 5.
    QTest::newRow("the first matching line counts") << "Анальгин;1001;P1;;2\nАнальгин;1001;P1;;3\n" << first;
    // The first matching line has no quantity, so the order line stays plain even though the
    // second line has 3.
    QTest::newRow("the first matching line counts, even without a quantity")
        << "Анальгин;1001;P1;;\nАнальгин;1001;P1;;3\n" << plain;
    QStringList comma = plain;
    comma[2] = "Вата|2.00 р.|1|1,5 SSSr";
    // '1,5' is compared as a number with the ordered 1 and reaches it. The cell shows the text as
    // written.
    QTest::newRow("quantities read as numbers") << "Вата;1005;;;1,5\n" << comma;
    // A null refusal means no refusal file is written.
    QTest::newRow("no refusal file") << QString() << plain;
}

void TestFormArchive::refusals()
{
    QFETCH(QString, refusal);
    QFETCH(QStringList, lines);
    Workspace ws;
    ws.writeIni(archiveIni());
    ws.writeText("OrdArc/00123z045.txt",
                 orderText("01.07.06", {"Анальгин;1001;P1;10.50 р.;3", "Бинт;1003;P3;5.00 р.;3", "Вата;1005;;2.00 р.;1",
                                        "Йод;1007;P7;7.00 р.;2", "Зелёнка;1009;;3.00 р.;1"}));
    if (!refusal.isNull())
        ws.writeText("Otk/00123z045.otk", refusal);
    TFormArchive a;
    a.show();
    // The count column stays 5 whatever is refused; only its mark depends on whether the refusal
    // file exists.
    QCOMPARE(a.StringGridCus->Cells(3, 1), QStringLiteral("5"));
    QCOMPARE(a.StringGridCus->item(0, 3)->font().strikeOut(), !refusal.isNull());
    QCOMPARE(lineRows(a), lines);
}

void TestFormArchive::unreadableOrderFile()
{
    Workspace ws;
    ws.writeIni(archiveIni());
    ws.writeText("Ord/00123z045.txt", orderText("01.07.06", {"Бинт;1003;;5.00 р.;1"}));
    // A link to a missing file is listed as an order but cannot be opened.
    QVERIFY(QFile::link(ws.file("Ord/нет-такого"), ws.file("Ord/00123z050.txt")));
    TFormArchive a;
    a.show();
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, "Невозможно открыть файл " + QDir::toNativeSeparators("./Ord/00123z050.txt"));
    // The unreadable order keeps its number and state, but has no date, sum or count. It sorts
    // after the dated order.
    QCOMPARE(orderRows(a), QStringList({"045|01.07.06|100.00|1|подготовлен", "050||||подготовлен"}));
    // selected, it shows no lines and says nothing
    a.StringGridCus->SetCurrent(0, 2);
    QCOMPARE(lineRows(a), QStringList({"||| ----"}));
    QVERIFY(msgbox::TakeShown().isEmpty());
}

void TestFormArchive::reloadsWhenActivated()
{
    Workspace ws;
    ws.writeIni(archiveIni());
    FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yy");
    ws.writeText("Ord/00123z001.txt", orderText("01.07.06", {}));
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    auto* archive = new TFormArchive;
    QMdiSubWindow* sub = area.addSubWindow(archive);
    archive->show();
    // Activation arrives asynchronously, so the check waits for it.
    QTRY_COMPARE(area.activeSubWindow(), sub);
    QVERIFY(sub->isMaximized());
    QCOMPARE(archive->StringGridCus->Cells(0, 1), QStringLiteral("001"));
    QMdiSubWindow* other = area.addSubWindow(new QWidget);
    other->show();
    // With another window active, the archive's grid is left as it is while the files change on
    // disk.
    area.setActiveSubWindow(other);
    // sent elsewhere meanwhile: moved into the sent-orders folder
    ws.writeText("OrdArc/00123z001.txt", orderText("01.07.06", {}));
    QFile::remove(ws.file("Ord/00123z001.txt"));
    ws.writeText("Ord/00123z002.txt", orderText("02.07.06", {}));
    // Nothing reloads until the archive is activated again, so row 2 is still empty.
    QCOMPARE(archive->StringGridCus->Cells(0, 2), QString());
    area.setActiveSubWindow(sub);
    // Reactivation rereads both folders. Order 001 is now sent, and 002 is newer so it comes
    // first. The counts are 0 because these orders have no lines.
    QCOMPARE(orderRows(*archive), QStringList({"002|02.07.06|100.00|0|подготовлен", "001|01.07.06|100.00|0|отправлен"}));
}

void TestFormArchive::activationReadsEachFolderOnce_data()
{
    QTest::addColumn<int>("others"); // files of other senders in each folder
    QTest::newRow("the sender's files only") << 0;
    QTest::newRow("many files of other senders") << 300;
}

// However many files the folders hold, an activation reads the settings
// once and each folder once; the refusal files are found by name, whatever
// its letter case.
void TestFormArchive::activationReadsEachFolderOnce()
{
    QFETCH(int, others);
    Workspace ws;
    ws.writeIni(archiveIni());
    // Ten sent orders and one prepared. Refusal files exist for the even numbers, and 004's file
    // name is in upper case.
    for (int n = 1; n <= 10; ++n)
        ws.writeText(QString::asprintf("OrdArc/00123z%03d.txt", n), orderText("01.07.06", {"Бинт;1003;;5.00 р.;1"}));
    ws.writeText("Ord/00123z011.txt", orderText("02.07.06", {}));
    for (int n = 2; n <= 10; n += 2)
        ws.writeText(QString::asprintf(n == 4 ? "Otk/00123Z%03d.OTK" : "Otk/00123z%03d.otk", n), "Бинт;1003;;;1\n");
    // Other senders' codes 00200 to 00202 fill each folder with 300 files, none of which is
    // listed.
    for (int i = 0; i < others; ++i)
        for (const char* folder : {"OrdArc/%05dz%03d.txt", "Ord/%05dz%03d.txt", "Otk/%05dz%03d.otk"})
            ws.writeText(QString::asprintf(folder, 200 + i / 100, i % 100 + 1), "!\n");
    TFormArchive a;
    a.show();
    // The result of this first call is dropped; only the call after FormActivate is compared.
    pelmartest::FoldersRead();
    const qint64 iniReads = IniFileReads();
    a.FormActivate();
    const QStringList read = pelmartest::FoldersRead();
    // There is one INI read and one read per folder, three in all, whether or not the 300 other
    // files are present. The listing still finds all eleven orders.
    QCOMPARE(IniFileReads() - iniReads, 1);
    for (const char* folder : {"OrdArc", "Ord", "Otk"})
        QCOMPARE(pelmartest::ReadsOf(read, ws.file(folder)), 1);
    QCOMPARE(read.size(), 3);
    QCOMPARE(a.CustomList().size(), size_t(11));
    QStringList refused;
    for (const auto& c : a.CustomList())
        if (c->HasOtkaz)
            refused << c->Num;
    refused.sort();
    QCOMPARE(refused, QStringList({"002", "004", "006", "008", "010"}));
}

void TestFormArchive::openedFromTheMenu()
{
    Workspace ws;
    ws.writeIni(archiveIni());
    ws.writeText("OrdArc/00123z045.txt", orderText("01.07.06", {"Бинт;1003;;5.00 р.;1"}));
    ws.writeText("Doc/00123z045.otk", "Бинт;1003;;5.00 р.;1\n");
    ws.writeText("Doc/00123z045.izv", "!извещение\n");
    ws.writeText("Doc/накладная.txt", "документ\n");
    ws.mkdir("Otk");
    ws.mkdir("Izv");
    TMainForm main;
    // Opening from the menu sets the global FormArchive and disables the menu item while the
    // archive is open.
    main.ArchiveItem->trigger();
    QVERIFY(FormArchive);
    QVERIFY(!main.ArchiveItem->isEnabled());
    // received refusal and notice files went to their folders on opening
    QVERIFY(QFile::exists(ws.file("Otk/00123z045.otk")));
    QVERIFY(QFile::exists(ws.file("Izv/00123z045.izv")));
    QVERIFY(!QFile::exists(ws.file("Doc/00123z045.otk")));
    QVERIFY(QFile::exists(ws.file("Doc/накладная.txt")));
    QCOMPARE(FormArchive->CustomList().size(), size_t(1));
    QVERIFY(FormArchive->CustomList()[0]->HasOtkaz);
    auto* sub = qobject_cast<QMdiSubWindow*>(FormArchive->parentWidget());
    QVERIFY(sub);
    QPointer<TFormArchive> archive = FormArchive;
    // Closing deletes the form later, hence QTRY. Afterwards the item is enabled again and the
    // global is cleared.
    FormArchive->btnClose->click();
    QTRY_VERIFY(archive.isNull());
    QVERIFY(main.ArchiveItem->isEnabled());
    QCOMPARE(FormArchive, nullptr);
}

void TestFormArchive::editOpensANewOrderForm()
{
    Workspace ws;
    // Custom=7 and P1/P2 show which settings the edit rewrites. The price list gives the order's
    // ware 1002 a row.
    ws.writeIni(archiveIni({"[Setting]", "Custom=7", "[SelClient]", "P1=11", "P2=22"}));
    ws.writeText("WaresCus.txt", stockfixture::PriceList());
    ws.writeText("OrdArc/00123z045.txt",
                 orderText("01.07.06", {"Анальгин табл.;1002;P2;10.50 р.;4"}, "42.00", "22;Вторая;;;;;"));
    TMainForm main;
    TFormArchive a;
    a.show();
    a.btnEdit->click();
    TFormStock* first = FormStock;
    QVERIFY(first);
    // The new order form carries the order's number 45.
    QCOMPARE(first->labelNum->text(), QStringLiteral("45"));
    QCOMPARE(first->FClientCount, 1); // the number was handed over: one consignee
    // The edit records the opened number in CustomOpen and 0 in CustomArc, and leaves Custom at 7.
    // It replaces the selected consignees with the order's: P1 becomes 22, and P2 stays present
    // but empty.
    QCOMPARE(iniValue("Setting", "CustomArc"), QStringLiteral("0"));
    QCOMPARE(iniValue("Setting", "CustomOpen"), QStringLiteral("45"));
    QCOMPARE(iniValue("Setting", "Custom"), QStringLiteral("7"));
    QCOMPARE(iniValue("SelClient", "P1"), QStringLiteral("22"));
    QCOMPARE(iniValue("SelClient", "P2"), QString());
    QVERIFY(!first->FRestoreFile);
    // The ordered quantity 4 lands in the first quantity column of ware 1.
    QCOMPARE(first->Wares().Ware(1).Qnt[0], QStringLiteral("4"));
    QVERIFY(msgbox::TakeShown().isEmpty());

    // a second order form, although one is open
    a.btnEdit->click();
    QVERIFY(FormStock && FormStock != first);
    QCOMPARE(FormStock->labelNum->text(), QStringLiteral("45"));
    // Each form asks a question when it is deleted. A No answer is queued before each delete, so
    // neither waits for input.
    for (TFormStock* f : {FormStock, first}) {
        msgbox::QueueAnswers({msgbox::IDNO});
        delete f;
    }
}

void TestFormArchive::deleting()
{
    Workspace ws;
    ws.writeIni(archiveIni());
    FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yy");
    for (int n = 1; n <= 4; ++n)
        ws.writeText(QString::asprintf("Ord/00123z%03d.txt", n),
                     orderText(QString::asprintf("0%d.07.06", n), {"Бинт;1003;;5.00 р.;" + QString::number(n)}));
    ws.writeText("Otk/00123z003.otk", "Бинт;1003;;5.00 р.;1\n");
    TFormArchive a;
    a.show(); // 004, 003, 002, 001
    a.StringGridCus->SetCurrent(0, 2);
    QCOMPARE(a.SelectedCustom()->Num, QStringLiteral("003"));

    // the order and its refusal file go at once; the row above is selected
    a.btnDelete->click();
    // No confirmation is asked, so no message box shows.
    QVERIFY(msgbox::TakeShown().isEmpty());
    QVERIFY(!QFile::exists(ws.file("Ord/00123z003.txt")));
    QVERIFY(!QFile::exists(ws.file("Otk/00123z003.otk")));
    QCOMPARE(a.CustomList().size(), size_t(3));
    // Row 2 now holds 002. The selection is row 1, order 004, showing its quantity of 4.
    QCOMPARE(a.StringGridCus->Cells(0, 2), QStringLiteral("002"));
    QCOMPARE(a.SelectedCustom()->Num, QStringLiteral("004"));
    QCOMPARE(lineRows(a), QStringList({"Бинт|5.00 р.|4| ----"}));

    // the first order: the new first row is selected; no refusal file is no error
    a.StringGridCus->SetCurrent(0, 1);
    a.btnDelete->click();
    QVERIFY(!QFile::exists(ws.file("Ord/00123z004.txt")));
    QCOMPARE(a.SelectedCustom()->Num, QStringLiteral("002"));
    QCOMPARE(lineRows(a), QStringList({"Бинт|5.00 р.|2| ----"}));
    QVERIFY(msgbox::TakeShown().isEmpty());
    // The other orders are left in place.
    QVERIFY(QFile::exists(ws.file("Ord/00123z001.txt")));
    QVERIFY(QFile::exists(ws.file("Ord/00123z002.txt")));
}

void TestFormArchive::deletingTheOnlyOrder()
{
    Workspace ws;
    ws.writeIni(archiveIni());
    ws.writeText("OrdArc/00123z045.txt", orderText("01.07.06", {"Бинт;1003;;5.00 р.;1"}));
    TMainForm main;
    TFormArchive a;
    a.show();
    // The single order is deleted, and the list falls back to one empty row.
    a.btnDelete->click();
    QVERIFY(!QFile::exists(ws.file("OrdArc/00123z045.txt")));
    QCOMPARE(orderRows(a), QStringList({"||||"}));
    QCOMPARE(lineRows(a), QStringList({"||| ----"}));
    // Any messages from this delete are drained without being checked.
    msgbox::TakeShown();
    // with no order the commands do nothing
    a.btnDelete->click();
    a.btnEdit->click();
    a.btnPrint->click();
    QVERIFY(msgbox::TakeShown().isEmpty());
    QCOMPARE(FormStock, nullptr);
    // The edit never ran, so CustomArc was never written and the key is absent.
    QCOMPARE(iniValue("Setting", "CustomArc"), QStringLiteral("<none>"));
}

void TestFormArchive::orderThatCannotBeDeleted()
{
    Workspace ws;
    ws.writeIni(archiveIni());
    ws.writeText("Ord/00123z045.txt", orderText("01.07.06", {"Бинт;1003;;5.00 р.;1"}));
    ws.writeText("Otk/00123z045.otk", "Бинт;1003;;5.00 р.;1\n");
    TFormArchive a;
    a.show();
    // The file is made undeletable only after the listing, so reading is unaffected. The case is
    // skipped where neither method works.
    if (!makeUndeletable(ws.file("Ord/00123z045.txt"), true))
        QSKIP("no way to make a file undeletable here");
    a.btnDelete->click();
    // Write access is given back at once, so the workspace can remove the file later.
    makeUndeletable(ws.file("Ord/00123z045.txt"), false);
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, "Невозможно удалить файл " + QDir::toNativeSeparators("./Ord/00123z045.txt"));
    // the order stays listed, and so does its refusal file
    QVERIFY(QFile::exists(ws.file("Ord/00123z045.txt")));
    QVERIFY(QFile::exists(ws.file("Otk/00123z045.otk")));
    QCOMPARE(orderRows(a), QStringList({"045|01.07.06|100.00|1|подготовлен"}));
}

void TestFormArchive::printsTheSelectedOrder()
{
    Workspace ws;
    ws.writeIni(archiveIni());
    ws.writeText("Ord/00123z045.txt", orderText("01.07.06", {"Бинт;1003;;5.00 р.;1"}));
    ws.writeText("OrdArc/00123z044.txt", orderText("30.06.06", {"Йод;1004;;7.00 р.;2"}));
    TFormArchive a;
    a.show();
    // Order 045 in Ord has the newer date, so it is the selected first row.
    QCOMPARE(a.SelectedCustom()->Num, QStringLiteral("045"));
    // The preview handler rejects at once, so printing returns without a user.
    dialogs::SetHandler("TReportPreview", [](QDialog*) { return int(QDialog::Rejected); });
    a.btnPrint->click();
    // the order-file report of the selected order was previewed
    QCOMPARE(dialogs::Executed().count("TReportPreview"), 1);
    QVERIFY(msgbox::TakeShown().isEmpty());
}

PELMAR_TEST_MAIN(TestFormArchive)
#include "tst_formarchive.moc"
