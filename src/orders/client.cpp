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
    TIniFile ini(IniPath);
    for (int i = 1; i <= 30; ++i) {
        const QString key = QString::number(i);
        TClient probe(ini.ReadString(QStringLiteral("Client"), key, QString()));
        if (probe.Cod == code) {
            IniLine = ini.ReadString(QStringLiteral("Client"), key, QString());
            break;
        }
        IniLine = QStringLiteral(" ");
    }
}
