/*
 * Paints the area as usual, then hands a viewport painter to painted() listeners.
 */
#include "mdiclient.h"

#include <QPainter>

TMdiClient::TMdiClient(QWidget* parent) : QMdiArea(parent) {}

void TMdiClient::paintEvent(QPaintEvent* event)
{
    QMdiArea::paintEvent(event);
    QPainter painter(viewport());
    emit painted(painter);
}
