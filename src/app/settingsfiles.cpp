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
#include "settings/supplierfolders.h"
#include "settings/workspacefiles.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>

#include <algorithm>

namespace {

bool isClientNumberKey(const QString& key)
{
    return !key.isEmpty() && key.at(0) >= QLatin1Char('1') && key.at(0) <= QLatin1Char('9');
}

// Why a key of a received settings file is left out; each has its heading
// in the message, in this order.
enum class Refusal {
    None,
    Program,    // the programs the client starts stay the buyer's own command lines
    Outside,    // a place out of the workspace and the drive folders, a name with a folder
    ParentStep, // a ".." anywhere: where it climbs to depends on links the supplier may make
    Workspace,  // a supplier's folder that is the working folder or holds it
    Roots,      // a supplier's folder outside the folders of exchange the user set up, or leaving one unnamed
    Role,       // a place that is another's: another role's folder, the supplier's, a program file
};

QString heading(Refusal r)
{
    switch (r) {
    case Refusal::Program:
        return QStringLiteral("Не приняты ключи запуска программ :");
    case Refusal::Outside:
        return QStringLiteral("Не приняты пути за пределами рабочей папки :");
    case Refusal::ParentStep:
        return QStringLiteral("Не приняты пути с переходом в папку выше (\"..\") :");
    case Refusal::Workspace:
        return QStringLiteral("Не приняты папки поставщика, которые совпадают с рабочей папкой или содержат её :");
    case Refusal::Roots:
        return QStringLiteral("Не приняты папки поставщика вне папок обмена, заданных в настройках, или вместо них :");
    case Refusal::Role:
        return QStringLiteral("Не приняты пути, которые совпадают с другими папками, ведут в папку поставщика "
                              "или к файлам программы :");
    case Refusal::None:
        break;
    }
    return QString();
}

QString keyId(const QString& section, const QString& name)
{
    return (section + QLatin1Char('/') + name).toLower();
}

bool isPlace(inikeys::PathKind kind)
{
    using inikeys::PathKind;
    return kind == PathKind::LocalFolder || kind == PathKind::ProgramFolder || kind == PathKind::LocalFile
           || kind == PathKind::WorkFile || kind == PathKind::SupplierFolder || kind == PathKind::FolderRoad;
}

// An empty file, supplier's folder or remote archive folder names no place
// (the folder road has nowhere to go); an empty folder of the buyer's is the
// working folder. Places as AbsoluteLocalPath gives them.
QString placeOf(inikeys::PathKind kind, const QString& value)
{
    using inikeys::PathKind;
    if (value.isEmpty()
        && (kind == PathKind::LocalFile || kind == PathKind::WorkFile || kind == PathKind::SupplierFolder
            || kind == PathKind::FolderRoad))
        return QString();
    return AbsoluteLocalPath(value);
}

// What a key's received value is, by its text alone.
Refusal judgeText(inikeys::PathKind kind, const QString& value)
{
    using inikeys::PathKind;
    switch (kind) {
    case PathKind::None:
    case PathKind::Remote:
        return Refusal::None;
    case PathKind::Program:
        return Refusal::Program;
    case PathKind::FileName:
    case PathKind::WorkFile:
        // the intermediate order file too is a plain name, in the working folder
        return value.isEmpty() || IsPlainFileName(value) ? Refusal::None : Refusal::Outside;
    case PathKind::LocalFolder:
    case PathKind::ProgramFolder:
    case PathKind::LocalFile:
    case PathKind::SupplierFolder:
    case PathKind::FolderRoad:
        break;
    }
    if (placeOf(kind, value).isEmpty())
        return Refusal::None;
    if (HasParentStep(value))
        return Refusal::ParentStep;
    if ((kind == PathKind::SupplierFolder || kind == PathKind::FolderRoad) && HoldsWorkspace(placeOf(kind, value)))
        return Refusal::Workspace;
    if (!StaysInWorkspace(value))
        return Refusal::Outside;
    return Refusal::None;
}

// One key that names a place here: the place the INI file names now and,
// when the settings file sends the key, the place it asks for.
struct PlaceKey {
    QString id;
    inikeys::PathKind kind = inikeys::PathKind::None;
    QString before;
    bool received = false;
    QString asked;
    Refusal refusal = Refusal::None;

    bool taken() const { return received && refusal == Refusal::None; }
    QString after() const { return taken() ? asked : before; }
    // Whether taking the key moves its place: only such a key can be
    // refused for what it would share with others.
    bool moves() const { return taken() && !IsSamePlace(asked, before); }
};

// The keys that name places here, each by its first declaration, with
// what the settings file asks of them (received: "section/name" in lower
// case, and the value).
QList<PlaceKey> placeKeys(const TIniFile& ini, const QHash<QString, QString>& received)
{
    using inikeys::PathKind;
    QList<PlaceKey> keys;
    for (const inikeys::TextKey* key :
         inikeys::KeysOfKind({PathKind::LocalFolder, PathKind::ProgramFolder, PathKind::LocalFile, PathKind::WorkFile,
                              PathKind::SupplierFolder, PathKind::FolderRoad})) {
        PlaceKey k;
        k.id = keyId(inikeys::Section(*key), inikeys::Name(*key));
        k.kind = key->kind;
        k.before = placeOf(key->kind, inikeys::Read(ini, *key));
        const auto it = received.constFind(k.id);
        if (it != received.constEnd()) {
            k.received = true;
            k.refusal = judgeText(key->kind, *it);
            k.asked = placeOf(key->kind, *it);
        }
        keys << k;
    }
    return keys;
}

// Why a key that moves its place cannot take the one it asks for, judged on
// the INI file the merge would leave: every other key at its place after the
// merge, a refused one at its place now.
Refusal judgePlace(const PlaceKey& k, const QList<PlaceKey>& keys, const QStringList& roots)
{
    using inikeys::PathKind;
    const QString p = k.after();
    // no place, nothing to share (a supplier's folder emptied is judged by
    // judgeRoots)
    if (p.isEmpty())
        return Refusal::None;
    // The others: the supplier's folders (the remote archive of the folder
    // road among them), the buyer's folders where they will be and where
    // their files still are, the folders that may be the working folder (the
    // price list's, the program's).
    QStringList supplier, buyer, program;
    for (const PlaceKey& o : keys) {
        if (o.id == k.id || o.after().isEmpty())
            continue;
        if (o.kind == PathKind::SupplierFolder || o.kind == PathKind::FolderRoad)
            supplier << o.after();
        else if (o.kind == PathKind::LocalFolder)
            buyer << o.after() << o.before;
        else if (o.kind == PathKind::ProgramFolder)
            program << o.after() << o.before;
    }
    auto any = [](const QStringList& list, auto test) { return std::any_of(list.begin(), list.end(), test); };
    auto same = [&p](const QString& o) { return IsSamePlace(p, o); };
    auto in = [&p](const QString& o) { return IsWithinFolder(p, o); };
    auto around = [&p](const QString& o) { return IsWithinFolder(o, p); };
    auto inOrAround = [&p](const QString& o) { return IsWithinFolder(p, o) || IsWithinFolder(o, p); };

    // Roles never share a folder: a buyer's folder is neither the working
    // folder nor another's (where it will be, or where its files still
    // are) nor the price list's, and lies in no supplier's folder and holds
    // none; the price list's lies in no supplier's folder. Nesting harms
    // nothing (no folder operation of the program reaches into
    // sub-folders): an archive in its folder is taken. A file is none of
    // the program's own and lies in no supplier's folder; the file the
    // program writes and deletes in none of the buyer's.
    bool taken = true;
    switch (k.kind) {
    case PathKind::LocalFolder:
        taken = !IsSamePlace(p, QDir::currentPath()) && !any(buyer, same) && !any(program, same)
                && !any(supplier, inOrAround);
        break;
    case PathKind::ProgramFolder:
        taken = !any(buyer, same) && !any(supplier, in);
        break;
    case PathKind::SupplierFolder:
    case PathKind::FolderRoad:
        taken = !any(buyer, inOrAround) && !any(program, around);
        break;
    case PathKind::LocalFile:
        taken = !received::IsProgramFile(p) && !any(supplier, in);
        break;
    case PathKind::WorkFile:
        taken = !received::IsProgramFile(p) && !any(supplier, in) && !any(buyer, in);
        break;
    default:
        break;
    }
    if (!taken)
        return Refusal::Role;

    // A received supplier's folder lies in a folder of exchange the user set
    // up, and is opened through it; it never becomes one of its own, whose
    // way there would be opened following links.
    if (k.kind == PathKind::SupplierFolder && !any(roots, in))
        return Refusal::Roots;
    return Refusal::None;
}

// Refuses the keys that would leave a folder of exchange the user set up
// unnamed (moved elsewhere, or emptied): a folder below it would be one of
// its own at the next start, opened following whatever link the supplier
// put on the way. Returns whether it refused one.
bool judgeRoots(QList<PlaceKey>& keys, const QStringList& roots)
{
    bool refused = false;
    for (const QString& r : roots) {
        const bool named = std::any_of(keys.begin(), keys.end(), [&r](const PlaceKey& k) {
            return k.kind == inikeys::PathKind::SupplierFolder && IsSamePlace(k.after(), r);
        });
        if (named)
            continue;
        for (PlaceKey& k : keys)
            if (k.kind == inikeys::PathKind::SupplierFolder && k.moves() && IsSamePlace(k.before, r)) {
                k.refusal = Refusal::Roots;
                refused = true;
            }
    }
    return refused;
}

// Judges the places the settings file asks for on the INI file the merge
// would leave, refuses the keys that break a rule and judges again, with
// them at their old places, until every rule holds.
void judgePlaces(QList<PlaceKey>& keys)
{
    QStringList before;
    for (const PlaceKey& k : std::as_const(keys))
        if (k.kind == inikeys::PathKind::SupplierFolder && !k.before.isEmpty())
            before << k.before;
    const QStringList roots = OutermostPlaces(before);
    for (bool again = true; again;) {
        again = judgeRoots(keys, roots);
        // every key that breaks a rule on this INI file goes at once: of two
        // that ask for one place, neither is taken
        QList<QPair<qsizetype, Refusal>> refuse;
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys[i].moves())
                if (const Refusal r = judgePlace(keys[i], keys, roots); r != Refusal::None)
                    refuse.append({i, r});
        for (const auto& [i, r] : refuse)
            keys[i].refusal = r;
        again = again || !refuse.isEmpty();
    }
}

// The keys that were left out, each as "[Section] Key", by reason.
using Refused = QMap<Refusal, QStringList>;

// Copies the keys of the settings file into the INI file, each value exactly
// as stored; returns the number of keys copied.
int mergeKeys(const TIniFile& settings, TIniFile& ini, Refused& refused)
{
    // The keys that are a place here, judged all together first, and the
    // other guarded ones by their text.
    QHash<QString, QString> places;
    QHash<QString, Refusal> decided;
    const QStringList sections = settings.ReadSections();
    QList<QStringList> sectionKeys;
    for (const QString& section : sections) {
        sectionKeys << settings.ReadSection(section);
        for (const QString& key : std::as_const(sectionKeys.last())) {
            const inikeys::PathKind kind = inikeys::KindOf(section, key);
            if (isPlace(kind))
                places.insert(keyId(section, key), settings.ReadString(section, key, QString()));
            else if (kind != inikeys::PathKind::None && kind != inikeys::PathKind::Remote)
                decided.insert(keyId(section, key), judgeText(kind, settings.ReadString(section, key, QString())));
        }
    }
    if (!places.isEmpty()) {
        QList<PlaceKey> keys = placeKeys(ini, places);
        judgePlaces(keys);
        for (const PlaceKey& k : std::as_const(keys))
            if (k.received)
                decided.insert(k.id, k.refusal);
    }

    int count = 0;
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const QString& section = sections[s];
        const QStringList& keys = sectionKeys[s];
        if (section == inikeys::Section(inikeys::ClientNumbered)) {
            bool numbered = false;
            for (const QString& key : keys)
                numbered = numbered || isClientNumberKey(key);
            if (numbered)
                for (int i = 1; i <= 30; ++i)
                    inikeys::Remove(ini, inikeys::ClientNumbered, i);
        }
        for (const QString& key : keys) {
            const Refusal refusal = decided.isEmpty() ? Refusal::None : decided.value(keyId(section, key));
            if (refusal != Refusal::None) {
                refused[refusal] << QLatin1Char('[') + section + QStringLiteral("] ") + key;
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
        for (auto it = refused.cbegin(); it != refused.cend(); ++it)
            text += lineEnd + heading(it.key()) + lineEnd + it.value().join(lineEnd);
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
