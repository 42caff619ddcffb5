/*
 * Gathers the folders that the INI file's supplier-folder keys name into one list with no repeats,
 * and reduces any list of places to the outermost ones, those that lie inside no other place.
 * HoldsWorkspace checks a place against the current folder, so a folder that is the workspace or
 * contains it can be refused.
 */
#include "settings/supplierfolders.h"

#include "platform/inifile.h"
#include "settings/inikeys.h"

#include <QDir>

QList<const inikeys::TextKey*> SupplierFolderKeys()
{
    return inikeys::KeysOfKind({inikeys::PathKind::SupplierFolder});
}

QStringList SupplierFolders(const TIniFile& ini)
{
    QStringList folders;
    for (const inikeys::TextKey* key : SupplierFolderKeys()) {
        const QString folder = inikeys::ReadLocalPath(ini, *key).Text();
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QStringList OutermostPlaces(const QStringList& places)
{
    QStringList out;
    for (const QString& p : places) {
        bool inner = false;
        // The two scans are quadratic in the number of places. A place is dropped when some other
        // place contains it, or when an equal place is already in out, so the first spelling of
        // that place is the one kept.
        for (const QString& o : places)
            inner = inner || (!IsSamePlace(p, o) && IsWithinFolder(p, o));
        bool named = false;
        for (const QString& o : std::as_const(out))
            named = named || IsSamePlace(p, o);
        if (!inner && !named)
            out << p;
    }
    return out;
}

bool HoldsWorkspace(const QString& place)
{
    return IsWithinFolder(QDir::currentPath(), place);
}

QString HoldsWorkspaceText()
{
    return QStringLiteral("она совпадает с рабочей папкой программы или содержит её");
}
