#pragma once
// The supplier's folders on the folder road, as the INI file names them.
//
// Each section's DiskDir names a folder the supplier writes (a diskette, a
// share). The outermost of them are the guarded roots: the user sets them
// up, and a link of the user's there is followed once; below them no link
// is. A settings file from the supplier may name a folder below a root but
// never move a root (see ApplySettingsFile), so the roots the INI file names
// are always the user's own.

#include "platform/paths.h"

#include <QString>
#include <QStringList>

class TIniFile;

namespace inikeys {
struct TextKey;
}

// The keys declared as the supplier's folders, each by its first
// declaration (which passes the key's default).
QList<const inikeys::TextKey*> SupplierFolderKeys();

// The folders those keys name, in local form (ToLocal), each once; an empty
// key names none (the folder road has nowhere to go).
QStringList SupplierFolders(const TIniFile& ini);

// The outermost of the places (absolute and cleaned, as AbsoluteLocalPath
// gives them): those lying in no other one, each once; letter case is
// ignored.
QStringList OutermostPlaces(const QStringList& places);

// Whether a place (absolute, cleaned) can be no supplier's folder: it is the
// working folder or holds it, the file system's root among them. Such a
// folder would make the whole workspace the supplier's.
bool HoldsWorkspace(const QString& place);

// Why, in the program's words, for a message that has named the folder
// ("... не годится для обмена: " and this).
QString HoldsWorkspaceText();
