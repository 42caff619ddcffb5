/*
 * Reads the order folder, the customer code and the current number range straight from the INI
 * file by section and key, then returns the range's files with their names as spelled on disk.
 */
#include "orders/orderrange.h"

#include "app/mainform.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/sysutils.h"

namespace {

QString storedOrderFolder(const TIniFile& ini)
{
    return NativePath(ini.ReadString(QStringLiteral("Order"), QStringLiteral("LocalOrdDir"), QStringLiteral(".\\Ord\\")));
}

QString orderFolder(const TIniFile& ini)
{
    return AddSlash(storedOrderFolder(ini));
}

} // namespace

QString OrderFolder()
{
    TIniFile ini(IniPath);
    return orderFolder(ini);
}

QString OrderDialogFolder()
{
    TIniFile ini(IniPath);
    return storedOrderFolder(ini);
}

QStringList OrderFilesOfCurrentRange()
{
    int first, last, code;
    QString folder;
    {
        // The INI object goes out of scope before any file is looked up.
        TIniFile ini(IniPath);
        first = ini.ReadInteger(QStringLiteral("Setting"), QStringLiteral("CustomOpen"), 0);
        // A CustomOpen of 0 means it is unset, so Custom is used instead (default 1); a CustomLast
        // of 0 gives a one-number range.
        if (first == 0)
            first = ini.ReadInteger(QStringLiteral("Setting"), QStringLiteral("Custom"), 1);
        last = ini.ReadInteger(QStringLiteral("Setting"), QStringLiteral("CustomLast"), 0);
        if (last == 0)
            last = first;
        folder = orderFolder(ini);
        const QString customer = ini.ReadString(QStringLiteral("Client"), QStringLiteral("Customer"), QStringLiteral("0;"));
        // The code is the text before the first ";": "42;Name" gives 42. StrToInt throws when that
        // text is not a number.
        code = StrToInt(customer.section(QLatin1Char(';'), 0, 0));
    }
    QStringList files;
    for (int n = first; n <= last; ++n) {
        const QString name = QString::asprintf("%s%05dz%03d.txt", qUtf8Printable(folder), code, n);
        // the file as it is named on disk, whatever the letter case
        const QString found = FindFileNoCase(name);
        if (!found.isEmpty())
            files << found;
    }
    return files;
}
