#pragma once
// Settings files from the supplier: INI files whose keys are copied into the
// program's INI file once their date has come, then deleted.

#include <QString>

class TTeller;

// Merges one settings file into the program's INI file and deletes it.
// Returns the number of keys merged (0 when the file is absent or its
// [Update] SetUpdate date is still to come). With a teller, the count is
// told to it for the box without an owner window. Values are copied exactly as stored.
// What a key is goes by its declaration (inikeys::PathKind); a key the
// program does not declare is copied and read by nothing as a place.
// Keys that name a program to start ([Help] HelpFile, [Docs] Editor,
// [Dialup] Tonwell) are not taken. Nor is a key that is a place here on some
// road (a folder or file of the buyer's, a supplier's folder of the folder
// road, the documents' remote archive) whose value leads out of the
// workspace and the drive folders (see StaysInWorkspace), nor a file-name
// key ([PriceList] FileName) with a folder in it. Roles never overlap: not
// taken either is a buyer's folder that is the working folder itself or
// lies in or around a supplier's folder or holds the price list's or the
// program's folder, a price-list or program folder in a buyer's or a
// supplier's folder, a supplier's folder (or the remote
// archive) that is the working folder or holds or lies in a buyer's folder,
// and a file that is one of the program's own (received::IsProgramFile) or
// lies in a supplier's folder; the folders compared are those the INI file
// names once the file is merged. The message names the keys left out, each
// kind under its own heading; they are not counted.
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
