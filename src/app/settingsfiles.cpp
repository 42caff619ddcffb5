#include "settingsfiles.h"

#include "app/inikeys.h"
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
        const inikeys::TextKey* key;
        Guard guard;
    } kGuardedKeys[] = {
        {&inikeys::HelpHelpFile, Guard::Program},
        {&inikeys::DocsEditor, Guard::Program},
        {&inikeys::DialupTonwell, Guard::Program},
        {&inikeys::PriceListDiskDir, Guard::LocalPath},
        {&inikeys::PriceListLocalDir, Guard::LocalPath},
        {&inikeys::PriceListPriceXLT, Guard::LocalPath},
        {&inikeys::OrderDiskDir, Guard::LocalPath},
        {&inikeys::OrderLocalOrdDir, Guard::LocalPath},
        {&inikeys::OrderLocalOrdArcDir, Guard::LocalPath},
        {&inikeys::OrderOrderXLT, Guard::LocalPath},
        {&inikeys::DocsDiskDir, Guard::LocalPath},
        {&inikeys::DocsLocalDocDir, Guard::LocalPath},
        {&inikeys::DocsLocalDocArcDir, Guard::LocalPath},
        {&inikeys::OtkazLocalDir, Guard::LocalPath},
        {&inikeys::IzvesLocalDir, Guard::LocalPath},
        {&inikeys::IzvesLocalArcDir, Guard::LocalPath},
        {&inikeys::UpdateDiskDir, Guard::LocalPath},
        {&inikeys::UpdateLocalDir, Guard::LocalPath},
        {&inikeys::UpdateMainDir, Guard::LocalPath},
        {&inikeys::IniDiskDir, Guard::LocalPath},
        {&inikeys::IniLocalDir, Guard::LocalPath},
        {&inikeys::LetterLocalDir, Guard::LocalPath},
        {&inikeys::LetterLocalArcDir, Guard::LocalPath},
        {&inikeys::ListIcon, Guard::LocalPath},
        {&inikeys::ListImage, Guard::LocalPath},
        {&inikeys::PriceListFileName, Guard::PlainName},
        {&inikeys::OrderInFile, Guard::PlainName},
    };
    for (const auto& k : kGuardedKeys)
        if (key.compare(QLatin1String(k.key->name), Qt::CaseInsensitive) == 0
            && section.compare(inikeys::Section(*k.key), Qt::CaseInsensitive) == 0)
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
        if (section == inikeys::Section(inikeys::ClientNumbered)) {
            bool numbered = false;
            for (const QString& key : keys)
                numbered = numbered || isClientNumberKey(key);
            if (numbered)
                for (int i = 1; i <= 30; ++i)
                    inikeys::Remove(ini, inikeys::ClientNumbered, i);
        }
        for (const QString& key : keys) {
            const Guard guard = guardOf(section, key);
            if (guard != Guard::None && !allowed(guard, settings.ReadString(section, key, QString()))) {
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
    const QString docDir = inikeys::ReadLocalFolder(ini, inikeys::DocsLocalDocDir);
    const int code = CustomerCode(ReadCustomer(ini));
    return docDir + QString::asprintf("%05dc.ini", code);
}

int AfterReceive(bool showMessage)
{
    FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yy");
    FormatSettings().LongTimeFormat = QStringLiteral("hh:mm");
    {
        TIniFile ini(IniPath);
        inikeys::Write(ini, inikeys::PriceListLastConnect, DateTimeToStr(QDateTime::currentDateTime()));
    }
    ApplySettingsFile(QStringLiteral("common.ini"), showMessage);
    ApplySettingsFile(SenderSettingsFileName(), showMessage);
    return 0;
}
