#include "docs/ordexcel.h"
#include "settings/inikeys.h"

#include "platform/inifile.h"
#include "platform/outcome.h"

namespace {

// Lines are read with room for 1022 characters.
constexpr int kLineBuffer = 1023;
// Source of the amount slot in a table row.
constexpr int kAmountSource = -2;

// The address of a cell: column c from 0, as one or two letters.
QString cellAddress(int c, int row)
{
    QString column;
    if (c < 26) {
        column = QChar(u'A' + c);
    } else {
        column = QChar(u'@' + c / 26);
        column += QChar(u'A' + c % 26);
    }
    return column + QString::number(row);
}

QString wholeRow(int row)
{
    return QString::asprintf("%c%d:%c%d", '$', row, '$', row);
}

// Blanks and control characters removed at both ends.
QString trimmed(const QString& text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && text[start].unicode() <= u' ')
        ++start;
    while (end > start && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(start, end - start);
}

// A whole number written in decimal digits, with an optional sign.
bool wholeNumber(const QString& text, int& value)
{
    if (text.isEmpty())
        return false;
    qsizetype i = (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9')
            return false;
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// The key of a placeholder ("~" and a whole number) in its plain decimal
// form; empty for any other text.
QString placeholderKey(const QString& text)
{
    int key = 0;
    if (!text.startsWith(u'~') || !wholeNumber(text.mid(1), key))
        return QString();
    return QString::number(key);
}

void removeLineEnd(QString& line)
{
    if (line.endsWith(u'\n'))
        line.chop(1);
}

} // namespace

void TOrdWare::Clear()
{
    for (QString& text : Text)
        text.clear();
}

TOrdExcel::TOrdExcel(QStatusBar* statusBar, TTeller& teller, const QString& iniPath)
    : TPZExcel(statusBar, teller), FIniPath(iniPath)
{
}

TOrdExcel::~TOrdExcel() = default;

int TOrdExcel::ReadHeader(QString* texts, int count)
{
    FFile->Reader.Rewind();
    if (FFile->Reader.AtEnd())
        return 1;
    QString line;
    FFile->Reader.ReadPiece(line, kLineBuffer);
    if (!line.startsWith(u'!'))
        return 1;
    removeLineEnd(line);
    QString rest = line.mid(1);
    for (int i = 1; i <= count; ++i)
        CutField(texts[i], rest);
    return 0;
}

int TOrdExcel::ReadOrderLine(TOrdWare& ware)
{
    if (FFile->Reader.AtEnd())
        return 1;
    QString line;
    FFile->Reader.ReadPiece(line, kLineBuffer);
    removeLineEnd(line);
    if (line.isEmpty() || line[0] == QChar(1) || line[0] == u'.' || line[0] == u'!')
        return 1;
    ware.Clear();
    QString field;
    for (int i = 0; i <= 11; ++i) {
        CutField(field, line);
        for (int slot = 0; slot < TOrdWare::SlotCount; ++slot)
            if (ware.Field[slot] == i) {
                ware.Text[slot] = field.left(TOrdWare::Width[slot] - 1);
                break;
            }
    }
    RemoveSpaces(ware.Text[TOrdWare::PriceSlot]);
    RemoveSpaces(ware.Text[TOrdWare::AmountSlot]);
    return 0;
}

QString TOrdExcel::lookUp(const QString& key) const
{
    for (const QString& entry : m_keys) {
        const qsizetype eq = entry.indexOf(u'=');
        if (entry.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return QString();
}

// Placeholders outside the table take the header's fields 1 to 11.
void TOrdExcel::fillRow(int row)
{
    for (int c = 0; c < m_columns; ++c) {
        SelectRange(cellAddress(c, row));
        const QString key = placeholderKey(trimmed(GetMyText()));
        if (key.isEmpty())
            continue;
        int source = 0;
        const bool known = wholeNumber(lookUp(key), source) && source >= 1 && source <= HeaderCount;
        SetValue(known ? m_header[source] : QString());
    }
}

// The value that a template cell of the table row gives for an order line.
QString TOrdExcel::tableValue(const QString& text, const TOrdWare& ware) const
{
    const QString key = placeholderKey(text);
    if (key.isEmpty())
        return text;
    int source = 0;
    if (!wholeNumber(lookUp(key), source))
        return QString();
    if (source == kAmountSource)
        return ware.Text[TOrdWare::AmountSlot];
    QString value;
    if (source >= 0 && source <= 11)
        for (int slot = 0; slot < TOrdWare::SlotCount; ++slot)
            if (ware.Field[slot] == source)
                value = ware.Text[slot];
    return value;
}

// One row per order line above the table row, then the table row goes.
//
// Each line's row is made from the table row as it stands below the rows
// inserted before it. That row never changes, so it is read once; the rows
// are then inserted together, written in one assignment, and merged and
// sized row by row, which leaves the sheet as inserting and filling them
// one by one would.
void TOrdExcel::expandTable(int& row, int& bound)
{
    const auto height = FSheet.RowHeight(row);
    const int rowHeight = height ? qRound(*height) : 0;

    // The table row: each cell's text, and the columns of the merged area
    // it lies in (made again in each line's row; a merged area covering
    // more rows is made within the line's own row).
    struct TemplateCell {
        QString text;
        int left = 0, right = 0; // 1-based; 0 when the cell is not merged
    };
    QList<TemplateCell> cells(m_columns);
    QList<QPair<int, int>> areas;
    for (int c = 0; c < m_columns; ++c) {
        SelectRange(cellAddress(c, row));
        cells[c].text = trimmed(GetMyText());
        if (!FRange.MergeCells().value_or(false))
            continue;
        if (const auto area = calc::ParseAddress(FRange.MergeArea().Address())) {
            cells[c].left = area->left;
            cells[c].right = area->right;
            if (!areas.contains(qMakePair(area->left, area->right)))
                areas.append(qMakePair(area->left, area->right));
        }
    }
    // Width of each merged area in whole characters.
    QHash<int, int> areaWidth; // by first column
    for (const auto& area : std::as_const(areas)) {
        int width = 0;
        for (int column = area.first; column <= area.second; ++column)
            width += qRound(FSheet.ColumnWidth(column).value_or(0));
        areaWidth.insert(area.first, width);
    }

    QList<TOrdWare> wares;
    TOrdWare ware = m_ware;
    while (ReadOrderLine(ware) == 0)
        wares.append(ware);

    if (!wares.isEmpty() && m_columns > 0) {
        const int first = row;
        const int last = row + int(wares.size()) - 1;
        SelectRange(QString::asprintf("%c%d:%c%d", '$', first, '$', last));
        FRange.Insert();

        QList<QStringList> values;
        QList<int> lineCounts;
        for (const TOrdWare& line : std::as_const(wares)) {
            QStringList rowValues(m_columns);
            int lines = 1;
            for (int c = 0; c < m_columns; ++c) {
                const TemplateCell& cell = cells[c];
                QString value = tableValue(cell.text, line);
                if (cell.left == 0) {
                    rowValues[c] = value;
                    continue;
                }
                // Into a merged area: an empty value writes the area's text
                // (held by its first cell) again.
                if (value.isEmpty() && cell.left <= m_columns)
                    value = rowValues[cell.left - 1];
                const int width = areaWidth.value(cell.left);
                if (width > 0)
                    lines = std::max(lines, int(value.size()) / width + 1);
                for (int column = cell.left; column <= std::min(cell.right, m_columns); ++column)
                    rowValues[column - 1] = column == cell.left ? value : QString();
            }
            values.append(rowValues);
            lineCounts.append(lines);
        }

        SelectRange(cellAddress(0, first) + u':' + cellAddress(m_columns - 1, last));
        SetValue(values);
        for (int i = 0; i < wares.size(); ++i) {
            if (areas.isEmpty())
                break;
            const int r = first + i;
            for (const auto& area : std::as_const(areas)) {
                SelectRange(cellAddress(area.first - 1, r) + u':' + cellAddress(area.second - 1, r));
                Merge();
            }
            FSheet.SetRowHeight(r, double(rowHeight) * lineCounts[i]);
        }
        row += int(wares.size());
        bound += int(wares.size());
    }
    SelectRange(wholeRow(row));
    FRange.Delete();
}

void TOrdExcel::Fill(int keep)
{
    if (FWorkbook.IsNull() || FSheet.IsNull() || FFileError || !FFile)
        return;

    // 1. The columns of the untouched sheet; its used rows bound the scan.
    m_columns = LastColumn();
    int usedRows = 0, usedColumns = 0;
    FSheet.LastCell(usedRows, usedColumns);

    // 2. The markers in column A.
    int tableRow = -1, lastDataRow = -1, listRow = -1;
    for (FRow = 1; FRow <= usedRows; ++FRow) {
        SelectRange(QStringLiteral("A%1").arg(FRow));
        const QString text = GetMyText();
        if (text.startsWith(u'.') && text.contains(QStringLiteral(".Tbl")))
            tableRow = FRow + 1;
        if (text == u".Fields") {
            listRow = FRow + 1;
            lastDataRow = FRow - 1;
            break;
        }
    }

    // 3, 4. The key list, then the block from the row above ".Fields" to the
    // empty row that ends the list.
    m_keys.clear();
    if (lastDataRow > 0) {
        for (FRow = listRow;; ++FRow) {
            SelectRange(QStringLiteral("A%1").arg(FRow));
            const QString key = GetMyText();
            if (key.isEmpty())
                break;
            SelectRange(QStringLiteral("B%1").arg(FRow));
            m_keys.append(key + u'=' + GetMyText());
        }
        SelectRange(QStringLiteral("A%1:B%2").arg(lastDataRow).arg(FRow));
        FRange.Delete();
    }

    // 5. Field numbers and quantity columns.
    {
        TIniFile ini(FIniPath);
        static_assert(std::size(inikeys::ColumnOrdField) == TOrdWare::SlotCount);
        for (int slot = 0; slot < TOrdWare::SlotCount; ++slot)
            m_ware.Field[slot] = inikeys::Read(ini, inikeys::ColumnOrdField[slot]);
        for (int i = 0; i < 6; ++i)
            m_quantityColumns[i] = inikeys::Read(ini, inikeys::ColumnOrdQ[i]);
    }

    // 6. The header.
    if (ReadHeader(m_header, HeaderCount) != 0) {
        FTeller.Tell(
            TNotice::Simple(FFile ? FFile->Path : QString(), QStringLiteral("Неверный формат файла данных.")));
        m_keys.clear();
        return;
    }

    // 7, 8. Placeholders row by row; the table row grows into the order lines.
    int bound = lastDataRow;
    for (int row = 1; row <= bound; ++row) {
        if (row == tableRow)
            expandTable(row, bound);
        fillRow(row);
    }

    // 9. The marker row.
    if (tableRow > 0) {
        SelectRange(wholeRow(tableRow - 1));
        FRange.Delete();
    }
    m_keys.clear();

    // 10. Quantity columns beyond the consignees, from the last one down.
    for (int i = 6; i >= 1; --i) {
        if (keep >= i)
            continue;
        const QString& letter = m_quantityColumns[i - 1];
        const QString column = letter.isEmpty() ? QString() : QStringLiteral("%1:%1").arg(letter[0]);
        // A letter that names no column deletes nothing, not the range
        // selected before.
        if (!calc::ParseAddress(column))
            continue;
        SelectRange(column);
        FRange.Delete();
    }
}
