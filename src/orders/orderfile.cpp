#include "orderfile.h"

#include "app/mainform.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/sysutils.h"

namespace orderfile {

int TakeNewNumber()
{
    TIniFile ini(IniPath);
    const QString setting = QStringLiteral("Setting");
    const int last = ini.ReadInteger(setting, QStringLiteral("CustomLast"), 0);
    const int custom = ini.ReadInteger(setting, QStringLiteral("Custom"), 1);
    int next = (last != 0 && last >= custom) ? last + 1 : custom + 1;
    if (next > 999)
        next = 1;
    ini.WriteInteger(setting, QStringLiteral("Custom"), next);
    ini.WriteInteger(setting, QStringLiteral("CustomLast"), 0);
    ini.WriteInteger(setting, QStringLiteral("CustomOpen"), 0);
    ini.WriteInteger(setting, QStringLiteral("CustomArc"), 0);
    return next;
}

QString OrderFolder()
{
    TIniFile ini(IniPath);
    return AddSlash(NativePath(ini.ReadString(QStringLiteral("Order"), QStringLiteral("LocalOrdDir"),
                                              QStringLiteral(".\\Ord\\"))));
}

int CustomerCode()
{
    TIniFile ini(IniPath);
    const QString customer = ini.ReadString(QStringLiteral("Client"), QStringLiteral("Customer"), QStringLiteral("0;"));
    return StrToInt(customer.section(QLatin1Char(';'), 0, 0));
}

QString FileName(const QString& folder, int customer, int number)
{
    return QString::asprintf("%s%05dz%03d.txt", qUtf8Printable(folder), customer, number);
}

int NumberOfFile(const QString& path)
{
    // the folder ends at the last separator, "\\" or this machine's "/"
    const QString name = ExtractFileName(path);
    if (name.size() < 7)
        return 0;
    // a decimal number from the 7th character on, as "%d" reads it
    const QString rest = name.mid(6);
    qsizetype i = 0;
    while (i < rest.size() && rest.at(i) == QLatin1Char(' '))
        ++i;
    qsizetype j = i;
    if (j < rest.size() && (rest.at(j) == QLatin1Char('-') || rest.at(j) == QLatin1Char('+')))
        ++j;
    while (j < rest.size() && rest.at(j).isDigit() && rest.at(j).unicode() < 128)
        ++j;
    bool ok = false;
    const int n = rest.mid(i, j - i).toInt(&ok);
    return ok ? n : 0;
}

} // namespace orderfile
