#include "settingsfiles.h"

#include "app/mainform.h"
#include "orders/client.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

namespace {

const QString kClient = QStringLiteral("Client");
const QString kUpdate = QStringLiteral("Update");
const QString kSetUpdate = QStringLiteral("SetUpdate");

bool isClientNumberKey(const QString& key)
{
    return !key.isEmpty() && key.at(0) >= QLatin1Char('1') && key.at(0) <= QLatin1Char('9');
}

// Keys a received settings file may not set freely. The programs the client
// starts stay the buyer's own command lines. Local folders and files may only
// name places in the workspace or on a drive letter (the drives folder);
// file names that serve both on the supplier's server and here stay plain
// names. Remote folders on the supplier's servers are the supplier's own.
enum class Guard { None, Program, LocalPath, PlainName };

Guard guardOf(const QString& section, const QString& key)
{
    static const struct {
        const char* section;
        const char* key;
        Guard guard;
    } kGuardedKeys[] = {
        {"Help", "HelpFile", Guard::Program},          {"Docs", "Editor", Guard::Program},
        {"Dialup", "Tonwell", Guard::Program},         {"PriceList", "DiskDir", Guard::LocalPath},
        {"PriceList", "LocalDir", Guard::LocalPath},   {"PriceList", "PriceXLT", Guard::LocalPath},
        {"Order", "DiskDir", Guard::LocalPath},        {"Order", "LocalOrdDir", Guard::LocalPath},
        {"Order", "LocalOrdArcDir", Guard::LocalPath}, {"Order", "OrderXLT", Guard::LocalPath},
        {"Docs", "DiskDir", Guard::LocalPath},         {"Docs", "LocalDocDir", Guard::LocalPath},
        {"Docs", "LocalDocArcDir", Guard::LocalPath},  {"Otkaz", "LocalDir", Guard::LocalPath},
        {"Izves", "LocalDir", Guard::LocalPath},       {"Izves", "LocalArcDir", Guard::LocalPath},
        {"Update", "DiskDir", Guard::LocalPath},       {"Update", "LocalDir", Guard::LocalPath},
        {"Update", "MainDir", Guard::LocalPath},       {"Ini", "DiskDir", Guard::LocalPath},
        {"Ini", "LocalDir", Guard::LocalPath},         {"Letter", "LocalDir", Guard::LocalPath},
        {"Letter", "LocalArcDir", Guard::LocalPath},   {"List", "Icon", Guard::LocalPath},
        {"List", "Image", Guard::LocalPath},           {"PriceList", "FileName", Guard::PlainName},
        {"Order", "InFile", Guard::PlainName},
    };
    for (const auto& k : kGuardedKeys)
        if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return k.guard;
    return Guard::None;
}

// Whether the value that the key's readers will see may come from the supplier.
bool allowed(Guard guard, const QString& value)
{
    switch (guard) {
    case Guard::None:
        return true;
    case Guard::Program:
        return false;
    case Guard::LocalPath:
        return StaysInWorkspace(value);
    case Guard::PlainName:
        return value.isEmpty() || IsPlainFileName(value);
    }
    return false;
}

// The keys that were left out, each as "[Section] Key".
struct Refused {
    QStringList programs;
    QStringList paths;
};

// Copies the keys of the settings file into the INI file, each value exactly
// as stored; returns the number of keys copied.
int mergeKeys(const TIniFile& settings, TIniFile& ini, Refused& refused)
{
    int count = 0;
    const QStringList sections = settings.ReadSections();
    for (const QString& section : sections) {
        const QStringList keys = settings.ReadSection(section);
        if (section == kClient) {
            bool numbered = false;
            for (const QString& key : keys)
                numbered = numbered || isClientNumberKey(key);
            if (numbered)
                for (int i = 1; i <= 30; ++i)
                    ini.DeleteKey(kClient, QString::number(i));
        }
        for (const QString& key : keys) {
            const Guard guard = guardOf(section, key);
            if (!allowed(guard, settings.ReadString(section, key, QString()))) {
                (guard == Guard::Program ? refused.programs : refused.paths)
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

int ApplySettingsFile(const QString& fileName, bool showMessage)
{
    const QString path = FindFileNoCase(fileName);
    if (path.isEmpty())
        return 0;

    // The settings file is read once; one that cannot be read stays.
    TIniFile settings(path);
    TIniBatch source(settings);
    const bool hadSetUpdate = settings.ValueExists(kUpdate, kSetUpdate);
    const QDate today = QDate::currentDate();
    if (settings.ReadDate(kUpdate, kSetUpdate, today) > today)
        return 0;

    // The merge reaches the INI file in one write: a refused write leaves
    // the old INI file whole (the client list is never left cleared) and the
    // settings file in place for the next try.
    TIniFile ini(IniPath);
    TIniBatch merge(ini);
    Refused refused;
    int count = mergeKeys(settings, ini, refused);
    // SetUpdate came along with the other keys; it means nothing in the INI file.
    ini.DeleteKey(kUpdate, kSetUpdate);
    if (hadSetUpdate)
        --count;
    merge.Commit();

    // A file that cannot be deleted stays and is merged again next time.
    QFile::remove(path);

    if (showMessage) {
        QString text = QStringLiteral("Произведено обновление настроек программы (%1)").arg(count);
        const QString lineEnd = QStringLiteral("\r\n");
        if (!refused.programs.isEmpty())
            text += lineEnd + QStringLiteral("Не приняты ключи запуска программ :") + lineEnd
                    + refused.programs.join(lineEnd);
        if (!refused.paths.isEmpty())
            text += lineEnd + QStringLiteral("Не приняты пути за пределами рабочей папки :") + lineEnd
                    + refused.paths.join(lineEnd);
        msgbox::System(text, QStringLiteral("Настройки"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    }
    return count;
}

QString SenderSettingsFileName()
{
    TIniFile ini(IniPath);
    const QString docDir = AddSlash(
        NativePath(ini.ReadString(QStringLiteral("Docs"), QStringLiteral("LocalDocDir"), QStringLiteral(".\\Doc\\"))));
    const int code = CustomerCode(ReadCustomer(ini));
    return docDir + QString::asprintf("%05dc.ini", code);
}

int AfterReceive(bool showMessage)
{
    FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yy");
    FormatSettings().LongTimeFormat = QStringLiteral("hh:mm");
    {
        TIniFile ini(IniPath);
        ini.WriteString(QStringLiteral("PriceList"), QStringLiteral("LastConnect"),
                        DateTimeToStr(QDateTime::currentDateTime()));
    }
    ApplySettingsFile(QStringLiteral("common.ini"), showMessage);
    ApplySettingsFile(SenderSettingsFileName(), showMessage);
    return 0;
}
