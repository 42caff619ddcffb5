#pragma once
// The preview of a band report: its pages one under another on a grey
// ground, each painted only while it is in view, so that a report of
// thousands of pages opens at once; page and zoom controls, and the print
// button, which prints the pages on the printer chosen in the print dialog.

#include <QAbstractScrollArea>
#include <QDialog>
#include <QSizeF>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QSpinBox;
class TBandReport;

class TReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum FitMode { FitNone, FitWidth, FitPage };

    explicit TReportPageView(const TBandReport& report, QWidget* parent = nullptr);

    int PageCount() const;
    // The page (from 0) at the middle of the view.
    int CurrentPage() const;
    // Scrolls the top of a page to the top of the view.
    void ShowPage(int page);

    // 1.0 shows the pages in their real size.
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    FitMode Fit() const { return m_fit; }
    void SetFit(FitMode mode);

    // The pages (from 0) that the last paint painted.
    const QList<int>& PaintedPages() const { return m_painted; }

signals:
    void currentPageChanged(int page);
    // Ctrl and the mouse wheel ask for one zoom step in (1) or out (-1).
    void zoomStep(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The paper in pixels of the view at zoom 1.0, and at the current zoom.
    QSizeF paperAtOne() const;
    QSizeF paper() const;
    // From the top of one page to the top of the next, in pixels.
    double pitch() const;
    double fitZoom(FitMode mode) const;
    // Sets the zoom and keeps the current page where it was in the view.
    void applyZoom(double zoom);
    void updateScrollBars();
    void noteCurrentPage();

    const TBandReport& m_report;
    double m_zoom = 1.0;
    FitMode m_fit = FitWidth;
    int m_current = -1;
    QList<int> m_painted;
};

class TReportPreview : public QDialog {
    Q_OBJECT
public:
    // The printer is set up for the report's pages; the print button hands
    // it to the print dialog.
    TReportPreview(const TBandReport& report, QPrinter& printer, QWidget* parent = nullptr);

    TReportPageView* View() const { return m_view; }
    const TBandReport& Report() const { return m_report; }
    int PageCount() const;

    QAction* printAction = nullptr;
    QAction* firstPageAction = nullptr;
    QAction* prevPageAction = nullptr;
    QAction* nextPageAction = nullptr;
    QAction* lastPageAction = nullptr;
    QAction* zoomOutAction = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* closeAction = nullptr;
    QSpinBox* pageBox = nullptr;
    QComboBox* zoomBox = nullptr;

private:
    void print();
    void showCurrentPage(int page);
    void zoomBoxChanged(int index);
    // Moves the zoom one listed step in or out.
    void stepZoom(int direction);
    void showZoom();

    const TBandReport& m_report;
    QPrinter& m_printer;
    TReportPageView* m_view = nullptr;
    QLabel* m_pageTotal = nullptr;
};
