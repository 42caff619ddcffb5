// The band report: pages built from bands and handlers, stretching bands,
// pictures, and the preview with its printing.

#include "pdfpages.h"
#include "platform/bandreport.h"
#include "platform/dialogs.h"
#include "platform/printing.h"
#include "platform/sysutils.h"
#include "reportpaint.h"
#include "testsupport.h"

#include "platform/reportpreview.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>

using pelmartest::PaintedPage;

namespace {

// A4 portrait with 10 mm margins: 277 mm = 1046.9 units of height. Page
// header 50, title 100, column header 30, detail rows 20, summary 40,
// footer 30.
struct Sample {
    // The report under test; the constructor fills it with six bands, and the tests read the label
    // captions back from painted pages.
    TBandReport report;
    // The detail band's one label; OnNeedData rewrites its Caption before each row, so every
    // printed row shows a different text.
    TReportLabel* row = nullptr;
    // How many rows OnNeedData hands out before it answers that no more data follows; zero still
    // gives a page of headers and summary.
    int rows = 0;
    // Rows handed out so far, which is also the 1-based number of the row just fetched, since
    // OnNeedData increments it before writing the caption.
    int next = 0;
    // Row numbers whose detail band refuses to print; a skipped row still uses up its data, so the
    // numbering of later rows does not shift.
    QList<int> skipped;

    // Each band is made with its height in report units and one element; the captions are the
    // texts the tests search for.
    explicit Sample(int rowCount) : rows(rowCount)
    {
        report.CreateBand(TBandType::PageHeader, 50)->AddLabel("labelHead", {0, 0, 200, 20}, "Поставщик");
        report.CreateBand(TBandType::Title, 100)->AddLabel("labelTitle", {0, 0, 300, 30}, "Заголовок");
        report.CreateBand(TBandType::ColumnHeader, 30)->AddLabel("labelCols", {0, 0, 300, 20}, "Наименование");
        TReportBand* detail = report.CreateBand(TBandType::Detail, 20);
        row = detail->AddLabel("labelRow", {0, 0, 300, 20});
        // The check sees the row just fetched: with skipped {2, 5} of six rows, bandsAndHooks
        // expects rows 1, 3, 4 and 6.
        detail->BeforePrint = [this](bool& print) { print = !skipped.contains(next); };
        report.CreateBand(TBandType::Summary, 40)->AddLabel("labelTotal", {0, 0, 300, 20}, "Итого");
        report.CreateBand(TBandType::PageFooter, 30)
            ->AddSysData("sysPage", {600, 5, 100, 20}, TReportSysData::PageNumber, "Лист ");
        // The caption is written only while more is true, so after the last row the label keeps
        // the last row's text.
        report.OnNeedData = [this](bool& more) {
            more = next < rows;
            if (more)
                row->Caption = QString("строка %1").arg(++next);
        };
    }
};

// Counts the painted texts that begin with the prefix; the tests use it with "строка " to count
// detail rows on a page.
int countPrefix(const QStringList& texts, const QString& prefix)
{
    int n = 0;
    for (const QString& t : texts)
        n += t.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

// Qt Test runs each private slot as a test function, and a slot ending in _data supplies the rows
// of its namesake.
class TestBandReport : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so hooks such as dialog handlers set by one test do not
    // reach the next.
    void init() { pelmartest::resetHooks(); }

    void pagination_data();
    void pagination();
    void bandsAndHooks();
    void stretching();
    void fontTallerThanTheBox_data();
    void fontTallerThanTheBox();
    void pictures_data();
    void pictures();
    void remadePages_data();
    void remadePages();
    void preview_data();
    void preview();
    void previewPaintsPagesInView();
};

void TestBandReport::pagination_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("firstPageHeader");
    QTest::addColumn<bool>("lastPageFooter");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("rowsOnFirst");
    // First page: 50 + 100 + 30 of headers, room down to 1016.9: 41 rows.
    // Later pages: 50 + 30 of headers: 46 rows.
    QTest::newRow("no rows: headers and summary still print") << 0 << true << true << 1 << 0;
    // 180 of headers plus 39 × 20 = 960, and the 40 of summary end at 1000, within 1016.9.
    QTest::newRow("39 rows and the summary fit one page") << 39 << true << true << 1 << 39;
    // 180 + 40 × 20 = 980, and the summary would end at 1020, beyond 1016.9, so it opens a second
    // page.
    QTest::newRow("40 rows: the summary goes over") << 40 << true << true << 2 << 40;
    QTest::newRow("42 rows: 41 on the first page") << 42 << true << true << 2 << 41;
    QTest::newRow("88 rows: 41 + 46 + 1") << 88 << true << true << 3 << 41;
    // Without the page header the first page starts at 130: 44 rows end at 1010, and a 45th would
    // end at 1030.
    QTest::newRow("no page header on the first page: 44 rows") << 45 << false << true << 2 << 44;
    // The first page keeps its footer, so it still takes 41 rows; only "Лист 2" is missing from
    // the last page.
    QTest::newRow("no footer on the last page") << 42 << true << false << 2 << 41;
}

// Each page is painted and checked for which bands it shows, and the rows are summed over all
// pages.
void TestBandReport::pagination()
{
    QFETCH(int, rows);
    QFETCH(bool, firstPageHeader);
    QFETCH(bool, lastPageFooter);
    QFETCH(int, pages);
    QFETCH(int, rowsOnFirst);
    Sample s(rows);
    s.report.FirstPageHeader = firstPageHeader;
    s.report.LastPageFooter = lastPageFooter;
    // Prepare lays out the pages; PageCount and painting read what it made.
    QVERIFY(s.report.Prepare());
    QCOMPARE(s.report.PageCount(), pages);

    int printed = 0;
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = pelmartest::paintPage(s.report, p).textList();
        const int onPage = countPrefix(texts, "строка ");
        if (p == 0)
            QCOMPARE(onPage, rowsOnFirst);
        printed += onPage;
        // The page header is left out only on the first page, and only when FirstPageHeader is
        // false.
        QCOMPARE(texts.contains("Поставщик"), p > 0 || firstPageHeader);
        QCOMPARE(texts.contains("Заголовок"), p == 0);
        QVERIFY(texts.contains("Наименование"));
        QCOMPARE(texts.contains("Итого"), p == pages - 1);
        // The page number element prints its prefix and then the 1-based page number.
        QCOMPARE(texts.contains(QString("Лист %1").arg(p + 1)), p < pages - 1 || lastPageFooter);
    }
    // The sum catches any row lost or printed twice at a page break.
    QCOMPARE(printed, rows);
}

void TestBandReport::bandsAndHooks()
{
    Sample s(6);
    s.skipped = {2, 5};
    TReportBand* footer = s.report.Band(TBandType::PageFooter);
    footer->AddSysData("sysPrinted", {0, 5, 300, 20}, TReportSysData::DateTime, "Напечатано : ");
    TReportSysData* fileDate = footer->AddSysData("sysFile", {300, 5, 100, 20}, TReportSysData::Date);
    // The handler replaces the value the date element would print, so the text can be matched
    // exactly.
    fileDate->OnPrint = [](QString& value) { value = "01.02.24"; };
    TReportLabel* hidden = s.report.Band(TBandType::Summary)->AddLabel("labelHidden", {0, 20, 100, 20}, "скрыто");
    hidden->Enabled = false;
    // A disabled band and a disabled element print nothing, as the checks for "Поставщик" and
    // "скрыто" show.
    s.report.Band(TBandType::PageHeader)->Enabled = false;
    TReportLabel* bold = s.report.Band(TBandType::Title)->AddLabel("labelBold", {0, 40, 300, 30}, "Жирный");
    bold->EditFont().Bold = true;
    bold->EditFont().Size = 14;
    s.report.Band(TBandType::Title)->EditFont().Name = "DejaVu Serif";

    QVERIFY(s.report.Prepare());
    QCOMPARE(s.report.PageCount(), 1);
    const PaintedPage page = pelmartest::paintPage(s.report, 0);
    const QStringList texts = page.textList();
    QCOMPARE(texts.filter("строка "), QStringList({"строка 1", "строка 3", "строка 4", "строка 6"}));
    QVERIFY(!texts.contains("скрыто"));
    QVERIFY(!texts.contains("Поставщик"));
    // The printed time comes from the report's PrintedAt, so the expected text does not depend on
    // the clock.
    QVERIFY(texts.contains("Напечатано : " + DateTimeToStr(s.report.PrintedAt())));
    QVERIFY(texts.contains("01.02.24"));

    // The rows follow the headers without gaps; the footer sits at the foot
    // of the page.
    const double ascent = QFontMetricsF(pelmartest::paintPage(s.report, 0).find("строка 1")->font).ascent();
    // Painted positions are baselines; minus the ascent they are tops. With the page header
    // disabled, 100 + 30 puts row 1 at 130, and row 3, printed second since row 2 is skipped, at
    // 150.
    QCOMPARE(qRound(page.find("строка 1")->pos.y() - ascent), 130);
    QCOMPARE(qRound(page.find("строка 3")->pos.y() - ascent), 150);
    // The footer's element sits 5 units into the 30-unit footer at the foot of the page.
    QCOMPARE(qRound(page.find("Лист 1")->pos.y() - ascent), qRound(s.report.PageHeight() - 30 + 5));

    // Fonts: the band's font reaches its elements; an element's own font stays.
    QCOMPARE(page.find("Заголовок")->font.family(), QString("DejaVu Serif"));
    QVERIFY(page.find("Жирный")->font.bold());
    QVERIFY(page.find("Жирный")->font.pixelSize() > page.find("Заголовок")->font.pixelSize());
    // Editing the band's font leaves the family recorded in the label's own font unchanged.
    QCOMPARE(bold->Font().Name, QString("Arial"));
}

// A three-line memo in a 20-unit box, a wrapped label beside a frame that stretches with its band,
// and a fixed frame.
void TestBandReport::stretching()
{
    TBandReport report;
    TReportBand* title = report.CreateBand(TBandType::Title, 60);
    TReportMemo* memo = title->AddMemo("memoFirms", {0, 20, 400, 20});
    memo->Lines = QStringList{"Обозначения :", "№ 1 -- Аптека", "№ 2 -- Склад"};
    TReportBand* columns = report.CreateBand(TBandType::ColumnHeader, 20);
    columns->AddLabel("labelCols", {0, 0, 100, 20}, "Колонки");
    TReportBand* detail = report.CreateBand(TBandType::Detail, 20);
    TReportLabel* ware = detail->AddLabel("labelWare", {40, 0, 120, 20});
    ware->WordWrap = true;
    TReportShape* cell = detail->AddShape("shapeWare", {40, 0, 120, 20});
    cell->StretchWithBand = true;
    TReportShape* fixed = detail->AddShape("shapeNum", {0, 0, 40, 20});
    const QStringList names{"Анальгин", "Ацетилсалициловая кислота таблетки 500 мг № 10 в контурной упаковке", "Бинт"};
    int next = 0;
    report.OnNeedData = [&](bool& more) {
        more = next < names.size();
        if (more)
            ware->Caption = names[next++];
    };
    QVERIFY(report.Prepare());

    // PageItems gives one item per painted line of text, so the memo yields three items and a
    // wrapped name one per line.
    const QList<TReportItem> items = report.PageItems(0);
    auto itemsOf = [&](const QString& name) {
        QList<TReportItem> out;
        for (const TReportItem& i : items) {
            if (i.element && i.element->Name == name)
                out << i;
        }
        return out;
    };
    const double lh = report.LineHeight(itemsOf("memoFirms").at(0).font);
    QCOMPARE(itemsOf("memoFirms").size(), 3);
    // The memo grows by two lines and pushes the column header down.
    QCOMPARE(itemsOf("labelCols").at(0).rect.top(), 60 + 3 * lh - 20);

    const QList<TReportItem> cells = itemsOf("shapeWare");
    const QList<TReportItem> wares = itemsOf("labelWare");
    QCOMPARE(cells.size(), 3);
    // The two short names give one item each; the rest are the lines of the long name.
    const int longLines = int(wares.size()) - 2;
    QVERIFY(longLines > 1);
    QCOMPARE(cells[0].rect.height(), 20.0);
    // The stretching frame of the long row grows by the label's extra height; the first row's
    // frame stays 20.
    QCOMPARE(cells[1].rect.height(), 20 + (longLines * lh - 20));
    // The row after the tall one starts where the tall one ends.
    QCOMPARE(cells[2].rect.top(), cells[1].rect.bottom());
    // The frame without StretchWithBand stays 20 high although its band grew.
    QCOMPARE(itemsOf("shapeNum").at(1).rect.height(), 20.0);
    Q_UNUSED(fixed);
}

void TestBandReport::fontTallerThanTheBox_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<QString>("text");
    // The row label is 20 units high: one line of 10 pt fits it.
    QTest::newRow("a line that fits its box") << 10 << false << "Анальгин";
    // A 20 pt line is taller than the 20-unit box, so the row must grow.
    QTest::newRow("a line taller than its box") << 20 << false << "Анальгин";
    QTest::newRow("wrapped lines taller than the box")
        << 16 << true << "Цена факт./ предоплата по договору поставки с отсрочкой";
}

// A label keeps every line of its text in its font's real line height: the
// box, its band and the band's frame grow, and rows move down rather than
// lose a line; pages made again break at the same rows.
void TestBandReport::fontTallerThanTheBox()
{
    QFETCH(int, points);
    QFETCH(bool, wrapped);
    QFETCH(QString, text);
    // Sets the label's font and wrapping, adds a frame that stretches with the detail band, and
    // hands out the same text for each row.
    const auto make = [&](Sample& s) {
        s.row->EditFont().Size = points;
        s.row->WordWrap = wrapped;
        s.report.Band(TBandType::Detail)->AddShape("shapeRow", {0, 0, 300, 20})->StretchWithBand = true;
        s.report.OnNeedData = [&s, text](bool& more) {
            more = s.next < s.rows;
            if (more) {
                ++s.next;
                s.row->Caption = text;
            }
        };
    };
    Sample kept(60);
    make(kept);
    QVERIFY(kept.report.Prepare());
    const int font = kept.report.FontIndex(kept.row->Font());
    // The label is 300 units wide, so the text is wrapped at 300 in the label's font.
    const QStringList lines = wrapped ? kept.report.WrapText(text, font, 300) : QStringList{text};
    QVERIFY(lines.size() > 1 || !wrapped);
    // The expected row height is the box height or, if larger, the lines times the font's line
    // height.
    const double row = qMax(20.0, lines.size() * kept.report.LineHeight(font));
    QCOMPARE(row > 20, points > 10);

    Sample remade(60);
    make(remade);
    // SaveState records how many rows were handed out and RestoreState puts that back, which lets
    // the report rewind the data to a page's start.
    remade.report.SaveState = [&remade] { return QVariant(remade.next); };
    remade.report.RestoreState = [&remade](const QVariant& state) { remade.next = state.toInt(); };
    QVERIFY(remade.report.Prepare());
    QCOMPARE(remade.report.PageCount(), kept.report.PageCount());

    int printed = 0;
    for (int page = 0; page < kept.report.PageCount(); ++page) {
        QStringList texts;
        QList<QRectF> frames;
        for (const TReportItem& item : kept.report.PageItems(page)) {
            if (item.element == kept.row)
                texts << item.text;
            if (item.element && item.element->Name == "shapeRow")
                frames << item.rect;
        }
        // Every frame holds one copy of all the lines, so no line of a row is lost at a page
        // break.
        QCOMPARE(texts.size(), frames.size() * lines.size());
        for (qsizetype i = 0; i < frames.size(); ++i) {
            QCOMPARE(texts.mid(i * lines.size(), lines.size()), lines);
            QCOMPARE(frames[i].height(), row);
            if (i > 0)
                QCOMPARE(frames[i].top(), frames[i - 1].bottom());
        }
        QList<TReportItem> again = remade.report.PageItems(page);
        // The page made again holds the same number of row lines as the kept one.
        QCOMPARE(std::count_if(again.begin(), again.end(), [&](const TReportItem& item) { return item.element == remade.row; }),
                 qsizetype(texts.size()));
        printed += int(frames.size());
    }
    QCOMPARE(printed, 60);
}

void TestBandReport::pictures_data()
{
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<bool>("center");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRectF>("painted");
    // The image control is 100 x 100 at (10, 20) of the title band.
    QTest::newRow("stretched to the box") << true << false << QSize(40, 30) << QRectF(10, 20, 100, 100);
    QTest::newRow("own size at the top left") << false << false << QSize(40, 30) << QRectF(10, 20, 40, 30);
    // Centred: x is 10 + (100 − 40) / 2 = 40 and y is 20 + (100 − 30) / 2 = 55.
    QTest::newRow("own size, centred") << false << true << QSize(40, 30) << QRectF(40, 55, 40, 30);
    // The picture is cut at the box width of 100; its height of 50 fits and is kept.
    QTest::newRow("larger than the box: cut") << false << false << QSize(300, 50) << QRectF(10, 20, 100, 50);
}

void TestBandReport::pictures()
{
    QFETCH(bool, stretch);
    QFETCH(bool, center);
    QFETCH(QSize, picture);
    QFETCH(QRectF, painted);
    TBandReport report;
    TReportImage* image = report.CreateBand(TBandType::Title, 150)->AddImage("Image1", {10, 20, 100, 100});
    image->Picture = QImage(picture, QImage::Format_RGB32);
    image->Picture.fill(Qt::red);
    image->Stretch = stretch;
    image->Center = center;
    QVERIFY(report.Prepare());
    const PaintedPage page = pelmartest::paintPage(report, 0);
    QCOMPARE(page.pictures.size(), 1);
    QCOMPARE(page.pictures[0], painted);
}

void TestBandReport::remadePages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("longEvery");
    QTest::addColumn<bool>("summaryAlone");
    // The page header prints from the second page on; rows 3, 41, 42 and 97
    // are skipped. The first page takes 44 rows.
    QTest::newRow("rows and the summary on one page") << 30 << 0 << false;
    // Of 46 rows, 3, 41 and 42 are skipped, so 43 print; they end at 130 + 860 = 990, and the 40
    // of summary would end at 1030, beyond 1016.9.
    QTest::newRow("the summary starts the last page") << 46 << 0 << true;
    QTest::newRow("four pages") << 150 << 0 << false;
    QTest::newRow("wrapped rows of several lines") << 120 << 7 << false;
}

// A report that can go back to an earlier row keeps no pages: each page is
// made again when it is painted, in any order, and shows what the same
// report shows when it keeps its pages.
void TestBandReport::remadePages()
{
    QFETCH(int, rows);
    QFETCH(int, longEvery);
    QFETCH(bool, summaryAlone);
    const auto make = [&](Sample& s) {
        s.skipped = {3, 41, 42, 97};
        s.row->WordWrap = true;
        s.report.Band(TBandType::Detail)->AddShape("shapeRow", {0, 0, 300, 20})->StretchWithBand = true;
        // The answer depends on next, so a page made again decides the same only once RestoreState
        // has put next back.
        s.report.Band(TBandType::PageHeader)->BeforePrint = [&s](bool& print) { print = s.next > 1; };
        s.report.OnNeedData = [&s, longEvery](bool& more) {
            more = s.next < s.rows;
            if (!more)
                return;
            ++s.next;
            s.row->Caption = QString("строка %1").arg(s.next);
            // Every longEvery-th row gets a tail that wraps over several lines; zero turns this
            // off.
            if (longEvery && s.next % longEvery == 0)
                s.row->Caption += " с длинным названием товара, которое не помещается в одну строку колонки";
        };
    };
    Sample kept(rows);
    make(kept);
    QVERIFY(kept.report.Prepare());
    Sample remade(rows);
    make(remade);
    remade.report.SaveState = [&remade] { return QVariant(remade.next); };
    remade.report.RestoreState = [&remade](const QVariant& state) { remade.next = state.toInt(); };
    QVERIFY(remade.report.Prepare());
    QCOMPARE(remade.report.PageCount(), kept.report.PageCount());

    QList<int> order;
    // Pages are painted last to first, then the first and the middle again, so no page can rely on
    // the one before having just been made.
    for (int p = remade.report.PageCount() - 1; p >= 0; --p)
        order << p;
    order << 0 << remade.report.PageCount() / 2;
    for (int p : order) {
        const PaintedPage a = pelmartest::paintPage(kept.report, p);
        const PaintedPage b = pelmartest::paintPage(remade.report, p);
        QCOMPARE(b.textList(), a.textList());
        QCOMPARE(b.frames, a.frames);
        QCOMPARE(b.lines, a.lines);
    }
    const QStringList last = pelmartest::paintPage(remade.report, remade.report.PageCount() - 1).textList();
    QVERIFY(last.contains("Итого"));
    // When the summary starts the last page, that page has no rows.
    QCOMPARE(countPrefix(last, "строка ") == 0, summaryAlone);
}

void TestBandReport::preview_data()
{
    QTest::addColumn<bool>("printReport");
    QTest::addColumn<bool>("choosePrinter");
    QTest::addColumn<QPoint>("range");
    QTest::addColumn<int>("pdfPages");
    // A null range prints every page; otherwise x and y are the first and last page chosen.
    QTest::newRow("previewed and printed") << true << true << QPoint() << 3;
    QTest::newRow("pages 2 to 3 chosen in the print dialog") << true << true << QPoint(2, 3) << 2;
    // Pages 3 to 9 of a three-page report leave only page 3 to print.
    QTest::newRow("from page 3 on") << true << true << QPoint(3, 9) << 1;
    QTest::newRow("print dialog cancelled") << true << false << QPoint() << 0;
    QTest::newRow("report kept from printing: no preview") << false << true << QPoint() << 0;
}

void TestBandReport::preview()
{
    QFETCH(bool, printReport);
    QFETCH(bool, choosePrinter);
    QFETCH(QPoint, range);
    QFETCH(int, pdfPages);
    pelmartest::Workspace ws;
    const QString pdf = ws.file("report.pdf");
    // Printing goes to this PDF file, whose page sizes are read back afterwards.
    printing::SetTestOutputFile(pdf);

    // 88 rows make three pages, as in pagination.
    Sample s(88);
    s.report.Orientation = QPageLayout::Portrait;
    int afterPreview = 0;
    s.report.BeforePrint = [&](bool& print) { print = printReport; };
    s.report.AfterPreview = [&] { ++afterPreview; };

    int previewPages = -1;
    int maxPage = 0;
    // Stands in for the print dialog: records the highest page it offers, sets the chosen range,
    // and accepts or cancels.
    dialogs::SetHandler("QPrintDialog", [&](QDialog* d) {
        auto* dialog = static_cast<QPrintDialog*>(d);
        maxPage = dialog->maxPage();
        if (!range.isNull()) {
            dialog->printer()->setPrintRange(QPrinter::PageRange);
            dialog->printer()->setFromTo(range.x(), range.y());
        }
        return int(choosePrinter ? QDialog::Accepted : QDialog::Rejected);
    });
    // Stands in for the preview: records its page count and presses its print action, which opens
    // the print dialog.
    dialogs::SetHandler("TReportPreview", [&](QDialog* d) {
        previewPages = static_cast<TReportPreview*>(d)->PageCount();
        d->findChild<QAction*>("printAction")->trigger();
        return d->result();
    });
    s.report.Preview();

    // AfterPreview runs once even when BeforePrint refuses the report.
    QCOMPARE(afterPreview, 1);
    if (!printReport) {
        QVERIFY(dialogs::Executed().isEmpty());
        QCOMPARE(s.report.PageCount(), 0);
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    QCOMPARE(previewPages, 3);
    QCOMPARE(dialogs::Executed(), QStringList({"TReportPreview", "QPrintDialog"}));
    QCOMPARE(maxPage, 3);
    const QList<QSizeF> sizes = pelmartest::pdfPageSizes(pdf);
    QCOMPARE(sizes.size(), pdfPages);
    for (const QSizeF& size : sizes)
        QVERIFY2(qAbs(size.width() - 595) < 2 && qAbs(size.height() - 842) < 2, qPrintable(QString::number(size.width())));
}

void TestBandReport::previewPaintsPagesInView()
{
    Sample s(2000);
    QVERIFY(s.report.Prepare());
    const int pages = s.report.PageCount();
    // 41 rows on the first page leave 1959, which take 43 more pages of 46 with the summary
    // fitting after the last 27 rows.
    QCOMPARE(pages, 44);
    QPrinter printer;
    s.report.SetUpPrinter(printer);
    TReportPreview preview(s.report, printer);
    preview.resize(900, 700);
    preview.show();
    TReportPageView* view = preview.View();
    QCOMPARE(preview.findChild<QLabel*>()->text().trimmed(), QString("из 44"));

    // Fitted to the width, the view shows the top of the first page.
    view->viewport()->grab();
    QCOMPARE(view->PaintedPages(), QList<int>({0}));
    QCOMPARE(preview.pageBox->value(), 1);
    QVERIFY(!preview.prevPageAction->isEnabled());

    preview.lastPageAction->trigger();
    view->viewport()->grab();
    QCOMPARE(view->PaintedPages().last(), pages - 1);
    QCOMPARE(preview.pageBox->value(), pages);
    QVERIFY(!preview.nextPageAction->isEnabled());

    // The page box counts from 1 and CurrentPage from 0, so 20 is page 19.
    preview.pageBox->setValue(20);
    view->viewport()->grab();
    QCOMPARE(view->CurrentPage(), 19);
    QVERIFY(view->PaintedPages().contains(19));

    // Whole pages: the current page stays, its neighbours come into view.
    preview.zoomBox->setCurrentIndex(1);
    // Setting the index from code does not emit activated, so the test emits it as a user's choice
    // would.
    emit preview.zoomBox->activated(1);
    view->viewport()->grab();
    QCOMPARE(view->CurrentPage(), 19);
    QVERIFY(view->PaintedPages().size() <= 3);
    const double whole = view->Zoom();
    preview.zoomInAction->trigger();
    QVERIFY(view->Zoom() > whole);
    QCOMPARE(view->CurrentPage(), 19);
    // The zoom box shows the zoom as a whole percentage.
    QCOMPARE(preview.zoomBox->currentText(), QString("%1%").arg(qRound(view->Zoom() * 100)));
}

PELMAR_TEST_MAIN(TestBandReport)
#include "tst_bandreport.moc"
