// The consolidated order: the rows, quantities, prices and sums that the
// open order form prints for its consignees, the total and the comment, the
// title, the columns for one to six consignees, the pages of a long order,
// and the print button, which saves the order before it shows the report.

#include "docs/repcust.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/reportpreview.h"
#include "platform/sysutils.h"
#include "settings/branding.h"
#include "settings/workspacefiles.h"
#include "reportpaint.h"
#include "stockfixture.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QToolButton>

#include <memory>

using pelmartest::PaintedPage;

namespace {

// At the fixture's KA 0.05: 10.50 р., 4.20 р., 2.1000 $ (59.85 roubles at
// the list's rate of 28.5), 0.00 р.
const QStringList kWares{
    "Анальгин табл.;A1;S1;001;Медфарм;;уп;10;100;;10.00;;10;0;0;1001;0;0;",
    "Бинт стерильный;B1;S2;003;;;шт;1;500;;4.00;;20;0;0;1002;0;0;",
    "Амброксол сироп;C1;S3;002;Биохим;;фл;1;50;;2.0000;;10;0;0;1003;1;0;",
    "Вата;D1;S4;003;;;уп;1;10;;0;;10;0;0;1004;0;0;",
};

// Client k gets the alias kAliases[k - 1]; the legend prints these aliases for the consignees
// present.
const QStringList kAliases{"Первая", "Вторая", "Третья", "Четвёртая", "Пятая", "Шестая"};

// An order form over the wares for the first `consignees` of six clients.
struct Order {
    // Declared before form, the workspace is destroyed after it, so the files stay in place while
    // the form is closed.
    pelmartest::Workspace ws;
    std::unique_ptr<TFormStock> form;

    explicit Order(int consignees = 3, const QStringList& ini = {}, const QStringList& wares = kWares)
    {
        QStringList lines{"[Client]"};
        for (int k = 1; k <= 6; ++k)
            lines << QString("%1=%1%1;%2;ООО %2;;;;").arg(k).arg(kAliases[k - 1]);
        lines << "[SelClient]";
        // Only the first consignees clients are selected, as P1=11, P2=22 and so on.
        for (int k = 1; k <= consignees; ++k)
            lines << QString("P%1=%1%1").arg(k);
        ws.writeIni(stockfixture::Ini(lines + ini));
        ws.writeText("WaresCus.txt", stockfixture::PriceListOf(wares));
        // The form is opened only after the ini and the price list are written.
        form = stockfixture::Open();
    }
    ~Order() { stockfixture::CloseWithoutSaving(form); }

    // Quantities as "ware:consignee:text", shown in the grid with the totals.
    void set(const QStringList& quantities)
    {
        for (const QString& q : quantities)
            form->Wares().Ware(q.section(':', 0, 0).toInt()).Qnt.Set(q.section(':', 1, 1).toInt() - 1, q.section(':', 2));
        form->FillGrid(fmAll);
        form->StringGrid1->SetCurrentCell(1, 3);
    }
};

// An order form whose every other ware has quantities for three
// consignees.
std::unique_ptr<Order> longOrder(int ordered)
{
    QStringList wares;
    QStringList quantities;
    // There are 2 * ordered wares, and only those at odd indices get quantity 1 for consignee 1,
    // so report row n shows the ware named with 2n: for ordered 2, rows "Товар 002" and "Товар
    // 004".
    for (int i = 0; i < 2 * ordered; ++i) {
        wares << QString("Товар %1;A%1;S;001;;;уп;1;1;;2.00;;10;0;0;%1;0;0;").arg(i + 1, 3, 10, QChar('0'));
        if (i % 2 == 1)
            quantities << QString("%1:1:1").arg(i);
    }
    auto order = std::make_unique<Order>(3, QStringList{}, wares);
    order->set(quantities);
    return order;
}

// The left edges of the table's columns for n consignees.
QList<double> columns(int n)
{
    // The number, name and price columns are followed by one 64-wide column per consignee and then
    // the sum: for n = 3 the extra lefts are 545, 609, 673 and 737 for the sum.
    QList<double> lefts{0, 40, 481};
    for (int i = 0; i <= n; ++i)
        lefts << 545 + 64 * i;
    return lefts;
}

QStringList rowOf(const PaintedPage& page, const QString& prefix)
{
    const pelmartest::PaintedText* t = page.find(prefix);
    // The row is every text painted on the line of the text that find returns; if nothing matches,
    // the list is empty.
    return t ? page.row(t->pos.y()) : QStringList();
}

bool hasFrame(const PaintedPage& page, double left, double width, double height)
{
    for (const QRectF& r : page.frames) {
        // Left, width and height must match within 0.01; the top is ignored, so a frame on any
        // line counts.
        if (qAbs(r.left() - left) < 0.01 && qAbs(r.width() - width) < 0.01 && qAbs(r.height() - height) < 0.01)
            return true;
    }
    return false;
}

} // namespace

class TestRepCust : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void rows_data();
    void rows();
    void title_data();
    void title();
    void consignees_data();
    void consignees();
    void pages_data();
    void pages();
    void printButton_data();
    void printButton();
};

void TestRepCust::rows_data()
{
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("total");
    // rows: number|name|price|consignee 1|2|3|sum
    QTest::newRow("three consignees in roubles, the comment")
        << QStringList() << QStringList{"0:1:2", "0:3:5", "1:2:1"} << "Позвонить до обеда"
        << QStringList{"1|Анальгин табл.|10.50 р.|2||5|73.50", "2|Бинт стерильный|4.20 р.||1||4.20"} << "77.70";
    // 2.1000 $ at the rate 28.5 is 59.85 a unit; 1 + 2 + 3 = 6 units give 359.10.
    QTest::newRow("a dollar price converted once for three consignees")
        << QStringList() << QStringList{"2:1:1", "2:2:2", "2:3:3"} << ""
        << QStringList{"1|Амброксол сироп|2.1000 $|1|2|3|359.10"} << "359.10";
    // With DollarToRubl=1 the price column shows the converted 59.85 without a currency sign, and
    // the sum is the same.
    QTest::newRow("dollar prices already converted by the form")
        << QStringList{"[Setting]", "DollarToRubl=1"} << QStringList{"2:1:1", "2:2:2", "2:3:3"} << ""
        << QStringList{"1|Амброксол сироп|59.85|1|2|3|359.10"} << "359.10";
    // Анальгин's only quantity is 0, so it gets no row and Бинт is numbered 1; its 0 for consignee
    // 2 leaves the cell empty, and 3 × 4.20 = 12.60.
    QTest::newRow("no quantities: no row and no number; a 0 leaves its cell empty")
        << QStringList() << QStringList{"0:1:0", "1:1:3", "1:2:0"} << ""
        << QStringList{"1|Бинт стерильный|4.20 р.|3|||12.60"} << "12.60";
    // "abc" counts 0, so Анальгин is 2 × 10.50 = 21.00; Бинт's -2 prints empty but still counts in
    // its sum, (5 - 2) × 4.20 = 12.60; the total is 33.60.
    QTest::newRow("a quantity that is not a number counts 0; a negative one prints empty")
        << QStringList() << QStringList{"0:1:abc", "0:2:2", "1:1:5", "1:3:-2"} << ""
        << QStringList{"1|Анальгин табл.|10.50 р.||2||21.00", "2|Бинт стерильный|4.20 р.|5|||12.60"} << "33.60";
    QTest::newRow("a ware priced 0 prints with the sum 0.00")
        << QStringList() << QStringList{"1:1:1", "3:2:4"} << ""
        << QStringList{"1|Бинт стерильный|4.20 р.|1|||4.20", "2|Вата|0.00 р.||4||0.00"} << "4.20";
}

void TestRepCust::rows()
{
    QFETCH(QStringList, ini);
    QFETCH(QStringList, quantities);
    QFETCH(QString, comment);
    QFETCH(QStringList, rows);
    QFETCH(QString, total);
    Order order(3, ini);
    order.set(quantities);
    order.form->FComment = comment;
    TQuickReportCust report(order.form.get());
    QVERIFY(report.Prepare());
    QCOMPARE(report.PageCount(), 1);
    const PaintedPage page = pelmartest::paintPage(report, 0);
    QCOMPARE(page.tableRows(columns(3)), rows);
    QCOMPARE(rowOf(page, "Итого"), QStringList({"Итого :", total}));
    QStringList commentRow{"Комментарий :"};
    // With an empty comment the row holds only its label.
    if (!comment.isEmpty())
        commentRow << comment;
    QCOMPARE(rowOf(page, "Комментарий"), commentRow);
}

void TestRepCust::title_data()
{
    QTest::addColumn<QString>("customOpen");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QStringList>("heading");
    // CustomOpen "0" marks a new order titled with the number from Custom; any other value is the
    // number shown, and with both keys deleted the heading has no number.
    QTest::newRow("a new order: the number of Custom") << "0" << "20" << QStringList({"Сводный заказ №", "20"});
    QTest::newRow("an order opened for editing: its own number")
        << "7" << "20" << QStringList({"Сводный заказ №", "7"});
    QTest::newRow("no keys: no number") << "" << "" << QStringList({"Сводный заказ №"});
}

void TestRepCust::title()
{
    QFETCH(QString, customOpen);
    QFETCH(QString, custom);
    QFETCH(QStringList, heading);
    Order order;
    order.set({"0:1:1"});
    {
        // the form has set its own keys on opening
        TIniFile ini(IniPath);
        for (const auto& [key, value] : {std::pair{"CustomOpen", customOpen}, std::pair{"Custom", custom}}) {
            if (value.isEmpty())
                ini.DeleteKey("Setting", key);
            else
                ini.WriteString("Setting", key, value);
        }
    }
    TQuickReportCust report(order.form.get());
    QVERIFY(report.Prepare());
    const PaintedPage page = pelmartest::paintPage(report, 0);
    QCOMPARE(rowOf(page, "Сводный заказ"), heading);
    // Date and time come from PrintedAt, so the check does not depend on when it runs.
    QCOMPARE(rowOf(page, "Дата"), QStringList({"Дата :", DateToStr(report.PrintedAt().date())}));
    QCOMPARE(rowOf(page, "Поставщик"), QStringList({"Поставщик :", FirmTitle(), "Тел./факс :", SupportPhone()}));
    QCOMPARE(rowOf(page, "Покупатель"), QStringList({"Покупатель :", "ООО Берёзка"}));
    QCOMPARE(rowOf(page, "Адрес"), QStringList({"Адрес :", "ул. Лесная, 1"}));
    QCOMPARE(rowOf(page, "Телефон"), QStringList({"Телефон :", "123-45-67"}));
    QCOMPARE(rowOf(page, "Напечатано"), QStringList({"Напечатано : " + DateTimeToStr(report.PrintedAt()), "Лист 1"}));
}

void TestRepCust::consignees_data()
{
    QTest::addColumn<int>("consignees");
    QTest::newRow("one consignee: the sum where the second would be") << 1;
    QTest::newRow("three consignees") << 3;
    QTest::newRow("six consignees: the sum right of the sixth") << 6;
}

void TestRepCust::consignees()
{
    QFETCH(int, consignees);
    Order order(consignees);
    QStringList quantities;
    QStringList cells{"1", "Анальгин табл.", "10.50 р."};
    for (int k = 1; k <= consignees; ++k) {
        quantities << QString("0:%1:%1").arg(k);
        cells << QString::number(k);
    }
    // Consignee k orders k units, so the sum is 10.5 × (1 + … + n): for n = 3, 10.5 × 6 = 63.00.
    cells << QString::asprintf("%4.2lf", 10.5 * consignees * (consignees + 1) / 2);
    order.set(quantities);
    TQuickReportCust report(order.form.get());
    QVERIFY(report.Prepare());
    const PaintedPage page = pelmartest::paintPage(report, 0);
    const QStringList texts = page.textList();

    // The legend: a title line and a line for each consignee.
    QStringList legend{"Обозначения грузополучателей :"};
    for (int k = 1; k <= consignees; ++k)
        legend << QString("№ %1 -- %2").arg(k).arg(kAliases[k - 1]);
    const qsizetype at = texts.indexOf(legend.first());
    QVERIFY(at >= 0);
    QCOMPARE(texts.mid(at, legend.size()), legend);
    // For six consignees kAliases.value(6) is out of range and gives an empty string, so the check
    // still runs.
    QVERIFY(!texts.contains(QString("№ %1 -- %2").arg(consignees + 1).arg(kAliases.value(consignees))));

    // The column titles of the consignees present; "Кол-во" spans them and
    // the sum column follows the last one, in the header and in the rows.
    for (int k = 1; k <= 6; ++k)
        QCOMPARE(texts.contains(QString("№ %1").arg(k)), k <= consignees);
    QVERIFY(texts.contains("Кол-во"));
    const double sumLeft = 545 + 64 * consignees;
    // The "Кол-во" header frame spans the consignee columns plus 1: 64 × 3 + 1 = 193 for three.
    QVERIFY(hasFrame(page, 545, 64 * consignees + 1, 21));
    // The sum column starts right after the last consignee and is 84 wide, with frames 40 high in
    // the header and 18 in the rows.
    QVERIFY(hasFrame(page, sumLeft, 84, 40));
    QVERIFY(hasFrame(page, sumLeft, 84, 18));
    // No row cell frame, 65 wide, is drawn where an absent consignee's column would be.
    for (int k = consignees; k < 6; ++k)
        QVERIFY(!hasFrame(page, 545 + 64 * k, 65, 18));
    QCOMPARE(page.tableRows(columns(consignees)), QStringList({cells.join('|')}));
    const pelmartest::PaintedText* total = page.find("Итого");
    QVERIFY(total);
    // The total sits in the same sum column as the row sums.
    QCOMPARE(page.cells(total->pos.y(), columns(consignees)).last(), cells.last());
}

void TestRepCust::pages_data()
{
    QTest::addColumn<int>("ordered"); // -1, -2: as many rows as the first page, and two pages, hold
    QTest::addColumn<int>("pages");
    QTest::newRow("one row and the total") << 1 << 1;
    QTest::newRow("a full first page: the total goes over") << -1 << 2;
    QTest::newRow("two full pages and five rows") << -2 << 3;
}

void TestRepCust::pages()
{
    QFETCH(int, ordered);
    QFETCH(int, pages);
    if (ordered < 0) {
        // the rows the pages hold with the fonts installed
        auto order = longOrder(120);
        TQuickReportCust report(order->form.get());
        QVERIFY(report.Prepare());
        const pelmartest::DetailRows rows = pelmartest::detailRows(report);
        QVERIFY(rows.full);
        QVERIFY(rows.perPage.size() >= 3);
        // Exactly the first page's rows push the total onto page 2; two pages' rows plus 5 make
        // three pages.
        ordered = ordered == -1 ? rows.perPage[0] : rows.perPage[0] + rows.perPage[1] + 5;
    }
    auto held = longOrder(ordered);
    Order& order = *held;
    TQuickReportCust report(order.form.get());
    QVERIFY(report.Prepare());
    QCOMPARE(report.PageCount(), pages);
    // next counts the rows across pages, so numbering must carry over from page to page without
    // gaps.
    int next = 1;
    for (int p = 0; p < pages; ++p) {
        const PaintedPage page = pelmartest::paintPage(report, p);
        const QStringList texts = page.textList();
        for (const QString& row : page.tableRows(columns(3))) {
            // Row n names the ware numbered 2n, as longOrder gives quantities only to every second
            // ware.
            QCOMPARE(row.section('|', 0, 1), QString("%1|Товар %2").arg(next).arg(2 * next, 3, 10, QChar('0')));
            ++next;
        }
        QVERIFY(texts.contains("Наименование товара"));
        QVERIFY(texts.contains("Поставщик : "));
        // The title appears only on the first page and the total only on the last, while the table
        // header, supplier and sheet number appear on every page.
        QCOMPARE(texts.contains("Сводный заказ № "), p == 0);
        QCOMPARE(texts.contains("Итого : "), p == pages - 1);
        QVERIFY(texts.contains(QString("Лист %1").arg(p + 1)));
    }
    QCOMPARE(next, ordered + 1);
}

void TestRepCust::printButton_data()
{
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("an empty order: the warning, nothing saved, no preview")
        << QStringList() << QStringList() << QStringList();
    QTest::newRow("the order files first, then every ordered ware though a filter hides one")
        << QStringList{"0:1:2", "1:2:1"} << QStringList{"Ord/00123z020.txt", "Ord/00123z021.txt"}
        << QStringList{"1|Анальгин табл.|10.50 р.|2|||21.00", "2|Бинт стерильный|4.20 р.||1||4.20"};
}

void TestRepCust::printButton()
{
    QFETCH(QStringList, quantities);
    QFETCH(QStringList, files);
    QFETCH(QStringList, rows);
    Order order(3, {"[Setting]", "Custom=20"});
    order.ws.mkdir("Ord");
    order.set(quantities);
    // Only the bandage is shown; an old comment is still in the form.
    stockfixture::Type(order.form->editFilter, "Бинт");
    QCOMPARE(order.form->StringGrid1->RowCount(), 3);
    order.form->FComment = "старый комментарий";

    QStringList savedBeforePreview;
    QStringList printed;
    QStringList comment;
    // The handler runs in place of showing the preview: it records which order files already
    // exist, paints the first page and closes the preview as rejected.
    dialogs::SetHandler("TReportPreview", [&](QDialog* d) {
        for (const QString& f : files) {
            if (QFile::exists(order.ws.file(f)))
                savedBeforePreview << f;
        }
        const PaintedPage page = pelmartest::paintPage(static_cast<TReportPreview*>(d)->Report(), 0);
        printed = page.tableRows(columns(3));
        comment = rowOf(page, "Комментарий");
        return int(QDialog::Rejected);
    });
    order.form->btnPrint->click();

    if (files.isEmpty()) {
        // An empty order shows one warning and opens no preview, and no file is written to Ord.
        QVERIFY(dialogs::Executed().isEmpty());
        const QList<msgbox::Shown> shown = msgbox::TakeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith("Заказ пустой !"));
        QVERIFY(QDir(order.ws.file("Ord")).entryList(QDir::Files).isEmpty());
        return;
    }
    QCOMPARE(dialogs::Executed(), QStringList({"TReportPreview"}));
    // Both order files exist by the time the preview opens, so the order is saved first.
    QCOMPARE(savedBeforePreview, files);
    QCOMPARE(printed, rows);
    // saving without the comment prompts leaves the comment empty
    QCOMPARE(comment, QStringList({"Комментарий :"}));
    QVERIFY(dialogs::InputPrompts().isEmpty());
}

PELMAR_TEST_MAIN(TestRepCust)
#include "tst_repcust.moc"
