/*
 * Draws the order form's pictures with QPainter on transparent pixmaps instead of loading image
 * files. Helpers in the anonymous namespaces each paint one 20-pixel picture, and ToolIcon picks a
 * helper for each Tool and wraps its pixmap in a QIcon. NoteIcons and FilterGlyphs paint 16-pixel
 * pixmaps and append them in the order of the indices the header gives, so callers may index the
 * lists directly.
 */
#include "stockicons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace stockicons {
namespace {

// A square pixmap of size pixels filled with transparency, so only what is painted shows; note and
// filter pictures use the default 16, tool-bar pictures 20.
QPixmap canvas(int size = 16)
{
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    return pix;
}

// A white page with a cross of the mark colour, 2 pixels wide, over its lower right corner; with
// grid, grey rules at y 5, 9, 13 and 17 and a column line at x 9 turn it into a table (Excel),
// without grid it stays plain (OrderExcel).
QPixmap sheet(const QColor& mark, bool grid)
{
    QPixmap pix = canvas(20);
    QPainter p(&pix);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 13, 17);
    if (grid) {
        p.setPen(QColor(150, 150, 150));
        for (int y = 5; y < 18; y += 4)
            p.drawLine(4, y, 15, y);
        p.drawLine(9, 2, 9, 17);
    }
    p.setPen(QPen(mark, 2));
    p.drawLine(11, 11, 18, 18);
    p.drawLine(18, 11, 11, 18);
    return pix;
}

// A printer: white paper on top, a grey body and a white output sheet below; with list, blue lines
// at y 3, 5 and 7 on the top paper tell PrintList from Print.
QPixmap printer(bool list)
{
    QPixmap pix = canvas(20);
    QPainter p(&pix);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(5, 1, 10, 8);
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(1, 8, 18, 7);
    p.setBrush(Qt::white);
    p.drawRect(5, 13, 10, 6);
    if (list) {
        p.setPen(QColor(40, 40, 160));
        for (int y = 3; y < 9; y += 2)
            p.drawLine(7, y, 13, y);
    }
    return pix;
}

} // namespace

// The icons are appended in the order 0 vital, 1 new, 2 expiring that the notes column indexes by.
QList<QPixmap> NoteIcons()
{
    QList<QPixmap> icons;
    {   // vital: a red cross
        QPixmap pix = canvas();
        QPainter p(&pix);
        p.fillRect(6, 2, 4, 12, QColor(200, 0, 0));
        p.fillRect(2, 6, 12, 4, QColor(200, 0, 0));
        icons << pix;
    }
    {   // new: a yellow star
        QPixmap pix = canvas();
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        QPolygonF star;
        // Ten points alternate between the outer radius 7.5 (even i) and the inner 3 (odd i), 36
        // degrees apart; subtracting cos and sin puts point 0 at (8, 8.5 - 7.5) = (8, 1), the top
        // tip.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 3.0 : 7.5;
            const double a = std::numbers::pi / 2 + i * std::numbers::pi / 5;
            star << QPointF(8 - r * std::cos(a), 8.5 - r * std::sin(a));
        }
        p.setPen(QColor(160, 110, 0));
        p.setBrush(QColor(255, 210, 0));
        p.drawPolygon(star);
        icons << pix;
    }
    {   // expiring: an hourglass
        QPixmap pix = canvas();
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(90, 60, 20));
        p.setBrush(QColor(240, 200, 120));
        // Two triangles meet at (8, 8): the upper one narrows downwards, the lower one widens
        // again.
        p.drawPolygon(QPolygonF({QPointF(3, 2), QPointF(13, 2), QPointF(8, 8)}));
        p.drawPolygon(QPolygonF({QPointF(8, 8), QPointF(13, 14), QPointF(3, 14)}));
        icons << pix;
    }
    return icons;
}

QList<QPixmap> FilterGlyphs()
{
    QList<QPixmap> glyphs;
    // Pass 0 paints a triangle pointing down (tip at y 12) as glyph 0, show the row; pass 1 one
    // pointing up (tip at y 4) as glyph 1, hide it.
    for (int up = 0; up < 2; ++up) {
        QPixmap pix = canvas();
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 120));
        if (up)
            p.drawPolygon(QPolygonF({QPointF(2, 11), QPointF(14, 11), QPointF(8, 4)}));
        else
            p.drawPolygon(QPolygonF({QPointF(2, 5), QPointF(14, 5), QPointF(8, 12)}));
        glyphs << pix;
    }
    return glyphs;
}

namespace {

// A page with three text lines at y 8, 11 and 14; with two, a second page is drawn first, up and
// to the right, so the front page covers part of it (Duble).
QPixmap page(bool two)
{
    QPixmap pix = canvas(20);
    QPainter p(&pix);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    if (two)
        p.drawRect(7, 1, 11, 14);
    p.drawRect(3, 4, 11, 14);
    p.setPen(QColor(120, 120, 160));
    for (int y = 8; y < 17; y += 3)
        p.drawLine(5, y, 12, y);
    return pix;
}

QPixmap folder()
{
    QPixmap pix = canvas(20);
    QPainter p(&pix);
    p.setPen(QColor(130, 90, 20));
    p.setBrush(QColor(240, 200, 90));
    p.drawPolygon(QPolygon({QPoint(1, 5), QPoint(7, 5), QPoint(9, 7), QPoint(18, 7), QPoint(18, 17), QPoint(1, 17)}));
    return pix;
}

QPixmap disk()
{
    QPixmap pix = canvas(20);
    QPainter p(&pix);
    p.setPen(QColor(20, 40, 90));
    p.setBrush(QColor(60, 90, 170));
    p.drawRect(2, 2, 16, 16);
    p.setBrush(Qt::white);
    p.drawRect(5, 3, 10, 6);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(6, 12, 8, 6);
    return pix;
}

// With ring, a grey disc with a white cross is drawn and color is not used, which is why Clear
// passes an empty QColor; without ring, a cross of color 3 pixels wide.
QPixmap cross(const QColor& color, bool ring)
{
    QPixmap pix = canvas(20);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    if (ring) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(110, 110, 110));
        p.drawEllipse(QRectF(3, 3, 14, 14));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(7, 7, 13, 13);
        p.drawLine(13, 7, 7, 13);
    } else {
        p.setPen(QPen(color, 3));
        p.drawLine(5, 5, 15, 15);
        p.drawLine(15, 5, 5, 15);
    }
    return pix;
}

// A green arrow pointing right: the shaft runs from x 2 to 10, the head reaches x 18.
QPixmap arrow()
{
    QPixmap pix = canvas(20);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 120, 0));
    p.drawPolygon(QPolygonF({QPointF(2, 7), QPointF(10, 7), QPointF(10, 3), QPointF(18, 10), QPointF(10, 17),
                             QPointF(10, 13), QPointF(2, 13)}));
    return pix;
}

QPixmap lens()
{
    QPixmap pix = canvas(20);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(3, 3, 10, 10));
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.drawLine(12, 12, 17, 17);
    return pix;
}

} // namespace

// Every enumerator has a case; the empty QIcon after the switch comes back only for a value
// outside the enumeration.
QIcon ToolIcon(Tool tool)
{
    switch (tool) {
    case Tool::New: return QIcon(page(false));
    case Tool::Restore: return QIcon(folder());
    case Tool::Duble: return QIcon(page(true));
    case Tool::Save: return QIcon(disk());
    case Tool::Print: return QIcon(printer(false));
    case Tool::PrintList: return QIcon(printer(true));
    case Tool::OrderExcel: return QIcon(sheet(QColor(0, 120, 0), false));
    case Tool::Excel: return QIcon(sheet(QColor(0, 120, 0), true));
    case Tool::Send: return QIcon(arrow());
    case Tool::Close: return QIcon(cross(QColor(170, 0, 0), false));
    case Tool::Clear: return QIcon(cross(QColor(), true));
    case Tool::Search: return QIcon(lens());
    }
    return QIcon();
}

} // namespace stockicons
