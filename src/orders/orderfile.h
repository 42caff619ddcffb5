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

} // namespace orderfile
