// The spreadsheet automation against a real LibreOffice: what a workbook
// holds after each operation, and after it was saved and opened again.

#include "officefixture.h"
#include "testsupport.h"

#include "platform/calcautomation.h"

using calc::Area;
using pelmartest::OfficeFixture;

// Checks the spreadsheet automation layer in two groups: address parsing, address formatting and
// column naming are pure functions that never touch the office, while the other slots drive the
// live office held by the fixture and started in initTestCase. Each office slot first passes
// PELMAR_REQUIRE_OFFICE, then opens a fresh one-sheet workbook through newBook, writes through
// range objects, reads the result back through the same API and closes the book, so no slot sees
// another's cells. savedAndReopened adds a round trip through an .xls file in a temporary
// workspace, and newWorkbookSheets changes the application's sheet count for new workbooks.
class TestCalcAutomation : public QObject {
    Q_OBJECT

private:
    // Shared by every office slot; app() and open() on it are only usable once initTestCase has
    // started the office.
    OfficeFixture office;
    // A new workbook with one sheet.
    calc::Workbook newBook()
    {
        auto app = office.app();
        // Set again on every call because newWorkbookSheets changes this application-wide setting;
        // with one sheet, ActiveSheet in each caller is that sheet.
        app.SetSheetsInNewWorkbook(1);
        return app.GetWorkbooks().Add();
    }
    static QString text(const calc::Sheet& sheet, const QString& address)
    {
        // Used where a check wants the cell's contents as a string, so an empty cell compares
        // equal to an empty QString.
        return OfficeFixture::text(sheet, address);
    }

private slots:
    void addresses_data();
    void addresses();
    void columnNames();

    void initTestCase();
    void values_data();
    void values();
    void blockOfTexts();
    void mergedAreas();
    void deletions_data();
    void deletions();
    void rowsAndColumns();
    void unreadableCells();
    void savedAndReopened();
    void newWorkbookSheets();
};

// ---- addresses (no office) -------------------------------------------------------

void TestCalcAutomation::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    // Valid addresses come back absolute and upper-cased, and a reversed block comes back ordered,
    // so C5:A1 gives $A$1:$C$5.
    QTest::addColumn<QString>("normalized"); // FormatAddress of the parsed area
    QTest::newRow("cell") << "B5" << true << "$B$5";
    QTest::newRow("absolute cell") << "$AB$7" << true << "$AB$7";
    QTest::newRow("lower case") << "ab7" << true << "$AB$7";
    QTest::newRow("block") << "A14:Q213" << true << "$A$14:$Q$213";
    QTest::newRow("reversed block") << "C5:A1" << true << "$A$1:$C$5";
    // Rows or columns alone keep just their own part: 7:9 gives $7:$9 with no column letters.
    QTest::newRow("whole row") << "$7:$7" << true << "$7:$7";
    QTest::newRow("rows") << "7:9" << true << "$7:$9";
    QTest::newRow("whole column") << "K:K" << true << "$K:$K";
    // XFD is column 16384, the highest that columnNames checks; XFE is one past it and must fail.
    QTest::newRow("last column") << "XFD1" << true << "$XFD$1";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("letter alone") << "K" << false << "";
    QTest::newRow("number alone") << "7" << false << "";
    // Row numbers start at 1, so row 0 is rejected even though its letters and digits are well
    // formed.
    QTest::newRow("row zero") << "A0" << false << "";
    QTest::newRow("open end") << "A1:" << false << "";
    QTest::newRow("digits first") << "1A" << false << "";
    QTest::newRow("cell and column") << "A1:K" << false << "";
    QTest::newRow("past the last column") << "XFE1" << false << "";
    QTest::newRow("blank inside") << "A 1" << false << "";
    // '@' is the character just before 'A' in ASCII, so a letter range check that is off by one
    // would accept it.
    QTest::newRow("at sign of a failed letter") << "@5" << false << "";
}

void TestCalcAutomation::addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QFETCH(QString, normalized);
    const auto area = calc::ParseAddress(address);
    QCOMPARE(area.has_value(), valid);
    // Only a parsed area is formatted; invalid rows check just that parsing failed.
    if (area)
        QCOMPARE(calc::FormatAddress(*area), normalized);
}

void TestCalcAutomation::columnNames()
{
    // The naming is bijective base 26 with no zero digit: 26 is Z and 27 is AA, 52 = 1·26+26 gives
    // AZ, 53 = 2·26+1 gives BA, and 16384 = 24·676+6·26+4 gives XFD.
    QCOMPARE(calc::ColumnName(1), QStringLiteral("A"));
    QCOMPARE(calc::ColumnName(26), QStringLiteral("Z"));
    QCOMPARE(calc::ColumnName(27), QStringLiteral("AA"));
    QCOMPARE(calc::ColumnName(52), QStringLiteral("AZ"));
    QCOMPARE(calc::ColumnName(53), QStringLiteral("BA"));
    QCOMPARE(calc::ColumnName(16384), QStringLiteral("XFD"));
}

// ---- against the office ------------------------------------------------------------

void TestCalcAutomation::initTestCase()
{
    // Starts the office once for all slots; each office slot checks it again through
    // PELMAR_REQUIRE_OFFICE.
    PELMAR_START_OFFICE(office);
}

void TestCalcAutomation::values_data()
{
    QTest::addColumn<QVariant>("value");
    // "@" is the text number format; any other value is set on the cell before the tested value is
    // written.
    QTest::addColumn<QString>("format"); // the cell's number format before
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("text") << QVariant(QStringLiteral("Аспирин")) << "General" << QVariant(QStringLiteral("Аспирин"));
    // In a General cell a plain number string is stored as a number, so "12.50" reads back as
    // 12.5.
    QTest::newRow("number text") << QVariant(QStringLiteral("12.50")) << "General" << QVariant(12.5);
    QTest::newRow("negative") << QVariant(QStringLiteral("-4")) << "General" << QVariant(-4.0);
    // The same string in a "@" cell stays text, with its trailing zero.
    QTest::newRow("number text in a text cell") << QVariant(QStringLiteral("12.50")) << "@"
                                                << QVariant(QStringLiteral("12.50"));
    // Strings that are not plain numbers stay text, including "01.2027" and the formula-like
    // "=1+1".
    QTest::newRow("price with suffix") << QVariant(QStringLiteral("12.50 р.")) << "General"
                                       << QVariant(QStringLiteral("12.50 р."));
    QTest::newRow("date stays text") << QVariant(QStringLiteral("01.2027")) << "General"
                                     << QVariant(QStringLiteral("01.2027"));
    QTest::newRow("never a formula") << QVariant(QStringLiteral("=1+1")) << "General"
                                     << QVariant(QStringLiteral("=1+1"));
    QTest::newRow("number") << QVariant(3.25) << "General" << QVariant(3.25);
    // An invalid QVariant empties the cell, and the empty cell reads back as an empty string.
    QTest::newRow("empty clears") << QVariant() << "General" << QVariant(QString());
}

void TestCalcAutomation::values()
{
    PELMAR_REQUIRE_OFFICE(office);
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QVariant, stored);
    auto book = newBook();
    auto sheet = book.ActiveSheet();
    auto cell = sheet.GetRange(QStringLiteral("B2"));
    // Writing "old" first means the empty row proves the cell was cleared, not that it was never
    // written.
    QVERIFY(cell.SetValue(QStringLiteral("old")));
    if (format != u"General")
        QVERIFY(cell.SetNumberFormat(format));
    QVERIFY2(cell.SetValue(value), qPrintable(calc::LastError()));
    const auto read = cell.Value();
    QVERIFY(read.has_value());
    QCOMPARE(*read, stored);
    // An empty formula for every row confirms that "=1+1" was stored as text and not as a formula.
    QVERIFY(cell.Formula().isEmpty());
    book.Close();
}

void TestCalcAutomation::blockOfTexts()
{
    PELMAR_REQUIRE_OFFICE(office);
    auto book = newBook();
    auto sheet = book.ActiveSheet();
    // Only column B gets the text format, so the same digits land differently: A2 "1" becomes 1.0
    // while B2 "2.50" and B3 "3" stay strings.
    QVERIFY(sheet.GetRange(QStringLiteral("B2:B3")).SetNumberFormat(QStringLiteral("@")));
    QCOMPARE(sheet.GetRange(QStringLiteral("B2")).NumberFormat(), QStringLiteral("@"));
    auto block = sheet.GetRange(QStringLiteral("A2:C3"));
    QVERIFY2(block.SetValues({{"1", "2.50", "Анальгин"}, {"2", "3"}}), qPrintable(calc::LastError()));
    QCOMPARE(sheet.GetRange(QStringLiteral("A2")).Value(), QVariant(1.0));
    QCOMPARE(sheet.GetRange(QStringLiteral("B2")).Value(), QVariant(QStringLiteral("2.50")));
    QCOMPARE(sheet.GetRange(QStringLiteral("C2")).Value(), QVariant(QStringLiteral("Анальгин")));
    QCOMPARE(sheet.GetRange(QStringLiteral("B3")).Value(), QVariant(QStringLiteral("3")));
    QCOMPARE(sheet.GetRange(QStringLiteral("C3")).Value(), QVariant(QString()));

    QVERIFY(block.SetBorders(calc::border::Continuous, calc::border::Thin));
    const auto borders = block.Borders();
    QVERIFY(borders.has_value());
    QCOMPARE(borders->first, calc::border::Continuous);
    QCOMPARE(borders->second, calc::border::Thin);
    // A2:D3 adds column D, which has no borders, so the mixed block reports no value instead of a
    // pair.
    QVERIFY(!sheet.GetRange(QStringLiteral("A2:D3")).Borders().has_value());
    book.Close();
}

void TestCalcAutomation::mergedAreas()
{
    PELMAR_REQUIRE_OFFICE(office);
    auto book = newBook();
    auto sheet = book.ActiveSheet();
    QVERIFY(sheet.GetRange(QStringLiteral("C5:E5")).Merge());
    // Every cell of the merged area reports itself merged and gives the whole area as its
    // MergeArea.
    for (const char* inside : {"C5", "D5", "E5"}) {
        auto cell = sheet.GetRange(QString::fromLatin1(inside));
        QCOMPARE(cell.MergeCells(), std::optional<bool>(true));
        QCOMPARE(cell.MergeArea().Address(), QStringLiteral("$C$5:$E$5"));
    }
    QCOMPARE(sheet.GetRange(QStringLiteral("F5")).MergeCells(), std::optional<bool>(false));
    // A cell outside any merge is its own one-cell area.
    QCOMPARE(sheet.GetRange(QStringLiteral("F5")).MergeArea().Address(), QStringLiteral("$F$5"));
    // A value put into the whole area goes into its first cell only.
    QVERIFY(sheet.GetRange(QStringLiteral("D5")).SetValue(QStringLiteral("старое")));
    QVERIFY(sheet.GetRange(QStringLiteral("C5:E5")).SetValue(QStringLiteral("Имя")));
    QCOMPARE(text(sheet, QStringLiteral("C5")), QStringLiteral("Имя"));
    QCOMPARE(text(sheet, QStringLiteral("D5")), QString());
    // A block that is no merged area takes the value in every cell.
    QVERIFY(sheet.GetRange(QStringLiteral("C6:D6")).SetValue(QStringLiteral("оба")));
    QCOMPARE(text(sheet, QStringLiteral("D6")), QStringLiteral("оба"));
    book.Close();
}

void TestCalcAutomation::deletions_data()
{
    QTest::addColumn<QString>("address");
    // Each expected row joins columns A to C after one deletion from the 3×3 grid of cell names,
    // with "-" for an empty cell.
    QTest::addColumn<QStringList>("rows"); // rows 1 to 3 afterwards, columns A to C
    QTest::newRow("whole row") << "$2:$2" << QStringList{"a1 b1 c1", "a3 b3 c3", "- - -"};
    QTest::newRow("whole column") << "B:B" << QStringList{"a1 c1 -", "a2 c2 -", "a3 c3 -"};
    // A block wider than it is tall shifts the cells below it up; a block taller than it is wide
    // shifts the cells to its right left.
    QTest::newRow("wide block moves up") << "A2:C2" << QStringList{"a1 b1 c1", "a3 b3 c3", "- - -"};
    // B2 alone moves up: B3's "b3" lands in B2 and B3 empties, while columns A and C stay put.
    QTest::newRow("single cell moves up") << "B2" << QStringList{"a1 b1 c1", "a2 b3 c2", "a3 - c3"};
    QTest::newRow("tall block moves left") << "B2:B3" << QStringList{"a1 b1 c1", "a2 c2 -", "a3 c3 -"};
    QTest::newRow("tall block from column A") << "A2:A3" << QStringList{"a1 b1 c1", "b2 c2 -", "b3 c3 -"};
    // A square block also moves up; nothing lies below row 3, so A2:B3 ends empty.
    QTest::newRow("square block moves up") << "A2:B3" << QStringList{"a1 b1 c1", "- - c2", "- - c3"};
}

void TestCalcAutomation::deletions()
{
    PELMAR_REQUIRE_OFFICE(office);
    QFETCH(QString, address);
    QFETCH(QStringList, rows);
    auto book = newBook();
    auto sheet = book.ActiveSheet();
    QVERIFY(sheet.GetRange(QStringLiteral("A1:C3")).SetValues({{"a1", "b1", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}}));
    QVERIFY2(sheet.GetRange(address).Delete(), qPrintable(calc::LastError()));
    // Builds each row's text from ColumnName plus the row number, marking empty cells "-", and
    // compares it with rows[r - 1].
    for (int r = 1; r <= 3; ++r) {
        QStringList got;
        for (int c = 1; c <= 3; ++c) {
            const QString t = text(sheet, calc::ColumnName(c) + QString::number(r));
            got << (t.isEmpty() ? QStringLiteral("-") : t);
        }
        QCOMPARE(got.join(u' '), rows[r - 1]);
    }
    book.Close();
}

void TestCalcAutomation::rowsAndColumns()
{
    PELMAR_REQUIRE_OFFICE(office);
    auto book = newBook();
    auto sheet = book.ActiveSheet();
    QVERIFY(sheet.GetRange(QStringLiteral("A1:C3")).SetValues({{"a1", "b1", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}}));

    // A row inserted above row 2 is empty; the rows below move down.
    QVERIFY(sheet.GetRange(QStringLiteral("$2:$2")).Insert());
    QCOMPARE(text(sheet, QStringLiteral("A2")), QString());
    // The former row 2 now sits in row 3.
    QCOMPARE(text(sheet, QStringLiteral("A3")), QStringLiteral("a2"));

    int row = 0, column = 0;
    // The data grew from A1:C3 by the inserted row, so the last used cell is row 4, column 3.
    QVERIFY(sheet.LastCell(row, column));
    QCOMPARE(row, 4);
    QCOMPARE(column, 3);

    QVERIFY(sheet.SetRowHeight(4, 30));
    // The size getters return optionals of a floating value, so the checks round before comparing.
    QCOMPARE(qRound(*sheet.RowHeight(4)), 30);
    QVERIFY(sheet.SetColumnWidth(3, 12));
    QCOMPARE(qRound(*sheet.ColumnWidth(3)), 12);

    // An address the sheet cannot hold gives no range.
    QVERIFY(sheet.GetRange(QStringLiteral("Q")).IsNull());
    book.Close();
}

void TestCalcAutomation::unreadableCells()
{
    PELMAR_REQUIRE_OFFICE(office);
    auto book = newBook();
    auto sheet = book.ActiveSheet();
    QVERIFY(sheet.GetRange(QStringLiteral("A1")).SetValue(QStringLiteral("x")));
    // Even with A1 filled and B1 empty, Value on a two-cell range yields no value.
    QVERIFY(!sheet.GetRange(QStringLiteral("A1:B1")).Value().has_value());
    book.Close();
}

void TestCalcAutomation::savedAndReopened()
{
    PELMAR_REQUIRE_OFFICE(office);
    pelmartest::Workspace ws;
    auto book = newBook();
    auto sheet = book.ActiveSheet();
    // "12.50" in a General cell becomes the number 12.5, while "007" in the text-formatted B2
    // keeps its leading zeros after reopening.
    QVERIFY(sheet.GetRange(QStringLiteral("A1:C1")).SetValues({{"Товар", "12.50", "5"}}));
    QVERIFY(sheet.GetRange(QStringLiteral("B2")).SetNumberFormat(QStringLiteral("@")));
    QVERIFY(sheet.GetRange(QStringLiteral("B2")).SetValue(QStringLiteral("007")));
    QVERIFY(sheet.GetRange(QStringLiteral("A3:C3")).Merge());
    QVERIFY(sheet.GetRange(QStringLiteral("A1:C2")).SetBorders(calc::border::Continuous, calc::border::Thin));
    QVERIFY(sheet.SetRowHeight(3, 27));
    QVERIFY(sheet.SetColumnWidth(1, 10));
    QVERIFY(sheet.SetColumnWidth(2, 12));
    QVERIFY(sheet.SetColumnWidth(3, 8));
    const QString saved = ws.file(QStringLiteral("book.xls"));
    QVERIFY2(book.SaveAs(saved), qPrintable(calc::LastError()));
    QVERIFY(book.Close());
    QVERIFY(QFile::exists(saved));

    auto again = office.open(saved);
    QVERIFY2(!again.IsNull(), qPrintable(calc::LastError()));
    auto s = again.ActiveSheet();
    QCOMPARE(s.GetRange(QStringLiteral("A1")).Value(), QVariant(QStringLiteral("Товар")));
    QCOMPARE(s.GetRange(QStringLiteral("B1")).Value(), QVariant(12.5));
    QCOMPARE(s.GetRange(QStringLiteral("B2")).Value(), QVariant(QStringLiteral("007")));
    QCOMPARE(s.GetRange(QStringLiteral("B2")).NumberFormat(), QStringLiteral("@"));
    // B3 lies inside the merged A3:C3, so it reports the whole area after reopening.
    QCOMPARE(s.GetRange(QStringLiteral("B3")).MergeArea().Address(), QStringLiteral("$A$3:$C$3"));
    const auto borders = s.GetRange(QStringLiteral("A1:C2")).Borders();
    QVERIFY(borders.has_value());
    QCOMPARE(*borders, std::make_pair(calc::border::Continuous, calc::border::Thin));
    QCOMPARE(qRound(*s.RowHeight(3)), 27);
    QCOMPARE(qRound(*s.ColumnWidth(1)), 10);
    QCOMPARE(qRound(*s.ColumnWidth(2)), 12);
    QCOMPARE(qRound(*s.ColumnWidth(3)), 8);
    again.Close();
}

void TestCalcAutomation::newWorkbookSheets()
{
    PELMAR_REQUIRE_OFFICE(office);
    auto app = office.app();
    QVERIFY(app.SetSheetsInNewWorkbook(3));
    auto book = app.GetWorkbooks().Add();
    QCOMPARE(book.Worksheets().Count(), 3);
    // The office that the program starts speaks Russian, whatever the locale.
    QCOMPARE(book.Worksheets().Item(1).Name(), QStringLiteral("Лист1"));
    auto second = book.Worksheets().Item(2);
    QVERIFY(second.Activate());
    // Activating the second sheet makes it the one ActiveSheet returns.
    QCOMPARE(book.ActiveSheet().Name(), second.Name());
    QVERIFY(book.Worksheets().Item(4).IsNull());
    book.Close();
    // Puts the count back to one and checks that a second change also takes effect on the next
    // Add.
    QVERIFY(app.SetSheetsInNewWorkbook(1));
    book = app.GetWorkbooks().Add();
    QCOMPARE(book.Worksheets().Count(), 1);
    book.Close();
}

PELMAR_TEST_MAIN(TestCalcAutomation)
#include "tst_calcautomation.moc"
