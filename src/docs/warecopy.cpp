/*
 * Prints a price list from a text file as a portrait band report, one framed row per ware. The
 * constructor lays out the title, page header, column header, detail and page footer bands and
 * connects the handlers. QuickRepBeforePrint opens the file and loads the look and the pricing
 * from the ini file. QuickRepNeedData then reads one ware per call into the detail labels, and
 * QuickRepAfterPreview drops the file. SaveState and RestoreState carry the file position, the
 * running row number and the dollar rate, so any page can be laid out again from where it began.
 */
#include "warecopy.h"

#include "orders/ware.h"
#include "platform/inifile.h"
#include "platform/printing.h"
#include "settings/branding.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"

#include <QVariantList>

namespace {

// fgets into a buffer of 512: at most 511 characters of a line at a time.
constexpr int kLineBuffer = 512;

struct Column {
    const char* title;
    double left;
    double width;
};
// Each column starts where the one before ends: 0 + 32 = 32, 32 + 244 = 276, and so on up to 634 +
// 81 = 715, the full width of the table.
constexpr Column kColumns[] = {
    {"№ п/п", 0, 32},
    {"Наименование товара", 32, 244},
    {"Изготовитель", 276, 140},
    {"Цена факт./ предоплата", 416, 84},
    {"Цена отсрочка", 500, 84},
    {"Кол-во в упак.", 584, 50},
    {"Срок годности", 634, 81},
};

// Height of a detail row before a wrapped name or maker makes it grow.
constexpr double kRowHeight = 15;

} // namespace

TqrWareCopy::TqrWareCopy(QObject* owner) : TBandReport(owner)
{
    Orientation = QPageLayout::Portrait;
    MarginsMm = QMarginsF(10, 10, 10, 10);
    FirstPageHeader = false;
    LastPageFooter = true;
    Title = printing::JobTitle(QStringLiteral("Прайс-лист"));
    Font.Name = QStringLiteral("Arial");
    Font.Size = 10;
    // Read after the orientation and margins are set. Every item below that spans the page uses
    // this width.
    const double w = PageWidth();

    // Title: the logo, the firm title, three frames of header texts and the
    // document's name.
    TitleBand1 = CreateBand(TBandType::Title, 232);
    TitleBand1->EditFont().Size = 9;
    Image1 = TitleBand1->AddImage(QStringLiteral("Image1"), {0, 0, 100, 100});
    Image1->Stretch = true;
    // Starts to the right of the 100-wide logo and fills the rest of the width.
    FirmTitleLabel = TitleBand1->AddLabel(QStringLiteral("FirmTitleLabel"), {110, 10, w - 110, 80}, FirmTitle());
    FirmTitleLabel->Alignment = Qt::AlignHCenter;
    TReportFont firmFont;
    firmFont.Name = QStringLiteral("Arial");
    firmFont.Size = 48;
    firmFont.Bold = true;
    firmFont.Charset = 204;
    FirmTitleLabel->SetFont(firmFont);
    // A long title keeps within the page: smaller, on two lines if need be.
    FirmTitleLabel->WordWrap = true;
    FirmTitleLabel->SmallestSize = 8;
    // Three frames 240 apart, with left edges at 0, 240 and 480 and 233 wide. Each holds four
    // 17-high lines at 113, 130, 147 and 164; the last ends at 181, inside the frame's bottom at
    // 186.
    for (int i = 0; i < 3; ++i) {
        const double left = 240.0 * i;
        TitleBand1->AddShape(QStringLiteral("QRShape%1").arg(i + 1), {left, 110, 233, 76});
        for (int j = 0; j < 4; ++j) {
            HeadLabel[i][j] = TitleBand1->AddLabel(QStringLiteral("HeadLabel%1%2").arg(i + 1).arg(j + 1),
                                                   {left + 4, 113 + 17.0 * j, 225, 17});
        }
    }
    labelTitleDoc = TitleBand1->AddLabel(QStringLiteral("labelTitleDoc"), {0, 196, w, 28}, QStringLiteral("Прайс-лист"));
    labelTitleDoc->Alignment = Qt::AlignHCenter;
    labelTitleDoc->EditFont().Size = 16;
    labelTitleDoc->EditFont().Bold = true;

    // Page header, from the second page on: the firm.
    PageHeaderBand1 = CreateBand(TBandType::PageHeader, 26);
    PageHeaderBand1->EditFont().Bold = true;
    labelPageHeader = PageHeaderBand1->AddLabel(QStringLiteral("labelPageHeader"), {0, 2, w, 18});
    PageHeaderBand1->AddShape(QStringLiteral("QRShape4"), {0, 20, w, 4}, TReportShape::HorLine);

    // Column header and detail: one framed cell per column.
    ColumnHeaderBand1 = CreateBand(TBandType::ColumnHeader, 32);
    ColumnHeaderBand1->EditFont().Size = 8;
    ColumnHeaderBand1->EditFont().Bold = true;
    DetailBand1 = CreateBand(TBandType::Detail, kRowHeight);
    DetailBand1->EditFont().Size = 8;
    int number = 1;
    // One unnamed detail label per column, in column order. Each is named and aligned afterwards
    // by its index.
    TReportLabel* cells[std::size(kColumns)] = {};
    for (const Column& c : kColumns) {
        ColumnHeaderBand1->AddShape(QStringLiteral("shapeHdr%1").arg(number), {c.left, 0, c.width, 32});
        auto* title = ColumnHeaderBand1->AddLabel(QStringLiteral("labelHdr%1").arg(number),
                                                  {c.left + 2, 3, c.width - 4, 28}, QString::fromUtf8(c.title));
        title->Alignment = Qt::AlignHCenter;
        title->WordWrap = true;
        auto* frame = DetailBand1->AddShape(QStringLiteral("shapeTbl%1").arg(number), {c.left, 0, c.width, kRowHeight});
        // The frame follows the band's height, so a row that grows keeps its borders closed.
        frame->StretchWithBand = true;
        // Inset by 2 on each side and 1 at the top, so the text stays inside the frame.
        TReportLabel* cell = DetailBand1->AddLabel(QString(), {c.left + 2, 1, c.width - 4, kRowHeight - 2});
        cell->AutoSize = false;
        cells[number - 1] = cell;
        ++number;
    }
    // column is an index into kColumns, from 0 to 6.
    const auto name = [&](int column, const char* labelName, Qt::Alignment alignment) {
        cells[column]->Name = QString::fromLatin1(labelName);
        cells[column]->Alignment = alignment;
        return cells[column];
    };
    labelNum = name(0, "labelNum", Qt::AlignHCenter);
    labelWare = name(1, "labelWare", Qt::AlignLeft);
    labelMaker = name(2, "labelMaker", Qt::AlignLeft);
    labelPrcFact = name(3, "labelPrcFact", Qt::AlignRight);
    labelPrcProlong = name(4, "labelPrcProlong", Qt::AlignRight);
    labelInPack = name(5, "labelInPack", Qt::AlignHCenter);
    labelBefore = name(6, "labelBefore", Qt::AlignHCenter);
    // Long names and makers wrap, and their row grows with them.
    for (TReportLabel* label : {labelWare, labelMaker})
        label->WordWrap = true;

    // Page footer: the date of printing and the page.
    PageFooterBand1 = CreateBand(TBandType::PageFooter, 20);
    PageFooterBand1->EditFont().Size = 8;
    PageFooterBand1->AddShape(QStringLiteral("QRShape5"), {0, 0, w, 4}, TReportShape::HorLine);
    PageFooterBand1->AddSysData(QStringLiteral("QRSysData1"), {0, 4, w / 2, 14}, TReportSysData::Date,
                                QStringLiteral("Напечатано : "));
    auto* page = PageFooterBand1->AddSysData(QStringLiteral("QRSysData2"), {w - 150, 4, 150, 14},
                                             TReportSysData::PageNumber, QStringLiteral("Страница "));
    page->Alignment = Qt::AlignRight;

    BeforePrint = [this](bool& print) { QuickRepBeforePrint(print); };
    OnNeedData = [this](bool& more) { QuickRepNeedData(more); };
    AfterPreview = [this] { QuickRepAfterPreview(); };
    PageHeaderBand1->BeforePrint = [this](bool& print) { PageHeaderBand1BeforePrint(print); };
    // A page is made again from the line it starts with.
    SaveState = [this] { return QVariant(QVariantList{FFile.Pos(), FLineNo, FDollarRate}); };
    // Reads the three values in the order SaveState wrote them.
    RestoreState = [this](const QVariant& state) {
        const QVariantList values = state.toList();
        FFile.Seek(values.value(0).toLongLong());
        FLineNo = values.value(1).toInt();
        FDollarRate = values.value(2).toDouble();
    };
}

TqrWareCopy::~TqrWareCopy() = default;

// The file is opened first, so a file that cannot be opened leaves the settings and labels as they
// were.
void TqrWareCopy::QuickRepBeforePrint(bool& printReport)
{
    // 1. The file; one that cannot be opened prints nothing.
    FFileOpen = FFile.Open(FFileName);
    if (!FFileOpen) {
        printReport = false;
        return;
    }
    // 2. The look.
    ApplyListSettings();
    // 3. Start values.
    FLineNo = 1;
    // Numbering restarts at 1 on each print run, and the labels start empty so nothing from an
    // earlier run shows.
    for (TReportLabel* label : {labelNum, labelWare, labelMaker, labelPrcFact, labelPrcProlong, labelInPack, labelBefore})
        label->Caption.clear();
    // 4. The pricing: the longest deferral and a retail markup of 30 %.
    ReadListPricing(IniPath);
    // 5. The firm of the page header.
    TIniFile ini(IniPath);
    // Read on each run, so a changed ini file shows on the next print.
    labelPageHeader->Caption = inikeys::Read(ini, inikeys::ListFirm);
}

// Runs on each print. Font names and sizes change only when the ini file gives one, so a setting
// later removed from the file leaves the last applied value in place.
void TqrWareCopy::ApplyListSettings()
{
    TIniFile ini(IniPath);
    const auto text = [&](const inikeys::TextKey& key) { return inikeys::Read(ini, key); };
    const auto size = [&](const inikeys::IntKey& key) { return inikeys::Read(ini, key); };
    // An empty name and a size of 0 keep the design's; a size below 0 is
    // no size in points either.
    const auto setName = [](TReportFont& font, const QString& name) {
        if (!name.isEmpty())
            font.Name = name;
    };
    const auto setSize = [](TReportFont& font, int points) {
        if (points > 0)
            font.Size = points;
    };

    const QString firmFont = text(inikeys::ListFirmTitleFont);
    // Name and charset change together, and an empty name keeps both from the design.
    if (!firmFont.isEmpty()) {
        FirmTitleLabel->EditFont().Name = firmFont;
        FirmTitleLabel->EditFont().Charset = firmFont == QLatin1String("Parsek") ? 0 : 204;
    }
    setSize(FirmTitleLabel->EditFont(), size(inikeys::ListFirmTitleFontSize));
    // The caption is replaced even when empty, unlike the fonts.
    FirmTitleLabel->Caption = inikeys::Read(ini, inikeys::ListFirmTitle);

    setName(PageFooterBand1->EditFont(), text(inikeys::ListPageFooterFont));
    setSize(PageFooterBand1->EditFont(), size(inikeys::ListPageFooterFontSize));

    QImage picture;
    bool stretch = Image1->Stretch;
    // Only a picture that loads replaces the logo, and the stretch value it returns is applied
    // with it.
    if (LoadImageFromIni(picture, stretch, IniPath)) {
        Image1->Picture = picture;
        Image1->Stretch = stretch;
    }

    setName(TitleBand1->EditFont(), text(inikeys::ListRFont));
    setSize(TitleBand1->EditFont(), size(inikeys::ListRFontSize));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            HeadLabel[i][j]->Caption = inikeys::Read(ini, inikeys::ListR[i][j]);
    }

    const QString titleFont = text(inikeys::ListTitleFont);
    setName(labelTitleDoc->EditFont(), titleFont);
    // The title font also sets the page header's font name. Its size goes to the title only.
    setName(PageHeaderBand1->EditFont(), titleFont);
    setSize(labelTitleDoc->EditFont(), size(inikeys::ListTitleFontSize));

    setName(ColumnHeaderBand1->EditFont(), text(inikeys::ListPageHeaderFont));
    setSize(ColumnHeaderBand1->EditFont(), size(inikeys::ListPageHeaderFontSize));

    // The detail rows take only a font name, so their size stays 8 from the design.
    setName(DetailBand1->EditFont(), text(inikeys::ListDetailFont));
}

// Returns false when the file is not open, at end of file, on an empty line, or on a line starting
// with character 0x01; each of these ends the data. The line break is removed first, so a blank
// line counts as empty.
bool TqrWareCopy::readLine(QString& line)
{
    if (!FFileOpen || !FFile.ReadPiece(line, kLineBuffer))
        return false;
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    return !line.isEmpty() && line.at(0) != QChar(0x01);
}

void TqrWareCopy::QuickRepNeedData(bool& moreData)
{
    // Any return before the end leaves moreData false and ends the report.
    moreData = false;
    QString line;
    if (!readLine(line))
        return;
    // The price list's header: the dollar rate for the wares after it.
    if (line.startsWith(QLatin1Char('!'))) {
        TakeHeader(line);
        if (!readLine(line))
            return;
    }
    // Product groups are not printed.
    while (line.startsWith(QLatin1Char('.'))) {
        if (!readLine(line))
            return;
    }
    // Each row starts with a plain 8-point name.
    labelWare->EditFont().Bold = false;
    labelWare->EditFont().Size = 8;
    // Row numbers count printed wares only, not header or group lines.
    labelNum->Caption = QString::number(FLineNo);
    ++FLineNo;
    const TWare ware = PricedWare(line);
    labelWare->Caption = ware.Name();
    labelMaker->Caption = ware.Maker();
    labelBefore->Caption = ware.DateBefore();
    labelInPack->Caption = ware.InPack();
    labelPrcProlong->Caption = ware.PrcOtsr();
    labelPrcFact->Caption = ware.PrcFact();
    moreData = true;
}

// The page header shows only once a ware has been read. FLineNo stays 1 until the first row,
// whatever page is being laid out.
void TqrWareCopy::PageHeaderBand1BeforePrint(bool& printBand)
{
    printBand = FLineNo > 1;
}

// A fresh reader replaces the file. With FFileOpen false, readLine ends the data on every call
// until the next print opens the file again.
void TqrWareCopy::QuickRepAfterPreview()
{
    FFile = TextReader();
    FFileOpen = false;
}
