#pragma once
// The status line of a dialog: a status bar whose message is shown whole.
// A text longer than the line, such as a failure naming a file and a folder,
// is broken over as many lines as it needs, and the bar grows to hold them
// at once, also while a run keeps the event loop busy.

#include <QStatusBar>

class TStatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusLine(QWidget* parent = nullptr);

    // Where the message is written.
    QRect MessageRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int messageHeight(int width) const;
    void fitMessage();

    int m_laidOutWidth = -1;
};
