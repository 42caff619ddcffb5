/*
 * Draws the tabs of a QTabWidget in as many rows as the widget's width needs, standing in for the
 * tab widget's own bar, which SetPages hides. relayout works out, for the current width and the
 * tabs not hidden, the rows in m_rows and one rectangle per page index in m_rects, with the
 * current tab's row placed lowest. Painting, hit testing and tooltips all read those rectangles.
 * relayout runs again on resize, on a page change, on font or style changes, and from paintEvent
 * when the set of shown tabs differs from m_laidOut. Until SetPages is called there are no tabs
 * and nothing is painted.
 */
#include "tabrows.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>

#include <algorithm>

TTabRows::TTabRows(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    // The height is fixed at whatever sizeHint gives for the width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TTabRows::SetPages(QTabWidget* pages)
{
    m_pages = pages;
    pages->tabBar()->hide();
    // The current tab decides which row sits lowest, so the rows are redone on every page change.
    connect(pages, &QTabWidget::currentChanged, this, [this] {
        relayout();
        update();
    });
    // A page whose controls are placed by position has no size of its own.
    for (int i = 0; i < pages->count(); ++i) {
        QWidget* page = pages->widget(i);
        // Sized from the children in place at the time of this call, with 8 pixels to spare.
        if (!page->layout())
            page->setMinimumSize(page->childrenRect().bottomRight().x() + 8,
                                 page->childrenRect().bottomRight().y() + 8);
    }
    // Ctrl+Tab reaches the pages from every control of the window, the
    // grids and edits included.
    QWidget* window = pages->window();
    const auto shortcut = [this, window](const QKeySequence& keys, int step) {
        auto* s = new QShortcut(keys, window);
        // Active while focus is anywhere inside the window.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, step] { turn(step); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    // Shift+Tab can arrive as either Backtab or Tab, so both are bound.
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
    relayout();
    updateGeometry();
}

int TTabRows::count() const
{
    return m_pages ? m_pages->count() : 0;
}

QString TTabRows::tabText(int index) const
{
    return m_pages ? m_pages->tabText(index) : QString();
}

QRect TTabRows::tabRect(int index) const
{
    // An index out of range, or the index of a hidden tab, gives an empty rectangle.
    return m_rects.value(index);
}

QList<int> TTabRows::shownTabs() const
{
    QList<int> out;
    for (int i = 0; i < count(); ++i) {
        // Page indexes are kept in order and hidden tabs are left out, so positions in the list
        // and page indexes can differ.
        if (m_pages->isTabVisible(i))
            out << i;
    }
    return out;
}

QSize TTabRows::tabSizeHint(int index) const
{
    // As a tab bar sizes its tabs.
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    opt.text = tabText(index);
    const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this);
    const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this);
    const QSize contents(fontMetrics().size(Qt::TextShowMnemonic, opt.text).width() + hframe,
                         fontMetrics().height() + vframe);
    // Text width with mnemonics plus the style's tab spacing, then the style's own tab size for
    // that content.
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, contents, this);
}

int TTabRows::rowHeight() const
{
    int height = 0;
    for (int i : shownTabs())
        height = qMax(height, tabSizeHint(i).height());
    // Stays 0 when no tab is shown.
    return height;
}

QList<QList<int>> TTabRows::rowsFor(int width) const
{
    QList<QList<int>> rows;
    int used = 0;
    for (int i : shownTabs()) {
        const int w = tabSizeHint(i).width();
        // A tab starts a new row when it would overflow the current one, unless that row is still
        // empty, so a tab wider than width gets a row to itself. Example: width 300 and tabs 120
        // wide give rows {0, 1} and {2}; a width of 0 puts each tab in its own row.
        if (rows.isEmpty() || (used + w > width && !rows.last().isEmpty())) {
            rows.append(QList<int>());
            used = 0;
        }
        rows.last() << i;
        used += w;
    }
    return rows;
}

int TTabRows::heightForWidth(int width) const
{
    return int(rowsFor(width).size()) * rowHeight();
}

QSize TTabRows::sizeHint() const
{
    // Before the widget has a width, 400 is assumed.
    return QSize(width() > 0 ? width() : 400, heightForWidth(width() > 0 ? width() : 400));
}

QSize TTabRows::minimumSizeHint() const
{
    // As narrow as the widest tab; the height follows the width.
    int widest = 0;
    for (int i : shownTabs())
        widest = qMax(widest, tabSizeHint(i).width());
    return QSize(widest, rowHeight());
}

void TTabRows::relayout()
{
    // Hidden tabs keep empty rectangles, and m_laidOut records which tabs this layout was made
    // for.
    m_rects = QList<QRect>(count());
    m_laidOut = shownTabs();
    m_rows = rowsFor(width());
    if (m_rows.isEmpty())
        return;
    // Rows from the pages upwards, starting with the row of the current tab
    // and going round, as a multi-line tab control shows them.
    const int current = m_pages->currentIndex();
    // Stays 0 if the current page's tab is hidden.
    qsizetype first = 0;
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].contains(current))
            first = r;
    }
    const int h = rowHeight();
    const int bottom = int(m_rows.size()) * h;
    for (qsizetype k = 0; k < m_rows.size(); ++k) {
        const QList<int>& row = m_rows[(first + k) % m_rows.size()];
        // k = 0 is the bottom row. Example: with three rows 24 high and the current tab in row 1,
        // row 1 goes to y 48, row 2 to 24 and row 0 to 0.
        const int top = bottom - int(k + 1) * h;
        // Every row but a single one fills the width.
        int natural = 0;
        for (int i : row)
            natural += tabSizeHint(i).width();
        const int spare = m_rows.size() > 1 ? qMax(0, width() - natural) : 0;
        int x = 0;
        for (qsizetype j = 0; j < row.size(); ++j) {
            // Spreads spare so that the parts add up to it exactly: 10 over three tabs gives 3, 3
            // and 4, and the last tab ends at the right edge.
            const int extra = int(spare * (j + 1) / row.size() - spare * j / row.size());
            const int w = tabSizeHint(row[j]).width() + extra;
            m_rects[row[j]] = QRect(x, top, w, h);
            x += w;
        }
    }
}

void TTabRows::turn(int step)
{
    const QList<int> shown = shownTabs();
    if (shown.isEmpty())
        return;
    const qsizetype at = shown.indexOf(m_pages->currentIndex());
    // Wraps at both ends; if the current page's tab is hidden, it goes to the first shown tab.
    // Example: shown {0, 2, 5}, current 5 and step 1 give page 0.
    const qsizetype next = at < 0 ? 0 : (at + step + shown.size()) % shown.size();
    m_pages->setCurrentIndex(shown[next]);
}

int TTabRows::tabAt(const QPoint& pos) const
{
    for (int i = 0; i < m_rects.size(); ++i) {
        // Hidden tabs have empty rectangles and never match.
        if (m_rects[i].contains(pos))
            return i;
    }
    return -1;
}

bool TTabRows::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip && m_pages) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = tabAt(help->pos());
        const QString tip = i >= 0 ? m_pages->tabToolTip(i) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, m_rects[i]);
        // Consumed here whether or not a tip was shown.
        return true;
    }
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        // Tab sizes depend on the font and the style; the event still goes on to the base class.
        relayout();
        updateGeometry();
    }
    return QWidget::event(e);
}

void TTabRows::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A new width can change how the tabs fall into rows.
    relayout();
}

void TTabRows::paintEvent(QPaintEvent*)
{
    if (!m_pages)
        return;
    if (m_laidOut != shownTabs()) {
        // a page was shown or hidden since
        relayout();
        updateGeometry();
    }
    QPainter painter(this);
    const int current = m_pages->currentIndex();
    for (const QList<int>& row : m_rows) {
        for (qsizetype j = 0; j < row.size(); ++j) {
            const int i = row[j];
            QStyleOptionTab opt;
            opt.initFrom(this);
            opt.shape = QTabBar::RoundedNorth;
            opt.text = tabText(i);
            opt.rect = m_rects[i];
            // Rows are arranged here rather than by the style, so each tab is drawn as if in a
            // single row.
            opt.row = 0;
            opt.documentMode = false;
            if (row.size() == 1)
                opt.position = QStyleOptionTab::OnlyOneTab;
            else if (j == 0)
                opt.position = QStyleOptionTab::Beginning;
            else if (j == row.size() - 1)
                opt.position = QStyleOptionTab::End;
            else
                opt.position = QStyleOptionTab::Middle;
            // initFrom can set these from the widget as a whole; each tab gets only its own.
            opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
            if (i == current) {
                opt.state |= QStyle::State_Selected;
                if (hasFocus())
                    opt.state |= QStyle::State_HasFocus;
            }
            if (row.contains(current)) {
                const qsizetype at = row.indexOf(current);
                // Tells the style which neighbour in the row is selected; tabs in other rows keep
                // the default.
                opt.selectedPosition = at == j - 1   ? QStyleOptionTab::PreviousIsSelected
                                       : at == j + 1 ? QStyleOptionTab::NextIsSelected
                                                     : QStyleOptionTab::NotAdjacent;
            }
            if (!m_pages->isTabEnabled(i))
                opt.state &= ~QStyle::State_Enabled;
            style()->drawControl(QStyle::CE_TabBarTab, &opt, &painter, this);
        }
    }
}

void TTabRows::mousePressEvent(QMouseEvent* e)
{
    const int i = tabAt(e->position().toPoint());
    // Other buttons, and presses outside the tabs, do nothing and are not passed on.
    if (e->button() == Qt::LeftButton && i >= 0 && m_pages->isTabEnabled(i))
        m_pages->setCurrentIndex(i);
}

void TTabRows::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // The arrow keys move through the shown tabs and wrap, just as the Ctrl+Tab shortcuts do.
    case Qt::Key_Left:
        turn(-1);
        break;
    case Qt::Key_Right:
        turn(1);
        break;
    default:
        QWidget::keyPressEvent(e);
    }
}
