#include "statusline.h"

#include <QLayout>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>

#include <cmath>

namespace {

// Room around the message, as a status bar keeps it.
constexpr int kSide = 6;
constexpr int kAbove = 3;
constexpr int kBelow = 2;

// Breaks the text into lines of the width, between words where it can;
// returns the height of the lines.
qreal breakIntoLines(QTextLayout& layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

TStatusLine::TStatusLine(QWidget* parent) : QStatusBar(parent)
{
    connect(this, &QStatusBar::messageChanged, this, [this] { fitMessage(); });
}

QRect TStatusLine::MessageRect() const
{
    return rect().adjusted(kSide, kAbove, -kSide, -kBelow);
}

int TStatusLine::messageHeight(int width) const
{
    const QString text = currentMessage();
    if (text.isEmpty() || width <= 0)
        return 0;
    QTextLayout layout(text, font());
    return int(std::ceil(breakIntoLines(layout, width)));
}

QSize TStatusLine::sizeHint() const
{
    QSize size = QStatusBar::sizeHint();
    size.setHeight(qMax(size.height(), messageHeight(width() - 2 * kSide) + kAbove + kBelow));
    return size;
}

QSize TStatusLine::minimumSizeHint() const
{
    QSize size = QStatusBar::minimumSizeHint();
    size.setHeight(qMax(size.height(), messageHeight(width() - 2 * kSide) + kAbove + kBelow));
    return size;
}

void TStatusLine::fitMessage()
{
    updateGeometry();
    // A run keeps the event loop busy: the window makes room at once, so
    // that the message is painted whole when it is shown.
    if (QWidget* owner = parentWidget(); owner && owner->layout())
        owner->layout()->activate();
    update();
}

void TStatusLine::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    // another width breaks the message elsewhere
    if (width() != m_laidOutWidth) {
        m_laidOutWidth = width();
        if (!currentMessage().isEmpty())
            updateGeometry();
    }
}

void TStatusLine::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    const QString text = currentMessage();
    if (text.isEmpty())
        return;
    const QRect room = MessageRect();
    QTextLayout layout(text, font());
    const qreal height = breakIntoLines(layout, room.width());
    painter.setPen(palette().windowText().color());
    layout.draw(&painter, QPointF(room.left(), room.top() + qMax(0.0, (room.height() - height) / 2)));
}
