#include "orderfile.h"

#include "app/inikeys.h"
#include "app/mainform.h"
#include "orders/client.h"
#include "orders/fields.h"
#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/sysutils.h"

#include <QDate>
#include <QDir>

namespace orderfile {

QString OrderDialogFolder()
{
    TIniFile ini(IniPath);
    return inikeys::ReadLocalPath(ini, inikeys::OrderLocalOrdDir).Text();
}

LocalPath OrderFolder()
{
    return OrderFolder(TIniFile(IniPath));
}

LocalPath OrderFolder(const TIniFile& ini)
{
    return inikeys::ReadLocalFolder(ini, inikeys::OrderLocalOrdDir);
}

LocalPath SentFolder()
{
    return SentFolder(TIniFile(IniPath));
}

LocalPath SentFolder(const TIniFile& ini)
{
    return inikeys::ReadLocalFolder(ini, inikeys::OrderLocalOrdArcDir);
}

int CustomerCode()
{
    return CustomerCode(TIniFile(IniPath));
}

int CustomerCode(const TIniFile& ini)
{
    return ::CustomerCode(ReadCustomer(ini));
}

bool TryCustomerCode(int& code)
{
    return TryCustomerCode(TIniFile(IniPath), code);
}

bool TryCustomerCode(const TIniFile& ini, int& code)
{
    try {
        code = CustomerCode(ini);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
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

QMap<int, QString> FilesInFolder(const QString& folder, int customer, int from, int to)
{
    QMap<int, QString> files;
    if (from > to)
        return files;
    const QString prefix = QString::asprintf("%05dz", customer);
    const QString suffix = QStringLiteral(".txt");
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix, Qt::CaseInsensitive)
            || !name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        // the number as "%03d" writes it, and nothing else
        const QString digits = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 11)
            continue;
        bool ok = false;
        const int n = digits.toInt(&ok);
        if (!ok || n < from || n > to || QString::asprintf("%03d", n) != digits)
            continue;
        const auto known = files.constFind(n);
        if (known == files.cend() || name == FileName(QString(), customer, n))
            files.insert(n, name);
    }
    return files;
}

} // namespace orderfile

namespace orderfile {

QString HeaderLines(const TIniFile& ini, int slot, const QString& consignee, int number, int days, QString* alias)
{
    QString text;
    text += QLatin1Char('!') + inikeys::Read(ini, inikeys::ClientBuyer) + QLatin1Char('\n');
    text += QLatin1Char('!') + ReadCustomer(ini, inikeys::OrEmpty(inikeys::ClientCustomer)) + QLatin1Char('\n');
    TClient record;
    record.LoadByCode(ini, consignee);
    text += QLatin1Char('!') + record.IniLine + QLatin1Char('\n');
    if (alias)
        *alias = TClient(record.IniLine).Alias;
    TClient second;
    second.LoadByCode(ini, inikeys::Read(ini, inikeys::SelClientE, slot));
    text += QLatin1Char('!') + second.IniLine + QLatin1Char('\n');
    const auto key = [&](const inikeys::TextKey& k) { return inikeys::Read(ini, k); };
    text += QLatin1Char('!') + key(inikeys::SettingKA) + QLatin1Char(';') + key(inikeys::SettingKB1) + QLatin1Char(';')
            + key(inikeys::OrEmpty(inikeys::SettingKB2)) + QLatin1Char(';') + QString::number(days) + QLatin1Char(';')
            + key(inikeys::SettingKC) + QLatin1Char(';') + key(inikeys::SettingDollarMult) + QLatin1Char(';')
            + key(inikeys::SettingFin) + QLatin1Char('\n');
    text += QLatin1Char('!') + QString::number(number) + QLatin1Char(';') + DateToStr(QDate::currentDate())
            + QLatin1Char('\n');
    text += QLatin1Char('!') + inikeys::Read(ini, inikeys::ClientContract) + QLatin1Char(';')
            + inikeys::Read(ini, inikeys::AsText(inikeys::UpdateVersion)) + QLatin1Char('\n');
    return text;
}

QString ItemLines(std::span<const TWare> wares, int slot, double dollarRate, bool dollarToRubl, double& total)
{
    total = 0.0;
    QString text;
    const int k = slot - 1;
    for (const TWare& w : wares) {
        if (!w.HasQnt())
            continue;
        const QString& qnt = w.Qnt[k];
        const double q = ScanDouble(qnt);
        if (!(q > 0))
            continue;
        double unit = w.PrcOrderVal;
        if (!dollarToRubl && w.Dollar != 0) {
            const double rubles = w.PrcOrderVal * dollarRate;
            unit = RoundToPower(-2, rubles);
        }
        total += unit * q;
        text += w.Name() + QLatin1Char(';') + w.WarCod() + QLatin1Char(';') + w.Party() + QLatin1Char(';')
                + w.PrcOrder() + QLatin1Char(';') + qnt + QLatin1Char('\n');
    }
    return text;
}

QByteArray FileBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + text.count(QLatin1Char('\n')));
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            out.append("\r\n", 2);
            continue;
        }
        const int code = cp1251::codeOf(ch);
        out.append(code < 0 ? '?' : char(code));
    }
    return out;
}

} // namespace orderfile
