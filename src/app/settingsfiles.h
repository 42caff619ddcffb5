#pragma once
// Settings files from the supplier: INI files whose keys are copied into the
// program's INI file once their date has come, then deleted.

#include <QString>

// Merges one settings file into the program's INI file and deletes it.
// Returns the number of keys merged (0 when the file is absent or its
// [Update] SetUpdate date is still to come). With showMessage set the count
// is shown in a system message box. Values are copied exactly as stored.
// Keys that name a program to start ([Help] HelpFile, [Docs] Editor,
// [Dialup] Tonwell) are not taken. Nor is a local folder or file key whose
// value leads out of the workspace (see StaysInWorkspace), or a file-name key
// ([PriceList] FileName, [Order] InFile) with a folder in it. The message names
// the keys left out, each kind under its own heading; they are not counted.
//
// The merge reaches the INI file in one piece: when either file cannot be
// read or the INI file cannot be written, EIniFileException is thrown, the
// INI file is left as it was and the settings file stays for the next call.
int ApplySettingsFile(const QString& fileName, bool showMessage);

// The order sender's settings file: the documents folder followed by
// "%05dc.ini" of the order sender's code. Throws EConvertError when the code
// is not a whole number.
QString SenderSettingsFileName();

// What follows a successful start-up or update receive: the process-wide
// date and time formats become "dd.mm.yy" and "hh:mm", [PriceList]
// LastConnect records the moment, then "common.ini" and the order sender's
// settings file are merged. Returns 0.
int AfterReceive(bool showMessage);
