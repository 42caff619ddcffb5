// The order-file and notice-file reports: the rows, total and comment that
// a file prints, the title's number, date, buyer and consignee, the pages of
// a long file in the preview and on paper, and a file that cannot be opened.

#include "docs/repcustfile.h"
#include "docs/repizvfile.h"
#include "settings/branding.h"
#include "noticefiles.h"
#include "pdfpages.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/printing.h"
#include "platform/sysutils.h"
#include "reportpaint.h"
#include "testsupport.h"

#include "platform/reportpreview.h"

#include <QAction>

#include <memory>

using pelmartest::noticeItem;
using pelmartest::noticeText;
using pelmartest::PaintedPage;

namespace {

// kBuyer goes both into the ini's [Client] Buyer key and into the first header line of every order
// file; the title test expects its third field, "ООО Аптека № 5", as the printed buyer.
const QString kBuyer = "77;Аптека;ООО Аптека № 5;(812) 111-22-33;Невский 1;7801;";

// An order file as the order form writes it; line6 is the text after "!".
QString orderText(const QString& line6, const QStringList& items)
{
    // Seven header lines, each starting with "!", come before the items. The third line carries
    // the consignee that the title test expects: name, then address and telephone. The sixth line
    // is line6, so a case can drop the ";" and with it the date.
    QStringList lines{"!" + kBuyer, "!12;Сеть;ООО Сеть;;;;", "!33;Склад;ООО Склад Север;(812) 222-00-11;Литейный 5;7802;",
                      "!", "!0.5;1;30;14;2;0;0", "!" + line6, "!Д-15;4107"};
    return (lines + items).join('\n') + '\n';
}

// Any kind other than "cust" gets the notice report, so "izv" is just the name the tests use. The
// caller owns the returned report. It is not prepared yet: each test calls Prepare or Preview
// itself.
std::unique_ptr<TFileReport> makeReport(const QString& kind, const QString& path)
{
    std::unique_ptr<TFileReport> report;
    if (kind == "cust")
        report = std::make_unique<TQuickReportCustFile>();
    else
        report = std::make_unique<TQuickReportIzvFile>();
    // Only the path is stored here. A file that does not exist gives no error at this point; it
    // shows up later, when Preview yields no pages.
    report->FFileName = path;
    return report;
}

// The table rows of a page: the texts on the baseline of each running
// number, joined with "|".
QStringList tableRows(const PaintedPage& page)
{
    // A text counts as a running number when it parses as an integer and starts left of x 36, in
    // the first column. For example, "2" at x 10 and y 300 yields the whole line at y 300, such as
    // "2|Бинт|2|3.00 р.|6.00 р.". Quantities and other numbers further right are not taken as row
    // starts.
    QStringList rows;
    for (const pelmartest::PaintedText& t : page.texts) {
        bool number = false;
        t.text.toInt(&number);
        if (number && t.pos.x() < 36)
            rows << page.row(t.pos.y()).join('|');
    }
    return rows;
}

QStringList rowOf(const PaintedPage& page, const QString& prefix)
{
    // When no painted text starts with the prefix, the result is an empty list, so a comparison
    // fails with a visible empty row instead of dereferencing null.
    const pelmartest::PaintedText* t = page.find(prefix);
    return t ? page.row(t->pos.y()) : QStringList();
}

} // namespace

class TestRepFile : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test function and every data row, so hooks and handlers set
    // by one case do not reach the next.
    void init() { pelmartest::resetHooks(); }

    void items_data();
    void items();
    void title_data();
    void title();
    void pages_data();
    void pages();
    void unopenedFilePrintsNothing();
};

void TestRepFile::items_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("comment");
    // In an item line the fifth field is the quantity and the fourth the price; the second field
    // is not printed. So "Анальгин;1;;12.50 р.;10" prints quantity 10 and sum 10 × 12.50 = 125.00
    // р. The total comes from the file's "!" line, not from adding up the rows.
    QTest::newRow("order: two rows, the total and the comment")
        << "cust" << QStringList{"Анальгин;1;;12.50 р.;10", "Бинт;2;;3.00 р.;2", "!131.00", ".Позвонить"}
        << QStringList{"1|Анальгин|10|12.50 р.|125.00 р.", "2|Бинт|2|3.00 р.|6.00 р."} << "131.00 р." << "Позвонить";
    // A dollar price keeps four decimals in its sum, 3 × 1.2345 = 3.7035 $. The file's total
    // "3.70" still prints with "р.".
    QTest::newRow("order in dollars: sums in dollars, the total in roubles")
        << "cust" << QStringList{"Аспирин;3;;1.2345 $;3", "!3.70", "."}
        << QStringList{"1|Аспирин|3|1.2345 $|3.7035 $"} << "3.70 р." << "";
    // Quantity 0 or "abc" drops the row, and the numbering counts only printed rows, so Зеленка is
    // number 2. The price "4" prints as written, while its sum is formatted: 2 × 4 = 8.00 р.
    QTest::newRow("quantity 0 or not a number: no row; the next row takes the next number")
        << "cust" << QStringList{"Бинт;;;3.00;1", "Вата;;;1.00;0", "Йод;;;2.00;abc", "Зеленка;;;4;2", "!11.00"}
        << QStringList{"1|Бинт|1|3.00|3.00 р.", "2|Зеленка|2|4|8.00 р."} << "11.00 р." << "";
    // A row with a negative price and quantity keeps only its number, name and sum, which is the
    // product of the two negatives: -2 × -3 = 6.00 р.
    QTest::newRow("negative price and quantity: a row without them")
        << "cust" << QStringList{"Возврат;;;-2.00;-3", "!6.00"} << QStringList{"1|Возврат|6.00 р."} << "6.00 р." << "";
    QTest::newRow("two comment lines: the last")
        << "cust" << QStringList{"Бинт;;;3;1", "!3.00", ".первый", ".второй"} << QStringList{"1|Бинт|1|3|3.00 р."}
        << "3.00 р." << "второй";
    QTest::newRow("lines after the total are not printed")
        << "cust" << QStringList{"Бинт;;;3;1", "!5.00", "Вата;;;1;1"} << QStringList{"1|Бинт|1|3|3.00 р."} << "5.00 р."
        << "";
    // Reading stops at the empty line, so "!4.00" is never reached and the total prints as 0.00 р.
    QTest::newRow("an empty line ends the data: the total stays 0")
        << "cust" << QStringList{"Бинт;;;3;1", "", "Вата;;;1;1", "!4.00"} << QStringList{"1|Бинт|1|3|3.00 р."}
        << "0.00 р." << "";
    // The comment ".к" is still read and then ends the data, so the total stays 0.00 р. while the
    // comment prints "к".
    QTest::newRow("a comment line before the total ends the data")
        << "cust" << QStringList{"Бинт;;;3;1", ".к", "!4.00"} << QStringList{"1|Бинт|1|3|3.00 р."} << "0.00 р." << "к";
    QTest::newRow("a line beginning with 0x01 ends the data")
        << "cust" << QStringList{"Бинт;;;3;1", QString(QChar(1)) + "x", "!4.00"} << QStringList{"1|Бинт|1|3|3.00 р."}
        << "0.00 р." << "";
    // Вата has quantity 0 and is dropped. Йод has an empty expiry date, maker and percentage, and
    // its expected row ends after the series B2. The maker Фармстандарт is not among Анальгин's
    // expected cells.
    QTest::newRow("notice: series, expiry date and percentage of the standard")
        << "izv"
        << QStringList{noticeItem("Анальгин", "12.50", "10", "A1", "01.01.2027", "Фармстандарт", "98.5"),
                       noticeItem("Вата", "5.00", "0"), noticeItem("Йод", "7.5000 $", "2", "B2", "", "", ""),
                       "!125.00", ".Срочно"}
        << QStringList{"1|Анальгин|10|12.50|125.00 р.|A1|01.01.2027|98.5", "2|Йод|2|7.5000 $|15.0000 $|B2"}
        << "125.00 р." << "Срочно";
}

void TestRepFile::items()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, items);
    QFETCH(QStringList, rows);
    QFETCH(QString, total);
    QFETCH(QString, comment);
    pelmartest::Workspace ws;
    ws.writeIni({"[Client]", "Buyer=" + kBuyer});
    // For the notice, the title test shows that "204" prints as the number and "05.03.24" as the
    // date; "5" is not printed.
    ws.writeText("file.txt", kind == "cust" ? orderText("15;01.02.24", items) : noticeText("5", "204", "05.03.24", items));
    auto report = makeReport(kind, ws.file("file.txt"));
    QVERIFY(report->Prepare());
    // Every item case is short enough to fit on one page.
    QCOMPARE(report->PageCount(), 1);
    const PaintedPage page = pelmartest::paintPage(*report, 0);
    QCOMPARE(tableRows(page), rows);
    // The total row holds only the caption and the total text.
    QCOMPARE(rowOf(page, "Итого"), QStringList({"Итого :", total}));
    QStringList commentRow{"Комментарий :"};
    // With no comment in the file, the comment row holds only its caption.
    if (!comment.isEmpty())
        commentRow << comment;
    QCOMPARE(rowOf(page, "Комментарий"), commentRow);
    report->QuickRepAfterPreview();
}

void TestRepFile::title_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("heading");
    QTest::addColumn<QStringList>("date");
    QTest::addColumn<QStringList>("consignee");
    const QStringList items{"Бинт;;;3;1", "!3.00"};
    const QStringList receiver{"ООО Склад Север", "Литейный 5", "(812) 222-00-11"};
    // In the order file the number is the part of line6 before ";" and the date the part after it.
    QTest::newRow("order file") << "cust" << orderText("15;01.02.24", items) << QStringList({"Заказ №", "15"})
                                << QStringList({"Дата :", "01.02.24"}) << (QStringList{"Получатель извещения :"} + receiver);
    // Without a ";" there is no date, so the date row holds only its caption.
    QTest::newRow("order file without ; in line 6: no date")
        << "cust" << orderText("15", items) << QStringList({"Заказ №", "15"}) << QStringList({"Дата :"})
        << (QStringList{"Получатель извещения :"} + receiver);
    QTest::newRow("notice: number and date are fields 3 and 4, the order is not printed")
        << "izv" << noticeText("5", "204", "05.03.24", items) << QStringList({"Извещение №", "204"})
        << QStringList({"Дата :", "05.03.24"}) << (QStringList{"Грузополучатель :"} + receiver);
    // A header of only two lines leaves the consignee empty. consignee[1] is "" so that
    // name.value(1) matches a missing cell, and filter(".") drops the two empty strings, so
    // nothing is expected below the caption.
    QTest::newRow("a short header: no date, no consignee")
        << "izv" << "!a\n!b\n" << QStringList({"Извещение №"}) << QStringList({"Дата :"})
        << QStringList({"Грузополучатель :", "", "", ""});
}

void TestRepFile::title()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, heading);
    QFETCH(QStringList, date);
    QFETCH(QStringList, consignee);
    pelmartest::Workspace ws;
    ws.writeIni({"[Client]", "Buyer=" + kBuyer});
    ws.writeText("file.txt", text);
    auto report = makeReport(kind, ws.file("file.txt"));
    QVERIFY(report->Prepare());
    const PaintedPage page = pelmartest::paintPage(*report, 0);
    QCOMPARE(rowOf(page, heading.first()), heading);
    QCOMPARE(rowOf(page, "Дата"), date);
    // The supplier row comes from FirmTitle and SupportPhone, not from the file.
    QCOMPARE(rowOf(page, "Поставщик"), QStringList({"Поставщик :", FirmTitle(), "Тел./факс :", SupportPhone()}));
    QCOMPARE(rowOf(page, "Покупатель"), QStringList({"Покупатель :", "ООО Аптека № 5"}));
    // The consignee's caption, then the address and telephone rows below it.
    const pelmartest::PaintedText* caption = page.find(consignee.first());
    QVERIFY(caption);
    const QStringList name = page.row(caption->pos.y());
    QCOMPARE(name.first(), consignee.first());
    QCOMPARE(name.value(1), consignee[1]);
    QStringList below;
    for (const pelmartest::PaintedText& t : page.texts) {
        // The window runs from more than 1 to less than 40 below the caption's line and right of x
        // 100. The first bound skips the caption's own line; the window catches the address row
        // and then the telephone row, in page.texts order.
        if (t.pos.y() > caption->pos.y() + 1 && t.pos.y() < caption->pos.y() + 40 && t.pos.x() > 100)
            below << t.text;
    }
    QCOMPARE(below, consignee.mid(2).filter(QRegularExpression(".")));
    // The print time is the report's own PrintedAt, formatted with DateTimeToStr, so the test does
    // not depend on the clock.
    QCOMPARE(rowOf(page, "Напечатано"), QStringList({"Напечатано : " + DateTimeToStr(report->PrintedAt()), "Лист 1"}));
    report->QuickRepAfterPreview();
}

void TestRepFile::pages_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSizeF>("paper");
    // Order files: A4 portrait, 41 rows on the first page and 53 on later
    // ones; notices: A4 landscape, 23 and 35.
    QTest::newRow("order file on two portrait pages") << "cust" << 50 << 2 << QSizeF(595, 842);
    // With 23 rows on the first notice page and 35 on later ones, two pages hold 58 rows; 60 items
    // leave 2 for a third page. Likewise 50 order rows are 41 plus 9, which makes two pages.
    QTest::newRow("notice on three landscape pages") << "izv" << 60 << 3 << QSizeF(842, 595);
    // Even with no items, the notice prints one page with its title and total.
    QTest::newRow("an empty notice still prints") << "izv" << 0 << 1 << QSizeF(842, 595);
}

void TestRepFile::pages()
{
    QFETCH(QString, kind);
    QFETCH(int, items);
    QFETCH(int, pages);
    QFETCH(QSizeF, paper);
    pelmartest::Workspace ws;
    ws.writeIni({"[Client]", "Buyer=" + kBuyer});
    QStringList lines;
    for (int i = 1; i <= items; ++i)
        lines << (kind == "cust" ? QString("Товар %1;;;2.00;1").arg(i) : noticeItem(QString("Товар %1").arg(i), "2.00", "1"));
    // Each item costs 2.00 with quantity 1, so the total line is 2 × items.
    lines << QString("!%1.00").arg(2 * items);
    ws.writeText("file.txt", kind == "cust" ? orderText("15;01.02.24", lines) : noticeText("5", "204", "05.03.24", lines));
    const QString pdf = ws.file("out.pdf");
    // Printing goes to this PDF, and the print dialog is accepted without user input, so the print
    // action finishes on its own.
    printing::SetTestOutputFile(pdf);
    dialogs::SetHandler("QPrintDialog", [](QDialog*) { return int(QDialog::Accepted); });

    auto report = makeReport(kind, ws.file("file.txt"));
    int previewPages = 0;
    QList<QStringList> printed;
    // The preview handler records the preview's page count and paints every page while the preview
    // is open. It then triggers printing and returns the dialog's result to the code that opened
    // it.
    dialogs::SetHandler("TReportPreview", [&](QDialog* d) {
        previewPages = static_cast<TReportPreview*>(d)->PageCount();
        for (int p = 0; p < report->PageCount(); ++p)
            printed << tableRows(pelmartest::paintPage(*report, p));
        d->findChild<QAction*>("printAction")->trigger();
        return d->result();
    });
    report->Preview();
    QCOMPARE(previewPages, pages);
    const QList<QSizeF> sizes = pelmartest::pdfPageSizes(pdf);
    QCOMPARE(sizes.size(), pages);
    for (const QSizeF& s : sizes)
        QVERIFY2(qAbs(s.width() - paper.width()) < 2 && qAbs(s.height() - paper.height()) < 2, qPrintable(QString::number(s.width())));

    // Every row once, numbered in order across the pages.
    int next = 1;
    // section(0, 1) keeps only the number and name. next must step by one across page breaks and
    // finish at items + 1, so no row is lost or printed twice. With no items it stays at 1.
    for (const QStringList& rows : printed) {
        for (const QString& row : rows)
            QCOMPARE(row.section('|', 0, 1), QString("%1|Товар %1").arg(next++));
    }
    QCOMPARE(next, items + 1);
}

void TestRepFile::unopenedFilePrintsNothing()
{
    pelmartest::Workspace ws;
    // The file is never written, so both report kinds see a missing file.
    for (const QString kind : {"cust", "izv"}) {
        auto report = makeReport(kind, ws.file("missing.txt"));
        report->Preview();
        QCOMPARE(report->PageCount(), 0);
    }
    // A missing file must open neither a preview nor a print dialog, and must show no message box.
    QVERIFY(dialogs::Executed().isEmpty());
    QVERIFY(msgbox::TakeShown().isEmpty());
}

PELMAR_TEST_MAIN(TestRepFile)
#include "tst_repfile.moc"
