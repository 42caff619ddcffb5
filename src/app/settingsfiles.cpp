#include "settingsfiles.h"

#include "app/mainform.h"
#include "orders/client.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/outcome.h"
#include "platform/paths.h"
#include "platform/receivedfiles.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <algorithm>

namespace {


bool isClientNumberKey(const QString& key)
{
    return !key.isEmpty() && key.at(0) >= QLatin1Char('1') && key.at(0) <= QLatin1Char('9');
}

// Why a key of a received settings file is left out.
enum class Refusal {
    None,
    Program, // the programs the client starts stay the buyer's own command lines
    Outside, // a place out of the workspace and the drive folders, a name with a folder
    Role,    // a place that is another's: the working folder, the supplier's, the program's files
};

// The places that the INI file will name once the settings file is merged,
// each as AbsoluteLocalPath gives it: the supplier's folders (the folder
// road), the buyer's own folders, and the folders that may be the working
// folder (the price list's, the program's). Each of the buyer's folders is
// also known by its key ("section/name", lower case) and by the place the
// INI file names before the merge: the files there are those of its role.
struct Places {
    QStringList supplier;
    QStringList local;
    QStringList program;
    struct Role {
        QString id;
        QString after;
        QString before;
    };
    QList<Role> roles;
};

QString keyId(const QString& section, const QString& name)
{
    return (section + QLatin1Char('/') + name).toLower();
}

Places placesAfterMerge(const TIniFile& settings, const TIniFile& ini)
{
    Places places;
    QStringList seen;
    for (const inikeys::DeclaredTextKey& d : inikeys::DeclaredTextKeys()) {
        const inikeys::TextKey& key = *d.key;
        QStringList* list = key.kind == inikeys::PathKind::SupplierFolder  ? &places.supplier
                            : key.kind == inikeys::PathKind::LocalFolder   ? &places.local
                            : key.kind == inikeys::PathKind::ProgramFolder ? &places.program
                                                                           : nullptr;
        // the first declaration of a key gives its default
        const QString id = keyId(inikeys::Section(key), inikeys::Name(key));
        if (!list || seen.contains(id))
            continue;
        seen << id;
        const bool received = inikeys::Exists(settings, key);
        *list << AbsoluteLocalPath(inikeys::Read(received ? settings : ini, key));
        if (key.kind == inikeys::PathKind::LocalFolder) {
            // a value that is refused whatever the others are (out of the
            // workspace, the working folder) leaves the folder where it is
            const QString before = AbsoluteLocalPath(inikeys::Read(ini, key));
            const bool stays = !received
                               || (StaysInWorkspace(inikeys::Read(settings, key))
                                   && list->last() != AbsoluteLocalPath(QString()));
            places.roles << Places::Role{id, stays ? list->last() : before, before};
        }
    }
    return places;
}

bool overlaps(const QString& a, const QString& b)
{
    return IsWithinFolder(a, b) || IsWithinFolder(b, a);
}

// Whether the value of the key ("section/name", lower case) that its
// readers will see may come from the supplier. A place is judged as its
// readers take it (NativePath) and by its text (see StaysInWorkspace): the
// user's own links are followed.
Refusal judge(const QString& id, inikeys::PathKind kind, const QString& value, const Places& places)
{
    using inikeys::PathKind;
    switch (kind) {
    case PathKind::None:
    case PathKind::Remote:
        return Refusal::None;
    case PathKind::Program:
        return Refusal::Program;
    case PathKind::FileName:
        return value.isEmpty() || IsPlainFileName(value) ? Refusal::None : Refusal::Outside;
    case PathKind::LocalFolder:
    case PathKind::ProgramFolder:
    case PathKind::LocalFile:
    case PathKind::WorkFile:
    case PathKind::SupplierFolder:
    case PathKind::FolderRoad:
        break;
    }
    // An empty file or remote archive folder names none; an empty folder
    // is the working folder.
    if (value.isEmpty() && (kind == PathKind::LocalFile || kind == PathKind::WorkFile || kind == PathKind::FolderRoad))
        return Refusal::None;
    if (!StaysInWorkspace(value))
        return Refusal::Outside;
    const QString place = AbsoluteLocalPath(value);
    const QString work = AbsoluteLocalPath(QString());
    auto any = [&](const QStringList& list, auto test) {
        return std::any_of(list.begin(), list.end(), [&](const QString& other) { return test(place, other); });
    };
    // Roles never overlap: the buyer's folders are neither the working
    // folder nor in or around a supplier's folder, nor in or around one
    // another (where the other lies now or once this file is merged: the
    // documents' receive would empty the orders folder into its archive),
    // and the price list's and the program's folders lie in none of them
    // (what is unpacked there would take the place of the buyer's files); a
    // supplier's folder (and on the folder road its remote archive) holds
    // none of the buyer's; a file is none of the program's own and not in a
    // supplier's folder, and one that the program writes and deletes lies
    // in none of the buyer's folders either.
    bool taken = true;
    switch (kind) {
    case PathKind::LocalFolder:
        taken = place != work && !any(places.supplier, overlaps)
                && !any(places.program, [](const QString& p, const QString& o) { return IsWithinFolder(o, p); })
                && std::none_of(places.roles.begin(), places.roles.end(), [&](const Places::Role& r) {
                       return r.id != id && (overlaps(place, r.after) || overlaps(place, r.before));
                   });
        break;
    case PathKind::ProgramFolder:
        taken = !any(places.supplier, IsWithinFolder) && !any(places.local, IsWithinFolder);
        break;
    case PathKind::SupplierFolder:
    case PathKind::FolderRoad:
        taken = place != work && !any(places.local, overlaps)
                && !any(places.program, [](const QString& p, const QString& o) { return IsWithinFolder(o, p); });
        break;
    case PathKind::LocalFile:
        taken = !received::IsProgramFile(place) && !any(places.supplier, IsWithinFolder);
        break;
    case PathKind::WorkFile:
        taken = !received::IsProgramFile(place) && !any(places.supplier, IsWithinFolder)
                && std::none_of(places.roles.begin(), places.roles.end(), [&](const Places::Role& r) {
                       return IsWithinFolder(place, r.after) || IsWithinFolder(place, r.before);
                   });
        break;
    default:
        break;
    }
    return taken ? Refusal::None : Refusal::Role;
}

// The keys that were left out, each as "[Section] Key".
struct Refused {
    QStringList programs;
    QStringList paths;
    QStringList roles;
};

// Copies the keys of the settings file into the INI file, each value exactly
// as stored; returns the number of keys copied.
int mergeKeys(const TIniFile& settings, TIniFile& ini, Refused& refused)
{
    const Places places = placesAfterMerge(settings, ini);
    int count = 0;
    const QStringList sections = settings.ReadSections();
    for (const QString& section : sections) {
        const QStringList keys = settings.ReadSection(section);
        if (section == inikeys::Section(inikeys::ClientNumbered)) {
            bool numbered = false;
            for (const QString& key : keys)
                numbered = numbered || isClientNumberKey(key);
            if (numbered)
                for (int i = 1; i <= 30; ++i)
                    inikeys::Remove(ini, inikeys::ClientNumbered, i);
        }
        for (const QString& key : keys) {
            const Refusal refusal = judge(keyId(section, key), inikeys::KindOf(section, key),
                                          settings.ReadString(section, key, QString()), places);
            if (refusal != Refusal::None) {
                (refusal == Refusal::Program  ? refused.programs
                 : refusal == Refusal::Outside ? refused.paths
                                               : refused.roles)
                    << QLatin1Char('[') + section + QStringLiteral("] ") + key;
                continue;
            }
            ini.WriteStoredString(section, key, settings.ReadStoredString(section, key, QString()));
            ++count;
        }
    }
    return count;
}

} // namespace

int ApplySettingsFile(const QString& fileName, TTeller* teller)
{
    const QString path = FindFileNoCase(fileName);
    if (path.isEmpty())
        return 0;

    // The settings file is read once; one that cannot be read stays.
    TIniFile settings(path);
    TIniBatch source(settings);
    const bool hadSetUpdate = inikeys::Exists(settings, inikeys::UpdateSetUpdate);
    const QDate today = QDate::currentDate();
    if (inikeys::Read(settings, inikeys::UpdateSetUpdate, today) > today)
        return 0;

    // The merge reaches the INI file in one write: a refused write leaves
    // the old INI file whole (the client list is never left cleared) and the
    // settings file in place for the next try.
    TIniFile ini(IniPath);
    TIniBatch merge(ini);
    Refused refused;
    int count = mergeKeys(settings, ini, refused);
    // SetUpdate came along with the other keys; it means nothing in the INI file.
    inikeys::Remove(ini, inikeys::UpdateSetUpdate);
    if (hadSetUpdate)
        --count;
    merge.Commit();

    // A file that cannot be deleted stays and is merged again next time.
    QFile::remove(path);

    if (teller) {
        QString text = QStringLiteral("Произведено обновление настроек программы (%1)").arg(count);
        const QString lineEnd = QStringLiteral("\r\n");
        if (!refused.programs.isEmpty())
            text += lineEnd + QStringLiteral("Не приняты ключи запуска программ :") + lineEnd
                    + refused.programs.join(lineEnd);
        if (!refused.paths.isEmpty())
            text += lineEnd + QStringLiteral("Не приняты пути за пределами рабочей папки :") + lineEnd
                    + refused.paths.join(lineEnd);
        if (!refused.roles.isEmpty())
            text += lineEnd + QStringLiteral("Не приняты пути к рабочей папке, папкам поставщика и файлам программы :")
                    + lineEnd + refused.roles.join(lineEnd);
        teller->Tell(
            TNotice::System(path, text, QStringLiteral("Настройки"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION));
    }
    return count;
}

QString SenderSettingsFileName()
{
    TIniFile ini(IniPath);
    const QString docDir = inikeys::ReadLocalFolder(ini, inikeys::DocsLocalDocDir).Text();
    const int code = CustomerCode(ReadCustomer(ini));
    return docDir + QString::asprintf("%05dc.ini", code);
}

int AfterReceive(TTeller* teller)
{
    FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yy");
    FormatSettings().LongTimeFormat = QStringLiteral("hh:mm");
    {
        TIniFile ini(IniPath);
        inikeys::Write(ini, inikeys::PriceListLastConnect, DateTimeToStr(QDateTime::currentDateTime()));
    }
    ApplySettingsFile(QStringLiteral("common.ini"), teller);
    ApplySettingsFile(SenderSettingsFileName(), teller);
    return 0;
}
