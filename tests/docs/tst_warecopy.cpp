// The price-list print: the rows a price list prints with the pricing
// settings, the [List] look (fonts, sizes, firm title, header texts,
// picture), the pages of a long list in the preview and on paper, a file
// that cannot be opened, and the order form's price-list button.

#include "docs/warecopy.h"
#include "settings/branding.h"
#include "pdfpages.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/printing.h"
#include "platform/reportpreview.h"
#include "platform/sysutils.h"
#include "reportpaint.h"
#include "stockfixture.h"
#include "testsupport.h"

#include <QAction>
#include <QImage>
#include <QToolButton>

using pelmartest::PaintedPage;

namespace {

// KA 0.05 and the longest deferral 30 days at 0.1 % a day: the price is
// 1.05 times the base without deferral and 1.08 times at the longest one.
const QStringList kPricing{"[Setting]", "KA=0.05", "KB1=0.001", "KB2=30", "KC=0", "Fin=0"};
// The test expects these parts of kAnalgin in its row: name, maker Медфарм, expiry 02.2027, pack
// 10 and base price 10.00. kAmbroxol is the ware expected in dollars; its empty expiry field
// leaves the last cell of its row empty.
const QString kAnalgin = "Анальгин табл.;A1;S1;001;Медфарм;02.2027;уп;10;100;;10.00;;10;0;0;1001;0;0;";
const QString kAmbroxol = "Амброксол сироп;C1;S3;002;Биохим;;фл;1;50;;2.0000;;10;0;0;1003;1;0;";

// These are column positions passed to tableRows to split the painted texts of a line into cells,
// giving rows shaped like the ones in wares_data.
const QList<double> kColumns{0, 32, 276, 416, 500, 584, 634};

// A failed Prepare gives null, which each test checks with QVERIFY before painting.
std::unique_ptr<TqrWareCopy> prepared(const QString& file = "WaresCus.txt")
{
    auto report = std::make_unique<TqrWareCopy>();
    report->FFileName = file;
    if (!report->Prepare())
        return nullptr;
    return report;
}

// A list of short one-line wares.
QString longList(int wares)
{
    QStringList lines;
    for (int i = 1; i <= wares; ++i)
        lines << QString("Товар %1;P;S;001;Завод;01.2027;уп;1;1;;1.00;;10;0;0;%1;0;0;").arg(i);
    // The header line sets the rate to 28.5. Each ware is named "Товар i", costs 1.00 and carries
    // i as its sixteenth field.
    return "!01.07.2006;28.5\n" + lines.join('\n') + '\n';
}

// How many rows the first page and a later one hold, with the fonts
// installed.
std::pair<int, int> rowsPerPage()
{
    // 200 wares fill more than three pages, so pages 0 and 1 are full and their counts are true
    // capacities, not cut short by the end of the list. Anything else returns {0, 0}, which makes
    // the pages test fail with its message.
    pelmartest::Workspace ws;
    ws.writeIni(kPricing);
    ws.writeText("WaresCus.txt", longList(200));
    auto report = prepared();
    if (!report)
        return {0, 0};
    const pelmartest::DetailRows rows = pelmartest::detailRows(*report);
    if (!rows.full || rows.perPage.size() < 3)
        return {0, 0};
    return {rows.perPage[0], rows.perPage[1]};
}

} // namespace

class TestWareCopy : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void wares_data();
    void wares();
    void look_data();
    void look();
    void picture_data();
    void picture();
    void pages_data();
    void pages();
    void unopenedFilePrintsNothing();
    void printListButton();
};

void TestWareCopy::wares_data()
{
    QTest::addColumn<QStringList>("setting");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("rows");
    // rows: number|name|maker|price without deferral|price at the longest|in pack|expiry
    const QString analgin = "Анальгин табл.|Медфарм|10.50 р.|10.80 р.|10|02.2027";
    // Group lines starting with "." print no table row, and the numbering counts only wares. Base
    // 10.00 gives 10.50 and 10.80. The dollar ware's 2.0000 $ gives 2.1000 $ and 2.1600 $.
    QTest::newRow("header, groups and wares; a dollar ware in dollars")
        << kPricing << "!01.07.2006;28.5\n.Анальгетики;1\n" + kAnalgin + "\n.Муколитики;2\n.Сиропы;3\n" + kAmbroxol + "\n"
        << QStringList{"1|" + analgin, "2|Амброксол сироп|Биохим|2.1000 $|2.1600 $|1|"};
    // With DollarToRubl, 2.0000 × 28.5 = 57.00 becomes 57 × 1.05 = 59.85 and 57 × 1.08 = 61.56.
    // Prices then print without "р.".
    QTest::newRow("dollar prices converted at the header's rate")
        << kPricing + QStringList{"DollarToRubl=1"} << "!01.07.2006;28.5\n" + kAnalgin + "\n" + kAmbroxol + "\n"
        << QStringList{"1|Анальгин табл.|Медфарм|10.50|10.80|10|02.2027", "2|Амброксол сироп|Биохим|59.85|61.56|1|"};
    QTest::newRow("the rate times 1 + DollarMult: 30 and 0.05 give 31.5")
        << kPricing + QStringList{"DollarToRubl=1", "DollarMult=0.05"} << "!01.07.2006;30\n" + kAmbroxol + "\n"
        << QStringList{"1|Амброксол сироп|Биохим|66.15|68.04|1|"};
    // Without a header line the rate is 1, so the dollar ware prints 2.10 and 2.16 in roubles.
    QTest::newRow("no header line: the rate 1.0")
        << kPricing + QStringList{"DollarToRubl=1"} << ".Сиропы;3\n" + kAmbroxol + "\n"
        << QStringList{"1|Амброксол сироп|Биохим|2.10|2.16|1|"};
    QTest::newRow("a header rate that is not a number: 1.0")
        << kPricing + QStringList{"DollarToRubl=1"} << "!01.07.2006;курс\n" + kAmbroxol + "\n"
        << QStringList{"1|Амброксол сироп|Биохим|2.10|2.16|1|"};
    // KA is not a number and the KB keys are missing, so both prices equal the base 10.00.
    // PercRozn=50 changes neither column.
    QTest::newRow("pricing keys missing or not numbers count as 0")
        << QStringList{"[Setting]", "KA=много", "PercRozn=50"} << "!01.07.2006;28.5\n" + kAnalgin + "\n"
        << QStringList{"1|Анальгин табл.|Медфарм|10.00 р.|10.00 р.|10|02.2027"};
    // A list with only the header still makes one page, with no rows on it.
    QTest::newRow("only the header: no rows") << kPricing << "!01.07.2006;28.5\n" << QStringList();
    QTest::newRow("an empty line ends the data")
        << kPricing << "!01.07.2006;28.5\n" + kAnalgin + "\n\n" + kAmbroxol + "\n" << QStringList{"1|" + analgin};
    // The 0x01 line ends the data. The group line before it prints no row, and the ware after it
    // is never read.
    QTest::newRow("a line beginning with 0x01 ends the data")
        << kPricing << "!01.07.2006;28.5\n" + kAnalgin + "\n.Группа;1\n\x01\n" + kAmbroxol + "\n"
        << QStringList{"1|" + analgin};
}

void TestWareCopy::wares()
{
    QFETCH(QStringList, setting);
    QFETCH(QString, list);
    QFETCH(QStringList, rows);
    pelmartest::Workspace ws;
    ws.writeIni(setting);
    ws.writeText("WaresCus.txt", list);
    auto report = prepared();
    QVERIFY(report);
    QCOMPARE(report->PageCount(), 1);
    QCOMPARE(pelmartest::paintPage(*report, 0).tableRows(kColumns), rows);
}

void TestWareCopy::look_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("fonts");
    QTest::addColumn<QStringList>("heads");
    QTest::addColumn<int>("charset");
    // fonts: page|text the painted text starts with|family|pixels at 96 dpi|bold
    QTest::newRow("no [List] keys: the design's look")
        << QStringList()
        << QStringList{"0|ООО \"Зеренгал\"|Arial|64|1", "0|Прайс-лист|Arial|21|1", "0|Наименование товара|Arial|11|1",
                       "0|Товар 1|Arial|11|0", "0|Напечатано|Arial|11|0", "1|ООО \"Зеренгал\"|Arial|13|1"}
        << QStringList() << 204;
    // Point sizes become pixels at 96/72: 20 pt gives 27, 12 gives 16, 9 gives 12 and 7 gives 9.
    // DetailFont has no size key and stays at 11 px. Later pages show the Firm text in the title
    // font, and with this font the charset is 0.
    QTest::newRow("every key")
        << QStringList{"FirmTitle=Аптека-Плюс", "FirmTitleFont=Parsek", "FirmTitleFontSize=20", "Firm=ООО Аптека-Плюс",
                       "RFont=Times New Roman", "RFontSize=12", "R11=Склад", "R14=Лицензия", "R22=Телефон", "R34=Сайт",
                       "TitleFont=Courier New", "TitleFontSize=20", "PageHeaderFont=Georgia", "PageHeaderFontSize=9",
                       "DetailFont=Verdana", "PageFooterFont=Tahoma", "PageFooterFontSize=7"}
        << QStringList{"0|Аптека-Плюс|Parsek|27|1", "0|Склад|Times New Roman|16|0", "0|Сайт|Times New Roman|16|0",
                       "0|Прайс-лист|Courier New|27|1", "0|Наименование товара|Georgia|12|1", "0|Товар 1|Verdana|11|0",
                       "0|Напечатано|Tahoma|9|0", "1|ООО Аптека-Плюс|Courier New|13|1"}
        << QStringList{"Склад", "Лицензия", "Телефон", "Сайт"} << 0;
    // A FirmTitleFontSize of 0 keeps the design's 64 px. With Arial Black the charset stays 204.
    QTest::newRow("another firm title font: the Russian character set; size 0 keeps 48 pt")
        << QStringList{"FirmTitleFont=Arial Black", "FirmTitleFontSize=0", "R31=Адрес"}
        << QStringList{"0|ООО \"Зеренгал\"|Arial Black|64|1"} << QStringList{"Адрес"} << 204;
}

void TestWareCopy::look()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, fonts);
    QFETCH(QStringList, heads);
    QFETCH(int, charset);
    pelmartest::Workspace ws;
    ws.writeIni(kPricing + QStringList{"[List]"} + list);
    ws.writeText("WaresCus.txt", longList(60));
    auto report = prepared();
    QVERIFY(report);
    // 60 wares take two pages, so page 1's header can be checked as well.
    QCOMPARE(report->PageCount(), 2);
    const PaintedPage pages[] = {pelmartest::paintPage(*report, 0), pelmartest::paintPage(*report, 1)};
    for (const QString& probe : fonts) {
        const QStringList f = probe.split('|');
        // find matches the start of a painted text on the page given by the probe; if nothing
        // matches, QVERIFY2 reports the probe itself.
        const pelmartest::PaintedText* t = pages[f[0].toInt()].find(f[1]);
        QVERIFY2(t, qPrintable(probe));
        QCOMPARE(t->font.family(), f[2]);
        QCOMPARE(t->font.pixelSize(), f[3].toInt());
        QCOMPARE(t->font.bold(), f[4] == "1");
    }
    QCOMPARE(report->FirmTitleLabel->Font().Charset, charset);
    // The header texts in the three frames, in their order; the others print
    // nothing.
    QStringList inFrames;
    // Texts on page 0 between y 110 and 186 are the header frames' texts. Only R keys that are set
    // print there, in the order heads lists.
    for (const pelmartest::PaintedText& t : pages[0].texts) {
        if (t.pos.y() > 110 && t.pos.y() < 186)
            inFrames << t.text;
    }
    QCOMPARE(inFrames, heads);
}

void TestWareCopy::picture_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QList<QRectF>>("pictures");
    // The picture is 40 x 30; the image control 100 x 100 at the top left.
    QTest::newRow("stretched by default") << QStringList{"Image=logo.png"} << QList<QRectF>{{0, 0, 100, 100}};
    QTest::newRow("Stretch 0: its own size") << QStringList{"Image=logo.png", "Stretch=0"} << QList<QRectF>{{0, 0, 40, 30}};
    // A named picture that is missing paints nothing and does not stop the report from preparing.
    QTest::newRow("a named picture that is missing") << QStringList{"Image=missing.png"} << QList<QRectF>();
    QTest::newRow("no picture") << QStringList() << QList<QRectF>();
}

void TestWareCopy::picture()
{
    QFETCH(QStringList, list);
    QFETCH(QList<QRectF>, pictures);
    pelmartest::Workspace ws;
    QImage logo(40, 30, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    // logo.png is saved in the workspace before the ini, so Image=logo.png names an existing file.
    QVERIFY(logo.save(ws.file("logo.png")));
    ws.writeIni(kPricing + QStringList{"[List]"} + list);
    ws.writeText("WaresCus.txt", longList(3));
    auto report = prepared();
    QVERIFY(report);
    QCOMPARE(pelmartest::paintPage(*report, 0).pictures, pictures);
}

void TestWareCopy::pages_data()
{
    QTest::addColumn<int>("extra"); // wares beyond two full pages; -1 none at all
    QTest::addColumn<int>("pages");
    QTest::newRow("an empty list still prints its page") << -1 << 1;
    QTest::newRow("two full pages") << 0 << 2;
    QTest::newRow("one ware more: a third page") << 1 << 3;
}

void TestWareCopy::pages()
{
    QFETCH(int, extra);
    QFETCH(int, pages);
    const auto [first, later] = rowsPerPage();
    QVERIFY2(first > 0 && later > first, "the rows do not fill the pages");
    // first + later wares fill exactly two pages, and one more ware starts a third. An extra of -1
    // means an empty list, which still gives one page.
    const int wares = extra < 0 ? 0 : first + later + extra;
    pelmartest::Workspace ws;
    // Firm is set so that later pages can be checked for it in their header.
    ws.writeIni(kPricing + QStringList{"[List]", "Firm=ООО Аптека-Плюс"});
    ws.writeText("WaresCus.txt", longList(wares));
    const QString pdf = ws.file("out.pdf");
    printing::SetTestOutputFile(pdf);
    dialogs::SetHandler("QPrintDialog", [](QDialog*) { return int(QDialog::Accepted); });

    // This report is not prepared beforehand; Preview reads FFileName itself.
    TqrWareCopy report;
    report.FFileName = "WaresCus.txt";
    int previewPages = 0;
    QList<PaintedPage> painted;
    dialogs::SetHandler("TReportPreview", [&](QDialog* d) {
        previewPages = static_cast<TReportPreview*>(d)->PageCount();
        // the last page first: each page is made again when it is painted
        for (int p = report.PageCount() - 1; p >= 0; --p)
            painted.prepend(pelmartest::paintPage(report, p));
        // Painting happens before printing, so the captured pages are the ones shown in the
        // preview.
        d->findChild<QAction*>("printAction")->trigger();
        return d->result();
    });
    report.Preview();
    QCOMPARE(previewPages, pages);
    const QList<QSizeF> sizes = pelmartest::pdfPageSizes(pdf);
    QCOMPARE(sizes.size(), pages);
    for (const QSizeF& s : sizes)
        QVERIFY2(qAbs(s.width() - 595) < 2 && qAbs(s.height() - 842) < 2, qPrintable(QString::number(s.width())));

    int next = 1;
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = painted[p].textList();
        for (const QString& row : painted[p].tableRows(kColumns)) {
            QCOMPARE(row.section('|', 0, 1), QString("%1|Товар %1").arg(next));
            ++next;
        }
        // The title "Прайс-лист" appears only on the first page and the Firm text only on later
        // ones. The column heading, the page number and the print date appear on every page.
        QCOMPARE(texts.contains("Прайс-лист"), p == 0);
        QCOMPARE(texts.contains("ООО Аптека-Плюс"), p > 0);
        QVERIFY(texts.contains("Наименование товара"));
        QVERIFY(texts.contains(QString("Страница %1").arg(p + 1)));
        QVERIFY(texts.contains("Напечатано : " + DateToStr(report.PrintedAt().date())));
    }
    // next ends at wares + 1 only when every ware was printed once, in order, across all pages.
    QCOMPARE(next, wares + 1);
}

void TestWareCopy::unopenedFilePrintsNothing()
{
    pelmartest::Workspace ws;
    // No WaresCus.txt is written, so the report has no file to open.
    ws.writeIni(kPricing);
    TqrWareCopy report;
    report.FFileName = "WaresCus.txt";
    report.Preview();
    QCOMPARE(report.PageCount(), 0);
    QVERIFY(dialogs::Executed().isEmpty());
    // A missing list must give no pages, no dialog and no message box.
    QVERIFY(msgbox::TakeShown().isEmpty());
}

void TestWareCopy::printListButton()
{
    pelmartest::Workspace ws;
    ws.writeIni(stockfixture::Ini());
    ws.writeText("WaresCus.txt", stockfixture::PriceList());
    auto form = stockfixture::Open();
    QStringList names;
    // The handler collects the names of page 0 and rejects the preview, so nothing is printed.
    dialogs::SetHandler("TReportPreview", [&](QDialog* d) {
        for (const QString& row : pelmartest::paintPage(static_cast<TReportPreview*>(d)->Report(), 0).tableRows(kColumns))
            names << row.section('|', 1, 1);
        return int(QDialog::Rejected);
    });
    form->btnPrintList->click();
    // The button opens exactly one dialog, the preview.
    QCOMPARE(dialogs::Executed(), QStringList({"TReportPreview"}));
    // The expected names are not in alphabetical order: "амброксол сироп" comes after "Бинт
    // стерильный".
    QCOMPARE(names, QStringList({"Амоксициллин капс.", "Анальгин табл.", "Бинт стерильный", "амброксол сироп", "Аскорбинка"}));
    stockfixture::CloseWithoutSaving(form);
}

PELMAR_TEST_MAIN(TestWareCopy)
#include "tst_warecopy.moc"
