#pragma once
// Order files and their names.
//
// An order file "%s%05dz%03d.txt" (folder, customer code, number) holds one
// consignee's part of an order: seven header lines, the item lines, the
// total line and the comment line, Windows-1251 with CR LF. Which files make
// up an order, and the numbers, are kept by orderbook.h.

#include "orders/pricelist.h"
#include "platform/paths.h"

#include <QMap>
#include <QString>
#include <QStringList>

class TIniFile;

namespace orderfile {

// The readers below without an INI file read the program's; a command that
// reads several passes one batch (a snapshot) to them all.

// [Order] LocalOrdDir (default ".\Ord\") on this machine, with a separator.
LocalPath OrderFolder();
LocalPath OrderFolder(const TIniFile& ini);
// [Order] LocalOrdDir on this machine as it is stored: where the open
// dialogs of order files start.
QString OrderDialogFolder();
// [Order] LocalOrdArcDir (default ".\OrdArc\"), the sent orders, on this
// machine, with a separator.
LocalPath SentFolder();
LocalPath SentFolder(const TIniFile& ini);
// The whole number before the first ";" of [Client] Customer (default
// "0;"); throws EConvertError when it is not one.
int CustomerCode();
int CustomerCode(const TIniFile& ini);
// The same without throwing: false when it is not a whole number.
bool TryCustomerCode(int& code);
bool TryCustomerCode(const TIniFile& ini, int& code);
// "%s%05dz%03d.txt" of the folder, the customer code and the number.
QString FileName(const QString& folder, int customer, int number);
// The order number of a file name: the number that begins at its 7th
// character (after the folder); 0 when none stands there.
int NumberOfFile(const QString& path);
// The sender's order files in a folder whose numbers lie from `from` to
// `to`: number -> the file's name as it is on disk (letter case ignored; of
// names that differ only in case, the one FileName gives). One listing of
// the folder, however wide the range: the bounds may come from settings.
QMap<int, QString> FilesInFolder(const QString& folder, int customer, int from, int to);

// The seven header lines of an order file for the consignee of slot k (1
// to 6) with this code and order number n, each ending in "\n": buyer,
// order sender, the consignee's and the slot's second client's ([SelClient]
// "E"k) records as [Client] of ini holds them, the price coefficients with
// the deferral days, number and date, contract and version. The consignee's
// alias goes to *alias.
QString HeaderLines(const TIniFile& ini, int slot, const QString& consignee, int number, int days, QString* alias);

// The item lines of consignee slot k (1 to 6), each ending in "\n", for
// the wares whose quantity of that slot reads as more than 0, in
// price-list order; total receives the order total (a dollar price not
// converted into roubles counts at the rate, to kopecks).
QString ItemLines(std::span<const TWare> wares, int slot, double dollarRate, bool dollarToRubl, double& total);

// Windows-1251 bytes of a text whose lines end in "\n", written with CR LF;
// a character the code page cannot hold becomes "?".
QByteArray FileBytes(const QString& text);

} // namespace orderfile
