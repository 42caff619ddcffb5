/*
 * Reports texts that do not fit where they are drawn, one message line per misfit, for a widget
 * window and for a page of a band report. For widgets, Checker walks the visible tree from the
 * window. It dispatches each widget by kind to a check that asks the style and font metrics how
 * much room the text needs and how much the widget gives it. Texts that stick out of a parent are
 * also flagged. Each page of a stacked widget is shown in turn so that hidden pages are checked
 * too. For reports, each text item is measured at 1200 dots per inch, converted to the report's 96
 * units per inch and compared with its rectangle and the page width; wrapped design labels are
 * also checked for split words.
 */
#include "textfit.h"

#include "platform/bandreport.h"
#include "platform/statusline.h"
#include "platform/tabrows.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

namespace pelmartest {
namespace {

// What a title bar needs besides its text: the three buttons of a window
// manager's frame, on both sides of a title written in the middle of it
// (the window icon stands on the other side).
constexpr int kTitleBarRoom = 2 * 64;
// At most this many rows of a grid are looked at.
constexpr int kRowsLooked = 200;

// With TextShowMnemonic, the '&' marker is not counted: "&Save" measures as "Save".
int textWidth(const QFontMetrics& fm, const QString& text)
{
    return fm.size(Qt::TextShowMnemonic, text).width();
}

// Collects failures for one window; run checks the window's own title first and then walks its
// children.
class Checker {
public:
    explicit Checker(QWidget* window) : m_window(window) {}

    QStringList run()
    {
        title(m_window);
        walk(m_window);
        return m_out;
    }

private:
    // A QLabel named "total" becomes "QLabel total". An unnamed one, or one with a Qt-internal
    // "qt_" name, inside a parent named "header" becomes "QLabel in header".
    QString name(const QWidget* w) const
    {
        QString n = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            n += QLatin1Char(' ') + w->objectName();
        else if (w->parentWidget() && !w->parentWidget()->objectName().isEmpty())
            n += QStringLiteral(" in ") + w->parentWidget()->objectName();
        return n;
    }

    void fail(const QWidget* w, const QString& text, const QString& why)
    {
        // Each failure reads "WindowClass: WidgetName "text": reason".
        m_out << QStringLiteral("%1: %2 \"%3\": %4").arg(m_window->metaObject()->className(), name(w), text, why);
    }

    static QString sizes(int needW, int needH, int hasW, int hasH)
    {
        return QStringLiteral("needs %1 x %2, has %3 x %4").arg(needW).arg(needH).arg(hasW).arg(hasH);
    }

    void title(QWidget* w)
    {
        // Maximized windows are skipped.
        if (w->isMaximized())
            return;
        QString text = w->windowTitle();
        // "[*]" is Qt's placeholder for the modified mark, so it is not counted as title text.
        text.remove(QStringLiteral("[*]"));
        if (text.isEmpty())
            return;
        // in the desktop's sans-serif, as a window manager writes it
        QFont bold(QStringLiteral("Sans Serif"), 9, QFont::Bold);
        bold.setStyleHint(QFont::SansSerif);
        // A title 100 pixels wide needs 228 with the 128 of button room, so a 200-pixel-wide
        // window fails.
        const int need = QFontMetrics(bold).horizontalAdvance(text) + kTitleBarRoom;
        if (need > w->width())
            fail(w, text, QStringLiteral("the title needs a frame of %1, has %2").arg(need).arg(w->width()));
    }

    // Whether the widget lies inside its parents up to the window; what
    // scrolls inside a scroll area is left to the scroll area.
    bool inside(QWidget* w, const QString& text)
    {
        QRect r = w->rect();
        // The widget's rectangle is carried into each parent's coordinates in turn, up to the
        // window, and must lie inside each one.
        for (QWidget* c = w; c != m_window && c->parentWidget(); c = c->parentWidget()) {
            QWidget* p = c->parentWidget();
            // Inside a scroll area's viewport, the content may exceed the visible part; that is
            // treated as fitting and the walk stops.
            if (qobject_cast<QAbstractScrollArea*>(p->parentWidget()) && p->objectName() == QLatin1String("qt_scrollarea_viewport"))
                return true;
            r.translate(c->pos());
            if (!p->rect().contains(r)) {
                fail(w, text, QStringLiteral("lies partly outside %1").arg(name(p)));
                // Callers skip their size check once a widget is reported outside, so one widget
                // is not reported twice.
                return false;
            }
        }
        return true;
    }

    void walk(QWidget* w)
    {
        // Hidden widgets and separate windows such as popups are skipped, but the window the check
        // started from is always examined.
        if (w != m_window && (!w->isVisibleTo(m_window) || w->isWindow()))
            return;
        // MDI sub-windows have their own title bars, so their titles are checked like the
        // window's.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            title(sub);
        if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
            pages(stack);
            // The return keeps the stack's pages from being walked a second time by the child
            // loop.
            return;
        }
        if (auto* l = qobject_cast<QLabel*>(w))
            label(l);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            button(b);
        else if (auto* t = qobject_cast<QTabBar*>(w))
            tabs(t);
        else if (auto* t = qobject_cast<TTabRows*>(w))
            rows(t);
        else if (auto* h = qobject_cast<QHeaderView*>(w))
            header(h);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            combo(c);
        else if (auto* s = qobject_cast<QStatusBar*>(w))
            status(s);
        if (auto* g = qobject_cast<QGroupBox*>(w))
            group(g);
        // Header views are also item views, but their sections are judged by header, so they are
        // kept out of the cell check.
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && !qobject_cast<QHeaderView*>(w))
            cells(v);
        // Only direct children are taken here; the recursion reaches deeper levels.
        const QList<QWidget*> children = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* c : children)
            walk(c);
    }

    // Every page of a page control, each in turn.
    void pages(QStackedWidget* stack)
    {
        // A stack inside a tab widget is switched through the tabs, so the tab bar follows and
        // hidden tabs are skipped; tab index i is taken as page index i.
        auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
        const int was = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (tabs && !tabs->isTabVisible(i))
                continue;
            if (tabs)
                tabs->setCurrentIndex(i);
            else
                stack->setCurrentIndex(i);
            // Posted and pending events are delivered so that the new page is laid out before it
            // is measured.
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            walk(stack->widget(i));
        }
        // The page that was current before is shown again, so the check leaves the window as it
        // found it.
        if (tabs)
            tabs->setCurrentIndex(was);
        else
            stack->setCurrentIndex(was);
    }

    void label(QLabel* l)
    {
        // Widgets with zero width are skipped.
        if (l->text().isEmpty() || l->width() == 0 || !inside(l, l->text()))
            return;
        // A wrapping label is judged only by the height it needs at its current width.
        if (l->wordWrap()) {
            const int need = l->heightForWidth(l->width());
            if (need > l->height())
                fail(l, l->text(), QStringLiteral("wrapped, needs a height of %1, has %2").arg(need).arg(l->height()));
            return;
        }
        const QSize need = l->sizeHint();
        if (need.width() > l->width() || need.height() > l->height())
            fail(l, l->text(), sizes(need.width(), need.height(), l->width(), l->height()));
    }

    void button(QAbstractButton* b)
    {
        if (b->text().isEmpty() || !inside(b, b->text()))
            return;
        const QFontMetrics fm = b->fontMetrics();
        int need = textWidth(fm, b->text());
        // An icon adds its width plus 4 pixels to the text's width.
        if (!b->icon().isNull())
            need += b->iconSize().width() + 4;
        QRect room;
        if (auto* tool = qobject_cast<QToolButton*>(b)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                return;
            // With the text under the icon, only the text's width counts.
            if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
                need = textWidth(fm, b->text());
            const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            // A tool button's room is its rectangle minus the style's frame width on each side.
            room = b->rect().adjusted(frame, frame, -frame, -frame);
        } else {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            opt.icon = b->icon();
            opt.iconSize = b->iconSize();
            QStyle::SubElement contents = QStyle::SE_PushButtonContents;
            // Check boxes and radio buttons have their own content rectangles, which leave room
            // for the indicator.
            if (qobject_cast<QCheckBox*>(b))
                contents = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<QRadioButton*>(b))
                contents = QStyle::SE_RadioButtonContents;
            else if (auto* push = qobject_cast<QPushButton*>(b); push && push->isDefault())
                opt.features |= QStyleOptionButton::DefaultButton;
            // The style computes the content rectangle from the option, so the option's text, icon
            // and features must be set first.
            room = b->style()->subElementRect(contents, &opt, b);
        }
        if (need > room.width() || fm.height() > room.height())
            fail(b, b->text(), sizes(need, fm.height(), room.width(), room.height()));
    }

    QSize tabNeed(const QWidget* bar, const QString& text)
    {
        QStyleOptionTab opt;
        opt.initFrom(bar);
        // Sizes are always computed for a top tab shape, whatever the bar's real shape.
        opt.shape = QTabBar::RoundedNorth;
        opt.text = text;
        const QStyle* style = bar->style();
        const QSize contents(textWidth(bar->fontMetrics(), text) + style->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, bar),
                             bar->fontMetrics().height() + style->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, bar));
        return style->sizeFromContents(QStyle::CT_TabBarTab, &opt, contents, bar);
    }

    void tabs(QTabBar* bar)
    {
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            const QRect r = bar->tabRect(i);
            const QSize need = tabNeed(bar, bar->tabText(i));
            // A tab outside the bar's rectangle has been scrolled away and is reported as such,
            // not measured; only the width of visible tabs is compared.
            if (!bar->rect().contains(r))
                fail(bar, bar->tabText(i), QStringLiteral("the tab is out of sight"));
            else if (need.width() > r.width())
                fail(bar, bar->tabText(i), sizes(need.width(), need.height(), r.width(), r.height()));
        }
    }

    void rows(TTabRows* bar)
    {
        for (int i = 0; i < bar->count(); ++i) {
            // Tab visibility is taken from the pages widget, not from the bar.
            if (!bar->Pages()->isTabVisible(i))
                continue;
            const QRect r = bar->tabRect(i);
            const QSize need = tabNeed(bar, bar->tabText(i));
            // Here an empty rectangle also counts as out of sight, and both width and height are
            // compared.
            if (r.isEmpty() || !bar->rect().contains(r))
                fail(bar, bar->tabText(i), QStringLiteral("the tab is out of sight"));
            else if (need.width() > r.width() || need.height() > r.height())
                fail(bar, bar->tabText(i), sizes(need.width(), need.height(), r.width(), r.height()));
        }
    }

    void group(QGroupBox* g)
    {
        if (g->title().isEmpty() || !inside(g, g->title()))
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat())
            opt.features |= QStyleOptionFrame::Flat;
        // The style places the title label; any part of it outside the group's rectangle is
        // reported, with its width and left edge.
        const QRect r = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        if (!g->rect().contains(r))
            fail(g, g->title(), QStringLiteral("the title needs %1 from %2, the group is %3 wide")
                                    .arg(r.width()).arg(r.left()).arg(g->width()));
    }

    void header(QHeaderView* h)
    {
        const QAbstractItemModel* model = h->model();
        if (!model)
            return;
        const bool across = h->orientation() == Qt::Horizontal;
        // Vertical headers are looked at only up to kRowsLooked rows.
        const int n = across ? model->columnCount() : qMin(model->rowCount(), kRowsLooked);
        for (int i = 0; i < n; ++i) {
            // Hidden or collapsed sections show no text and are skipped.
            if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
                continue;
            const QString text = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty())
                continue;
            QStyleOptionHeader opt;
            opt.initFrom(h);
            opt.orientation = h->orientation();
            opt.section = i;
            opt.text = text;
            opt.rect = across ? QRect(0, 0, h->sectionSize(i), h->height()) : QRect(0, 0, h->width(), h->sectionSize(i));
            QFont font = h->font();
            const QVariant own = model->headerData(i, h->orientation(), Qt::FontRole);
            if (own.canConvert<QFont>())
                font = own.value<QFont>();
            // the section of the current cell is drawn in bold
            if (h->highlightSections())
                font.setBold(true);
            const QFontMetrics fm(font);
            const QRect room = h->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, h);
            // With no flags, a title holding line breaks is measured as several lines.
            const QSize need = fm.size(0, text);
            if (need.width() > room.width() || need.height() > room.height())
                fail(h, text, sizes(need.width(), need.height(), room.width(), room.height()));
        }
    }

    void cells(QAbstractItemView* v)
    {
        const QAbstractItemModel* model = v->model();
        if (!model || !v->itemDelegate())
            return;
        const QRect viewport = v->viewport()->rect();
        // At most kRowsLooked rows below the view's root are checked, all columns of each.
        for (int r = 0; r < qMin(model->rowCount(v->rootIndex()), kRowsLooked); ++r) {
            for (int c = 0; c < model->columnCount(v->rootIndex()); ++c) {
                const QModelIndex index = model->index(r, c, v->rootIndex());
                // as the cell's delegate writes it
                QString text = index.data(Qt::DisplayRole).toString();
                if (const auto* delegate = qobject_cast<const QStyledItemDelegate*>(v->itemDelegateForIndex(index)))
                    text = delegate->displayText(index.data(Qt::DisplayRole), v->locale());
                // (a table's cell stops short of its grid line)
                const QRect cell = v->visualRect(index);
                // Only cells that have text and lie at least partly in the viewport are checked.
                if (text.isEmpty() || cell.isEmpty() || !viewport.intersects(cell))
                    continue;
                // as an item view draws its texts: inside a margin each side
                const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
                QFont font = v->font();
                const QVariant own = index.data(Qt::FontRole);
                if (own.canConvert<QFont>())
                    font = own.value<QFont>();
                // If the style gives a focus margin of 2, the margin is 3, and a text 40.2 pixels
                // wide needs 41 plus 6, so 47.
                int need = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 2 * margin;
                if (!index.data(Qt::DecorationRole).isNull())
                    need += v->iconSize().isValid() ? v->iconSize().width() + margin : 16 + margin;
                if (need > cell.width())
                    fail(v, text, QStringLiteral("in row %1, column %2: needs %3, has %4").arg(r).arg(c).arg(need).arg(cell.width()));
            }
        }
    }

    void combo(QComboBox* c)
    {
        // Editable combo boxes are skipped.
        if (c->isEditable() || c->currentText().isEmpty() || !inside(c, c->currentText()))
            return;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = false;
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        opt.subControls = QStyle::SC_All;
        // The text is compared with the edit field only, without the drop-down arrow's part.
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        const int need = c->fontMetrics().horizontalAdvance(c->currentText());
        if (need > field.width())
            fail(c, c->currentText(), sizes(need, c->fontMetrics().height(), field.width(), field.height()));
    }

    // A status line's message in its room; a plain status bar writes it on
    // one line between 6 pixels at the left and 12 at the right.
    void status(QStatusBar* bar)
    {
        const QString text = bar->currentMessage();
        if (text.isEmpty() || !inside(bar, text))
            return;
        const QFontMetrics fm = bar->fontMetrics();
        // A TStatusLine wraps its message inside MessageRect, so only the height is compared.
        if (auto* line = qobject_cast<TStatusLine*>(bar)) {
            const QRect room = line->MessageRect();
            const QRect need = fm.boundingRect(room, Qt::TextWordWrap, text);
            if (need.height() > room.height())
                fail(bar, text, sizes(need.width(), need.height(), room.width(), room.height()));
            return;
        }
        const int need = fm.horizontalAdvance(text);
        // The 18 is the 6 pixels at the left plus the 12 at the right.
        if (need > bar->width() - 18)
            fail(bar, text, sizes(need, fm.height(), bar->width() - 18, bar->height()));
    }

    // The window the walk started from; its class name opens each message.
    QWidget* m_window;
    // The failure lines collected so far, returned by run.
    QStringList m_out;
};

// A report font at the resolution a report measures its texts at.
constexpr double kMeasureDpi = 1200.0;
// Report rectangles and the page width are in these units, 96 to the inch.
constexpr double kUnitsPerInch = 96.0;

QFontMetricsF measuring(const QFont& design)
{
    QFont f = design;
    // Point size becomes pixels at 1200 dpi: 10 points give 166.67, rounded to 167, and at least
    // 1.
    f.setPixelSize(qMax(1, int(std::lround(design.pointSizeF() * kMeasureDpi / 72.0))));
    return QFontMetricsF(f);
}

double units(double pixels)
{
    // 1200 measured pixels make 96 units, one inch.
    return pixels * kUnitsPerInch / kMeasureDpi;
}

} // namespace

QStringList ClippedTexts(QWidget* window)
{
    return Checker(window).run();
}

// `page` counts from 0; messages give the page number from 1.
QStringList ClippedTexts(const TBandReport& report, int page)
{
    QStringList out;
    const auto where = [](const TReportItem& item) {
        // Messages name the item by its design element's name, or "a label" when it has none.
        return item.element && !item.element->Name.isEmpty() ? item.element->Name : QStringLiteral("a label");
    };
    for (const TReportItem& item : report.PageItems(page)) {
        if (item.kind != TReportItem::Text || item.text.isEmpty())
            continue;
        const QFontMetricsF fm = measuring(report.Fonts().at(item.font));
        const double width = units(fm.horizontalAdvance(item.text));
        const double line = units(fm.lineSpacing());
        // Width is allowed half a unit of slack and height a hundredth, so rounding alone raises
        // no failure.
        if (width > item.rect.width() + 0.5 || line > item.rect.height() + 0.01)
            out << QStringLiteral("page %1: %2 \"%3\": needs %4 x %5, has %6 x %7")
                       .arg(page + 1)
                       .arg(where(item), item.text)
                       .arg(width, 0, 'f', 1)
                       .arg(line, 0, 'f', 1)
                       .arg(item.rect.width(), 0, 'f', 1)
                       .arg(item.rect.height(), 0, 'f', 1);
        // An item runs off the page when its left edge plus the wider of its text and its
        // rectangle passes the page width.
        if (item.rect.left() + qMax(width, item.rect.width()) > report.PageWidth() + 0.5)
            out << QStringLiteral("page %1: %2 \"%3\": runs off the page").arg(page + 1).arg(where(item), item.text);
    }
    // Titles drawn by the report's design wrap between their words only, and
    // no word of them is cut.
    for (const TBandType type : {TBandType::Title, TBandType::PageHeader, TBandType::ColumnHeader, TBandType::PageFooter}) {
        const TReportBand* band = report.Band(type);
        if (!band)
            continue;
        for (const auto& element : band->Elements()) {
            const auto* label = dynamic_cast<const TReportLabel*>(element.get());
            // Only enabled, wrapping labels without an OnPrint handler are checked.
            if (!label || !label->WordWrap || !label->Enabled || label->OnPrint)
                continue;
            QStringList lines;
            for (const TReportItem& item : report.PageItems(page)) {
                if (item.element == label)
                    lines << item.text;
            }
            // The printed lines, joined with spaces, must give the caption again. "Total sum"
            // printed as "Tot" and "al sum" joins to "Tot al sum" and is reported as "Tot|al sum".
            if (!lines.isEmpty() && lines.join(QLatin1Char(' ')).simplified() != label->Caption.simplified())
                out << QStringLiteral("page %1: %2 \"%3\": printed as \"%4\"")
                           .arg(page + 1)
                           .arg(label->Name, label->Caption, lines.join(QLatin1Char('|')));
        }
    }
    return out;
}

} // namespace pelmartest
