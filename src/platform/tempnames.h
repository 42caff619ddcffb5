#pragma once
// The program's temporary names.
//
// Every file or folder the program makes for a while only bears a name that
// begins with ".~pelmar-" (kTempPrefix) and ends in ".tmp" or, for the work
// folder of a change, ".chg". No mask the program or the supplier lists
// files by takes such a name for an order, a document or any received
// file, and the program's own listings skip it.

#include <QString>

inline constexpr const char* kTempPrefix = ".~pelmar-";
inline constexpr const char* kTempSuffix = ".tmp";

// Whether a file name is one of the program's temporary names.
bool IsTempName(const QString& name);

// A template for QTemporaryFile or QTemporaryDir: the folder followed by a
// temporary name. `hint` (a file name this temporary stands for) goes into
// the name, so that the temporaries of one file can be found again.
QString TempTemplate(const QString& folder, const QString& hint = QString());

// Whether `entry` is a temporary name made by TempTemplate with the file
// name `name` as its hint (letter case aside).
bool IsTempNameFor(const QString& entry, const QString& name);

// The folder and a file name joined as plain names (a name beginning with
// ":" is no resource path here).
QString JoinPath(const QString& folder, const QString& name);
