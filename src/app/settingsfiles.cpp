#include "settingsfiles.h"

#include "app/mainform.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kClient = QStringLiteral("Client");
const QString kUpdate = QStringLiteral("Update");
const QString kSetUpdate = QStringLiteral("SetUpdate");

bool isClientNumberKey(const QString& key)
{
    return !key.isEmpty() && key.at(0) >= QLatin1Char('1') && key.at(0) <= QLatin1Char('9');
}

QString writeErrorText(const QString& why)
{
    return QStringLiteral("Невозможно записать в %1 (%2)").arg(IniPath, why);
}

// The bytes of a file; exists tells whether there is one. A file that exists
// but cannot be read must not be taken for an empty one.
QByteArray readAll(const QString& path, bool* exists)
{
    QFile f(path);
    *exists = f.exists();
    if (!*exists)
        return QByteArray();
    if (!f.open(QIODevice::ReadOnly))
        throw EIniFileException(writeErrorText(f.errorString()));
    return f.readAll();
}

// Copies the keys of the settings file into the INI file work; returns the
// number of keys copied.
int mergeKeys(const TIniFile& settings, TIniFile& work)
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
                    work.DeleteKey(kClient, QString::number(i));
        }
        for (const QString& key : keys) {
            work.WriteString(section, key, settings.ReadString(section, key, QString()));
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

    const TIniFile settings(path);
    const bool hadSetUpdate = settings.ValueExists(kUpdate, kSetUpdate);
    const QDate today = QDate::currentDate();
    if (settings.ReadDate(kUpdate, kSetUpdate, today) > today)
        return 0;

    // The keys go into a copy of the INI file first, and the finished copy
    // replaces the INI file in one write: a refused write leaves the old INI
    // file whole (the client list is never left cleared) and the settings
    // file in place for the next try.
    const QString iniPath = NativePath(IniPath);
    bool iniExists = false;
    const QByteArray before = readAll(iniPath, &iniExists);
    QTemporaryDir scratch;
    QString why;
    if (!scratch.isValid())
        throw EIniFileException(writeErrorText(scratch.errorString()));
    const QString workPath = scratch.filePath(QStringLiteral("Pelmar.ini"));
    if (iniExists && !SafeWriteFile(workPath, before, &why))
        throw EIniFileException(writeErrorText(why));

    TIniFile work(workPath);
    int count = mergeKeys(settings, work);
    // SetUpdate came along with the other keys; it means nothing in the INI file.
    work.DeleteKey(kUpdate, kSetUpdate);
    if (hadSetUpdate)
        --count;

    bool workExists = false;
    const QByteArray after = readAll(workPath, &workExists);
    if (workExists && (after != before || !iniExists) && !SafeWriteFile(iniPath, after, &why))
        throw EIniFileException(writeErrorText(why));

    // A file that cannot be deleted stays and is merged again next time.
    QFile::remove(path);

    if (showMessage)
        msgbox::System(QStringLiteral("Произведено обновление настроек программы (%1)").arg(count),
                       QStringLiteral("Настройки"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    return count;
}

QString SenderSettingsFileName()
{
    TIniFile ini(IniPath);
    const QString docDir = AddSlash(
        NativePath(ini.ReadString(QStringLiteral("Docs"), QStringLiteral("LocalDocDir"), QStringLiteral(".\\Doc\\"))));
    const QString customer = ini.ReadString(kClient, QStringLiteral("Customer"), QStringLiteral("0;"));
    const int code = StrToInt(customer.section(QLatin1Char(';'), 0, 0));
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
