#include "client.h"

#include "app/mainform.h"
#include "orders/fields.h"
#include "platform/inifile.h"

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
    const QStringList values = ReadClientKeys(TIniFile(IniPath));
    IniLine = QStringLiteral(" ");
    for (const QString& value : values) {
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
        values << ini.ReadString(QStringLiteral("Client"), QString::number(i), QString());
    return values;
}
