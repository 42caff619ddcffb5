#include "programicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A white cross on a dark blue rounded square, the blue of the main
// window's support line.
QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath square;
    square.addRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 6, s / 6);
    painter.fillPath(square, QColor(0, 0, 128));
    const qreal arm = s * 0.22;
    const qreal reach = s * 0.72;
    const qreal from = (s - reach) / 2;
    painter.fillRect(QRectF(from, (s - arm) / 2, reach, arm), Qt::white);
    painter.fillRect(QRectF((s - arm) / 2, from, arm, reach), Qt::white);
    return pixmap;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addPixmap(drawIcon(size));
    return icon;
}
