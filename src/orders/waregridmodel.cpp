/*
 * Presents the price list to the grid as two header rows of stored texts plus one data row per
 * index in m_rows, reading each cell from its ware on demand. m_qntCells holds only the quantity
 * texts that differ from their ware, keyed by data row * 8 + quantity index, and SetRows and
 * SetPriceList clear it. Typed text enters through SetQntCell, StoreRowQuantities writes it to the
 * ware that keeps the quantities, and ShowStoredQuantities returns the cells to that ware's
 * values. The named methods take grid rows, while the Qt model overrides work in data rows.
 */
#include "waregridmodel.h"

#include "orders/fields.h"
#include "orders/upcase.h"

TWareGridModel::TWareGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TWareGridModel::SetPriceList(TPriceList* list)
{
    beginResetModel();
    m_list = list;
    // The old rows index the previous list, so they are dropped together with any typed quantity
    // texts.
    m_rows.clear();
    m_qntCells.clear();
    endResetModel();
}

QString TWareGridModel::Cells(int col, int row) const
{
    if (col < 0 || col >= ColCount || row < 0)
        return QString();
    if (row < FixedRows)
        return m_header[row][col];
    const int r = row - FixedRows;
    if (r >= m_rows.size())
        return QString();
    const TWare& w = m_list->Ware(m_rows[r]);
    switch (col) {
    case 0: return w.WarCod();
    case 1: return w.Name();
    case 2: return w.Maker();
    case 3: return w.PrcOrder();
    case 4: return w.StockQnt();
    case RetailCol: return retailCell(r);
    case 12: return w.NDS();
    case 13: return w.PrcNoNDS();
    case IconCol: return QString();
    // Only columns 5 to 10 reach this point, giving quantity index 0 to 5.
    default: return qntCell(col - FirstQntCol, r);
    }
}

QString TWareGridModel::qntCell(int k, int dataRow) const
{
    // For example, data row 3 and column 7 give k = 2 and key 26; with k below 8, keys never
    // collide.
    const auto it = m_qntCells.constFind(qint64(dataRow) * 8 + k);
    if (it != m_qntCells.cend())
        return it.value();
    return m_list->Ware(m_rows[dataRow]).Qnt[k];
}

QString TWareGridModel::retailCell(int dataRow) const
{
    const TWare& w = m_list->Ware(m_rows[dataRow]);
    // After a fill the ware's own retail text is shown; after SetRetailFromOrderPrice the value is
    // computed from the order price.
    if (!m_retailFromPrice)
        return w.PrcRozn();
    const double price = ScanDouble(w.PrcOrder());
    const double retail = RetailPrice(price, m_markup);
    QString text = TWare::FormatFixed(retail, 2);
    // The currency suffix follows the ware's Dollar field unless dollarToRubl was set.
    if (!m_dollarToRubl)
        text += w.Dollar != 0 ? QStringLiteral(" $") : QStringLiteral(" р.");
    return text;
}

TWare* TWareGridModel::WareOfRow(int row) const
{
    const int i = WareIndexOfRow(row);
    return i < 0 ? nullptr : &m_list->Ware(i);
}

int TWareGridModel::WareIndexOfRow(int row) const
{
    const int r = row - FixedRows;
    if (r < 0 || r >= m_rows.size())
        return -1;
    return m_rows[r];
}

void TWareGridModel::SetHeaderCell(int col, int row, const QString& text)
{
    if (col < 0 || col >= ColCount || row < 0 || row >= FixedRows)
        return;
    m_header[row][col] = text;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

void TWareGridModel::SetRows(QVector<int> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_qntCells.clear();
    m_retailFromPrice = false;
    endResetModel();
}

void TWareGridModel::SetQntCell(int col, int row, const QString& text)
{
    const int r = row - FixedRows;
    if (col < FirstQntCol || col > LastQntCol || r < 0 || r >= m_rows.size())
        return;
    const int k = col - FirstQntCol;
    const qint64 key = qint64(r) * 8 + k;
    // Text equal to the ware's own quantity removes the entry, so the map holds differences only.
    if (text == m_list->Ware(m_rows[r]).Qnt[k])
        m_qntCells.remove(key);
    else
        m_qntCells.insert(key, text);
    const QModelIndex i = index(r, col);
    emit dataChanged(i, i);
}

void TWareGridModel::StoreRowQuantities(int row)
{
    const int r = row - FixedRows;
    if (r < 0 || r >= m_rows.size())
        return;
    QString cells[TWare::QntCount];
    // All six cells are read before any write, because the target can be this row's own ware, and
    // writing it changes what qntCell falls back to.
    for (int k = 0; k < TWare::QntCount; ++k)
        cells[k] = qntCell(k, r);
    const int own = m_rows[r];
    const int target = m_list->FirstOfKey(own);
    TWare& w = m_list->Ware(target);
    // A text that reads as 0, such as "0", is stored as empty.
    for (int k = 0; k < TWare::QntCount; ++k)
        w.Qnt.Set(k, ScanDouble(cells[k]) != 0 ? cells[k] : QString());
    // the row keeps showing what was typed
    const TWare& mine = m_list->Ware(own);
    for (int k = 0; k < TWare::QntCount; ++k) {
        const qint64 key = qint64(r) * 8 + k;
        if (cells[k] == mine.Qnt[k])
            m_qntCells.remove(key);
        else
            m_qntCells.insert(key, cells[k]);
    }
    // When the quantities went to another ware, that ware's own row may be shown too, so all rows
    // are repainted.
    if (target != own)
        RefreshAll();
    else
        RefreshRow(row);
}

void TWareGridModel::ShowStoredQuantities(int row)
{
    const int r = row - FixedRows;
    if (r < 0 || r >= m_rows.size())
        return;
    const int own = m_rows[r];
    const TWare& mine = m_list->Ware(own);
    const TWare& kept = m_list->Ware(m_list->FirstOfKey(own));
    bool changed = false;
    for (int k = 0; k < TWare::QntCount; ++k) {
        const qint64 key = qint64(r) * 8 + k;
        // The text before the change is kept, so only a visible difference triggers a repaint.
        const QString shown = qntCell(k, r);
        // The kept ware's text becomes an override only where it differs from the row's own ware;
        // for example, a typed "0" that was stored as empty now shows empty.
        if (kept.Qnt[k] == mine.Qnt[k])
            m_qntCells.remove(key);
        else
            m_qntCells.insert(key, kept.Qnt[k]);
        changed = changed || qntCell(k, r) != shown;
    }
    if (changed)
        RefreshRow(row);
}

void TWareGridModel::ClearQntCells()
{
    m_qntCells.clear();
    RefreshAll();
}

bool TWareGridModel::RowOrdered(int row) const
{
    const int r = row - FixedRows;
    if (r < 0 || r >= m_rows.size())
        return false;
    // Typed but unstored text counts too, and the delegate colors ordered rows by this result.
    for (int k = 0; k < TWare::QntCount; ++k)
        if (!qntCell(k, r).isEmpty())
            return true;
    return false;
}

void TWareGridModel::SetRetailFromOrderPrice(double markup, bool dollarToRubl)
{
    m_retailFromPrice = true;
    m_markup = markup;
    m_dollarToRubl = dollarToRubl;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, RetailCol), index(int(m_rows.size()) - 1, RetailCol));
}

void TWareGridModel::RefreshRow(int row)
{
    const int r = row - FixedRows;
    if (r < 0 || r >= m_rows.size())
        return;
    emit dataChanged(index(r, 0), index(r, ColCount - 1));
}

void TWareGridModel::RefreshAll()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColCount - 1));
}

int TWareGridModel::FindContaining(int from, const QByteArray& upperKey) const
{
    // A from value inside the header rows starts at the first data row, and the result is again a
    // grid row.
    for (int r = qMax(0, from - FixedRows); r < m_rows.size(); ++r) {
        const QByteArrayView name = m_list->Ware(m_rows[r]).Raw(TWare::fName);
        if (upcase::Contains(name, upperKey))
            return r + FixedRows;
    }
    return -1;
}

int TWareGridModel::FindPrefix(int from, const QByteArray& upperKey) const
{
    for (int r = qMax(0, from - FixedRows); r < m_rows.size(); ++r) {
        const QByteArrayView name = m_list->Ware(m_rows[r]).Raw(TWare::fName);
        if (upcase::StartsWith(name, upperKey))
            return r + FixedRows;
    }
    return -1;
}

int TWareGridModel::rowCount(const QModelIndex& parent) const
{
    // Header rows are not model rows; the view shows them as the two lines of each column header.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TWareGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant TWareGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return Cells(index.column(), index.row() + FixedRows);
}

QVariant TWareGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + FixedRows;
    if (section < 0 || section >= ColCount)
        return QVariant();
    return m_header[0][section] + QLatin1Char('\n') + m_header[1][section];
}

Qt::ItemFlags TWareGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Columns past m_lastQntCol stay read-only even though Cells shows quantities for them.
    if (index.column() >= FirstQntCol && index.column() <= m_lastQntCol)
        f |= Qt::ItemIsEditable;
    return f;
}
