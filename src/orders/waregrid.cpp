/*
 * Shows the price list's wares in a table view whose delegate paints every cell itself and edits
 * quantities in a QLineEdit. The delegate converts view rows to grid rows by adding FixedRows and
 * records the open editor and its row in the grid. It also routes the editor's key presses and
 * releases through the grid's typeChar and keyReleased before Qt's default handling. Editing
 * starts only through edit(), because edit triggers are off, and when an editor closes the model
 * is asked to show the stored quantities again.
 */
#include "waregrid.h"

#include "orders/fields.h"
#include "platform/cp1251validator.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

const QColor kFixedColor(0x80, 0x80, 0x80);
const QColor kFocusBackground(Qt::red);
const QColor kFocusText(Qt::yellow);

// A quantity cell takes a quantity only, typed, pasted or dropped: digits
// with one decimal point at most, a comma taken as the point as when it is
// typed. Anything else is refused with the one sign of a refusal.
class QuantityValidator : public QValidator {
public:
    explicit QuantityValidator(QLineEdit* editor) : QValidator(editor)
    {
        // A refused keystroke or paste makes QLineEdit emit inputRejected; the connection uses the
        // editor as its context, so it ends with the editor.
        connect(editor, &QLineEdit::inputRejected, editor, [] { SignalRefusal(); });
    }
    State validate(QString& input, int&) const override
    {
        // The comma is replaced in the input itself, so "1,5" is kept as "1.5" before
        // IsQuantityText sees it.
        input.replace(QLatin1Char(','), QLatin1Char('.'));
        // Only Acceptable or Invalid is returned, so each keystroke must leave text that
        // IsQuantityText accepts.
        return IsQuantityText(input) ? Acceptable : Invalid;
    }
};

} // namespace

// ---- delegate ---------------------------------------------------------------

TWareGridDelegate::TWareGridDelegate(TWareGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TWareGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const TWareGridModel* model = m_grid->Model();
    const int col = index.column();
    // The view's row 0 is grid row 2, below the two header rows.
    const int row = index.row() + TWareGridModel::FixedRows;
    const QPalette& pal = m_grid->palette();
    // The focus colors apply to the current cell whether the grid or its open editor holds the
    // focus, so the cell stays marked while typing.
    const bool focused = index == m_grid->currentIndex()
                         && (m_grid->hasFocus() || (m_grid->Editor() && m_grid->Editor()->hasFocus()));
    const bool selected = option.state & QStyle::State_Selected;

    // Colors go in priority order: focus, then selection, then an ordered row (any quantity text,
    // typed or stored), then the active quantity column. All other cells get the palette's base
    // and text colors.
    QColor background, text;
    if (focused) {
        background = kFocusBackground;
        text = kFocusText;
    } else if (selected) {
        background = pal.color(QPalette::Highlight);
        text = pal.color(QPalette::HighlightedText);
    } else if (model->RowOrdered(row)) {
        background = m_grid->m_background;
        text = m_grid->m_font;
    } else {
        background = col == m_grid->m_activeCol ? m_grid->m_background : pal.color(QPalette::Base);
        text = pal.color(QPalette::Text);
    }
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, background);
    painter->setClipRect(r);
    if (col != TWareGridModel::IconCol) {
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          model->Cells(col, row));
    } else if (const TWare* w = model->WareOfRow(row)) {
        // The three icons sit side by side, each as wide as the first pixmap (16 when it is null)
        // plus a 2-pixel gap; with width 16 they start at x offsets 0, 18 and 36.
        const int width = m_grid->m_icons[0].isNull() ? 16 : m_grid->m_icons[0].width();
        const int top = r.top() + 2;
        if (w->FirstChar(TWare::fGNFlag) == '1')
            painter->drawPixmap(r.left(), top, m_grid->m_icons[0]);
        if (w->FirstChar(TWare::fNewFlag) == '1')
            painter->drawPixmap(r.left() + width + 2, top, m_grid->m_icons[1]);
        // With no expiry test set, the third icon is never drawn.
        if (m_grid->m_expiring && m_grid->m_expiring(*w))
            painter->drawPixmap(r.left() + 2 * (width + 2), top, m_grid->m_icons[2]);
    }
    if (focused) {
        QStyleOptionFocusRect frame;
        frame.initFrom(m_grid);
        frame.rect = r.adjusted(0, 0, -1, -1);
        frame.backgroundColor = background;
        m_grid->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, m_grid);
    }
    painter->restore();
}

QWidget* TWareGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setMaxLength(kQuantityWidth);
    // what reaches the order file, the prints and the spreadsheets is a
    // number, however the text came
    editor->setValidator(new QuantityValidator(editor));
    const int col = index.column();
    const int row = index.row() + TWareGridModel::FixedRows;
    // textEdited fires only for the user's changes, not for setText in setEditorData, so loading
    // the cell's text emits no editTextChanged.
    connect(editor, &QLineEdit::textEdited, m_grid,
            [grid = m_grid, col, row](const QString& text) { emit grid->editTextChanged(col, row, text); });
    // The grid keeps the editor in a QPointer for Editor() and HideEditor, and closeEditor reads
    // the row property back.
    m_grid->m_editor = editor;
    editor->setProperty("row", row);
    emit m_grid->editStarted(col, row);
    return editor;
}

void TWareGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // This runs again when the edited cell's data changes while the editor is open; returning on
    // equal text keeps the cursor and selection as the user left them.
    if (line->text() == text)
        return;
    // Only the first fill selects everything, so the first typed character replaces the old
    // quantity, while later fills only replace the text.
    const bool first = !line->property("filled").toBool();
    line->setText(text);
    if (first) {
        line->setProperty("filled", true);
        line->selectAll();
    }
}

void TWareGridDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    // every keystroke has reached the ware already
}

void TWareGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool TWareGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    switch (event->type()) {
    case QEvent::KeyPress:
        // A consumed or rewritten character never reaches the editor; anything else goes on to the
        // base filter and the editor.
        if (m_grid->typeChar(static_cast<QKeyEvent*>(event), editor))
            return true;
        break;
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            emit m_grid->keyReleased(key->key());
        // Releases are always swallowed, and only those that are not auto-repeated are reported
        // first.
        return true;
    }
    case QEvent::FocusOut:
        // a message box about the typed quantity leaves the editor open
        if (QApplication::activeModalWidget())
            return false;
        break;
    default:
        break;
    }
    // The base filter handles Tab, Enter, Escape and focus loss by committing and closing the
    // editor, and the commit writes nothing because setModelData is empty.
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---- grid ---------------------------------------------------------------------

TWareGrid::TWareGrid(QWidget* parent)
    : QTableView(parent), m_model(new TWareGridModel(this)), m_delegate(new TWareGridDelegate(this))
{
    for (int& h : m_hidden)
        h = 0;
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Editors open only when edit() is called, as ShowEditor does.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab and Backtab move the focus out of the grid instead of between cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; padding: 1px 2px;"
                       " border: 0px; border-right: 1px solid #606060; border-bottom: 1px solid #606060; }")
            .arg(kFixedColor.name()));
    m_background = palette().color(QPalette::ToolTipBase);
    m_font = QColor(0, 0x80, 0);
    // Entering the grid means the focus came from outside it, not back from
    // its own cell editor.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == this && !(old && isAncestorOf(old)))
            emit entered();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TWareGrid::topLeftChanged);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TWareGrid::topLeftChanged);
}

int TWareGrid::Col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 1;
}

int TWareGrid::Row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + TWareGridModel::FixedRows : -1;
}

void TWareGrid::SetCurrentCell(int col, int row)
{
    const QModelIndex i = m_model->index(row - TWareGridModel::FixedRows, col);
    if (!i.isValid())
        return;
    setCurrentIndex(i);
}

void TWareGrid::SetTopRow(int row)
{
    const QModelIndex i = m_model->index(row - TWareGridModel::FixedRows, qMax(0, currentIndex().column()));
    if (i.isValid())
        scrollTo(i, QAbstractItemView::PositionAtTop);
}

int TWareGrid::ColWidths(int col) const
{
    if (col < 0 || col >= TWareGridModel::ColCount)
        return 0;
    // A hidden column reports the value it was hidden with (0 or -1), not its last width.
    return isColumnHidden(col) ? m_hidden[col] : columnWidth(col);
}

void TWareGrid::SetColWidth(int col, int width)
{
    if (col < 0 || col >= TWareGridModel::ColCount)
        return;
    if (width <= 0) {
        // A negative width is stored as -1 and 0 as 0, so ColWidths returns the same kind of value
        // that hid the column.
        m_hidden[col] = width < 0 ? -1 : 0;
        setColumnHidden(col, true);
        return;
    }
    setColumnHidden(col, false);
    setColumnWidth(col, width);
}

int TWareGrid::TitleWidth(int col) const
{
    QHeaderView* header = horizontalHeader();
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.rect = QRect(0, 0, 100, header->height());
    // The style's label rect inside a sample 100-pixel section gives the margins the header adds
    // around its text.
    const int padding = opt.rect.width() - header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header).width();
    const QString title = m_model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    // The title holds both header lines joined by a newline, and QFontMetrics::size measures
    // multi-line text, so the width covers the wider line.
    return header->fontMetrics().size(0, title).width() + padding;
}

void TWareGrid::SetDefaultRowHeight(int height)
{
    // The minimum is lowered first, so a height below the current minimum section size is not
    // raised to it.
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

void TWareGrid::ShowEditor()
{
    const QModelIndex i = currentIndex();
    if (!i.isValid() || Editor())
        return;
    edit(i);
}

void TWareGrid::HideEditor()
{
    if (QLineEdit* editor = Editor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The pointer is cleared even when Editor() found no editor for the current cell, for example
    // after the current cell moved.
    m_editor = nullptr;
}

QLineEdit* TWareGrid::Editor() const
{
    const QModelIndex i = currentIndex();
    // The pointer counts only while it is the index widget of the current cell, and QPointer
    // becomes null once the editor is deleted.
    if (!m_editor || !i.isValid() || indexWidget(i) != m_editor)
        return nullptr;
    return m_editor;
}

void TWareGrid::SetColors(const QColor& background, const QColor& font)
{
    m_background = background;
    m_font = font;
    viewport()->update();
}

void TWareGrid::SetActiveCol(int col)
{
    m_activeCol = col;
    viewport()->update();
}

void TWareGrid::SetIcons(const QPixmap& gn, const QPixmap& isNew, const QPixmap& before)
{
    m_icons[0] = gn;
    m_icons[1] = isNew;
    m_icons[2] = before;
}

void TWareGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The row is read before the base call closes the editor.
    const QVariant row = editor ? editor->property("row") : QVariant();
    QTableView::closeEditor(editor, hint);
    // a cell never goes on showing a text that the order does not hold
    if (row.isValid())
        m_model->ShowStoredQuantities(row.toInt());
}

void TWareGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        emit cellSelected(current.column(), current.row() + TWareGridModel::FixedRows);
}

bool TWareGrid::typeChar(QKeyEvent* event, QWidget* target)
{
    const QString text = event->text();
    // Only single characters without Ctrl, Alt or Meta are handled here; shortcuts follow the
    // default path.
    if (text.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QChar typed = text.at(0);
    const char16_t u = typed.unicode();
    // Control characters take the default path, except Enter, Backspace and Escape, which the form
    // receives as characters.
    if ((u < 0x20 || u == 0x7f) && u != u'\r' && u != u'\b' && u != 0x1b)
        return false;
    QChar ch = typed;
    bool consumed = false;
    emit keyChar(&ch, target != nullptr, &consumed);
    if (consumed)
        return true;
    // A receiver may swap the character. In the editor, a new key press carrying the changed
    // character replaces the original; in the grid itself the change is dropped and the original
    // key gets the default handling.
    if (target && ch != typed) {
        QKeyEvent changed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(target, &changed);
        return true;
    }
    return false;
}

void TWareGrid::keyPressEvent(QKeyEvent* event)
{
    if (typeChar(event, nullptr))
        return;
    QTableView::keyPressEvent(event);
}

void TWareGrid::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        emit keyReleased(event->key());
    QTableView::keyReleaseEvent(event);
}

void TWareGrid::paintEvent(QPaintEvent* event)
{
    // This is emitted before the base paint, so receivers can update colors or cells that this
    // pass then draws.
    emit aboutToPaint();
    QTableView::paintEvent(event);
}

void TWareGrid::keyboardSearch(const QString&)
{
    // the form's own name search takes the typed characters
}
