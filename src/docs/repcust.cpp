/*
 * Lays out the consolidated order in code and fills it from the order form's grid while it prints.
 * The constructor builds the bands top to bottom and then attaches the handlers.
 * QuickReport1BeforePrint resets the counters and fills the header from the ini file and the form.
 * Each QuickReport1NeedData then reads grid row FGridRow into the detail labels and FRowQnt, and
 * DetailBand1BeforePrint decides from FRowQnt whether that row prints and moves FGridRow on. The
 * column header and summary handlers slide the sum column left to follow the last consignee column
 * shown.
 */
#include "repcust.h"

#include "docs/orderreportparts.h"
#include "orders/fields.h"
#include "orders/formstock.h"
#include "platform/inifile.h"
#include "platform/printing.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"

namespace {

// The number of quantity columns. It must match the six-element label and shape arrays declared in
// the header.
constexpr int kConsignees = 6;
// Grid columns: the ware name, the order price, the first quantity.
constexpr int kNameCol = 1;
// A consignee's quantity column is kFirstQntCol + i for i from 0, and that column's row 1 holds
// the consignee's name. Consignee 1 uses grid column 5.
constexpr int kPriceCol = 3;
constexpr int kFirstQntCol = 5;

constexpr double kLineHeight = kReportLineHeight;
constexpr double kCaptionWidth = kReportCaptionWidth;

// The table: the quantity columns follow the price, 64 units apart, each
// framed 65 wide; the sum column stands right of the sixth.
constexpr double kQntLeft = 545;
// The step is one less than the frame width, so neighbouring frames share a border. Column 0 spans
// 545 to 610 and column 1 starts at 609.
constexpr double kQntStep = 64;
constexpr double kQntWidth = 65;
// 929 is qntLeft(6) = 545 + 6 * 64, the place a seventh quantity column would take.
constexpr double kSumLeft = 929;
constexpr double kSumWidth = 84;
// The header's upper half holds the common quantity title and its lower half holds one title per
// consignee.
constexpr double kHeaderHeight = 40;
constexpr double kRowHeight = 18;

// The left edge of quantity column i. For example, qntLeft(2) = 545 + 128 = 673.
double qntLeft(int i)
{
    return kQntLeft + kQntStep * i;
}

// The ware columns left of the quantities: title, left edge, width.
struct Column {
    const char* title;
    double left;
    double width;
};
// Each frame overlaps the next by one unit, as with the quantity columns. For example, 0 + 41 ends
// at 41 while the name column starts at 40.
const Column kColumns[] = {{"№ п/п", 0, 41}, {"Наименование товара", 40, 442}, {"Цена", 481, 65}};

} // namespace

// Without an owner the report reads the global FormStock.
TQuickReportCust::TQuickReportCust(TFormStock* owner) : TBandReport(owner), FForm(owner ? owner : FormStock)
{
    Orientation = QPageLayout::Landscape;
    MarginsMm = QMarginsF(15, 20, 10, 10);
    FirstPageHeader = true;
    LastPageFooter = true;
    Font.Name = QStringLiteral("Arial");
    Font.Size = 10;

    // Page header: the supplier.
    PageHeaderBand1 = AddSupplierHeader(*this, labelFirm, labelPhone);

    // The unnamed labels are numbered from 4 and the shapes from 2. In this layout the title takes
    // QRLabel4 to 7, the header QRLabel8 to 10 and QRShape2 to 4, the detail QRShape5 to 7, and
    // the footer QRShape8.
    int captionNo = 4;
    int shapeNo = 2;
    // addSummary reads labHdrSum's position, so addColumnHeader must run before it.
    addTitle(captionNo);
    addColumnHeader(captionNo, shapeNo);
    addDetail(shapeNo);
    addSummary();

    // Page footer: when it was printed, and the page.
    PageFooterBand1 = AddPrintedFooter(*this, QStringLiteral("QRShape%1").arg(shapeNo++));

    // The handlers reach into the bands and labels, so they are attached only after all of them
    // exist.
    BeforePrint = [this](bool& print) { QuickReport1BeforePrint(print); };
    OnNeedData = [this](bool& more) { QuickReport1NeedData(more); };
    DetailBand1->BeforePrint = [this](bool& print) { DetailBand1BeforePrint(print); };
    ColumnHeaderBand1->BeforePrint = [this](bool& print) { ColumnHeaderBand1BeforePrint(print); };
    SummaryBand1->BeforePrint = [this](bool& print) { SummaryBand1BeforePrint(print); };
    labelTotal->OnPrint = [this](QString& value) { labelTotalPrint(value); };
    labelInfo->OnPrint = [this](QString& value) { labelInfoPrint(value); };
}

void TQuickReportCust::addTitle(int& captionNo)
{
    const double w = PageWidth();
    TitleBand1 = CreateBand(TBandType::Title, 200);
    AddNumberAndDate(*TitleBand1, QStringLiteral("Сводный заказ № "), labelCust, labelCustNum, QRSysData1);
    const double valueWidth = w - kCaptionWidth;
    struct Row {
        const char* caption;
        TReportLabel** value;
        const char* name;
    };
    const Row rows[] = {
        {"Покупатель :", &labelFirm2, "labelFirm2"},
        {"Адрес :", &labelAddress2, "labelAddress2"},
        {"Телефон :", &labelPhone2, "labelPhone2"},
        {"Комментарий :", &labelInfo, "labelInfo"},
    };
    // The rows stack one line height apart from y 62, and the comment row gets an extra gap of 8.
    double y = 62;
    for (const Row& row : rows) {
        if (row.value == &labelInfo)
            y += 8;
        TitleBand1->AddLabel(QStringLiteral("QRLabel%1").arg(captionNo++), {0, y, kCaptionWidth, kLineHeight},
                             QString::fromUtf8(row.caption));
        *row.value = TitleBand1->AddLabel(QString::fromLatin1(row.name), {kCaptionWidth, y, valueWidth, kLineHeight});
        y += kLineHeight;
    }
    y += 8;
    // memoFirms takes the consignee legend. AutoStretch lets it grow by one line per consignee,
    // since the band height only reserves a single line.
    memoFirms = TitleBand1->AddMemo(QStringLiteral("memoFirms"), {0, y, w / 2, kLineHeight});
    memoFirms->AutoStretch = true;
    TitleBand1->Height = y + kLineHeight + 10;
}

void TQuickReportCust::addColumnHeader(int& captionNo, int& shapeNo)
{
    ColumnHeaderBand1 = CreateBand(TBandType::ColumnHeader, kHeaderHeight);
    ColumnHeaderBand1->EditFont().Size = 9;
    ColumnHeaderBand1->EditFont().Bold = true;
    for (const Column& c : kColumns) {
        ColumnHeaderBand1->AddShape(QStringLiteral("QRShape%1").arg(shapeNo++), {c.left, 0, c.width, kHeaderHeight});
        auto* title = ColumnHeaderBand1->AddLabel(QStringLiteral("QRLabel%1").arg(captionNo++),
                                                  {c.left + 1, 4, c.width - 2, kHeaderHeight - 6},
                                                  QString::fromUtf8(c.title));
        title->Alignment = Qt::AlignHCenter;
        title->WordWrap = true;
    }
    // The common title spans all six columns: 6 * 64 + 1 = 385 wide, from 545 to 930, and 21 high
    // so it overlaps the lower cells by one. ColumnHeaderBand1BeforePrint narrows it to the
    // columns shown.
    shapeHdrCommon = ColumnHeaderBand1->AddShape(QStringLiteral("shapeHdrCommon"),
                                                 {kQntLeft, 0, kConsignees * kQntStep + 1, kHeaderHeight / 2 + 1});
    labPsevCommon = ColumnHeaderBand1->AddLabel(QStringLiteral("labPsevCommon"),
                                                {kQntLeft + 1, 2, kConsignees * kQntStep - 1, 16},
                                                QStringLiteral("Кол-во"));
    labPsevCommon->Alignment = Qt::AlignHCenter;
    labPsevCommon->AutoSize = false;
    for (int i = 0; i < kConsignees; ++i) {
        // The per-consignee titles fill the lower half of the header.
        shapeHdr[i] = ColumnHeaderBand1->AddShape(QStringLiteral("shapeHdr%1").arg(i + 1),
                                                  {qntLeft(i), kHeaderHeight / 2, kQntWidth, kHeaderHeight / 2});
        labPsev[i] = ColumnHeaderBand1->AddLabel(QStringLiteral("labPsev%1").arg(i + 1),
                                                 {qntLeft(i) + 1, kHeaderHeight / 2 + 2, kQntWidth - 2, 16});
        labPsev[i]->Alignment = Qt::AlignHCenter;
    }
    // The sum title spans both halves. Its left edge is moved at print time.
    shapeHdrSum = ColumnHeaderBand1->AddShape(QStringLiteral("shapeHdrSum"), {kSumLeft, 0, kSumWidth, kHeaderHeight});
    labHdrSum = ColumnHeaderBand1->AddLabel(QStringLiteral("labHdrSum"),
                                            {kSumLeft + 1, 4, kSumWidth - 2, kHeaderHeight - 6},
                                            QStringLiteral("Сумма, руб."));
    labHdrSum->Alignment = Qt::AlignHCenter;
    labHdrSum->WordWrap = true;
}

void TQuickReportCust::addDetail(int& shapeNo)
{
    DetailBand1 = CreateBand(TBandType::Detail, kRowHeight);
    DetailBand1->EditFont().Size = 8;
    for (const Column& c : kColumns) {
        // StretchWithBand keeps every frame as tall as the row when a long ware name wraps.
        auto* cell =
            DetailBand1->AddShape(QStringLiteral("QRShape%1").arg(shapeNo++), {c.left, 0, c.width, kRowHeight});
        cell->StretchWithBand = true;
    }
    // The labels sit one unit inside their frames, are 16 high, and have a fixed size so their
    // alignment works within the given width.
    const auto cellLabel = [this](const QString& name, double left, double width, Qt::Alignment alignment) {
        TReportLabel* label = DetailBand1->AddLabel(name, {left, 1, width, kRowHeight - 2});
        label->Alignment = alignment;
        label->AutoSize = false;
        return label;
    };
    labelNum = cellLabel(QStringLiteral("labelNum"), 3, 35, Qt::AlignHCenter);
    labelWare = cellLabel(QStringLiteral("labelWare"), 43, 436, Qt::AlignLeft);
    labelWare->WordWrap = true;
    labelPrc = cellLabel(QStringLiteral("labelPrc"), 484, 59, Qt::AlignRight);
    for (int i = 0; i < kConsignees; ++i) {
        // These frames and labels are enabled or disabled per consignee by DetailBand1BeforePrint.
        shapeTbl[i] = DetailBand1->AddShape(QStringLiteral("shapeTbl%1").arg(i + 1), {qntLeft(i), 0, kQntWidth, kRowHeight});
        shapeTbl[i]->StretchWithBand = true;
        labelQnt[i] = cellLabel(QStringLiteral("labelQnt%1").arg(i + 1), qntLeft(i) + 1, kQntWidth - 5, Qt::AlignRight);
    }
    shapeTblSum = DetailBand1->AddShape(QStringLiteral("shapeTblSum"), {kSumLeft, 0, kSumWidth, kRowHeight});
    shapeTblSum->StretchWithBand = true;
    labelSum = cellLabel(QStringLiteral("labelSum"), kSumLeft + 1, kSumWidth - 5, Qt::AlignRight);
}

void TQuickReportCust::addSummary()
{
    SummaryBand1 = CreateBand(TBandType::Summary, 32);
    // The line runs under the whole table at its full width, 929 + 84 = 1013.
    // SummaryBand1BeforePrint shortens it.
    shapeLine = SummaryBand1->AddShape(QStringLiteral("shapeLine"), {0, 0, kSumLeft + kSumWidth, 2}, TReportShape::HorLine);
    // The caption starts 54 to the left of the sum title, at 930 - 54 = 876 before any shift.
    labelFootTotal = SummaryBand1->AddLabel(QStringLiteral("labelFootTotal"),
                                            {labHdrSum->Left - 54, 8, 54, kLineHeight}, QStringLiteral("Итого : "));
    labelFootTotal->EditFont().Bold = true;
    shapeFootTotal = SummaryBand1->AddShape(QStringLiteral("shapeFootTotal"), {kSumLeft, 6, kSumWidth, 20});
    labelTotal = SummaryBand1->AddLabel(QStringLiteral("labelTotal"), {kSumLeft + 1, 8, kSumWidth - 5, 16});
    labelTotal->Alignment = Qt::AlignRight;
    labelTotal->AutoSize = false;
    labelTotal->EditFont().Bold = true;
}

TQuickReportCust::~TQuickReportCust() = default;

void TQuickReportCust::QuickReport1BeforePrint(bool& printReport)
{
    // Without a form nothing prints, and the other handlers are then never reached.
    printReport = FForm != nullptr;
    if (!FForm)
        return;
    // 1. Start values.
    FGridRow = 2;
    FTotal = 0;
    FLineNo = 1;
    FRowQnt = 0;
    labelNum->Caption.clear();
    labelWare->Caption.clear();
    labelPrc->Caption.clear();
    for (TReportLabel* label : labelQnt)
        label->Caption.clear();
    labelSum->Caption.clear();

    // 2. The supplier.
    ShowSupplier(labelFirm, labelPhone);

    // 3. The buyer, 5. the order number.
    ShowClient(BuyerLine(), labelFirm2, labelAddress2, labelPhone2);
    TIniFile ini(IniPath);
    // The number comes from the SettingCustomOpen key when that reads non-zero, and otherwise from
    // SettingCustom.
    if (inikeys::Read(ini, inikeys::SettingCustomOpen) != 0)
        labelCustNum->Caption = inikeys::Read(ini, inikeys::OrEmpty(inikeys::SettingCustomOpen));
    else
        labelCustNum->Caption = inikeys::Read(ini, inikeys::OrEmpty(inikeys::SettingCustom));
    // The print job is titled with the caption text followed by the order number.
    Title = printing::JobTitle(labelCust->Caption + labelCustNum->Caption);

    // 4. The consignee titles, 6. the legend.
    for (int i = 0; i < kConsignees; ++i)
        labPsev[i]->Caption = QStringLiteral("№ ") + QString::number(i + 1);
    memoFirms->Lines.clear();
    // The legend lists every client the form counts, even past six, though at most six columns are
    // shown. Entry i takes its name from row 1 of column 4 + i.
    if (FForm->FClientCount != 0) {
        memoFirms->Lines << QStringLiteral("Обозначения грузополучателей :");
        for (int i = 1; i <= FForm->FClientCount; ++i) {
            memoFirms->Lines << QStringLiteral("№ ") + QString::number(i) + QStringLiteral(" -- ")
                                    + FForm->StringGrid1->Cells(kFirstQntCol - 1 + i, 1);
        }
    }
}

// The row is only read here. FGridRow moves on in DetailBand1BeforePrint, which also decides from
// FRowQnt whether the band prints.
void TQuickReportCust::QuickReport1NeedData(bool& moreData)
{
    const TWareGrid* grid = FForm->StringGrid1;
    // moreData is set before the quantity check. A row that orders nothing still counts as data,
    // and its band is suppressed later, so reading goes on to the next row.
    moreData = FGridRow < grid->RowCount();
    // The reset makes a row that is not reached or not numeric leave FRowQnt at 0, which keeps its
    // band from printing.
    FRowQnt = 0;
    if (!moreData)
        return;
    // The quantities first: most rows of a price list order nothing.
    QString texts[kConsignees];
    double quantities[kConsignees] = {};
    for (int i = 0; i < kConsignees; ++i) {
        texts[i] = grid->Cells(kFirstQntCol + i, FGridRow);
        // Empty quantity texts are not scanned. Only quantities that scan are added to the row's
        // total.
        if (!texts[i].isEmpty() && TryScanDouble(texts[i], quantities[i]))
            FRowQnt += quantities[i];
    }
    // A row prints when its quantities add up to more than 0, and then shows
    // its sum whatever the price (a price of 0 gives 0.00).
    if (!(FRowQnt > 0))
        return;
    const QString priceText = grid->Cells(kPriceCol, FGridRow);
    double price = ScanDouble(priceText);
    // A price carrying "$" is multiplied by FDollarRate and passed through RoundToPower(-2, ...),
    // unless FDollarToRubl is set. The price label still shows the grid text as it stands.
    if (priceText.contains(QLatin1Char('$')) && !FForm->FDollarToRubl)
        price = RoundToPower(-2, FForm->FDollarRate * price);
    // The row sum covers all six quantities. For example, price 10 with quantities 2, 0 and 3
    // gives 50.
    double sum = 0.0;
    for (double q : quantities)
        sum += price * q;
    labelNum->Caption = QString::number(FLineNo);
    labelWare->Caption = grid->Cells(kNameCol, FGridRow);
    labelPrc->Caption = priceText;
    for (int i = 0; i < kConsignees; ++i)
        labelQnt[i]->Caption = quantities[i] > 0 ? texts[i] : QString();
    // 50 prints as "50.00".
    labelSum->Caption = QString::asprintf("%4.2lf", sum);
    // Only positive row sums go into the total, although the row itself still shows its sum.
    if (sum > 0)
        FTotal += sum;
    // FLineNo counts printed rows only, so the numbering has no gaps where rows are skipped.
    ++FLineNo;
}

void TQuickReportCust::DetailBand1BeforePrint(bool& printBand)
{
    // The client count is clamped to 0..6. It is the number of quantity columns shown from the
    // left.
    const int n = qBound(0, FForm->FClientCount, kConsignees);
    for (int i = 0; i < kConsignees; ++i) {
        labelQnt[i]->Enabled = i < n;
        shapeTbl[i]->Enabled = i < n;
    }
    // The sum column moves to where the first hidden column starts. With n = 2 the frame goes to
    // qntLeft(2) = 673 and the label to 674. With six clients it returns to 929 and 930.
    if (n < kConsignees) {
        labelSum->Left = labelQnt[n]->Left;
        shapeTblSum->Left = shapeTbl[n]->Left;
    } else {
        labelSum->Left = kSumLeft + 1;
        shapeTblSum->Left = kSumLeft;
    }
    printBand = FRowQnt > 0;
    // This is the only place the grid row advances, once per detail band whether it printed or
    // not.
    ++FGridRow;
}

void TQuickReportCust::ColumnHeaderBand1BeforePrint(bool& printBand)
{
    printBand = true;
    const int n = qBound(0, FForm->FClientCount, kConsignees);
    for (int i = 0; i < kConsignees; ++i) {
        labPsev[i]->Enabled = i < n;
        shapeHdr[i]->Enabled = i < n;
    }
    // This uses the same shift as the detail band, so the header and the rows line up.
    if (n < kConsignees) {
        labHdrSum->Left = labPsev[n]->Left;
        shapeHdrSum->Left = shapeHdr[n]->Left;
    } else {
        labHdrSum->Left = kSumLeft + 1;
        shapeHdrSum->Left = kSumLeft;
    }
    // The common title stretches to the sum column. With n = 2 its width is 673 - 545 + 1 = 129,
    // covering two columns.
    shapeHdrCommon->Width = shapeHdrSum->Left - shapeHdrCommon->Left + 1;
    labPsevCommon->Width = shapeHdrCommon->Width - 2;
    labPsevCommon->Caption = QStringLiteral("Кол-во");
}

// The summary takes its positions from the sum header, so the header must have been laid out by
// ColumnHeaderBand1BeforePrint first.
void TQuickReportCust::SummaryBand1BeforePrint(bool& printBand)
{
    printBand = true;
    labelFootTotal->Left = labHdrSum->Left - 54;
    shapeFootTotal->Left = shapeHdrSum->Left;
    labelTotal->Left = labHdrSum->Left;
    // The line ends at the right edge of the total frame. With n = 2 that is 673 + 84 = 757.
    shapeLine->Width = shapeFootTotal->Left + shapeFootTotal->Width;
}

void TQuickReportCust::labelTotalPrint(QString& value)
{
    // The total of the positive row sums, with two decimals.
    value = QString::asprintf("%4.2lf", FTotal);
}

void TQuickReportCust::labelInfoPrint(QString& value)
{
    // The comment is read from the form as it stands at print time.
    value = FForm->FComment;
}
