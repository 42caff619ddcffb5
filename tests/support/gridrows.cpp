/*
 * Flattens a string grid's texts into lists for comparing.
 */
#include "gridrows.h"

#include "platform/stringgrid.h"

namespace pelmartest {

QStringList gridRows(const TStringGrid& grid, int columns)
{
    QStringList rows;
    // Row 0 is the header; a grid with only that row gives an empty list.
    for (int r = 1; r < grid.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << grid.Cells(c, r);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList gridColumn(const TStringGrid& grid, int column)
{
    QStringList cells;
    for (int r = 1; r < grid.RowCount(); ++r)
        cells << grid.Cells(column, r);
    return cells;
}

} // namespace pelmartest
