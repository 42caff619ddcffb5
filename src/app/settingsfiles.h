#pragma once
// Settings files from the supplier: INI files whose keys are copied into the
// program's INI file once their date has come, then deleted.

#include <QString>

class TTeller;

// Merges one settings file into the program's INI file and deletes it.
// Returns the number of keys merged (0 when the file is absent or its
// [Update] SetUpdate date is still to come). With a teller, the count is
// told to it for the box without an owner window. Values are copied exactly
// as stored. What a key is goes by its declaration (inikeys::PathKind); a
// key the program does not declare is copied and read by nothing as a place.
//
// Not taken, each kind named under its own heading and not counted:
// - a key that names a program to start ([Help] HelpFile, [Docs] Editor,
//   [Dialup] Tonwell);
// - a place here (a folder or file of the buyer's, a supplier's folder of
//   the folder road, the documents' remote archive) that leads out of the
//   workspace and the drive folders (see StaysInWorkspace), and a plain-name
//   key ([PriceList] FileName, [Order] InFile) with a folder in it;
// - a place with a ".." step anywhere: what it climbs to would depend on
//   links the supplier may make below its folder;
// - a supplier's folder (or the remote archive) that is the working folder
//   or holds it;
// - a supplier's folder that lies outside the folders of exchange the INI
//   file names now (the outermost supplier's folders, which the user set
//   up), or that would leave one of them named by no key: the folders of
//   exchange stay the user's, and what is received only names folders below
//   them;
// - a place that is another's: a buyer's folder that is the working
//   folder, another buyer's folder (where it will be, or where its files
//   still are) or the price list's, or that lies in or around a supplier's
//   folder; a price-list or program folder in a supplier's folder or the
//   same as a buyer's; a supplier's folder in or around a buyer's folder or
//   around the price list's; a file that is one of the program's own
//   (received::IsProgramFile) or lies in a supplier's folder, and the
//   intermediate order file in a buyer's folder. Places are compared
//   without regard to letter case; a folder nested in another is taken.
// The rules hold on the INI file the merge leaves: every key at the place it
// takes, a refused one at its place now; a key that breaks them is refused
// and the rest judged again, until they hold. A key sent with the place it
// already has is never refused for what that place shares.
//
// The merge reaches the INI file in one piece: when either file cannot be
// read or the INI file cannot be written, EIniFileException is thrown, the
// INI file is left as it was and the settings file stays for the next call.
int ApplySettingsFile(const QString& fileName, TTeller* teller);

// The order sender's settings file: the documents folder followed by
// "%05dc.ini" of the order sender's code. Throws EConvertError when the code
// is not a whole number.
QString SenderSettingsFileName();

// What follows a successful start-up or update receive: the process-wide
// date and time formats become "dd.mm.yy" and "hh:mm", [PriceList]
// LastConnect records the moment, then "common.ini" and the order sender's
// settings file are merged, each count told to the teller when one is
// given. Returns 0.
int AfterReceive(TTeller* teller);
