/*
 * Captures what a band report paints by giving QPainter a device whose engine stores each drawing
 * call in a PaintedPage instead of producing pixels. paintPage joins a report page, a
 * RecordingDevice and the result. The engine appends texts with the latest font, rectangles as
 * frames, lines, and pixmaps and images as picture rectangles, and drops polygons and paths. The
 * PaintedPage queries then pick texts by baseline and x position. detailRows reads the report's
 * own page items and paints nothing.
 */
#include "reportpaint.h"

#include "platform/bandreport.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <algorithm>
#include <climits>

namespace pelmartest {
namespace {

// Reports every feature as supported, so QPainter does not emulate any of them through other
// calls.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(PaintedPage& page) : QPaintEngine(QPaintEngine::AllFeatures), m_page(page) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        // Only a state change that marks the font dirty replaces it; any other change leaves the
        // stored font in place for the next text.
        if (state.state() & QPaintEngine::DirtyFont)
            m_font = state.font();
    }
    // Each text carries the font of the latest font change, so a text painted before any change
    // carries a default QFont.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        m_page.texts.append({p, item.text(), m_font});
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_page.frames.append(rects[i]);
    }
    // The integer overloads convert, so every rectangle lands as a QRectF frame and every line as
    // a QLineF.
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_page.frames.append(QRectF(rects[i]));
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_page.lines.append(lines[i]);
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_page.lines.append(QLineF(lines[i]));
    }
    // Only the target rectangle is kept; the pixel data and source rectangle are ignored.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { m_page.pictures.append(r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        m_page.pictures.append(r);
    }
    // Polygons and paths leave no record on the page.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    PaintedPage& m_page;
    QFont m_font;
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(PaintedPage& page) : m_engine(page) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // Reports a 4000 by 4000 pixel surface at 96 dots per inch. The millimetre sizes follow from
    // that: 4000 * 254 / 960 = 1058 in integer arithmetic, about 41.7 inches. Any metric not
    // listed reads as 0.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight: return 4000;
        case PdmWidthMM:
        case PdmHeightMM: return 4000 * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    // Mutable because paintEngine() is const yet hands out a non-const pointer to it.
    mutable RecordingEngine m_engine;
};

} // namespace

QStringList PaintedPage::textList() const
{
    QStringList out;
    for (const PaintedText& t : texts)
        out << t.text;
    return out;
}

// Texts are tested in painting order, and the pointer points into texts, so it stays valid only
// while that list is unchanged.
const PaintedText* PaintedPage::find(const QString& prefix) const
{
    for (const PaintedText& t : texts) {
        if (t.text.startsWith(prefix))
            return &t;
    }
    return nullptr;
}

QStringList PaintedPage::row(double y) const
{
    QList<PaintedText> hits;
    for (const PaintedText& t : texts) {
        // A baseline within 1.0 of y counts: for y = 200, texts at 199.5 and 200.9 join, but one
        // at 201.0 does not.
        if (qAbs(t.pos.y() - y) < 1.0)
            hits << t;
    }
    // std::sort is not stable, so two texts at the same x may come out in either order.
    std::sort(hits.begin(), hits.end(), [](const PaintedText& a, const PaintedText& b) { return a.pos.x() < b.pos.x(); });
    QStringList out;
    for (const PaintedText& t : hits)
        out << t.text.trimmed();
    return out;
}

QStringList PaintedPage::cells(double y, const QList<double>& lefts) const
{
    QStringList out(lefts.size());
    for (const PaintedText& t : texts) {
        if (qAbs(t.pos.y() - y) >= 1.0)
            continue;
        qsizetype column = -1;
        for (qsizetype i = 0; i < lefts.size(); ++i) {
            // Keeps the last column whose left edge is at most half a unit right of the text,
            // which with ascending lefts is the column the text starts in. For lefts {0, 100,
            // 200}, a text at x = 150 lands in column 1, and so does one at 99.6, since 99.6 + 0.5
            // reaches 100.
            if (lefts[i] <= t.pos.x() + 0.5)
                column = i;
        }
        // A text left of every column edge is dropped.
        if (column < 0)
            continue;
        QString& cell = out[column];
        // Several texts in one column are joined with a single blank, in painting order.
        if (!cell.isEmpty())
            cell += QLatin1Char(' ');
        cell += t.text.trimmed();
    }
    return out;
}

QStringList PaintedPage::tableRows(const QList<double>& lefts) const
{
    QStringList rows;
    for (const PaintedText& t : texts) {
        bool number = false;
        t.text.trimmed().toInt(&number);
        // A text that parses as a whole number and starts left of the second column's edge marks a
        // row, which is then the cells on that text's baseline. With fewer than two edges no row
        // is found, and each such number gives its own entry.
        if (number && lefts.size() > 1 && t.pos.x() < lefts[1])
            rows << cells(t.pos.y(), lefts).join(QLatin1Char('|'));
    }
    return rows;
}

PaintedPage paintPage(const TBandReport& report, int page)
{
    PaintedPage result;
    RecordingDevice device(result);
    QPainter painter(&device);
    // The 96.0 matches the dots per inch the device reports.
    report.PaintPage(painter, page, 96.0);
    // Painting ends while the device and its engine still exist, before the page is handed back.
    painter.end();
    return result;
}

DetailRows detailRows(const TBandReport& report)
{
    DetailRows out;
    const TReportBand* detail = report.Band(TBandType::Detail);
    const TReportBand* footer = report.Band(TBandType::PageFooter);
    // The lowest point a row may reach: the page height less the footer band's height when that
    // band exists and is enabled, else the whole page height.
    const double footerTop = report.PageHeight() - (footer && footer->Enabled ? footer->Height : 0.0);
    for (int page = 0; page < report.PageCount(); ++page) {
        // each row's top and bottom, by the frames of its band
        QList<QPair<double, double>> rows;
        for (const TReportItem& item : report.PageItems(page)) {
            // Only frame items of elements in the detail band count; all other items, and frames
            // without an element, are skipped.
            if (item.kind != TReportItem::Frame || !item.element || item.element->Band() != detail)
                continue;
            // Subtracting the element's offset within its band gives the band's top on the page,
            // so all frames of one printed row share one top. Tops within 0.01 count as one row,
            // whose bottom grows to its lowest frame bottom.
            const double top = item.rect.top() - item.element->Top;
            auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return qAbs(r.first - top) < 0.01; });
            if (row == rows.end())
                rows.append({top, item.rect.bottom()});
            else
                row->second = qMax(row->second, item.rect.bottom());
        }
        out.perPage << int(rows.size());
        // The last page and pages without detail rows are not judged.
        if (page + 1 < report.PageCount() && !rows.isEmpty()) {
            const double bottom = rows.last().second;
            // A page is not full when its last row overruns the footer by more than 0.01, or when
            // another row of the last row's height would still fit. With footerTop 1000, a last
            // row from 900 to 950 gives 950 + 50 = 1000, which fits and clears full; a row from
            // 910 to 960 gives 1010 and keeps it.
            if (bottom > footerTop + 0.01 || bottom + (bottom - rows.last().first) <= footerTop)
                out.full = false;
        }
    }
    return out;
}

} // namespace pelmartest
