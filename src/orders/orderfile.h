#pragma once
// Order numbers and order files.
//
// The numbers live in [Setting] of the INI file: Custom (the current
// number, 1 to 999 and round again), CustomLast (the last number the open
// order form reserved), CustomOpen (the number of an order file opened for
// editing) and CustomArc (a number the order archive hands to the next order
// form). An order file "%s%05dz%03d.txt" (folder, customer code, number)
// holds one consignee's part of an order: seven header lines, the item
// lines, the total line and the comment line, Windows-1251 with CR LF.

#include "orders/pricelist.h"

#include <QString>
#include <QStringList>

namespace orderfile {

// Takes the next order number: after CustomLast when that is set and not
// below Custom, else after Custom; 999 is followed by 1. Writes Custom = the
// number, CustomLast = 0, CustomOpen = 0, CustomArc = 0.
int TakeNewNumber();

// [Order] LocalOrdDir (default ".\Ord\") on this machine, with a separator.
QString OrderFolder();
// The whole number before the first ";" of [Client] Customer (default
// "0;"); throws EConvertError when it is not one.
int CustomerCode();
// "%s%05dz%03d.txt" of the folder, the customer code and the number.
QString FileName(const QString& folder, int customer, int number);
// The order number of a file name: the number that begins at its 7th
// character (after the folder); 0 when none stands there.
int NumberOfFile(const QString& path);

// Whether a file could be written at this path now: its folder exists and
// takes files, and an older file of that name is not read-only.
bool CanWrite(const QString& path);

// The seven header lines of an order file for consignee slot k (1 to 6)
// and order number n, each ending in "\n": buyer, order sender, the
// consignee's and the second client's records as [Client] holds them, the
// price coefficients with the deferral days, number and date, contract and
// version. The consignee's alias goes to *alias.
QString HeaderLines(int slot, int number, int days, QString* alias);

// The item lines of consignee slot k (1 to 6), each ending in "\n", for
// the wares whose quantity of that slot reads as more than 0, in
// price-list order; total receives the order total (a dollar price not
// converted into roubles counts at the rate, to kopecks).
QString ItemLines(std::span<const TWare> wares, int slot, double dollarRate, bool dollarToRubl, double& total);

// Windows-1251 bytes of a text whose lines end in "\n", written with CR LF;
// a character the code page cannot hold becomes "?".
QByteArray FileBytes(const QString& text);

} // namespace orderfile
