#include "stringgrid.h"

#include <QHeaderView>

namespace {
constexpr QAbstractItemView::EditTriggers kEditOn =
    QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
    | QAbstractItemView::AnyKeyPressed;
}

void WidenColumnsToTexts(QTableView* grid)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const int width = grid->columnWidth(c);
        grid->resizeColumnToContents(c);
        if (grid->columnWidth(c) < width)
            grid->setColumnWidth(c, width);
    }
}

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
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

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (current.isValid())
        emit selectCell(current.column(), current.row() + 1);
    QTableWidget::currentChanged(current, previous);
}
