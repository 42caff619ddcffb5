#include "workspacesweep.h"

#include "platform/filechange.h"
#include "platform/inifile.h"
#include "settings/inikeys.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The keys declared as one of the kinds, each key by its first declaration
// (which passes the key's default).
std::vector<const inikeys::TextKey*> declaredKeys(std::initializer_list<inikeys::PathKind> kinds)
{
    std::vector<const inikeys::TextKey*> keys;
    QStringList seen;
    for (const inikeys::DeclaredTextKey& d : inikeys::DeclaredTextKeys()) {
        const QString id = (inikeys::Section(*d.key) + QLatin1Char('/') + inikeys::Name(*d.key)).toLower();
        if (std::find(kinds.begin(), kinds.end(), d.key->kind) == kinds.end() || seen.contains(id))
            continue;
        seen << id;
        keys.push_back(d.key);
    }
    return keys;
}

// The local folders the program writes into, by their declared keys; a key
// the program does not know names no folder of it.
const std::vector<const inikeys::TextKey*>& localFolderKeys()
{
    static const auto keys = declaredKeys({inikeys::PathKind::LocalFolder, inikeys::PathKind::ProgramFolder});
    return keys;
}

// The supplier's folders on the folder road, and its remote folders there.
const std::vector<const inikeys::TextKey*>& supplierFolderKeys()
{
    static const auto keys = declaredKeys({inikeys::PathKind::SupplierFolder, inikeys::PathKind::FolderRoad});
    return keys;
}

bool within(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The folders that the keys name, in canonical form, each once; missing
// ones are left out.
QStringList canonicalFolders(const TIniFile* ini, const inikeys::TextKey* const* keys, size_t count,
                             QStringList* asNamed = nullptr)
{
    QStringList stored{QStringLiteral(".")};
    if (ini)
        for (size_t i = 0; i < count; ++i)
            stored << inikeys::ReadLocalPath(*ini, *keys[i]).Text();
    if (!asNamed)
        stored.removeFirst();
    QStringList out;
    for (const QString& folder : std::as_const(stored)) {
        // read as the guard and every user of the key reads it: no blank
        // is trimmed away
        if (folder.isEmpty())
            continue;
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || out.contains(canonical) || !QFileInfo(canonical).isDir())
            continue;
        out << canonical;
        if (asNamed)
            *asNamed << folder;
    }
    return out;
}

// The workspace's folders, as WorkspaceFolders gives them, and the
// supplier's folders in canonical form.
QStringList workspaceFolders(const QString& iniPath, QStringList& supplier)
{
    std::unique_ptr<TIniFile> ini;
    try {
        ini = std::make_unique<TIniFile>(iniPath);
    } catch (const std::exception&) {
        // an INI file that cannot be read leaves the working folder
    }
    QStringList named;
    const QStringList local =
        canonicalFolders(ini.get(), localFolderKeys().data(), localFolderKeys().size(), &named);
    supplier = canonicalFolders(ini.get(), supplierFolderKeys().data(), supplierFolderKeys().size());
    QStringList folders;
    for (qsizetype i = 0; i < local.size(); ++i) {
        bool foreign = false;
        for (const QString& s : supplier)
            foreign = foreign || within(local[i], s);
        if (!foreign)
            folders << named[i];
    }
    return folders;
}

} // namespace

QStringList WorkspaceFolders(const QString& iniPath)
{
    QStringList supplier;
    return workspaceFolders(iniPath, supplier);
}

void SweepWorkspace(const QString& iniPath)
{
    QStringList supplier;
    const QStringList folders = workspaceFolders(iniPath, supplier);
    // no change is recovered in them, at start-up or later
    SetForeignFolders(supplier);
    for (const QString& folder : folders)
        SweepFolder(folder);
}
