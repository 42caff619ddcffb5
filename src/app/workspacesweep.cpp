#include "workspacesweep.h"

#include "app/inikeys.h"
#include "platform/filechange.h"
#include "platform/inifile.h"

#include <QFileInfo>

#include <exception>
#include <iterator>
#include <memory>

namespace {

// The local folders the program writes into, by their declared keys; a key
// the program does not know names no folder of it.
const inikeys::TextKey* const kLocalFolders[] = {
    &inikeys::PriceListLocalDir, &inikeys::OrderLocalOrdDir,  &inikeys::OrderLocalOrdArcDir,
    &inikeys::DocsLocalDocDir,   &inikeys::DocsLocalDocArcDir, &inikeys::OtkazLocalDir,
    &inikeys::IzvesLocalDir,     &inikeys::IzvesLocalArcDir,   &inikeys::UpdateLocalDir,
    &inikeys::UpdateMainDir,     &inikeys::IniLocalDir,        &inikeys::LetterLocalDir,
    &inikeys::LetterLocalArcDir,
};

// The supplier's folders on the folder road, and its remote folders there.
const inikeys::TextKey* const kSupplierFolders[] = {
    &inikeys::PriceListDiskDir, &inikeys::OrderDiskDir, &inikeys::DocsDiskDir,
    &inikeys::UpdateDiskDir,    &inikeys::IniDiskDir,   &inikeys::DocsRemoteDocArcDir,
};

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
            stored << inikeys::ReadLocalPath(*ini, *keys[i]);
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
        canonicalFolders(ini.get(), kLocalFolders, std::size(kLocalFolders), &named);
    supplier = canonicalFolders(ini.get(), kSupplierFolders, std::size(kSupplierFolders));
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
