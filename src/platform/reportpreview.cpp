/*
 * Shows a band report's pages stacked one under another in a scroll area, inside a dialog with
 * page, zoom and print controls. TReportPageView works out every position from one number, the
 * pitch (the page height at the current zoom plus a gap), so the scroll value alone tells which
 * page is current and which pages to paint. The view reports the page at its middle through
 * currentPageChanged and asks for zoom steps through zoomStep. TReportPreview turns these into
 * spin box, button and zoom box states, and turns the controls back into ShowPage, SetZoom and
 * SetFit calls. Signal blockers on the controls keep the two directions from feeding each other.
 */
#include "reportpreview.h"

#include "bandreport.h"
#include "printing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr double kMmPerInch = 25.4;
// Grey between the pages and around them, in pixels.
constexpr int kGap = 16;
// The listed zoom steps, in percent.
constexpr int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
// Zoom box entries before the steps.
constexpr int kFitEntries = 2;

// Gives the desktop theme's icon when there is one; otherwise the style's standard pixmap, or the
// null icon when no fallback was passed, SP_CustomBase standing for no fallback.
QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback = QStyle::SP_CustomBase)
{
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (!icon.isNull() || fallback == QStyle::SP_CustomBase)
        return icon;
    return QApplication::style()->standardIcon(fallback);
}

} // namespace

// ---- the pages ------------------------------------------------------------------

TReportPageView::TReportPageView(const TBandReport& report, QWidget* parent)
    : QAbstractScrollArea(parent), m_report(report)
{
    setObjectName(QStringLiteral("pageView"));
    // The paint event fills every exposed rectangle itself, so Qt is told not to clear the
    // viewport first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

int TReportPageView::PageCount() const
{
    return m_report.PageCount();
}

QSizeF TReportPageView::paperAtOne() const
{
    // The paper in millimetres, swapped for landscape, is turned into pixels at the view's logical
    // DPI: A4 at 96 DPI is 210 × 297 mm, about 793.7 × 1122.5 px.
    QSizeF mm = QPageSize(m_report.PageSize).size(QPageSize::Millimeter);
    if (m_report.Orientation == QPageLayout::Landscape)
        mm.transpose();
    const double dpi = logicalDpiX();
    return mm * (dpi / kMmPerInch);
}

QSizeF TReportPageView::paper() const
{
    return paperAtOne() * m_zoom;
}

double TReportPageView::pitch() const
{
    // The page height is rounded up so the pitch is a whole number of pixels and page tops stay on
    // whole pixels however many pages come before them: 1122.5 becomes 1123, plus 16, giving a
    // pitch of 1139 at zoom 1.
    return std::ceil(paper().height()) + kGap;
}

int TReportPageView::CurrentPage() const
{
    if (PageCount() == 0)
        return -1;
    // The first page starts one gap below the top of the content, so the gap is taken off. With a
    // pitch of 1139 and a viewport 800 high, scroll 0 gives 384 (page 0) and scroll 1500 gives
    // 1884 (page 1). The result is clamped for the gap below the last page.
    const double middle = verticalScrollBar()->value() + viewport()->height() / 2.0 - kGap;
    return qBound(0, int(std::floor(middle / pitch())), PageCount() - 1);
}

void TReportPageView::ShowPage(int page)
{
    if (PageCount() == 0)
        return;
    page = qBound(0, page, PageCount() - 1);
    // A page's top sits at kGap + page × pitch in the content, so its top edge lands one gap below
    // the view's top. For the last pages the scroll bar's range may stop short of this.
    verticalScrollBar()->setValue(int(page * pitch()));
    noteCurrentPage();
}

double TReportPageView::fitZoom(FitMode mode) const
{
    const QSizeF one = paperAtOne();
    // A gap is left on each side. The 0.05 floor keeps the zoom positive when the viewport is
    // narrower than two gaps. FitPage takes the smaller of the two ratios, so the whole page fits
    // both ways.
    const double byWidth = (viewport()->width() - 2.0 * kGap) / one.width();
    if (mode == FitWidth)
        return qMax(0.05, byWidth);
    const double byHeight = (viewport()->height() - 2.0 * kGap) / one.height();
    return qMax(0.05, qMin(byWidth, byHeight));
}

void TReportPageView::SetZoom(double zoom)
{
    m_fit = FitNone;
    applyZoom(zoom);
}

void TReportPageView::SetFit(FitMode mode)
{
    m_fit = mode;
    // FitNone keeps the current zoom; it only stops the zoom from following the window size.
    applyZoom(mode == FitNone ? m_zoom : fitZoom(mode));
}

void TReportPageView::applyZoom(double zoom)
{
    // The page in the middle of the view stays there.
    const int page = qMax(0, CurrentPage());
    // The offset into the current page, as a fraction of the old pitch, is taken before m_zoom
    // changes. Example: pitch 1139, page 1, scroll 1500 gives 0.317. At zoom 0.5 the pitch becomes
    // 578, so the scroll goes to round(1.317 × 578) = 761.
    const double into = (verticalScrollBar()->value() - page * pitch()) / pitch();
    m_zoom = zoom;
    // The ranges must match the new zoom before setValue; otherwise the value would be clamped to
    // the old range.
    updateScrollBars();
    verticalScrollBar()->setValue(int(std::lround((page + into) * pitch())));
    viewport()->update();
    noteCurrentPage();
}

void TReportPageView::updateScrollBars()
{
    const QSizeF size = paper();
    const int contentWidth = int(std::ceil(size.width())) + 2 * kGap;
    // The pitch gives one gap above each page, and the extra kGap closes the content below the
    // last page.
    const int contentHeight = int(PageCount() * pitch()) + kGap;
    horizontalScrollBar()->setRange(0, qMax(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void TReportPageView::noteCurrentPage()
{
    const int page = CurrentPage();
    // Emits only on a change. m_current starts at -1, so the first page found is always announced.
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

void TReportPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // In a fit mode the zoom follows the viewport size; otherwise only the scroll ranges change.
    if (m_fit != FitNone)
        applyZoom(fitZoom(m_fit));
    else
        updateScrollBars();
}

void TReportPageView::scrollContentsBy(int, int)
{
    // Pages are drawn from the scroll bar values rather than by shifting pixels, so the whole
    // viewport is repainted and dx and dy go unused.
    viewport()->update();
    noteCurrentPage();
}

void TReportPageView::wheelEvent(QWheelEvent* event)
{
    // Ctrl with the wheel leaves the zoom to whoever listens to zoomStep. The event is accepted so
    // the view does not scroll as well.
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta != 0)
            emit zoomStep(delta > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void TReportPageView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Home:
        ShowPage(0);
        return;
    case Qt::Key_End:
        ShowPage(PageCount() - 1);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TReportPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
    // The list is reset on every paint, so it names only the pages painted this time.
    m_painted.clear();
    if (PageCount() == 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QSizeF size = paper();
    const double step = pitch();
    const int top = verticalScrollBar()->value();
    // A page narrower than the viewport is centred; a wider one starts one gap in. Either way it
    // moves left by the horizontal scroll.
    const double x = qMax(double(kGap), (viewport()->width() - size.width()) / 2.0) - horizontalScrollBar()->value();
    // Only the pages whose slots meet the view are visited, so the work does not grow with the
    // page count. With a pitch of 1139, top 1500 and height 800, first is floor(1484/1139) = 1 and
    // last is floor(2300/1139) = 2.
    const int first = qMax(0, int(std::floor((top - kGap) / step)));
    const int last = qMin(PageCount() - 1, int(std::floor((top + viewport()->height()) / step)));
    // The report is painted at logical DPI times zoom, the same scale as paper(). The origin is
    // moved to the page's margin corner in those pixels.
    const double dpi = logicalDpiX() * m_zoom;
    const double mmToPx = dpi / kMmPerInch;
    for (int page = first; page <= last; ++page) {
        const QRectF sheet(x, kGap + page * step - top, size.width(), size.height());
        if (!sheet.intersects(event->rect()))
            continue;
        // A dark shadow 3 px down and right, then the white sheet. The clip keeps the report's
        // content inside the sheet.
        painter.fillRect(sheet.translated(3, 3), QColor(0x40, 0x40, 0x40));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.setClipRect(sheet);
        painter.translate(sheet.left() + m_report.MarginsMm.left() * mmToPx,
                          sheet.top() + m_report.MarginsMm.top() * mmToPx);
        m_report.PaintPage(painter, page, dpi);
        painter.restore();
        m_painted << page;
    }
}

// ---- the dialog -------------------------------------------------------------------

TReportPreview::TReportPreview(const TBandReport& report, QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_report(report), m_printer(printer)
{
    setObjectName(QStringLiteral("TReportPreview"));
    QString title = QStringLiteral("Предварительный просмотр");
    if (!report.Title.isEmpty())
        title += QStringLiteral(" — ") + report.Title;
    setWindowTitle(title);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    // Buttons show their icons, or their texts where the desktop has none.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_view = new TReportPageView(report, this);

    const auto action = [this, bar](const char* name, const QString& text, const QIcon& icon) {
        QAction* a = bar->addAction(icon, text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(text);
        return a;
    };
    printAction = action("printAction", QStringLiteral("Печать"), themeIcon("document-print"));
    printAction->setShortcut(QKeySequence::Print);
    bar->addSeparator();
    firstPageAction = action("firstPageAction", QStringLiteral("Первая страница"),
                             themeIcon("go-first", QStyle::SP_MediaSkipBackward));
    prevPageAction = action("prevPageAction", QStringLiteral("Предыдущая страница"),
                            themeIcon("go-previous", QStyle::SP_ArrowBack));
    pageBox = new QSpinBox(bar);
    pageBox->setObjectName(QStringLiteral("pageBox"));
    // With no pages the box runs from 0 to 0 and shows 0, which is CurrentPage's -1 plus one.
    pageBox->setRange(report.PageCount() > 0 ? 1 : 0, qMax(0, report.PageCount()));
    // valueChanged comes on Enter or when the box loses focus, not on each typed digit, so typing
    // "12" does not first jump to page 1.
    pageBox->setKeyboardTracking(false);
    pageBox->setToolTip(QStringLiteral("Страница"));
    bar->addWidget(pageBox);
    m_pageTotal = new QLabel(QStringLiteral(" из %1 ").arg(report.PageCount()), bar);
    bar->addWidget(m_pageTotal);
    nextPageAction = action("nextPageAction", QStringLiteral("Следующая страница"),
                            themeIcon("go-next", QStyle::SP_ArrowForward));
    lastPageAction = action("lastPageAction", QStringLiteral("Последняя страница"),
                            themeIcon("go-last", QStyle::SP_MediaSkipForward));
    bar->addSeparator();
    zoomOutAction = action("zoomOutAction", QStringLiteral("Уменьшить"), themeIcon("zoom-out"));
    zoomOutAction->setShortcut(QKeySequence::ZoomOut);
    zoomBox = new QComboBox(bar);
    zoomBox->setObjectName(QStringLiteral("zoomBox"));
    // The two fit entries come first and the listed steps follow; kFitEntries is this offset, used
    // by zoomBoxChanged and showZoom.
    zoomBox->addItem(QStringLiteral("По ширине"));
    zoomBox->addItem(QStringLiteral("Страница целиком"));
    for (int step : kZoomSteps)
        zoomBox->addItem(QStringLiteral("%1%").arg(step));
    zoomBox->setToolTip(QStringLiteral("Масштаб"));
    bar->addWidget(zoomBox);
    zoomInAction = action("zoomInAction", QStringLiteral("Увеличить"), themeIcon("zoom-in"));
    zoomInAction->setShortcut(QKeySequence::ZoomIn);
    bar->addSeparator();
    closeAction = action("closeAction", QStringLiteral("Закрыть"), themeIcon("window-close", QStyle::SP_DialogCloseButton));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    resize(1000, 800);

    connect(printAction, &QAction::triggered, this, &TReportPreview::print);
    connect(closeAction, &QAction::triggered, this, &QDialog::reject);
    connect(firstPageAction, &QAction::triggered, this, [this] { m_view->ShowPage(0); });
    connect(prevPageAction, &QAction::triggered, this, [this] { m_view->ShowPage(m_view->CurrentPage() - 1); });
    connect(nextPageAction, &QAction::triggered, this, [this] { m_view->ShowPage(m_view->CurrentPage() + 1); });
    connect(lastPageAction, &QAction::triggered, this, [this] { m_view->ShowPage(m_view->PageCount() - 1); });
    connect(pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        // When the box already names the current page, the view is not snapped to that page's top.
        if (page - 1 != m_view->CurrentPage())
            m_view->ShowPage(page - 1);
    });
    connect(m_view, &TReportPageView::currentPageChanged, this, &TReportPreview::showCurrentPage);
    // activated comes only from the user's choice, not from setCurrentIndex in showZoom.
    connect(zoomBox, &QComboBox::activated, this, &TReportPreview::zoomBoxChanged);
    connect(zoomOutAction, &QAction::triggered, this, [this] { stepZoom(-1); });
    connect(zoomInAction, &QAction::triggered, this, [this] { stepZoom(+1); });
    connect(m_view, &TReportPageView::zoomStep, this, &TReportPreview::stepZoom);

    // The explicit showCurrentPage also covers a report with no pages: there CurrentPage stays -1
    // and no currentPageChanged arrives.
    m_view->SetFit(TReportPageView::FitWidth);
    showCurrentPage(m_view->CurrentPage());
    showZoom();
    m_view->setFocus();
}

int TReportPreview::PageCount() const
{
    return m_report.PageCount();
}

void TReportPreview::print()
{
    // If the print dialog is cancelled, the preview stays open. A successful print closes it as
    // accepted; a failed one leaves it open.
    if (!printing::ChoosePrinter(m_printer, this, PageCount()))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = m_report.PrintTo(m_printer);
    QApplication::restoreOverrideCursor();
    if (printed)
        accept();
}

void TReportPreview::showCurrentPage(int page)
{
    // Blocked so the value set here does not call ShowPage back. With 5 pages and page 4 (from 0),
    // next and last are disabled.
    const QSignalBlocker block(pageBox);
    pageBox->setValue(page + 1);
    firstPageAction->setEnabled(page > 0);
    prevPageAction->setEnabled(page > 0);
    nextPageAction->setEnabled(page + 1 < PageCount());
    lastPageAction->setEnabled(page + 1 < PageCount());
}

void TReportPreview::zoomBoxChanged(int index)
{
    if (index == 0)
        m_view->SetFit(TReportPageView::FitWidth);
    else if (index == 1)
        m_view->SetFit(TReportPageView::FitPage);
    else
        m_view->SetZoom(kZoomSteps[index - kFitEntries] / 100.0);
}

void TReportPreview::stepZoom(int direction)
{
    const double percent = m_view->Zoom() * 100.0;
    int next = -1;
    const int count = int(std::size(kZoomSteps));
    if (direction > 0) {
        // A zoom within half a percent of a step counts as that step, so from 100.3% up goes to
        // 125. From a fitted 87.3%, up goes to 100 and down to 75. At 400, up finds nothing and
        // the zoom stays. "? i : -1" keeps -1 until the first match ends the loop.
        for (int i = 0; i < count && next < 0; ++i)
            next = kZoomSteps[i] > percent + 0.5 ? i : -1;
    } else {
        for (int i = count - 1; i >= 0 && next < 0; --i)
            next = kZoomSteps[i] < percent - 0.5 ? i : -1;
    }
    if (next < 0)
        return;
    m_view->SetZoom(kZoomSteps[next] / 100.0);
    showZoom();
}

void TReportPreview::showZoom()
{
    const QSignalBlocker block(zoomBox);
    if (m_view->Fit() == TReportPageView::FitWidth) {
        zoomBox->setCurrentIndex(0);
    } else if (m_view->Fit() == TReportPageView::FitPage) {
        zoomBox->setCurrentIndex(1);
    } else {
        // A percent that is not a listed step leaves the box on the entry it had.
        const int percent = int(std::lround(m_view->Zoom() * 100.0));
        for (int i = 0; i < int(std::size(kZoomSteps)); ++i) {
            if (kZoomSteps[i] == percent)
                zoomBox->setCurrentIndex(i + kFitEntries);
        }
    }
}
