#include "stringgrid.h"

#include "cp1251validator.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {
constexpr QAbstractItemView::EditTriggers kEditOn =
    QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
    | QAbstractItemView::AnyKeyPressed;

// Cell editors that take only Windows-1251 and report their double clicks
// to the grid.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setValidator(new Cp1251Validator(line));
        if (editor)
            editor->installEventFilter(m_grid);
        return editor;
    }

private:
    TStringGrid* m_grid;
};
} // namespace

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setItemDelegate(new CellDelegate(this));
}

void TStringGrid::SetRowCount(int rows)
{
    setRowCount(qMax(0, rows - 1));
}

QString TStringGrid::Cells(int col, int row) const
{
    if (row == 0) {
        const QTableWidgetItem* title = horizontalHeaderItem(col);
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
    if (QTableWidgetItem* cell = item(row - 1, col))
        cell->setText(text);
    else
        setItem(row - 1, col, new QTableWidgetItem(text));
}

void TStringGrid::SetEditing(bool on)
{
    if (on) {
        setEditTriggers(kEditOn);
        if (!EditorOpen() && currentIndex().isValid())
            edit(currentIndex());
        return;
    }
    setEditTriggers(NoEditTriggers);
    CloseEditor();
}

void TStringGrid::CloseEditor()
{
    if (!EditorOpen())
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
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
    emit anyDoubleClick();
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The first click of a double click may have opened the editor under
    // the second one.
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonDblClick && widget && widget != viewport()
        && widget->parentWidget() == viewport()) {
        emit anyDoubleClick();
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (current.isValid())
        emit selectCell(current.column(), current.row() + 1);
    QTableWidget::currentChanged(current, previous);
}
