/*
 * Holds firm records stored as ";"-ended values. TClient cuts one into six width-limited fields,
 * and LoadByCode matches a code against the thirty numbered client keys. The free functions
 * rebuild stored field lists and read the order sender's code in three ways.
 */
#include "client.h"

#include "orders/fields.h"
#include "platform/inifile.h"
#include "platform/sysutils.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"

void TClient::Parse(QString value)
{
    Cod = NextField(value, CodWidth);
    Alias = NextField(value, AliasWidth);
    Name = NextField(value, NameWidth);
    Phone = NextField(value, PhoneWidth);
    Address = NextField(value, AddressWidth);
    INN = NextField(value, INNWidth);
}

void TClient::LoadByCode(const QString& code)
{
    TIniFile ini(IniPath);
    // The batch lets the thirty key reads below share one read of the file.
    const TIniBatch snapshot(ini);
    LoadByCode(ini, code);
}

void TClient::LoadByCode(const TIniFile& ini, const QString& code)
{
    const QStringList values = ReadClientKeys(ini);
    IniLine = QStringLiteral(" ");
    for (const QString& value : values) {
        // The code field loses its trailing blanks to the splitter, so a stored "12 ;..." matches
        // code "12"; the first match wins.
        if (TClient(value).Cod == code) {
            IniLine = value;
            break;
        }
    }
}

QStringList ReadClientKeys(const TIniFile& ini)
{
    QStringList values;
    for (int i = 1; i <= kClientKeys; ++i)
        values << inikeys::Read(ini, inikeys::ClientNumbered, i);
    return values;
}

QString CompleteClientValue(QString value)
{
    if (!value.endsWith(QLatin1Char(';')))
        value += QLatin1Char(';');
    return value;
}

QStringList StoredClientFields(const QString& value)
{
    QStringList fields = CompleteClientValue(value).split(QLatin1Char(';'));
    fields.removeLast(); // the empty text after the final ";"
    // "1;a" completes to "1;a;" and splits to "1", "a", "". Once the last is removed, four empty
    // fields are added here; a seventh field would be dropped.
    fields.resize(kClientFields);
    return fields;
}

QString ClientValue(const QStringList& fields)
{
    QString value;
    for (int c = 0; c < kClientFields; ++c)
        value += fields.value(c) + QLatin1Char(';');
    return value;
}

QString ReadCustomer(const TIniFile& ini, const inikeys::TextKey& entry)
{
    return inikeys::Read(ini, entry);
}

int CustomerCode(const QString& value)
{
    return StrToInt(value.section(QLatin1Char(';'), 0, 0));
}

int ExchangeCustomerCode(const QString& value)
{
    QString line = value;
    QString field;
    NextField(field, line);
    return StrToInt(field);
}

int LenientCustomerCode(const QString& value)
{
    return ScanInt(value);
}
