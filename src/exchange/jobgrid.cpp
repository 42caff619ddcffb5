#include "exchange/jobgrid.h"

#include <QPainter>

QPixmap JobStatusMark(bool done)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(done ? QColor(0, 128, 0) : QColor(200, 0, 0), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    if (done) {
        p.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
        p.drawLine(QPointF(6.5, 12), QPointF(13, 4));
    } else {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return pm;
}

DrawCellDelegate::DrawCellDelegate(QObject* parent, DrawCell drawCell)
    : QStyledItemDelegate(parent), m_drawCell(std::move(drawCell))
{
}

void DrawCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    m_drawCell(painter, index.column(), index.row(), option.rect);
}
