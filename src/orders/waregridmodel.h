#pragma once
// The cells of the order form's price grid: two header rows and one row for
// each ware shown, a row being an index into the price list, never a copy.
//
// Grid rows 0 and 1 are the headers; the data rows start at row 2 and carry
// their ware. The quantity cells (columns 5 to 10) show the ware's ordered
// quantities; while a cell is edited it shows what is typed, and once the
// edit ends it shows what the order holds again (nothing for a text that
// reads as 0). The
// retail column (11) shows the ware's retail price after a fill and the
// order price with the current markup once the retail column is refreshed.

#include "orders/pricelist.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

class TWareGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColCount = 15;
    static constexpr int FixedRows = 2;
    static constexpr int FirstQntCol = 5;
    static constexpr int LastQntCol = 10;
    static constexpr int RetailCol = 11;
    static constexpr int IconCol = 14;

    explicit TWareGridModel(QObject* parent = nullptr);

    void SetPriceList(TPriceList* list);
    TPriceList* PriceList() const { return m_list; }

    // ---- the grid's view of its cells ------------------------------------
    int RowCount() const { return FixedRows + int(m_rows.size()); }
    QString Cells(int col, int row) const;
    // The ware of a data row; nullptr for the header rows and past the end.
    TWare* WareOfRow(int row) const;
    int WareIndexOfRow(int row) const;
    void SetHeaderCell(int col, int row, const QString& text);

    // Replaces the data rows with these wares (indexes into the price list).
    void SetRows(QVector<int> rows);
    const QVector<int>& Rows() const { return m_rows; }

    // Sets the text of a quantity cell without touching its ware.
    void SetQntCell(int col, int row, const QString& text);
    // Copies the row's six quantity cells into the ware that keeps the
    // quantities of its name, code and batch (the first such ware in the
    // price list): a cell that reads as 0 leaves the quantity empty.
    void StoreRowQuantities(int row);
    // The row's quantity cells show what the order holds for the row's
    // name, code and batch, whatever was typed into them.
    void ShowStoredQuantities(int row);
    // Empties every quantity cell (the wares are emptied by the caller).
    void ClearQntCells();
    // Whether any quantity cell of the row holds text.
    bool RowOrdered(int row) const;

    // The retail column shows (100 + markup) % of the order price text,
    // "%4.2lf" with the row's suffix (none when dollarToRubl is set).
    void SetRetailFromOrderPrice(double markup, bool dollarToRubl);

    // Repaints rows or the quantity columns.
    void RefreshRow(int row);
    void RefreshAll();

    // Columns 5 to lastQntCol take quantities.
    void SetLastQntCol(int col) { m_lastQntCol = col; }

    // ---- searches over the rows shown (grid rows; -1 when none) -----------
    // The first row from `from` whose upper-cased name contains the key.
    int FindContaining(int from, const QByteArray& upperKey) const;
    // The first row from `from` whose upper-cased name begins with the key.
    int FindPrefix(int from, const QByteArray& upperKey) const;

    // ---- QAbstractTableModel ----------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString qntCell(int k, int dataRow) const;
    QString retailCell(int dataRow) const;

    TPriceList* m_list = nullptr;
    QVector<int> m_rows;
    QString m_header[FixedRows][ColCount];
    // quantity cell texts that differ from their ware's: key data row * 8 + k
    QHash<qint64, QString> m_qntCells;
    bool m_retailFromPrice = false;
    double m_markup = 0.0;
    bool m_dollarToRubl = false;
    int m_lastQntCol = LastQntCol;
};
