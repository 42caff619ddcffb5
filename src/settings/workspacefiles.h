#pragma once
// The program's own files in the workspace (the current folder), by the
// names the INI file's form gives them.

#include <QString>

// The INI file of the program, in the current folder.
extern const QString IniPath;
// IniPath in this machine's form.
QString LocalIniPath();

// The copy of the INI file taken when the settings dialog opens.
extern const QString IniBackupPath;
// IniBackupPath in this machine's form.
QString LocalIniBackupPath();

// The mark of an OK of the settings dialog that has begun writing the INI
// file and has not yet recorded its changes: it is written before the INI
// file and removed after the control file.
extern const QString IniRecordPendingPath;
// IniRecordPendingPath in this machine's form.
QString LocalIniRecordPendingPath();
