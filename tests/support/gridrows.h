#pragma once
// The texts of a string grid as the tests compare them.

#include <QStringList>

class TStringGrid;

namespace pelmartest {

// The rows below the header, each as its first `columns` cells joined by "|".
QStringList gridRows(const TStringGrid& grid, int columns);
// The cells of one column below the header.
QStringList gridColumn(const TStringGrid& grid, int column);

} // namespace pelmartest
