#pragma once
// Pieces of the new-order command that need no window.

#include <QString>

// The buyer's clients: [Client] "1" to "30" up to the first empty one.
int CountClients();

// The list date of a price-list header line read as day, month and year
// ("%d.%d.%d"); all three 0 when the text does not hold three numbers.
void ScanListDate(const QString& listDate, int& day, int& month, int& year);

// The newest order file of a sender in a folder, counting down from `from`
// to 1 (names "%05dz%03d.txt", letter case ignored): its number, or 0 when
// there is none. path receives the file's path.
int FindNewestOrder(const QString& folder, int customer, int from, QString* path = nullptr);
