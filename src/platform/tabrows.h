#pragma once
// The tabs of a page control in as many rows as they need, every tab in
// sight: none is cut or hidden behind scroll arrows. The row of the current
// tab lies next to the pages; clicking a tab, the arrow keys on the rows and
// Ctrl+Tab / Ctrl+Shift+Tab anywhere in the window turn the pages.
//
// The rows take the place of the page control's own tab bar and follow its
// pages: their titles and hints, which of them are shown, the current one.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QTabWidget;

class TTabRows : public QWidget {
    Q_OBJECT
public:
    explicit TTabRows(QWidget* parent = nullptr);

    // The page control whose tabs the rows show. Its pages laid out by
    // position keep room for all their controls.
    void SetPages(QTabWidget* pages);
    QTabWidget* Pages() const { return m_pages; }

    // Tabs by page index; a hidden page has an empty rectangle.
    int count() const;
    QString tabText(int index) const;
    QRect tabRect(int index) const;
    int rowCount() const { return int(m_rows.size()); }
    // The room a tab's title needs.
    QSize tabSizeHint(int index) const;

    // Turns to the next (or previous) shown page, round the end.
    void turn(int step);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The shown tabs broken into rows for a width, in page order.
    QList<QList<int>> rowsFor(int width) const;
    int rowHeight() const;
    // Places the tabs for the current width and page.
    void relayout();
    int tabAt(const QPoint& pos) const;
    QList<int> shownTabs() const;

    QPointer<QTabWidget> m_pages;
    QList<QList<int>> m_rows;
    QList<QRect> m_rects;
    QList<int> m_laidOut; // the shown tabs the rows were made for
};
