// The parts of the spreadsheet automation that need no office: options,
// the last error and A1 addresses. The office bridge itself is in
// platform/uno/ (or its stand-in when the UNO SDK is missing).

#include "platform/calcautomation.h"

namespace calc {

namespace {

// Largest sheet that A1 addresses may name.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

thread_local QString t_lastError;

// Reads "$AB" or "AB" at pos; 0 when there are no letters.
int readColumn(const QString& text, qsizetype& pos)
{
    qsizetype p = pos;
    if (p < text.size() && text[p] == u'$')
        ++p;
    int column = 0;
    qsizetype letters = 0;
    while (p < text.size()) {
        const char16_t c = text[p].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c - u'A' + 1);
        if (++letters > 3)
            return 0;
        ++p;
    }
    if (letters == 0 || column > kMaxColumns)
        return 0;
    pos = p;
    return column;
}

// Reads "$12" or "12" at pos; 0 when there are no digits.
int readRow(const QString& text, qsizetype& pos)
{
    qsizetype p = pos;
    if (p < text.size() && text[p] == u'$')
        ++p;
    qint64 row = 0;
    qsizetype digits = 0;
    while (p < text.size() && text[p] >= u'0' && text[p] <= u'9') {
        row = row * 10 + (text[p].unicode() - u'0');
        if (++digits > 7)
            return 0;
        ++p;
    }
    if (digits == 0 || row < 1 || row > kMaxRows)
        return 0;
    pos = p;
    return int(row);
}

// One end of an address: a cell, a bare column or a bare row.
struct End {
    int column = 0;
    int row = 0;
};

std::optional<End> readEnd(const QString& text, qsizetype& pos)
{
    End end;
    end.column = readColumn(text, pos);
    end.row = readRow(text, pos);
    if (end.column == 0 && end.row == 0)
        return std::nullopt;
    return end;
}

} // namespace

OfficeOptions& Options()
{
    static OfficeOptions options;
    return options;
}

QString LastError()
{
    return t_lastError;
}

void detail::SetLastError(const QString& text)
{
    t_lastError = text;
}

std::optional<Area> ParseAddress(const QString& address)
{
    qsizetype pos = 0;
    const auto first = readEnd(address, pos);
    if (!first)
        return std::nullopt;
    End second = *first;
    const bool pair = pos < address.size() && address[pos] == u':';
    if (pair) {
        ++pos;
        const auto other = readEnd(address, pos);
        if (!other)
            return std::nullopt;
        second = *other;
    }
    if (pos != address.size())
        return std::nullopt;

    const bool firstCell = first->column && first->row;
    const bool secondCell = second.column && second.row;
    Area area;
    if (firstCell && secondCell) {
        area.top = std::min(first->row, second.row);
        area.bottom = std::max(first->row, second.row);
        area.left = std::min(first->column, second.column);
        area.right = std::max(first->column, second.column);
        return area;
    }
    if (!pair)
        return std::nullopt; // "K" or "7" alone name nothing
    if (!first->column && !second.column) {
        area.wholeRows = true;
        area.top = std::min(first->row, second.row);
        area.bottom = std::max(first->row, second.row);
        area.left = 1;
        area.right = kMaxColumns;
        return area;
    }
    if (!first->row && !second.row) {
        area.wholeColumns = true;
        area.left = std::min(first->column, second.column);
        area.right = std::max(first->column, second.column);
        area.top = 1;
        area.bottom = kMaxRows;
        return area;
    }
    return std::nullopt;
}

QString ColumnName(int column)
{
    QString name;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        name.prepend(QChar(u'A' + rest));
        column = (column - 1) / 26;
    }
    return name;
}

QString FormatAddress(const Area& area)
{
    if (area.wholeRows)
        return QStringLiteral("$%1:$%2").arg(area.top).arg(area.bottom);
    if (area.wholeColumns)
        return QStringLiteral("$%1:$%2").arg(ColumnName(area.left), ColumnName(area.right));
    const QString first = QStringLiteral("$%1$%2").arg(ColumnName(area.left)).arg(area.top);
    if (area.top == area.bottom && area.left == area.right)
        return first;
    return first + QStringLiteral(":$%1$%2").arg(ColumnName(area.right)).arg(area.bottom);
}

} // namespace calc
