#include "workspacesweep.h"

#include "platform/boxflags.h"
#include "platform/filechange.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "settings/inikeys.h"
#include "settings/supplierfolders.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <memory>

namespace {

// The local folders the program writes into, by their declared keys; a key
// the program does not know names no folder of it.
const QList<const inikeys::TextKey*>& localFolderKeys()
{
    static const QList<const inikeys::TextKey*> keys =
        inikeys::KeysOfKind({inikeys::PathKind::LocalFolder, inikeys::PathKind::ProgramFolder});
    return keys;
}

bool within(const QString& path, const QString& folder)
{
    return !path.isEmpty() && !folder.isEmpty() && IsWithinFolder(path, folder);
}

// The workspace's folders and what the start tells about them.
struct Folders {
    QStringList visit;   // as the INI file names them, in local form
    QStringList foreign; // places (absolute) in a supplier's folder
    QStringList rootsCanonical;
    QStringList holdingWorkspace; // "[Section] Key = value"
};

Folders workspaceFolders(const QString& iniPath)
{
    std::unique_ptr<TIniFile> ini;
    try {
        ini = std::make_unique<TIniFile>(iniPath);
    } catch (const std::exception&) {
        // an INI file that cannot be read leaves the working folder
    }
    Folders out;

    // The supplier's folders: the outermost are the roots, the folders the
    // user set up. Inside them nothing is the workspace's; a folder is
    // inside by its text and by where it leads.
    QStringList roots, rootsCanonical;
    if (ini) {
        QStringList places;
        for (const inikeys::TextKey* key : SupplierFolderKeys()) {
            // an empty one names none: the folder road has nowhere to go
            if (inikeys::Read(*ini, *key).isEmpty())
                continue;
            const QString place = AbsoluteLocalPath(inikeys::Read(*ini, *key));
            places << place;
            if (HoldsWorkspace(place))
                out.holdingWorkspace << QLatin1Char('[') + inikeys::Section(*key) + QStringLiteral("] ")
                                            + inikeys::Name(*key) + QStringLiteral(" = ")
                                            + inikeys::Read(*ini, *key);
        }
        roots = OutermostPlaces(places);
        for (const QString& r : std::as_const(roots)) {
            const QString canonical = QFileInfo(r).canonicalFilePath();
            if (!canonical.isEmpty())
                rootsCanonical << canonical;
        }
    }
    out.rootsCanonical = rootsCanonical;

    QStringList named{QStringLiteral(".")};
    if (ini)
        for (const inikeys::TextKey* key : localFolderKeys())
            named << inikeys::ReadLocalPath(*ini, *key).Text();
    QStringList places, canonicals;
    for (const QString& folder : std::as_const(named)) {
        // read as every user of the key reads it: no blank is trimmed away
        if (folder.isEmpty())
            continue;
        const QString place = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || !QFileInfo(canonical).isDir() || canonicals.contains(canonical))
            continue;
        canonicals << canonical;
        bool foreign = false;
        for (const QString& r : std::as_const(roots))
            foreign = foreign || within(place, r);
        for (const QString& r : std::as_const(rootsCanonical))
            foreign = foreign || within(canonical, r);
        if (foreign)
            out.foreign << place;
        else
            out.visit << folder;
    }
    return out;
}

} // namespace

QStringList WorkspaceFolders(const QString& iniPath)
{
    return workspaceFolders(iniPath).visit;
}

TOutcome SweepWorkspace(const QString& iniPath)
{
    const Folders folders = workspaceFolders(iniPath);
    // no change is recovered in the supplier's folders, at start-up or later
    SetForeignFolders(folders.rootsCanonical);
    for (const QString& folder : folders.visit)
        SweepFolder(folder);

    QStringList told;
    const QString lineEnd = QStringLiteral("\r\n");
    if (!folders.holdingWorkspace.isEmpty())
        told << QStringLiteral("Папка поставщика не годится для обмена: %1 :").arg(HoldsWorkspaceText()) + lineEnd
                    + folders.holdingWorkspace.join(lineEnd) + lineEnd
                    + QStringLiteral("Укажите в настройках отдельную папку для обмена с поставщиком.");
    if (!folders.foreign.isEmpty())
        told << QStringLiteral("Прерванные изменения файлов не проверены в папках, которые лежат в папке поставщика :")
                    + lineEnd + folders.foreign.join(lineEnd);
    if (told.isEmpty())
        return TOutcome();
    return TNotice::System(iniPath, told.join(lineEnd), QStringLiteral("Предупреждение"),
                           msgbox::MB_OK | msgbox::MB_ICONWARNING);
}
