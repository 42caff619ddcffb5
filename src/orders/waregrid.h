#pragma once
// The order form's price grid: a table view over the ware rows that paints
// its cells as the order form wants them (ordered rows, the active quantity
// column, the three icons), edits quantities in place, and passes typed
// characters and released keys on to the form before it acts on them.
//
// Cells, rows and columns are addressed as in a grid of texts: rows 0 and 1
// are the two header rows, the wares start at row 2.

#include "orders/waregridmodel.h"

#include <QColor>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class TWareGrid;

// Paints the cells and provides the quantity editor.
class TWareGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TWareGridDelegate(TWareGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    TWareGrid* m_grid;
};

class TWareGrid : public QTableView {
    Q_OBJECT
public:
    explicit TWareGrid(QWidget* parent = nullptr);

    TWareGridModel* Model() const { return m_model; }

    // ---- cells -------------------------------------------------------------
    int RowCount() const { return m_model->RowCount(); }
    int ColCount() const { return TWareGridModel::ColCount; }
    QString Cells(int col, int row) const { return m_model->Cells(col, row); }
    TWare* WareOfRow(int row) const { return m_model->WareOfRow(row); }

    // The current cell; Row() is -1 when the grid shows no ware.
    int Col() const;
    int Row() const;
    void SetCurrentCell(int col, int row);
    // Makes the row the top visible one.
    void SetTopRow(int row);

    // Column widths: -1 (no column) and 0 hide a column.
    int ColWidths(int col) const;
    void SetColWidth(int col, int width);
    // The width a column needs to show its two title lines whole.
    int TitleWidth(int col) const;
    void SetDefaultRowHeight(int height);

    // ---- the cell editor ---------------------------------------------------
    void ShowEditor();
    void HideEditor();
    // The open editor of the current cell, or nullptr.
    QLineEdit* Editor() const;

    // ---- painting ----------------------------------------------------------
    void SetColors(const QColor& background, const QColor& font);
    void SetActiveCol(int col);
    void SetIcons(const QPixmap& gn, const QPixmap& isNew, const QPixmap& before);
    void SetExpiryTest(std::function<bool(const TWare&)> test) { m_expiring = std::move(test); }

signals:
    // The current cell changed (grid coordinates).
    void cellSelected(int col, int row);
    // A character was typed in the grid or in its editor; the receiver may
    // change it (the editor then gets the changed one) or consume it.
    void keyChar(QChar* ch, bool inEditor, bool* consumed);
    // A key was released in the grid or its editor.
    void keyReleased(int key);
    // The editor of a cell opened.
    void editStarted(int col, int row);
    // The user changed the text of the cell being edited.
    void editTextChanged(int col, int row, const QString& text);
    // The grid took the focus.
    void entered();
    // The grid scrolled.
    void topLeftChanged();
    // Painting begins.
    void aboutToPaint();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    friend class TWareGridDelegate;
    // Handles a typed character; true when it was consumed.
    bool typeChar(QKeyEvent* event, QWidget* target);

    TWareGridModel* m_model;
    TWareGridDelegate* m_delegate;
    QPointer<QLineEdit> m_editor;
    QColor m_background;
    QColor m_font;
    int m_activeCol = TWareGridModel::FirstQntCol;
    QPixmap m_icons[3];
    std::function<bool(const TWare&)> m_expiring;
    int m_hidden[TWareGridModel::ColCount];
};
