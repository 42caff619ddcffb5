/*
 * Prints a saved order text file through a band layout described by a Design from the subclass.
 * The constructor builds the bands from the design's columns and captions. QuickRepBeforePrint
 * opens the file once to find the comment and again to read the header, then resets the counters.
 * Each QuickRepNeedData reads one further line, fills the detail labels when that line's sum is
 * positive, and sets FRowReady, which DetailBand1BeforePrint uses to decide whether the band
 * prints. QuickRepAfterPreview drops the reader, so each print starts from BeforePrint again.
 */
#include "repfile.h"

#include "docs/orderreportparts.h"
#include "orders/fields.h"
#include "platform/printing.h"

namespace {

// Lines are read whole, then cut to the longest line the report reads.
constexpr int kLineRoom = 1 << 28;
constexpr int kHeaderLines = 7;

// Title block: captions in a column of their own, values beside them.
constexpr double kCaptionWidth = kReportCaptionWidth;
constexpr double kLineHeight = kReportLineHeight;
// Inner space of a table cell.
constexpr double kPad = 3;

} // namespace

TFileReport::TFileReport(QObject* owner, const Design& design) : TBandReport(owner), FDesign(design)
{
    Orientation = design.orientation;
    MarginsMm = design.margins;
    FirstPageHeader = true;
    LastPageFooter = true;
    Font.Name = QStringLiteral("Arial");
    Font.Size = 10;
    const double w = PageWidth();

    // Page header: the supplier.
    PageHeaderBand1 = AddSupplierHeader(*this, labelFirm, labelPhone);

    // Title: number and date, buyer, consignee, comment.
    TitleBand1 = CreateBand(TBandType::Title, 210);
    AddNumberAndDate(*TitleBand1, design.title, labelCust, labelCustNum, QRSysData1);
    const double valueWidth = w - kCaptionWidth;
    struct Row {
        const char* caption;
        TReportLabel** value;
        const char* name;
    };
    // The row with a null caption takes the design's consignee caption. The buyer rows come first,
    // then the consignee rows.
    const Row rows[] = {
        {"Покупатель :", &labelFirm2, "labelFirm2"},     {"Адрес :", &labelAddress2, "labelAddress2"},
        {"Телефон :", &labelPhone2, "labelPhone2"},      {nullptr, &labelFirm3, "labelFirm3"},
        {"Адрес :", &labelAddress3, "labelAddress3"},    {"Телефон :", &labelPhone3, "labelPhone3"},
    };
    double y = 62;
    int captionNo = 4;
    for (const Row& row : rows) {
        const QString caption = row.caption ? QString::fromUtf8(row.caption) : design.consigneeCaption;
        TitleBand1->AddLabel(QStringLiteral("QRLabel%1").arg(captionNo++), {0, y, kCaptionWidth, kLineHeight}, caption);
        *row.value = TitleBand1->AddLabel(QString::fromLatin1(row.name), {kCaptionWidth, y, valueWidth, kLineHeight});
        // An extra 8 after the buyer's phone separates the buyer block from the consignee block.
        y += row.value == &labelPhone2 ? kLineHeight + 8 : kLineHeight;
    }
    y += 8;
    TitleBand1->AddLabel(QStringLiteral("QRLabel%1").arg(captionNo++), {0, y, kCaptionWidth, kLineHeight},
                         QStringLiteral("Комментарий :"));
    labelInfo = TitleBand1->AddLabel(QStringLiteral("labelInfo"), {kCaptionWidth, y, valueWidth, kLineHeight});
    labelInfo->WordWrap = true;
    TitleBand1->Height = y + kLineHeight + 12;

    // Column header and detail: one framed cell per column.
    ColumnHeaderBand1 = CreateBand(TBandType::ColumnHeader, 34);
    ColumnHeaderBand1->EditFont().Size = 9;
    ColumnHeaderBand1->EditFont().Bold = true;
    DetailBand1 = CreateBand(TBandType::Detail, 18);
    DetailBand1->EditFont().Size = 9;
    // Header and detail frames share one left edge and width per column, so the titles sit over
    // their cells.
    for (qsizetype i = 0; i < design.columns.size(); ++i) {
        const Column& c = design.columns[i];
        ColumnHeaderBand1->AddShape(QStringLiteral("shapeHdr%1").arg(i + 1), {c.left, 0, c.width, 34});
        auto* title = ColumnHeaderBand1->AddLabel(QStringLiteral("labelHdr%1").arg(i + 1),
                                                  {c.left + kPad, 2, c.width - 2 * kPad, 30}, c.title);
        title->Alignment = Qt::AlignHCenter;
        title->WordWrap = true;
        auto* cell = DetailBand1->AddShape(QStringLiteral("shapeTbl%1").arg(i + 1), {c.left, 0, c.width, 18});
        cell->StretchWithBand = true;
    }
    // The labels take design columns 0 to 4 in this order. A design must therefore have at least
    // five columns, with the sum in the fifth.
    labelNum = AddDetailLabel(QStringLiteral("labelNum"), 0, Qt::AlignHCenter);
    labelWare = AddDetailLabel(QStringLiteral("labelWare"), 1, Qt::AlignLeft);
    labelWare->WordWrap = true;
    labelQnt = AddDetailLabel(QStringLiteral("labelQnt"), 2, Qt::AlignRight);
    labelPrc = AddDetailLabel(QStringLiteral("labelPrc"), 3, Qt::AlignRight);
    labelSum = AddDetailLabel(QStringLiteral("labelSum"), 4, Qt::AlignRight);

    // Summary: the total under the sum column.
    SummaryBand1 = CreateBand(TBandType::Summary, 30);
    // The caption fills everything left of the sum column, right-aligned up to it. With a sum
    // column at 570 it is 567 wide and the total starts at 573.
    const Column& sum = design.columns[4];
    auto* totalCaption =
        SummaryBand1->AddLabel(QStringLiteral("QRLabel%1").arg(captionNo++), {0, 6, sum.left - kPad, kLineHeight},
                               QStringLiteral("Итого : "));
    totalCaption->Alignment = Qt::AlignRight;
    totalCaption->EditFont().Bold = true;
    labelTotal = SummaryBand1->AddLabel(QStringLiteral("labelTotal"), {sum.left + kPad, 6, sum.width - 2 * kPad, kLineHeight});
    labelTotal->Alignment = Qt::AlignRight;
    labelTotal->EditFont().Bold = true;

    // Page footer: when it was printed, and the page.
    PageFooterBand1 = AddPrintedFooter(*this, QStringLiteral("QRShape2"));

    BeforePrint = [this](bool& print) { QuickRepBeforePrint(print); };
    OnNeedData = [this](bool& more) { QuickRepNeedData(more); };
    AfterPreview = [this] { QuickRepAfterPreview(); };
    DetailBand1->BeforePrint = [this](bool& print) { DetailBand1BeforePrint(print); };
    labelInfo->OnPrint = [this](QString& value) { labelInfoPrint(value); };
    QRSysData1->OnPrint = [this](QString& value) { QRSysData1Print(value); };
    labelTotal->OnPrint = [this](QString& value) { labelTotalPrint(value); };
}

TFileReport::~TFileReport() = default;

// The label is inset by kPad on both sides. For example, column (36, 364) gives a label at 39 that
// is 358 wide.
TReportLabel* TFileReport::AddDetailLabel(const QString& name, int column, Qt::Alignment alignment)
{
    const Column& c = FDesign.columns[column];
    TReportLabel* label = DetailBand1->AddLabel(name, {c.left + kPad, 1, c.width - 2 * kPad, 16});
    label->Alignment = alignment;
    label->AutoSize = false;
    return label;
}

bool TFileReport::readLine(QString& line)
{
    if (!FFile.ReadLine(line, kLineRoom))
        return false;
    // Longer lines are cut to FDesign.longestLine, and shorter ones are left as they are.
    line.truncate(FDesign.longestLine);
    return true;
}

void TFileReport::QuickRepBeforePrint(bool& printReport)
{
    // 1. The file; one that cannot be opened prints nothing.
    FFileOpen = FFile.Open(FFileName);
    if (!FFileOpen) {
        printReport = false;
        return;
    }
    // 2. The comment: the last line beginning with ".".
    FComment.clear();
    QString line;
    // The whole file is read, so the last line starting with "." wins.
    while (readLine(line)) {
        if (line.startsWith(QLatin1Char('.')))
            FComment = line.mid(1);
    }
    // 3. The header, from the start again.
    FFileOpen = FFile.Open(FFileName);
    if (!FFileOpen) {
        printReport = false;
        return;
    }
    QString consignee;
    QString number;
    QString date;
    // The loop stops early when the file ends, leaving the number, date or consignee empty.
    for (int i = 1; i <= kHeaderLines && readLine(line); ++i) {
        if (i == 3)
            consignee = line.mid(1);
        else if (i == 6)
            ReadNumberLine(line.mid(1), number, date);
    }
    labelCustNum->Caption = number;
    // The system-data field shows the file's date through QRSysData1Print instead of the print
    // date.
    QRSysData1->Text = date;
    Title = printing::JobTitle(FDesign.title + number);

    // 4. Start values.
    FTotal = 0;
    FLineNo = 1;
    FRowReady = false;
    labelNum->Caption.clear();
    labelWare->Caption.clear();
    labelQnt->Caption.clear();
    labelPrc->Caption.clear();
    labelSum->Caption.clear();
    // This clears the subclass's extra columns together with the standard ones.
    ClearOwnColumns();

    // 5. The supplier.
    ShowSupplier(labelFirm, labelPhone);

    // 6. The buyer, 7. the consignee of the file.
    ShowClient(BuyerLine(), labelFirm2, labelAddress2, labelPhone2);
    ShowClient(consignee, labelFirm3, labelAddress3, labelPhone3);
}

void TFileReport::QuickRepNeedData(bool& moreData)
{
    FRowReady = false;
    moreData = false;
    QString line;
    // When the file did not open, or after the preview released it, the report has no data.
    if (!FFileOpen || !readLine(line))
        return;
    // An empty line, or one starting with character 1, ends the data.
    if (line.isEmpty() || line.at(0) == QChar(0x01))
        return;
    // A line starting with "!" carries the order's total. It also ends the data, so the total is
    // taken from the file rather than added up.
    if (line.startsWith(QLatin1Char('!'))) {
        FTotal = ScanDouble(line.mid(1));
        return;
    }
    if (line.startsWith(QLatin1Char('.')))
        return;

    // The first five ";"-fields are cut off in turn. The rest of the line is passed to
    // SetOwnColumns.
    QString rest = line;
    QString name;
    QString code;
    QString batch;
    QString price;
    QString quantity;
    NextField(name, rest);
    NextField(code, rest);
    NextField(batch, rest);
    NextField(price, rest);
    NextField(quantity, rest);
    // A quantity that is not a number reads as 0, which gives the sum 0.
    const double q = ScanDouble(quantity);
    const double sum = ScanDouble(price) * q;
    // A line whose sum is not positive is consumed but leaves FRowReady false, so its band is
    // skipped and the numbering goes on unchanged.
    if (sum > 0) {
        labelNum->Caption = QString::number(FLineNo);
        labelWare->Caption = name;
        labelQnt->Caption = q > 0 ? quantity : QString();
        labelPrc->Caption = q > 0 ? price : QString();
        // A dollar price prints its sum with four decimals and " $". For example, price "2.5" and
        // quantity "4" give "10.00 р.".
        labelSum->Caption = price.contains(QLatin1Char('$')) ? QString::asprintf("%6.4lf $", sum)
                                                             : QString::asprintf("%4.2lf р.", sum);
        SetOwnColumns(rest);
        ++FLineNo;
        FRowReady = true;
    }
    moreData = true;
}

void TFileReport::DetailBand1BeforePrint(bool& printBand)
{
    printBand = FRowReady;
}

void TFileReport::labelInfoPrint(QString& value)
{
    value = FComment;
}

void TFileReport::QRSysData1Print(QString& value)
{
    value = QRSysData1->Text;
}

void TFileReport::labelTotalPrint(QString& value)
{
    value = QString::asprintf("%4.2lf р.", FTotal);
}

void TFileReport::QuickRepAfterPreview()
{
    // Replacing the reader releases the file, and FFileOpen false keeps QuickRepNeedData from
    // reading until the next BeforePrint reopens it.
    FFile = TextReader();
    FFileOpen = false;
}
