/*
 * Adapts a QTableWidget to (column, row) addressing in which row 0 is the horizontal header and
 * row r is widget row r - 1, and widens columns to fit their texts. Editing is switched by edit
 * triggers: the constructor starts with none, and SetEditing either puts kEditOn in place or
 * clears it. The cell editor comes from CellDelegate, whose line edit checks input with
 * Cp1251Validator and sends its events through the grid's eventFilter. Double clicks reach
 * anyDoubleClick both from the viewport and from an open editor, and selectCell reports each move
 * of the current cell in title-row numbering.
 */
#include "stringgrid.h"

#include "cp1251validator.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <cmath>

namespace {
// Triggers in force while editing is on; because CurrentChanged is among them, moving to another
// cell opens that cell's editor.
constexpr QAbstractItemView::EditTriggers kEditOn =
    QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
    | QAbstractItemView::AnyKeyPressed;

// Cell editors that take only Windows-1251 and report their double clicks
// to the grid.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // A plain edit in the cell's bounds: Qt's own grows with its text
        // over the cells to its right.
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        // The RecordFields flag is read when the editor is made, so a change to the flag applies
        // only to editors opened afterwards; the validator is a child of the edit and goes with
        // it.
        line->setValidator(new Cp1251Validator(line, m_grid->RecordFields()));
        // Lets the grid's eventFilter see double clicks made on the editor.
        line->installEventFilter(m_grid);
        return line;
    }

private:
    // The grid is also the delegate's parent, passed to the base class in the constructor.
    TStringGrid* m_grid;
};
} // namespace

void WidenColumnsToTexts(QTableView* grid)
{
    // As the grid draws them: a cell's text inside a margin each side and
    // its grid line, a title inside the header's padding, in bold where the
    // title of the current column is.
    const QAbstractItemModel* model = grid->model();
    // Example: a focus frame margin of 2 gives 3 pixels on each side, so a text 50.4 wide with
    // grid lines shown needs 51 + 6 + 1 = 58.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int line = grid->showGrid() ? 1 : 0;
    const QFontMetricsF cells(grid->font());
    QHeaderView* header = grid->horizontalHeader();
    QFont titleFont = header->font();
    titleFont.setBold(header->highlightSections());
    const QFontMetricsF titles(titleFont);
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.rect = QRect(0, 0, 100, header->height());
    // Padding is what SE_HeaderLabel takes off a probe section 100 wide: a label rect 92 wide
    // gives 8.
    const int padding = opt.rect.width() - header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header).width();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        double need = title.isEmpty() ? 0 : titles.size(0, title).width() + padding;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, c).data(Qt::DisplayRole).toString();
            if (!text.isEmpty())
                need = qMax(need, std::ceil(cells.horizontalAdvance(text)) + 2 * margin + line);
        }
        // Columns are only ever widened, so widths already set larger are kept.
        if (need > grid->columnWidth(c))
            grid->setColumnWidth(c, int(std::ceil(need)));
    }
}

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent)
{
    // Editing starts off; SetEditing turns it on.
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Titles stay in regular weight, which is also the font WidenColumnsToTexts measures them in.
    horizontalHeader()->setHighlightSections(false);
    setItemDelegate(new CellDelegate(this));
}

void TStringGrid::SetRowCount(int rows)
{
    // rows counts the title row, so a value of 1 or less leaves no data rows.
    setRowCount(qMax(0, rows - 1));
}

QString TStringGrid::Cells(int col, int row) const
{
    if (row == 0) {
        const QTableWidgetItem* title = horizontalHeaderItem(col);
        // A column without a header item reads as an empty string.
        return title ? title->text() : QString();
    }
    const QTableWidgetItem* cell = item(row - 1, col);
    return cell ? cell->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    if (row == 0) {
        if (QTableWidgetItem* title = horizontalHeaderItem(col))
            title->setText(text);
        else
            setHorizontalHeaderItem(col, new QTableWidgetItem(text));
        return;
    }
    // A missing item is created here and handed to the table.
    if (QTableWidgetItem* cell = item(row - 1, col))
        cell->setText(text);
    else
        setItem(row - 1, col, new QTableWidgetItem(text));
}

void TStringGrid::SetEditing(bool on)
{
    if (on) {
        setEditTriggers(kEditOn);
        // Opens the editor on the current cell at once rather than waiting for a trigger; without
        // a current cell, nothing opens.
        if (!EditorOpen() && currentIndex().isValid())
            edit(currentIndex());
        return;
    }
    setEditTriggers(NoEditTriggers);
    // Text typed so far is committed before the editor closes.
    CloseEditor();
}

void TStringGrid::CloseEditor()
{
    if (!EditorOpen())
        return;
    // The editor is looked up at the current cell, so an editor open on any other cell is not
    // touched.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        // NoHint leaves the current cell where it is.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TStringGrid::CommitEditor()
{
    if (!EditorOpen())
        return;
    if (QWidget* editor = indexWidget(currentIndex()))
        commitData(editor);
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableWidget::mouseDoubleClickEvent(event);
    // Emitted after the base class has handled the click.
    emit anyDoubleClick();
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The first click of a double click may have opened the editor under
    // the second one.
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Editors are children of the viewport. A double click on an editor is reported and consumed
    // here, so the edit itself never receives it.
    if (event->type() == QEvent::MouseButtonDblClick && widget && widget != viewport()
        && widget->parentWidget() == viewport()) {
        emit anyDoubleClick();
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Emitted before the base handler, which opens or closes editors for the move; an invalid
    // index emits nothing.
    if (current.isValid())
        emit selectCell(current.column(), current.row() + 1);
    QTableWidget::currentChanged(current, previous);
}
