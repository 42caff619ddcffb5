#pragma once
// A grid of text cells addressed as (column, row) with row 0 the title row,
// which is the grid's header. Editing is an option of the grid: while it is
// on, the cell editor opens on the selected cell. Cells hold text stored in
// Windows-1251: the cell editor takes only characters it can hold, and
// refuses what it cannot with the program's sign.

#include <QTableWidget>

class QTableView;

// Widens each column of a grid that would cut its title or a text of its
// rows in view; no column is made narrower.
void WidenColumnsToTexts(QTableView* grid);

class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);

    // Rows including the title row.
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int rows);
    // Row 0 is the title of the column.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // The current cell; row 1 is the first below the titles.
    int Row() const { return currentRow() + 1; }
    int Col() const { return currentColumn(); }
    void SetCurrent(int col, int row) { setCurrentCell(row - 1, col); }

    // The cells are fields of ";"-separated records: their editor takes no
    // ";" either.
    bool RecordFields() const { return FRecordFields; }
    void SetRecordFields(bool on) { FRecordFields = on; }

    bool Editing() const { return editTriggers() != NoEditTriggers; }
    // Turns editing on (and opens the editor on the current cell) or off
    // (closing an open editor, its text kept).
    void SetEditing(bool on);
    bool EditorOpen() const { return state() == EditingState; }
    // Closes the editor of the current cell, its text kept; editing stays on.
    void CloseEditor();
    // Puts what the open cell editor holds into its cell; the editor stays.
    void CommitEditor();

signals:
    // The current cell is about to become (col, row); emitted before the
    // grid opens or closes a cell editor for the move.
    void selectCell(int col, int row);
    // A double click anywhere on the cells, an open cell editor included.
    void anyDoubleClick();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FRecordFields = false;
};
