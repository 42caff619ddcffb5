// The price-list and order exports, run as the order form runs them against
// a real LibreOffice; the saved workbook is opened again and its cells,
// formats, merges and row heights checked.

#include "officefixture.h"
#include "stockfixture.h"
#include <QToolButton>
#include "testfiles.h"
#include "testsupport.h"

#include "docs/excelexport.h"
#include "platform/msgbox.h"

#include <QStatusBar>

using pelmartest::OfficeFixture;
using pelmartest::Workspace;

namespace {

// Name;Party;Series;GroupCod;Maker;DateBefore;EdIzm;InPack;StockQnt;GosPrc;
// BasePrc;Field12;NDS;GNFlag;NewFlag;WarCod;DollarFlag;BeforeFlag;DopInfo
const QString kPriceList = QStringLiteral(
    "!01.07.2006;28.5\n"
    ".Антибиотики;002\n"
    "Амоксициллин;P1;S1;002;Биохим;06.2027;уп;16;5;;100.00;X12;10;1;0;1001;0;0;Рецепт\n"
    "?служебная строка\n"
    ".Перевязка;007;\n"
    "Бинт;P3;S3;007;Медфарм;03.2027;шт;1;0;;5.50;;20;0;0;1003;0;0;\n"
    "Аскорбинка;P5;S5;004;Витамакс;;уп;1;50;;1.00;;0;1;1;1005;0;0;\n"
    ".Витамины;004\n"
    "\x01\n"
    "Лишний;P9;S9;004;Никто;;уп;1;1;;9.00;;0;0;0;1009;0;0;\n");

// Prices with KA 0.1, KB1 0.01, KB2 30: "по факту" is 1.1 times the base
// price, at 30 days of deferral 1.4 times.
const QStringList kPricing{"[Setting]", "KA=0.1", "KB1=0.01", "KB2=30", "KC=0", "Fin=0"};

// Two names of different lengths for the row-height check in order(): against the template's
// 15-high table row and its 30-character name area, the long name's row is expected 45 high and
// the short name's 30.
const QString kLongName = QStringLiteral("Амоксициллин + клавулановая кислота, таблетки покрытые оболочкой 875 мг N14");
const QString kShortName = QStringLiteral("Бинт марлевый стерильный 10х16");

// Header fields 1 to 11, then order lines of 11 fields, each ended by ";".
QString orderFile(const QStringList& lines)
{
    // The "!" marks the header line; with no order lines the text ends at the header's newline,
    // otherwise a newline also closes the last line, so both cases end in exactly one newline.
    return QStringLiteral("!20;01.02.2026;Аптека Берёзка;ул. Лесная, 1;123-45-67;Первая;Вторая;;;;;\n") +
           lines.join(u'\n') + (lines.isEmpty() ? QString() : QStringLiteral("\n"));
}

// Each line's fields: number, name, maker, price, six consignee quantities (only the first two
// set) and the amount; the amounts are written with a space as thousands separator and come out as
// plain numbers, e.g. "1 005.00" as 1005.
const QStringList kTwoLines{
    QStringLiteral("1;%1;Биохим;12.50 р.;2;3;;;;;62.50;").arg(kLongName),
    QStringLiteral("2;%1;Медфарм;1 005.00 р.;1;;;;;;1 005.00;").arg(kShortName),
};

} // namespace

// Each test builds its own workspace and template, runs an export as the program does, then
// reopens a copy of the saved workbook through the shared office connection and reads its cells.
class TestExcelExport : public QObject {
    Q_OBJECT

private:
    // One office connection for the whole run, started in initTestCase and required again before
    // every test.
    OfficeFixture office;
    // The status bar the exports report to; init clears it so currentMessage shows only the
    // current test's message.
    QStatusBar status;

    // One sheet per new workbook, so ActiveSheet in the templates is the only sheet that gets
    // saved.
    calc::Workbook newBook()
    {
        auto app = office.app();
        app.SetSheetsInNewWorkbook(1);
        return app.GetWorkbooks().Add();
    }

    // A price-list template: a title, the three header cells' captions and
    // the table's captions in row 13.
    QString priceTemplate(const Workspace& ws)
    {
        // Row 13 holds the captions, so the exported rows start at 14; B4's "старое" shows whether
        // the export overwrites or clears the dollar cell.
        auto book = newBook();
        auto sheet = book.ActiveSheet();
        sheet.GetRange(QStringLiteral("A1")).SetValue(QStringLiteral("Прайс-лист"));
        sheet.GetRange(QStringLiteral("B4")).SetValue(QStringLiteral("старое"));
        sheet.GetRange(QStringLiteral("A13:C13")).SetValues({{"Наименование", "Производитель", "Цена"}});
        const QString path = ws.file(QStringLiteral("priceKvr.xlt"));
        book.SaveAs(path);
        book.Close();
        return path;
    }

    // An order template: header placeholders in rows 1 to 3, the marker row
    // 4, the table row 5 (with the name in the merged area C5:E5, 10, 12
    // and 8 characters wide, and a formula in N5), an empty row 6, ".Fields"
    // in row 7 and the key list below it.
    QString orderTemplate(const Workspace& ws, bool withMarker = true)
    {
        auto book = newBook();
        auto sheet = book.ActiveSheet();
        // Writes a block of rows at an address; each inner list is one row, and its length has to
        // match the range's width.
        auto put = [&](const char* address, const QList<QStringList>& rows) {
            sheet.GetRange(QString::fromLatin1(address)).SetValues(rows);
        };
        // Header placeholders: key 1 and key 099 read from the header, key 40 has source 0, key 41
        // an empty source, key 77 no entry at all and key 0 no entry either; B2's spaces around
        // the key test trimming.
        put("A1:E1", {{"Заказ №", "~1", "~2", "~099", "~40"}});
        put("A2:E2", {{"Покупатель", " ~3 ", "~77", "~41", "~0"}});
        // F3 to K3 carry the six consignee captions (~6 to ~11), followed by three fixed captions
        // that move left when consignee columns are removed.
        put("A3:N3", {{"№", "Ед.", "Наименование", "", "", "~6", "~7", "~8", "~9", "~10", "~11", "Сумма", "Цена",
                        "Пять"}});
        if (withMarker)
            put("A4", {{".Tbl"}});
        // The table row: A is the line number, C the name, F to K the six quantities, L the
        // amount, M the price, N a formula and O key 42, whose source 11 is past an order line's
        // last field.
        put("A5:O5", {{"~20", "шт", "~21", "", "", "~24", "~25", "~26", "~27", "~28", "~29", "~30", "~31", "",
                        "~42"}});
        sheet.GetRange(QStringLiteral("N5")).SetFormula(QStringLiteral("=2+3"));
        // Merged after SetValues so only C5 keeps the name placeholder; the 10+12+8 widths set
        // next give the 30 characters the name is wrapped into.
        sheet.GetRange(QStringLiteral("C5:E5")).Merge();
        sheet.SetColumnWidth(3, 10);
        sheet.SetColumnWidth(4, 12);
        sheet.SetColumnWidth(5, 8);
        sheet.SetRowHeight(5, 15);
        put("A7", {{".Fields"}});
        // Each pair is a key and its source field. Header sources count from 1 (key 1 → "20", the
        // header's first field), table sources from 0 (key 20 → the line number, key 21 → the
        // name, key 24 → the first quantity).
        const QList<QStringList> keys{{"1", "1"},   {"2", "2"},   {"99", "2"},  {"40", "0"},  {"41", ""},
                                      {"3", "3"},   {"6", "6"},   {"7", "7"},   {"8", "8"},   {"9", "9"},
                                      {"10", "10"}, {"11", "11"}, {"20", "0"},  {"21", "1"},  {"24", "4"},
                                      {"25", "5"},  {"26", "6"},  {"27", "7"},  {"28", "8"},  {"29", "9"},
                                      {"30", "-2"}, {"31", "3"},  {"42", "11"}};
        // With 23 pairs the list fills A8:B30, so order() checks A30 to see that the whole list is
        // gone.
        sheet.GetRange(QStringLiteral("A8:B%1").arg(7 + keys.size())).SetValues(keys);
        const QString path = ws.file(QStringLiteral("orderKvr.xlt"));
        book.SaveAs(path);
        book.Close();
        return path;
    }

    // The saved workbook, opened from a copy (the export leaves it open).
    calc::Sheet saved(const Workspace& ws, const QString& name)
    {
        // The export keeps the saved file open, so the check reads a copy; the old copy is removed
        // first because QFile::copy does not overwrite an existing file.
        const QString copy = ws.file(QStringLiteral("check-") + name);
        QFile::remove(copy);
        if (!QFile::copy(ws.file(name), copy))
            return calc::Sheet();
        // Kept in a member so cleanup closes it even when a check fails; a test that calls saved
        // twice has to close the first workbook itself.
        m_open = office.open(copy);
        return m_open.ActiveSheet();
    }
    calc::Workbook m_open;

    static QString text(const calc::Sheet& sheet, const QString& address)
    {
        return OfficeFixture::text(sheet, address);
    }

    void exportPrices(const Workspace& ws, const QString& prices)
    {
        // The template is built afresh on every call, so each export starts from the untouched
        // priceKvr.xlt.
        ws.writeText(QStringLiteral("WaresCus.txt"), prices);
        ExportPriceList(ws.file(QStringLiteral("WaresCus.txt")), priceTemplate(ws), ws.file(QStringLiteral("priceKvr.xls")),
                        &status, msgbox::Teller(), ws.file(QStringLiteral("Pelmar.ini")));
    }

    void exportOrder(const Workspace& ws, const QString& templ, const QString& order, int consignees)
    {
        // A null order writes no file at all, which is how orderFileMissing gets a missing
        // Order.txt; orderFile({}) still gives a header line.
        if (!order.isNull())
            ws.writeText(QStringLiteral("Order.txt"), order);
        ExportOrder(ws.file(QStringLiteral("Order.txt")), templ, ws.file(QStringLiteral("orderKvr.xls")), consignees,
                    &status, msgbox::Teller(), ws.file(QStringLiteral("Pelmar.ini")));
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void priceListLayout_data();
    void priceListLayout();
    void priceListHeaderAndTable();
    void priceListWithoutHeaderLine();
    void priceListFileMissing();

    void order();
    void orderQuantityColumns_data();
    void orderQuantityColumns();
    void orderWithoutLines();
    void orderTemplateWithoutTable();
    void orderFileWithoutHeader();
    void orderFieldsRenumbered();
    void orderFileMissing();

    void demoTemplates();
    void orderFormButtons();
};

// Started once for the whole run; each test then only requires the running office in init.
void TestExcelExport::initTestCase()
{
    PELMAR_START_OFFICE(office);
}

void TestExcelExport::init()
{
    PELMAR_REQUIRE_OFFICE(office);
    // Clears anything the previous test left behind, such as message boxes not yet taken, before
    // the status message is cleared too.
    pelmartest::resetHooks();
    status.clearMessage();
}

void TestExcelExport::cleanup()
{
    // Closes the workbook from the last saved call, so no copy stays open in the office between
    // tests.
    if (!m_open.IsNull())
        m_open.Close();
}

// ---- price list ----------------------------------------------------------------------

void TestExcelExport::priceListLayout_data()
{
    // Each entry is a field number or a setting name, then a column letter or a number, as in the
    // ini's [Column] section.
    QTest::addColumn<QStringList>("column");   // [Column] lines
    QTest::addColumn<QStringList>("expected"); // "cell=text"; an empty text: an empty cell
    // Field 1 is the name, 5 the maker, 11 the base price and 12 Field12. The prices are the base
    // times 1.1, e.g. 100 → 110.00 and 5.50 → 6.05. Only three wares come out, so row 17 stays
    // empty, and with four keys the table ends at D.
    QTest::newRow("name, maker, price")
        << QStringList{"1=A", "5=B", "11=C", "12=D"}
        << QStringList{"A14=Амоксициллин", "B14=Биохим", "C14=110.00 р.", "D14=X12", "A15=Бинт", "C15=6.05 р.",
                       "A16=Аскорбинка", "B16=Витамакс", "C16=1.10 р.", "A17=", "E14="};
    // NumPP numbers the rows 1, 2, 3 in their own column, independently of the fields.
    QTest::newRow("running number") << QStringList{"NumPP=A", "1=B"}
                                    << QStringList{"A14=1", "B14=Амоксициллин", "A15=2", "B15=Бинт", "A16=3", "A17="};
    // With the two keys 1=A and 5=C only A and B are filled: B shows the name because no key names
    // it, and C, the maker's letter, stays empty.
    QTest::newRow("unnamed column shows the name")
        << QStringList{"1=A", "5=C"} << QStringList{"A14=Амоксициллин", "B14=Амоксициллин", "C14="};
    QTest::newRow("no key on A, one past the table") << QStringList{"5=B", "11=C"}
                                                     << QStringList{"A14=Амоксициллин", "B14=Биохим", "C14="};
    // "b" is not taken as column B, so B, with no key naming it, shows the name.
    QTest::newRow("lower-case letter only counts")
        << QStringList{"1=A", "5=b"} << QStringList{"A14=Амоксициллин", "B14=Амоксициллин", "C14="};
    // At the 30-day deferral the factor is 1 + 0.1 + 0.01·30 = 1.4, so 100 → 140.00, 5.50 → 7.70
    // and 1.00 → 1.40.
    QTest::newRow("price at the longest deferral") << QStringList{"11=A", "TypePrice=1"}
                                                   << QStringList{"A14=140.00 р.", "A15=7.70 р.", "A16=1.40 р."};
    // The base price unchanged and without the currency suffix; the cell holds a number, so 5.50
    // reads back as 5.5.
    QTest::newRow("base price as a number") << QStringList{"11=A", "TypePrice=2"}
                                            << QStringList{"A14=100", "A15=5.5"};
    QTest::newRow("base price in the text column") << QStringList{"11=A", "TypePrice=2", "Prc=A"}
                                                   << QStringList{"A14=100.00", "A15=5.50", "A16=1.00"};
    // Num1=3 starts the table at row 3 instead of row 14, so the three wares take rows 3 to 5 and
    // field 16, the ware code, goes to B.
    QTest::newRow("other first row") << QStringList{"Num1=3", "1=A", "16=B"}
                                     << QStringList{"A3=Амоксициллин", "B3=1001", "A5=Аскорбинка", "A6="};
}

void TestExcelExport::priceListLayout()
{
    QFETCH(QStringList, column);
    QFETCH(QStringList, expected);
    Workspace ws;
    // The pricing section comes first, then [Column] with the row's entries, written as the
    // workspace's Pelmar.ini.
    ws.writeIni(kPricing + QStringList{"[Column]"} + column);
    exportPrices(ws, kPriceList);
    QVERIFY(msgbox::TakeShown().isEmpty());
    auto sheet = saved(ws, QStringLiteral("priceKvr.xls"));
    QVERIFY(!sheet.IsNull());
    for (const QString& cell : expected) {
        const QString address = cell.section(u'=', 0, 0);
        // section(u'=', 1) takes everything after the first "=", so an expected text could itself
        // hold "=".
        QCOMPARE(text(sheet, address), cell.section(u'=', 1));
    }
}

void TestExcelExport::priceListHeaderAndTable()
{
    Workspace ws;
    // Prc and Before set text formatting on columns C and D; Date, Email and Dollar place header
    // values in B2 to B4, the e-mail coming from the [Letter] section.
    ws.writeIni(kPricing + QStringList{"[Column]", "1=A", "5=B", "11=C", "Prc=C", "Before=D", "6=D", "Date=B2",
                                       "Email=B3", "Dollar=B4", "[Letter]", "Email1=zakaz@apteka.ru"});
    exportPrices(ws, kPriceList);
    // Three records: the group lines starting with ".", the "?" line and the record after the
    // "\x01" line are not counted.
    QCOMPARE(status.currentMessage(), QStringLiteral("Обработано записей : 3"));
    auto sheet = saved(ws, QStringLiteral("priceKvr.xls"));
    QCOMPARE(text(sheet, QStringLiteral("A1")), QStringLiteral("Прайс-лист"));
    QCOMPARE(text(sheet, QStringLiteral("B2")), QStringLiteral("01.07.2006"));
    QCOMPARE(text(sheet, QStringLiteral("B3")), QStringLiteral("zakaz@apteka.ru"));
    QCOMPARE(text(sheet, QStringLiteral("B4")), QStringLiteral("28.5"));
    // Text format on the header cells and on the table cells of the Prc and Before columns, so
    // "06.2027" and the prices stay as written.
    for (const char* cell : {"B2", "B3", "B4", "C14", "C16", "D14", "D16"})
        QCOMPARE(sheet.GetRange(QString::fromLatin1(cell)).NumberFormat(), QStringLiteral("@"));
    // Row 17 lies past the table, so its format is left as it was.
    QVERIFY(sheet.GetRange(QStringLiteral("C17")).NumberFormat() != u"@");
    QCOMPARE(text(sheet, QStringLiteral("D14")), QStringLiteral("06.2027"));
    // Аскорбинка has no DateBefore, so its cell is empty but still text-formatted, as the loop
    // above checks.
    QCOMPARE(text(sheet, QStringLiteral("D16")), QString());

    // The table and nothing more is bordered with thin continuous lines.
    const auto table = sheet.GetRange(QStringLiteral("A14:D16")).Borders();
    QVERIFY(table.has_value());
    QCOMPARE(*table, std::make_pair(calc::border::Continuous, calc::border::Thin));
    // One row past the table and one column past it carry no border.
    QCOMPARE(sheet.GetRange(QStringLiteral("A17")).Borders()->first, calc::border::None);
    QCOMPARE(sheet.GetRange(QStringLiteral("E14")).Borders()->first, calc::border::None);
}

void TestExcelExport::priceListWithoutHeaderLine()
{
    Workspace ws;
    ws.writeIni(kPricing + QStringList{"[Column]", "NumPP=A", "1=B", "Dollar=B4", "Date=B2"});
    // Without the "!" line the first line, "Первая строка;1;", is read as a ware: the wares shift
    // down a row and the running number reaches 4 in row 17.
    exportPrices(ws, kPriceList.mid(kPriceList.indexOf(u'\n') + 1).prepend(QStringLiteral("Первая строка;1;\n")));
    auto sheet = saved(ws, QStringLiteral("priceKvr.xls"));
    QCOMPARE(text(sheet, QStringLiteral("B14")), QStringLiteral("Первая строка"));
    QCOMPARE(text(sheet, QStringLiteral("B15")), QStringLiteral("Амоксициллин"));
    QCOMPARE(text(sheet, QStringLiteral("A17")), QStringLiteral("4"));
    // No header means no date and no dollar rate: B4's "старое" from the template is cleared
    // rather than kept.
    QCOMPARE(text(sheet, QStringLiteral("B4")), QString());
    QCOMPARE(text(sheet, QStringLiteral("B2")), QString());
}

void TestExcelExport::priceListFileMissing()
{
    Workspace ws;
    ws.writeIni(kPricing + QStringList{"[Column]", "1=A", "Date=B2"});
    // No WaresCus.txt is written, so the export hits the missing file at once.
    ExportPriceList(ws.file(QStringLiteral("WaresCus.txt")), priceTemplate(ws), ws.file(QStringLiteral("priceKvr.xls")),
                    &status, msgbox::Teller(), ws.file(QStringLiteral("Pelmar.ini")));
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Ошибка при открытии файла ") + ws.file(QStringLiteral("WaresCus.txt")));
    // The template's copy is saved untouched.
    auto sheet = saved(ws, QStringLiteral("priceKvr.xls"));
    QCOMPARE(text(sheet, QStringLiteral("A13")), QStringLiteral("Наименование"));
    QCOMPARE(text(sheet, QStringLiteral("A14")), QString());
    QCOMPARE(text(sheet, QStringLiteral("B2")), QString());
}

// ---- order -----------------------------------------------------------------------------

void TestExcelExport::order()
{
    Workspace ws;
    // An empty ini: no [ColumnOrd] entries, so every field keeps its own number.
    ws.writeIni({});
    exportOrder(ws, orderTemplate(ws), orderFile(kTwoLines), 2);
    QVERIFY(msgbox::TakeShown().isEmpty());
    auto sheet = saved(ws, QStringLiteral("orderKvr.xls"));
    QVERIFY(!sheet.IsNull());

    // Placeholders outside the table take the header's fields; a key with
    // leading zeros is the same key; a source of 0, an empty source and a
    // missing key empty the cell.
    const QStringList header{"A1=Заказ №",  "B1=20", "C1=01.02.2026", "D1=01.02.2026", "E1=",
                             "B2=Аптека Берёзка", "C2=", "D2=",            "E2=",
                             "F3=Первая",   "G3=Вторая", "H3=Сумма", "I3=Цена", "J3=Пять"};
    // The marker row is gone: the order lines start in row 4, the columns
    // of consignees 3 to 6 are gone, so amount, price and formula moved to
    // H, I and J.
    const QStringList lines{"A4=1", "B4=шт", "C4=" + kLongName, "D4=", "F4=2", "G4=3", "H4=62.5", "I4=12.50р.",
                            "J4=5", "K4=", "A5=2", "B5=шт", "C5=" + kShortName, "F5=1", "G5=", "H5=1005",
                            "I5=1005.00р.", "J5=5",
                            // the empty row, then what was ".Fields" and the list: column A and B removed
                            "A6=", "A7=", "B7=", "A8=", "B8=", "A30="};
    for (const QString& cell : header + lines)
        QCOMPARE(text(sheet, cell.section(u'=', 0, 0)), cell.section(u'=', 1));
    // The formula's result 5 is in J4, but the cell no longer holds a formula.
    QVERIFY(sheet.GetRange(QStringLiteral("J4")).Formula().isEmpty());

    // The name's area is merged again in each row, and the row grows by the
    // lines that the name needs in the area's 30 characters.
    QCOMPARE(sheet.GetRange(QStringLiteral("D4")).MergeArea().Address(), QStringLiteral("$C$4:$E$4"));
    QCOMPARE(sheet.GetRange(QStringLiteral("E5")).MergeArea().Address(), QStringLiteral("$C$5:$E$5"));
    QCOMPARE(qRound(*sheet.RowHeight(4)), 45);
    QCOMPARE(qRound(*sheet.RowHeight(5)), 30);
    // Row 6 is the empty row that followed the table; only order lines get the name area merged.
    QCOMPARE(sheet.GetRange(QStringLiteral("C6")).MergeCells(), std::optional<bool>(false));
}

void TestExcelExport::orderQuantityColumns_data()
{
    QTest::addColumn<int>("consignees");
    QTest::addColumn<QStringList>("expected");
    // Of the six consignee columns F to K the first n stay and 6 − n are removed: with one, the
    // amount moves to G; with six, nothing is removed and it stays in L.
    QTest::newRow("one") << 1 << QStringList{"F3=Первая", "G3=Сумма", "F4=2", "G4=62.5"};
    QTest::newRow("two") << 2 << QStringList{"F3=Первая", "G3=Вторая", "H3=Сумма", "G4=3"};
    QTest::newRow("six") << 6 << QStringList{"F3=Первая", "G3=Вторая", "K3=", "L3=Сумма", "L4=62.5"};
}

void TestExcelExport::orderQuantityColumns()
{
    QFETCH(int, consignees);
    QFETCH(QStringList, expected);
    Workspace ws;
    ws.writeIni({});
    exportOrder(ws, orderTemplate(ws), orderFile(kTwoLines), consignees);
    auto sheet = saved(ws, QStringLiteral("orderKvr.xls"));
    for (const QString& cell : expected)
        QCOMPARE(text(sheet, cell.section(u'=', 0, 0)), cell.section(u'=', 1));
}

void TestExcelExport::orderWithoutLines()
{
    Workspace ws;
    ws.writeIni({});
    // orderFile({}) gives the header line alone, so the header is filled but the table gets no
    // lines.
    exportOrder(ws, orderTemplate(ws), orderFile({}), 2);
    QVERIFY(msgbox::TakeShown().isEmpty());
    auto sheet = saved(ws, QStringLiteral("orderKvr.xls"));
    QCOMPARE(text(sheet, QStringLiteral("B1")), QStringLiteral("20"));
    QCOMPARE(text(sheet, QStringLiteral("F3")), QStringLiteral("Первая"));
    // Marker row and table row both gone: the empty row 6 is now row 4.
    QCOMPARE(text(sheet, QStringLiteral("A4")), QString());
    QCOMPARE(text(sheet, QStringLiteral("B4")), QString());
    // With no order lines no row is merged, not even where the table row was.
    QCOMPARE(sheet.GetRange(QStringLiteral("C4")).MergeCells(), std::optional<bool>(false));
}

void TestExcelExport::orderTemplateWithoutTable()
{
    Workspace ws;
    ws.writeIni({});
    // Without ".Tbl" the exporter finds no table, so the key 20 with source 0 empties A5 and key
    // 21 reads the header's first field.
    exportOrder(ws, orderTemplate(ws, false), orderFile(kTwoLines), 2);
    auto sheet = saved(ws, QStringLiteral("orderKvr.xls"));
    QCOMPARE(text(sheet, QStringLiteral("B1")), QStringLiteral("20"));
    // No row inserted and none deleted: the table row stays row 5 and its
    // placeholders are read as header placeholders.
    QCOMPARE(text(sheet, QStringLiteral("A5")), QString());          // source 0
    QCOMPARE(text(sheet, QStringLiteral("C5")), QStringLiteral("20")); // source 1
    QCOMPARE(text(sheet, QStringLiteral("B5")), QStringLiteral("шт"));
    QCOMPARE(text(sheet, QStringLiteral("A6")), QString());
}

void TestExcelExport::orderFileWithoutHeader()
{
    Workspace ws;
    ws.writeIni({});
    // The lines alone, with no "!" header line, make the file's format invalid.
    exportOrder(ws, orderTemplate(ws), kTwoLines.join(u'\n'), 2);
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, msgbox::Kind::Simple);
    QCOMPARE(shown[0].text, QStringLiteral("Неверный формат файла данных."));
    auto sheet = saved(ws, QStringLiteral("orderKvr.xls"));
    // Nothing filled; only the key list is gone.
    QCOMPARE(text(sheet, QStringLiteral("B1")), QStringLiteral("~1"));
    QCOMPARE(text(sheet, QStringLiteral("A4")), QStringLiteral(".Tbl"));
    QCOMPARE(text(sheet, QStringLiteral("K3")), QStringLiteral("~11"));
    QCOMPARE(text(sheet, QStringLiteral("A7")), QString());
    QCOMPARE(text(sheet, QStringLiteral("A8")), QString());
}

void TestExcelExport::orderFieldsRenumbered()
{
    Workspace ws;
    // [ColumnOrd] swaps field numbers 3 and 10 for both the header and the order lines.
    ws.writeIni({"[ColumnOrd]", "3=10", "10=3"});
    exportOrder(ws, orderTemplate(ws), orderFile(kTwoLines), 2);
    auto sheet = saved(ws, QStringLiteral("orderKvr.xls"));
    // Slot 10 holds the price now: both the amount's and the price's cells show it.
    QCOMPARE(text(sheet, QStringLiteral("H4")), QStringLiteral("12.50р."));
    QCOMPARE(text(sheet, QStringLiteral("I4")), QStringLiteral("12.50р."));
    QCOMPARE(text(sheet, QStringLiteral("I5")), QStringLiteral("1005.00р."));
}

void TestExcelExport::orderFileMissing()
{
    Workspace ws;
    ws.writeIni({});
    // With a null order no file is written, so the export reports the missing Order.txt.
    exportOrder(ws, orderTemplate(ws), QString(), 2);
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Ошибка при открытии файла ") + ws.file(QStringLiteral("Order.txt")));
    auto sheet = saved(ws, QStringLiteral("orderKvr.xls"));
    QCOMPARE(text(sheet, QStringLiteral("B1")), QStringLiteral("~1"));
    QCOMPARE(text(sheet, QStringLiteral("K3")), QStringLiteral("~11"));
    // Nothing was read, so even the key list is left in the saved copy.
    QCOMPARE(text(sheet, QStringLiteral("A7")), QStringLiteral(".Fields"));
}

// The templates and the layout that the demo workspace ships.
void TestExcelExport::demoTemplates()
{
    // The demo's own templates and Pelmar.ini, with its own pricing and layout; kPricing is not
    // written here.
    const QString demo = QStringLiteral(PELMAR_SOURCE_DIR "/demo/");
    Workspace ws;
    ws.writeText(QStringLiteral("WaresCus.txt"), kPriceList);
    ExportPriceList(ws.file(QStringLiteral("WaresCus.txt")), demo + QStringLiteral("Report/priceKvr.xlt"),
                    ws.file(QStringLiteral("priceKvr.xls")), &status, msgbox::Teller(), demo + QStringLiteral("Pelmar.ini"));
    QVERIFY(msgbox::TakeShown().isEmpty());
    auto prices = saved(ws, QStringLiteral("priceKvr.xls"));
    // I14 expects 105.00 from a base price of 100, so the demo's ini prices differently from
    // kPricing.
    const QStringList priceCells{"A2=Дата:", "B2=01.07.2006", "B4=28.5", "A13=№", "A14=1", "B14=Амоксициллин",
                                 "C14=Биохим", "D14=06.2027", "E14=уп", "F14=16", "G14=5", "H14=10",
                                 "I14=105.00", "J14=0", "A16=3", "B16=Аскорбинка", "A17="};
    for (const QString& cell : priceCells)
        QCOMPARE(text(prices, cell.section(u'=', 0, 0)), cell.section(u'=', 1));
    QCOMPARE(prices.GetRange(QStringLiteral("I15")).NumberFormat(), QStringLiteral("@"));
    QVERIFY(prices.GetRange(QStringLiteral("A14:J16")).Borders().has_value());
    // Closed before the next saved call replaces m_open, which would otherwise leave this workbook
    // open.
    m_open.Close();

    ws.writeText(QStringLiteral("Order.txt"), orderFile(kTwoLines));
    ExportOrder(ws.file(QStringLiteral("Order.txt")), demo + QStringLiteral("Report/orderKvr.xlt"),
                ws.file(QStringLiteral("orderKvr.xls")), 2, &status, msgbox::Teller(), demo + QStringLiteral("Pelmar.ini"));
    QVERIFY(msgbox::TakeShown().isEmpty());
    auto order = saved(ws, QStringLiteral("orderKvr.xls"));
    // In the demo order template the header fills B1 to B4, the captions sit in row 6 and the
    // lines start in row 7.
    const QStringList orderCells{"B1=20", "D1=01.02.2026", "B2=Аптека Берёзка", "B3=ул. Лесная, 1", "B4=123-45-67",
                                 "F6=Первая", "G6=Вторая", "H6=Сумма", "A7=1", "B7=" + kLongName, "D7=Биохим",
                                 "E7=12.50р.", "F7=2", "G7=3", "H7=62.5", "A8=2", "A9=", "A10=", "A11="};
    for (const QString& cell : orderCells)
        QCOMPARE(text(order, cell.section(u'=', 0, 0)), cell.section(u'=', 1));
    // money shows two decimals, as a printed order has it
    for (const QString& cell : {QStringLiteral("E8"), QStringLiteral("H8")})
        QCOMPARE(order.GetRange(cell).NumberFormat(), QStringLiteral("0.00"));
    // The demo's name area is B:C; checking from C8 shows the second line's merge as well.
    QCOMPARE(order.GetRange(QStringLiteral("C8")).MergeArea().Address(), QStringLiteral("$B$8:$C$8"));
    QVERIFY(order.GetRange(QStringLiteral("A7:H8")).Borders().has_value());
}

// The order form's two export buttons on the demo's templates: the workbooks
// land in the price-list folder and the intermediate order file is gone; a
// file of its name the user keeps is neither read nor written nor deleted.
void TestExcelExport::orderFormButtons()
{
    const QString demo = QStringLiteral(PELMAR_SOURCE_DIR "/demo/");
    Workspace ws;
    ws.mkdir(QStringLiteral("Ord"));
    ws.mkdir(QStringLiteral("Out"));
    ws.writeText(QStringLiteral("WaresCus.txt"), stockfixture::PriceList());
    // LocalDir puts the saved workbooks in Out; InFile names Order.txt, the file the user already
    // has; Num1=14 keeps the table in row 14.
    ws.writeIni(stockfixture::Ini({"[PriceList]", "LocalDir=.\\Out", "PriceXLT=" + demo + "Report/priceKvr.xlt",
                                   "[Order]", "OrderXLT=" + demo + "Report/orderKvr.xlt", "InFile=Order.txt",
                                   "[Column]", "Num1=14", "NumPP=A", "1=B", "5=C"}));
    // A copy of the price list also lies in the price-list folder Out.
    ws.writeBytes(QStringLiteral("Out/WaresCus.txt"), ws.readBytes(QStringLiteral("WaresCus.txt")));
    ws.writeBytes(QStringLiteral("Order.txt"), "the user's own\r\n");
    auto form = stockfixture::Open();
    // The first ware gets a quantity of 3 for the first consignee, so the order holds exactly one
    // line.
    form->Wares().Ware(0).Qnt.Set(0, QStringLiteral("3"));

    form->btnExcel->click();
    QVERIFY(msgbox::TakeShown().isEmpty());
    // Copied to the workspace root, since saved reads the named file from there.
    QVERIFY(QFile::copy(ws.file(QStringLiteral("Out/priceKvr.xls")), ws.file(QStringLiteral("priceKvr.xls"))));
    auto prices = saved(ws, QStringLiteral("priceKvr.xls"));
    QCOMPARE(text(prices, QStringLiteral("A14")), QStringLiteral("1"));
    QCOMPARE(text(prices, QStringLiteral("B14")), form->Wares().Ware(0).Name());
    m_open.Close();

    form->btnOrderExcel->click();
    QVERIFY(msgbox::TakeShown().isEmpty());
    QVERIFY(QFile::copy(ws.file(QStringLiteral("Out/orderKvr.xls")), ws.file(QStringLiteral("orderKvr.xls"))));
    auto order = saved(ws, QStringLiteral("orderKvr.xls"));
    QCOMPARE(text(order, QStringLiteral("A7")), QStringLiteral("1"));
    QCOMPARE(text(order, QStringLiteral("B7")), form->Wares().Ware(0).Name());
    // The quantity set on the form reaches the first consignee's column; the order has no second
    // line.
    QCOMPARE(text(order, QStringLiteral("F7")), QStringLiteral("3"));
    QCOMPARE(text(order, QStringLiteral("A8")), QString());
    // The program wrote its order under another name: the user's Order.txt is unchanged, byte for
    // byte.
    QCOMPARE(ws.readBytes(QStringLiteral("Order.txt")), QByteArray("the user's own\r\n"));
    // nothing of the program's own left behind (the office keeps lock files of its own)
    QCOMPARE(pelmartest::hiddenFiles(ws.path()).filter(QStringLiteral(".~pelmar-")), QStringList());
    m_open.Close();
    // Closes the form and drops the quantity change instead of saving it.
    stockfixture::CloseWithoutSaving(form);
}

PELMAR_TEST_MAIN(TestExcelExport)
#include "tst_excelexport.moc"
