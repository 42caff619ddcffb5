#pragma once
// The client area of the main window: holds the child windows and paints
// the support telephone line on its background.

#include <QMdiArea>

class TMdiClient : public QMdiArea {
    Q_OBJECT
public:
    explicit TMdiClient(QWidget* parent = nullptr);

signals:
    // After the background is painted; the main form draws on it.
    void painted(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
};
