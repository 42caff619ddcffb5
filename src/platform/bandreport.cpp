/*
 * Lays out a band report as pages of items in 1/96-inch units, then paints those items on a
 * preview or a printer. Prepare resets the font, picture and measuring tables, runs the report's
 * handlers and walks the bands. startPage prints the page header, title and column header; runBody
 * prints one detail band per OnNeedData row and then the summary; printBand moves a band that
 * overflows to a new page after endPage adds the footer. produceBand lets each band's elements add
 * items, grow the band and size the shapes that follow it. A replayable report keeps only each
 * page's start and rebuilds the page through remakePage when itemsOf asks for it.
 */
#include "bandreport.h"

#include "dialogs.h"
#include "reportpreview.h"
#include "sysutils.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// Layout units per inch. For example, 190 mm of printable width is 190 * 96 / 25.4 ≈ 718.1 units.
constexpr double kUnitsPerInch = 96.0;
constexpr double kMmPerInch = 25.4;
// Text is measured at a printer's resolution, so that line breaks and line
// heights do not depend on the screen.
constexpr double kMeasureDpi = 1200.0;

// A font sized in device pixels for a resolution.
QFont deviceFont(const QFont& design, double dpi)
{
    // Copies the design font and sets its size in device pixels, at least 1. For example, 10 pt at
    // the measuring 1200 dpi is 10 * 1200 / 72 ≈ 166.7, rounded to 167 pixels.
    QFont f = design;
    f.setPixelSize(qMax(1, int(std::lround(design.pointSizeF() * dpi / 72.0))));
    return f;
}

QRectF scaled(const QRectF& r, double k)
{
    // Scales position and size alike. At 600 dpi, k is 600 / 96 = 6.25, so a box 10 units wide
    // becomes 62.5 pixels.
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

// Runs a function when the scope ends, however it ends.
template <class F>
class ScopeExit {
public:
    // Holds the callable and runs it once, in the destructor; copying is deleted, so it cannot run
    // twice.
    explicit ScopeExit(F f) : m_f(std::move(f)) {}
    ~ScopeExit() { m_f(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F m_f;
};

} // namespace

size_t qHash(const TReportFont& font, size_t seed)
{
    // Hashes every field that operator== compares, so fonts that compare equal fall on the same
    // FFontIndex entry.
    return qHashMulti(seed, font.Name, font.Size, font.Bold, font.Italic, font.Underline, font.Charset,
                      font.Color.rgba());
}

// ---- elements ---------------------------------------------------------------------

TReportElement::TReportElement(TReportBand* band, const QString& name, const QRectF& geometry)
    : Name(name), Left(geometry.left()), Top(geometry.top()), Width(geometry.width()), Height(geometry.height()),
      FBand(band)
{
}

TReportElement::~TReportElement() = default;

const TReportFont& TReportElement::Font() const
{
    // The band's font is used only while the element still follows its parent and has a band;
    // otherwise the element's own font is used.
    return FParentFont && FBand ? FBand->Font() : FFont;
}

void TReportElement::SetFont(const TReportFont& font)
{
    FFont = font;
    FParentFont = false;
}

// The first edit copies the inherited font into FFont, so later changes to the band's font no
// longer reach this element.
TReportFont& TReportElement::EditFont()
{
    if (FParentFont) {
        FFont = Font();
        FParentFont = false;
    }
    return FFont;
}

TReportLabel::TReportLabel(TReportBand* band, const QString& name, const QRectF& geometry, const QString& caption)
    : TReportElement(band, name, geometry), Caption(caption)
{
}

QString TReportLabel::PrintedValue(TBandReport&) const
{
    return Caption;
}

// OnPrint runs on every call. Measure and Produce both call this for wrapped or shrinking labels,
// so the handler can run more than once per row.
QString TReportLabel::value(TBandReport& report) const
{
    QString text = PrintedValue(report);
    if (OnPrint)
        OnPrint(text);
    return text;
}

// Steps the size down by 1 point from the font in force until the text fits the box. A size
// already at or below SmallestSize, or a SmallestSize of 0, is returned unchanged. With Size 10
// and SmallestSize 7, sizes 10, 9 and 8 are tried; if none fits, the loop ends at 7 without
// testing it.
TReportFont TReportLabel::printFont(TBandReport& report, const QString& text) const
{
    TReportFont font = Font();
    for (; font.Size > SmallestSize && SmallestSize > 0; --font.Size) {
        const int index = report.FontIndex(font);
        const QStringList lines = WordWrap ? report.WrapText(text, index, Width) : QStringList{text};
        // whole words only, no line wider than the box, all lines in its height
        const bool whole = lines.join(QLatin1Char(' ')).simplified() == text.simplified()
                           && std::all_of(lines.begin(), lines.end(), [&](const QString& line) {
                                  return report.TextWidth(line, index) <= Width;
                              });
        if (whole && lines.size() * report.LineHeight(index) <= Height)
            break;
    }
    return font;
}

double TReportLabel::Measure(TBandReport& report)
{
    // Same font choice and line count as Produce, so the measured height matches the height that
    // is later produced.
    if (SmallestSize > 0) {
        const QString text = value(report);
        const int font = report.FontIndex(printFont(report, text));
        const qsizetype lines = WordWrap ? report.WrapText(text, font, Width).size() : 1;
        return qMax(Height, lines * report.LineHeight(font));
    }
    if (WordWrap) {
        const int font = report.FontIndex(Font());
        return qMax(Height, report.WrapText(value(report), font, Width).size() * report.LineHeight(font));
    }
    // One line, whatever its text.
    if (FMeasuredLine < 0 || !(FMeasuredFont == Font())) {
        FMeasuredFont = Font();
        FMeasuredLine = report.LineHeight(report.FontIndex(FMeasuredFont));
    }
    return qMax(Height, FMeasuredLine);
}

// Returns the box height or the height of its lines, whichever is larger. A wrapped label gets one
// item per line, stacked by the line height; an unwrapped one gets a single item as tall as
// needed. AlignTop is always added, so text starts at the top of the box even when the box has
// grown.
double TReportLabel::Produce(TBandReport& report, QList<TReportItem>& out, double bandTop)
{
    const QString text = value(report);
    const int font = report.FontIndex(printFont(report, text));
    const QRgb color = Font().Color.rgba();
    const double lineHeight = report.LineHeight(font);
    const QStringList lines = WordWrap ? report.WrapText(text, font, Width) : QStringList{text};
    const double needed = qMax(Height, lines.size() * lineHeight);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        TReportItem item;
        item.rect = WordWrap ? QRectF(Left, bandTop + Top + i * lineHeight, Width, lineHeight)
                             : QRectF(Left, bandTop + Top, Width, needed);
        item.text = lines[i];
        item.font = font;
        item.align = quint16((Alignment | Qt::AlignTop).toInt());
        item.clip = !AutoSize;
        item.color = color;
        item.element = this;
        out.append(item);
    }
    // The frame covers the grown box, not just the designed height.
    if (Frame) {
        TReportItem frame;
        frame.kind = TReportItem::Frame;
        frame.rect = QRectF(Left, bandTop + Top, Width, needed);
        frame.element = this;
        out.append(frame);
    }
    return needed;
}

TReportSysData::TReportSysData(TReportBand* band, const QString& name, const QRectF& geometry, Data data,
                               const QString& text)
    : TReportLabel(band, name, geometry), Kind(data), Text(text)
{
}

// PageNumber is the 1-based number of the page being built, and the same number while a page is
// being rebuilt. Values outside the enum print Text alone.
QString TReportSysData::PrintedValue(TBandReport& report) const
{
    const QDateTime at = report.PrintedAt();
    switch (Kind) {
    case Date: return Text + DateToStr(at.date());
    case Time: return Text + TimeToStr(at.time());
    case DateTime: return Text + DateTimeToStr(at);
    case PageNumber: return Text + QString::number(report.PageNumber());
    }
    return Text;
}

TReportMemo::TReportMemo(TReportBand* band, const QString& name, const QRectF& geometry)
    : TReportElement(band, name, geometry)
{
}

// Stacks the wrapped lines of every entry in Lines. Without AutoStretch, output stops at the first
// line that would cross the box bottom (0.01 tolerance). With Height 40 and line height 15, lines
// at 0 and 15 fit and the one at 30 would end at 45, so two lines print.
double TReportMemo::Produce(TBandReport& report, QList<TReportItem>& out, double bandTop)
{
    const int font = report.FontIndex(Font());
    const double lineHeight = report.LineHeight(font);
    const QRgb color = Font().Color.rgba();
    double y = bandTop + Top;
    int count = 0;
    for (const QString& text : Lines) {
        for (const QString& line : report.WrapText(text, font, Width)) {
            if (!AutoStretch && y + lineHeight > bandTop + Top + Height + 0.01)
                return Height;
            TReportItem item;
            item.rect = QRectF(Left, y, Width, lineHeight);
            item.text = line;
            item.font = font;
            item.align = quint16((Alignment | Qt::AlignTop).toInt());
            item.color = color;
            item.element = this;
            out.append(item);
            y += lineHeight;
            ++count;
        }
    }
    return AutoStretch ? qMax(Height, count * lineHeight) : Height;
}

// Counts the same wrapped lines as Produce. Without AutoStretch the memo never needs more than its
// height.
double TReportMemo::Measure(TBandReport& report)
{
    if (!AutoStretch)
        return Height;
    const int font = report.FontIndex(Font());
    qsizetype count = 0;
    for (const QString& text : Lines)
        count += report.WrapText(text, font, Width).size();
    return qMax(Height, count * report.LineHeight(font));
}

TReportImage::TReportImage(TReportBand* band, const QString& name, const QRectF& geometry)
    : TReportElement(band, name, geometry)
{
}

// Always returns Height, so an image never makes its band grow; a null picture adds no item.
double TReportImage::Produce(TBandReport& report, QList<TReportItem>& out, double bandTop)
{
    if (Picture.isNull())
        return Height;
    const QRectF box(Left, bandTop + Top, Width, Height);
    TReportItem item;
    item.kind = TReportItem::Picture;
    item.element = this;
    QRectF source;
    if (Stretch) {
        item.rect = box;
        source = QRectF(QPointF(0, 0), QSizeF(Picture.size()));
    } else {
        // One pixel of the picture is one unit; what lies outside the box is
        // not drawn.
        QRectF target(box.topLeft(), QSizeF(Picture.size()));
        // For a 200×100 picture centred in a 100×50 box at (10,20), the target becomes
        // (−40,−5,200,100) and shown is the box. source is then (50,25,100,50), the middle of the
        // picture.
        if (Center)
            target.moveCenter(box.center());
        const QRectF shown = target.intersected(box);
        item.rect = shown;
        source = shown.translated(-target.topLeft());
    }
    // A box that misses the picture entirely adds nothing and stores no picture.
    if (!item.rect.isEmpty()) {
        item.picture = report.AddPicture(Picture, source);
        out.append(item);
    }
    return Height;
}

TReportShape::TReportShape(TReportBand* band, const QString& name, const QRectF& geometry, Shape shape)
    : TReportElement(band, name, geometry), Kind(shape)
{
}

// Shapes that follow the band are produced after all other elements, so BandGrowth already holds
// the band's final growth here. The designed Height is returned, so a shape never adds growth of
// its own.
double TReportShape::Produce(TBandReport& report, QList<TReportItem>& out, double bandTop)
{
    const double height = Height + (StretchWithBand ? report.BandGrowth() : 0.0);
    const QRectF box(Left, bandTop + Top, Width, height);
    TReportItem item;
    item.pen = float(PenWidth);
    item.color = Color.rgba();
    item.element = this;
    switch (Kind) {
    case Rectangle:
        item.kind = TReportItem::Frame;
        item.rect = box;
        break;
    case HorLine:
        item.kind = TReportItem::Line;
        // A horizontal line runs through the vertical middle of the box; the zero height makes
        // paintItems draw it level.
        item.rect = QRectF(box.left(), box.center().y(), box.width(), 0);
        break;
    case VertLine:
        item.kind = TReportItem::Line;
        item.rect = QRectF(box.center().x(), box.top(), 0, box.height());
        break;
    }
    out.append(item);
    return Height;
}

// ---- bands ---------------------------------------------------------------------------

TReportBand::TReportBand(TBandReport* report, TBandType type, double height)
    : Height(height), FReport(report), FType(type)
{
}

TReportBand::~TReportBand() = default;

const TReportFont& TReportBand::Font() const
{
    // Same inheritance as the element's font, one level up: the band follows the report's Font
    // while ParentFont and a report is set.
    return FParentFont && FReport ? FReport->Font : FFont;
}

void TReportBand::SetFont(const TReportFont& font)
{
    FFont = font;
    FParentFont = false;
}

TReportFont& TReportBand::EditFont()
{
    if (FParentFont) {
        FFont = Font();
        FParentFont = false;
    }
    return FFont;
}

template <class T>
T* TReportBand::add(std::unique_ptr<T> element)
{
    // The raw pointer is taken before the move and stays valid as long as the band keeps the
    // element.
    T* raw = element.get();
    FElements.push_back(std::move(element));
    return raw;
}

TReportLabel* TReportBand::AddLabel(const QString& name, const QRectF& geometry, const QString& caption)
{
    return add(std::make_unique<TReportLabel>(this, name, geometry, caption));
}

TReportSysData* TReportBand::AddSysData(const QString& name, const QRectF& geometry, TReportSysData::Data data,
                                        const QString& text)
{
    return add(std::make_unique<TReportSysData>(this, name, geometry, data, text));
}

TReportMemo* TReportBand::AddMemo(const QString& name, const QRectF& geometry)
{
    return add(std::make_unique<TReportMemo>(this, name, geometry));
}

TReportImage* TReportBand::AddImage(const QString& name, const QRectF& geometry)
{
    return add(std::make_unique<TReportImage>(this, name, geometry));
}

TReportShape* TReportBand::AddShape(const QString& name, const QRectF& geometry, TReportShape::Shape shape)
{
    return add(std::make_unique<TReportShape>(this, name, geometry, shape));
}

// ---- the report --------------------------------------------------------------------------

TBandReport::TBandReport(QObject* owner) : QObject(owner) {}

TBandReport::~TBandReport() = default;

// Bands are stored by the enum's value. A second call for a type destroys the old band and every
// element it owns.
TReportBand* TBandReport::CreateBand(TBandType type, double height)
{
    auto& slot = FBands[int(type)];
    slot = std::make_unique<TReportBand>(this, type, height);
    return slot.get();
}

TReportBand* TBandReport::Band(TBandType type) const
{
    return FBands[int(type)].get();
}

double TBandReport::PageWidth() const
{
    const QSizeF mm = QPageSize(PageSize).size(QPageSize::Millimeter);
    const double width = Orientation == QPageLayout::Landscape ? mm.height() : mm.width();
    // Landscape swaps the sheet's sides before the margins are taken off. A4 portrait with 10 mm
    // margins: (210 − 20) * 96 / 25.4 ≈ 718.1 units.
    return (width - MarginsMm.left() - MarginsMm.right()) * kUnitsPerInch / kMmPerInch;
}

double TBandReport::PageHeight() const
{
    const QSizeF mm = QPageSize(PageSize).size(QPageSize::Millimeter);
    const double height = Orientation == QPageLayout::Landscape ? mm.width() : mm.height();
    return (height - MarginsMm.top() - MarginsMm.bottom()) * kUnitsPerInch / kMmPerInch;
}

// Each distinct font gets the next index in the order first asked for. Items store only that
// index, and Prepare clears both tables, so indices hold for one build only. A size below 1 point
// becomes 1.
int TBandReport::FontIndex(const TReportFont& font)
{
    const auto found = FFontIndex.constFind(font);
    if (found != FFontIndex.constEnd())
        return *found;
    QFont f(font.Name);
    f.setPointSizeF(qMax(1, font.Size));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    const int index = int(FFonts.size());
    FFonts.append(f);
    FFontIndex.insert(font, index);
    return index;
}

int TBandReport::AddPicture(const QImage& image, const QRectF& source)
{
    // A page made again shows the pictures it showed before.
    for (qsizetype i = 0; i < FPictures.size(); ++i) {
        if (FPictures[i].image.cacheKey() == image.cacheKey() && FPictures[i].source == source)
            return int(i);
    }
    FPictures.append({image, source});
    return int(FPictures.size() - 1);
}

double TBandReport::LineHeight(int font) const
{
    // The measuring tables grow in step with FFonts, up to the requested index, and share its
    // indices. A line spacing of 192 pixels at 1200 dpi gives 192 * 96 / 1200 = 15.36 units.
    while (FLineHeights.size() <= font) {
        const QFont measure = deviceFont(FFonts.at(FLineHeights.size()), kMeasureDpi);
        FMeasureFonts.append(measure);
        FMetrics.append(QFontMetricsF(measure));
        FAdvances.append(std::vector<float>());
        FLineHeights.append(QFontMetricsF(measure).lineSpacing() * kUnitsPerInch / kMeasureDpi);
    }
    return FLineHeights.at(font);
}

double TBandReport::TextWidth(const QString& text, int font) const
{
    // Called for its side effect of making sure the measuring entry for this font exists.
    LineHeight(font);
    return FMetrics.at(font).horizontalAdvance(text) * kUnitsPerInch / kMeasureDpi;
}

double TBandReport::letterWidths(const QString& text, int font) const
{
    // Advances of the Latin and Cyrillic letters, measured on first use.
    constexpr char16_t kTable = 0x500;
    std::vector<float>& advances = FAdvances[font];
    // Each font's table starts filled with −1, meaning not measured yet; each character's advance
    // is measured once and then reused.
    if (advances.empty())
        advances.assign(kTable, -1.0f);
    double sum = 0;
    for (const QChar c : text) {
        if (c.unicode() >= kTable)
            return -1;
        float& a = advances[c.unicode()];
        if (a < 0)
            a = float(FMetrics.at(font).horizontalAdvance(c));
        sum += a;
    }
    return sum;
}

QStringList TBandReport::WrapText(const QString& text, int font, double width) const
{
    LineHeight(font);
    // An empty text is still one empty line, so a label or memo keeps one line of height for it.
    if (text.isEmpty())
        return {QString()};
    // Most texts fit on one line, and measuring them is much quicker than
    // laying them out; adding up the widths of their letters is quicker
    // still. Kerning narrows a text by a few hundredths at most, so the sum
    // decides alone when it is clearly inside or clearly outside the width.
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    if (plain) {
        // Width in measuring pixels: 100 units is 100 * 1200 / 96 = 1250. A letter sum of at most
        // 1250 / 1.02 ≈ 1225 fits outright; one above 1250 / 0.95 ≈ 1316 is ruled out without
        // layout.
        const double room = width * kMeasureDpi / kUnitsPerInch;
        const double sum = letterWidths(text, font);
        bool fits = sum >= 0 && sum * 1.02 <= room;
        if (!fits && (sum < 0 || sum * 0.95 <= room))
            fits = FMetrics.at(font).horizontalAdvance(text) <= room;
        if (fits) {
            QString one = text;
            // Trailing spaces are dropped only on this one-line path.
            while (!one.isEmpty() && one.back().isSpace())
                one.chop(1);
            return {one};
        }
    }
    // Lines break between words only, as the report was drawn: a slash or a
    // hyphen does not end a line ("№ п/п", "Кол-во"); a word wider than the
    // line is cut where the line ends.
    const double room = width * kMeasureDpi / kUnitsPerInch;
    // Same three-way test as the one-line check above: a clear fit from the letter sum, a clear
    // miss, or a real measurement in between.
    const auto fits = [&](const QString& piece) {
        const double sum = letterWidths(piece, font);
        if (sum >= 0 && sum * 1.02 <= room)
            return true;
        return (sum < 0 || sum * 0.95 <= room) && FMetrics.at(font).horizontalAdvance(piece) <= room;
    };
    QStringList lines;
    qsizetype lead = 0;
    // Leading spaces are kept at the start of the first line, so indented captions keep their
    // indent.
    while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
        ++lead;
    QString line = text.left(lead);
    bool empty = true;
    // Splitting on single spaces and skipping empty parts turns each run of inner spaces into one
    // space.
    for (const QString& word : text.mid(lead).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = empty ? line + word : line + QLatin1Char(' ') + word;
        if (fits(joined)) {
            line = joined;
            empty = false;
            continue;
        }
        if (!empty)
            lines << line;
        QString rest = word;
        // A word too wide alone is cut into the longest prefixes that fit, at least one character
        // each. The piece left over starts the next line, so later words can join it.
        while (rest.size() > 1 && !fits(rest)) {
            qsizetype n = 1;
            while (n + 1 < rest.size() && fits(rest.left(n + 1)))
                ++n;
            lines << rest.left(n);
            rest = rest.mid(n);
        }
        line = rest;
        empty = false;
    }
    // The line being built is always appended, so the result is never empty.
    lines << line;
    return lines;
}

bool TBandReport::Prepare()
{
    // Pages, starts, cached rebuilds and all font, picture and measuring tables are cleared
    // together. Items of an earlier build point into these tables, so none may survive it.
    FPages.clear();
    FStarts.clear();
    FRemade.clear();
    FScratch.clear();
    FPageCount = 0;
    FFonts.clear();
    FFontIndex.clear();
    FPictures.clear();
    FMeasureFonts.clear();
    FMetrics.clear();
    FAdvances.clear();
    FLineHeights.clear();
    FPageNumber = 0;
    FTarget = -1;
    FTargetDone = false;
    FRowState = QVariant();
    FPrintedAt = QDateTime::currentDateTime();
    bool print = true;
    if (BeforePrint)
        BeforePrint(print);
    if (!print)
        return false;
    // The state before any row is needed to rebuild page 1; startPage records it as that page's
    // start.
    if (replayable())
        FRowState = SaveState();
    FResume = Resume::Start;
    startPage();
    runBody();
    return true;
}

void TBandReport::runBody()
{
    // Before each OnNeedData call, the state is saved only while building, not while rebuilding.
    // The page that an overflowing row starts then records the state from before that row.
    if (OnNeedData) {
        TReportBand* detail = Band(TBandType::Detail);
        while (!FTargetDone) {
            if (FTarget < 0 && replayable())
                FRowState = SaveState();
            bool more = false;
            OnNeedData(more);
            if (!more)
                break;
            printBand(detail);
        }
    }
    if (FTargetDone)
        return;
    printBand(Band(TBandType::Summary));
    if (FTargetDone)
        return;
    // When a rebuild reaches the end of the data, the last page is done too.
    endPage(true);
    FTargetDone = FTarget >= 0;
}

void TBandReport::startPage()
{
    // During a rebuild FPageNumber was set to the 0-based page, so this makes it 1-based, and the
    // title prints only when page 0 is rebuilt.
    ++FPageNumber;
    if (FTarget < 0) {
        ++FPageCount;
        // Replayable builds record where the page starts and discard items into the scratch list;
        // other builds keep each page's items.
        if (replayable()) {
            FStarts.append({FRowState, FResume});
            FOut = &FScratch;
        } else {
            FPages.append(TReportPage());
            FOut = &FPages.last().items;
        }
    }
    FY = 0;
    const TReportBand* footer = Band(TBandType::PageFooter);
    // The bottom limit leaves room for an enabled footer, which endPage prints at a fixed
    // position.
    FBottom = PageHeight() - (footer && footer->Enabled ? footer->Height : 0.0);
    FPageFresh = true;
    if (FPageNumber > 1 || FirstPageHeader)
        printBand(Band(TBandType::PageHeader));
    if (FPageNumber == 1)
        printBand(Band(TBandType::Title));
    printBand(Band(TBandType::ColumnHeader));
    FPageFresh = true;
}

void TBandReport::endPage(bool last)
{
    TReportBand* footer = Band(TBandType::PageFooter);
    if (!footer || !footer->Enabled || (last && !LastPageFooter))
        return;
    bool print = true;
    if (footer->BeforePrint)
        footer->BeforePrint(print);
    if (!print)
        return;
    // The scratch list is emptied before each band, so it never accumulates across a build.
    if (FOut == &FScratch)
        FScratch.clear();
    produceBand(footer, *FOut, PageHeight() - footer->Height);
}

bool TBandReport::printBand(TReportBand* band)
{
    if (!band || !band->Enabled)
        return false;
    if (band->BeforePrint) {
        bool print = true;
        band->BeforePrint(print);
        if (!print)
            return false;
    }
    if (FOut == &FScratch)
        FScratch.clear();
    // mark lets an overflowing band's items be taken back before the band moves to the next page.
    const qsizetype mark = FOut->size();
    const double height = produceBand(band, *FOut, FY);
    const bool body = band->Type() == TBandType::Detail || band->Type() == TBandType::Summary;
    // A band that does not fit goes to the next page, unless the page holds
    // nothing but its headers yet: then it would fit on no page.
    if (body && !FPageFresh && FY + height > FBottom + 0.01) {
        FOut->resize(mark);
        endPage(false);
        if (FTarget >= 0) {
            // the page being made again ends here
            FTargetDone = true;
            return true;
        }
        // The band is produced again on the new page, so its elements and OnPrint handlers run
        // twice for that row. placeBand does not test the fresh page for overflow, as no page
        // could hold the band better.
        FResume = band->Type() == TBandType::Detail ? Resume::Detail : Resume::Summary;
        startPage();
        placeBand(band);
        return true;
    }
    FY += height;
    if (body)
        FPageFresh = false;
    return true;
}

void TBandReport::placeBand(TReportBand* band)
{
    // Produces the band without the overflow test and marks the page as holding body content.
    FY += produceBand(band, *FOut, FY);
    FPageFresh = false;
}

double TBandReport::produceBand(TReportBand* band, QList<TReportItem>& out, double top)
{
    // Elements that need more than their height decide the band's height;
    // shapes that follow the band are made once it is known. While a
    // replayable report only measures its pages, no items are made.
    const bool measuring = FTarget < 0 && replayable();
    const auto& elements = band->Elements();
    FGrowth = 0;
    bool deferred = false;
    for (const auto& element : elements) {
        TReportElement* e = element.get();
        if (!e->Enabled)
            continue;
        if (e->FollowsBand()) {
            deferred = true;
            continue;
        }
        const double needed = measuring ? e->Measure(*this) : e->Produce(*this, out, top);
        // Growth is the largest excess of any element over its own height, never below 0. A label
        // of height 15 needing 35 on a band of 20 makes the band 40.
        FGrowth = qMax(FGrowth, needed - e->Height);
    }
    // Deferred shapes read FGrowth through BandGrowth before it is reset below.
    if (deferred && !measuring) {
        for (const auto& element : elements) {
            TReportElement* e = element.get();
            if (e->Enabled && e->FollowsBand())
                e->Produce(*this, out, top);
        }
    }
    const double height = band->Height + FGrowth;
    FGrowth = 0;
    return height;
}

QList<TReportItem> TBandReport::remakePage(int page)
{
    const PageStart& start = FStarts.at(page);
    QList<TReportItem> items;
    // Rebuilding changes the page counter, target and output; the counter is saved here, and all
    // of them are restored at the end for the next call.
    const int pageNumber = FPageNumber;
    FTarget = page;
    FTargetDone = false;
    FOut = &items;
    FPageNumber = page;
    RestoreState(start.state);
    switch (start.resume) {
    case Resume::Start:
        startPage();
        runBody();
        break;
    case Resume::Detail:
    case Resume::Summary: {
        // The row, or the end of the data, that ended the page before; its
        // band printed at the top of this page.
        bool more = false;
        // This call brings back the row that overflowed (or the end of the data for a summary);
        // its more flag is not read.
        if (OnNeedData)
            OnNeedData(more);
        TReportBand* band = Band(start.resume == Resume::Detail ? TBandType::Detail : TBandType::Summary);
        bool print = true;
        // The band's handler runs again for that row, as it did when the page was first built.
        if (band->BeforePrint)
            band->BeforePrint(print);
        startPage();
        placeBand(band);
        // A detail page goes on until printBand reaches the next page's overflow and sets
        // FTargetDone; a summary page ends with the last footer.
        if (start.resume == Resume::Detail)
            runBody();
        else
            endPage(true);
        break;
    }
    }
    FTarget = -1;
    FTargetDone = false;
    FOut = &FScratch;
    FPageNumber = pageNumber;
    return items;
}

const QList<TReportItem>& TBandReport::itemsOf(int page) const
{
    // Reports without replay, or with no recorded starts, read the stored pages.
    if (!replayable() || FStarts.isEmpty())
        return FPages.at(page).items;
    // A hit moves the page to the end, so the oldest rebuild is evicted first. The returned
    // reference points into FRemade and stays valid only until the next call that changes it.
    for (qsizetype i = 0; i < FRemade.size(); ++i) {
        if (FRemade[i].first == page) {
            FRemade.move(i, FRemade.size() - 1);
            return FRemade.last().second;
        }
    }
    // Making a page again runs the handlers, which change the report's own
    // labels and fields; what the pages show does not change.
    QList<TReportItem> items = const_cast<TBandReport*>(this)->remakePage(page);
    // At most 8 rebuilt pages are kept.
    constexpr qsizetype kKept = 8;
    if (FRemade.size() >= kKept)
        FRemade.removeFirst();
    FRemade.append({page, std::move(items)});
    return FRemade.last().second;
}

QList<TReportItem> TBandReport::PageItems(int page) const
{
    // Returns a copy; pages outside 0 to PageCount − 1 give an empty list.
    if (page < 0 || page >= FPageCount)
        return {};
    return itemsOf(page);
}

void TBandReport::PaintPage(QPainter& painter, int page, double dpi) const
{
    if (page < 0 || page >= FPageCount)
        return;
    paintItems(painter, itemsOf(page), dpi);
}

void TBandReport::paintItems(QPainter& painter, const QList<TReportItem>& items, double dpi) const
{
    // Fonts are resized to the device's resolution on every call, but line breaks come from the
    // measuring tables, so a text wraps the same everywhere.
    const double k = dpi / kUnitsPerInch;
    QList<QFont> fonts;
    fonts.reserve(FFonts.size());
    for (const QFont& f : FFonts)
        fonts.append(deviceFont(f, dpi));
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (const TReportItem& item : items) {
        switch (item.kind) {
        case TReportItem::Text: {
            if (item.text.isEmpty())
                break;
            // An index outside the table gives a default font instead of failing.
            painter.setFont(fonts.value(item.font));
            painter.setPen(QColor::fromRgba(item.color));
            // Each text item is one line; wrapping was already done by WrapText.
            int flags = item.align | Qt::TextSingleLine;
            if (!item.clip)
                flags |= Qt::TextDontClip;
            painter.drawText(scaled(item.rect, k), flags, item.text);
            break;
        }
        case TReportItem::Frame:
            // Pen widths scale with the device but are never thinner than one device pixel.
            painter.setPen(QPen(QColor::fromRgba(item.color), qMax(1.0, item.pen * k)));
            painter.drawRect(scaled(item.rect, k));
            break;
        case TReportItem::Line: {
            painter.setPen(QPen(QColor::fromRgba(item.color), qMax(1.0, item.pen * k)));
            const QRectF r = scaled(item.rect, k);
            // A zero-height or zero-width box makes this a straight level or upright line.
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case TReportItem::Picture:
        {
            const TReportPicture& picture = FPictures.at(item.picture);
            // Only the stored source part of the image is drawn into the scaled box.
            painter.drawImage(scaled(item.rect, k), picture.image, picture.source);
        }
            break;
        }
    }
    painter.restore();
}

void TBandReport::SetUpPrinter(QPrinter& printer) const
{
    printer.setDocName(Title);
    printer.setFullPage(false);
    const QPageLayout layout(QPageSize(PageSize), Orientation, MarginsMm, QPageLayout::Millimeter);
    // If the printer rejects the layout as a whole, size, orientation and margins are set one by
    // one, so whichever the printer accepts still apply.
    if (!printer.setPageLayout(layout)) {
        printer.setPageSize(QPageSize(PageSize));
        printer.setPageOrientation(Orientation);
        printer.setPageMargins(MarginsMm, QPageLayout::Millimeter);
    }
}

bool TBandReport::PrintTo(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double dpi = printer.resolution();
    // The pages chosen in the print dialog, or all of them.
    int first = 0;
    int last = FPageCount - 1;
    // The dialog's page numbers are 1-based and a to-page of 0 means none, so pages 3 to 5 become
    // indices 2 to 4. Indices past the last page are skipped by PaintPage.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        if (printer.toPage() > 0)
            last = qMin(last, printer.toPage() - 1);
    }
    for (int i = first; i <= last; ++i) {
        // A new sheet starts before every page but the first.
        if (i > first)
            printer.newPage();
        PaintPage(painter, i, dpi);
    }
    painter.end();
    return true;
}

void TBandReport::Preview()
{
    // AfterPreview runs however the function ends, including when Prepare is cancelled.
    const ScopeExit afterPreview([this] {
        if (AfterPreview)
            AfterPreview();
    });
    if (!Prepare())
        return;
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer);
    // The parent is the owner only when it is a widget; otherwise the dialog has no parent.
    TReportPreview dialog(*this, printer, qobject_cast<QWidget*>(parent()));
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialogs::ExecModal(&dialog);
}
