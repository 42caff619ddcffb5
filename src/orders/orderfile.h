#pragma once
// Order files and their names.
//
// An order file "%s%05dz%03d.txt" (folder, customer code, number) holds one
// consignee's part of an order: seven header lines, the item lines, the
// total line and the comment line, Windows-1251 with CR LF. Which files make
// up an order, and the numbers, are kept by orderbook.h.

#include "orders/pricelist.h"
#include "platform/paths.h"

#include <QHash>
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
// names that differ only in case, the one FileName gives). At most one
// listing of the folder, however wide the range: the bounds may come from
// settings.
QMap<int, QString> FilesInFolder(const QString& folder, int customer, int from, int to);

// The sender's order files of one folder, looked up by number for one
// command. A folder may hold tens of thousands of files (the sent orders of
// years), so it is asked only about the numbers the command looks up: a
// lookup tries the few spellings the file's name has in letter case (its
// digits have none). Once a command has looked up many numbers, the folder's
// names are read in one pass that keeps only the sender's order files, and
// that serves the rest of the command. What was found is kept: a command
// that needs the folder as it is at a later moment (under its lock) makes a
// new one.
class TOrderFiles {
public:
    TOrderFiles(const LocalPath& folder, int customer);
    // The name on disk of the file of this number: the name FileName gives
    // when it is there, else one that differs from it only in letter case;
    // empty when there is none. A folder of that name is no file.
    QString Find(int number) const;
    bool Has(int number) const { return !Find(number).isEmpty(); }
    // The files of the numbers from `from` to `to`, by number.
    QMap<int, QString> InRange(int from, int to) const;
    const LocalPath& Folder() const { return m_folder; }

private:
    QString probe(int number) const;
    void list() const;

    LocalPath m_folder;
    int m_customer;
    mutable bool m_listed = false;
    mutable int m_probed = 0;
    mutable QHash<int, QString> m_found; // number -> name on disk, empty: none
};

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
