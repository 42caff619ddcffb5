#include "app/inikeys.h"

#include "platform/paths.h"

namespace inikeys {

QString Section(const char* section) { return QLatin1String(section); }

QString Name(const TextKeyFamily& keys, int number)
{
    return QLatin1String(keys.prefix) + QString::number(number);
}

QString Read(const TIniFile& ini, const TextKey& key)
{
    return ini.ReadString(Section(key), Name(key), key.defFn ? key.defFn() : QString::fromUtf8(key.def));
}

QString ReadLocalPath(const TIniFile& ini, const TextKey& key) { return NativePath(Read(ini, key)); }

QString ReadLocalFolder(const TIniFile& ini, const TextKey& key) { return AddSlash(ReadLocalPath(ini, key)); }

int Read(const TIniFile& ini, const IntKey& key) { return ini.ReadInteger(Section(key), Name(key), key.def); }

bool Read(const TIniFile& ini, const FlagKey& key)
{
    return ini.ReadInteger(Section(key), Name(key), key.def ? 1 : 0) != 0;
}

QDate Read(const TIniFile& ini, const DateKey& key, const QDate& def)
{
    return ini.ReadDate(Section(key), Name(key), def);
}

QString Read(const TIniFile& ini, const TextKeyFamily& keys, int number)
{
    return ini.ReadString(Section(keys), Name(keys, number), QString::fromUtf8(keys.def));
}

void Write(TIniFile& ini, const TextKey& key, const QString& value) { ini.WriteString(Section(key), Name(key), value); }

void Write(TIniFile& ini, const IntKey& key, int value) { ini.WriteInteger(Section(key), Name(key), value); }

void Write(TIniFile& ini, const FlagKey& key, bool value)
{
    ini.WriteInteger(Section(key), Name(key), value ? 1 : 0);
}

void Write(TIniFile& ini, const TextKeyFamily& keys, int number, const QString& value)
{
    ini.WriteString(Section(keys), Name(keys, number), value);
}

bool Exists(const TIniFile& ini, const TextKeyFamily& keys, int number)
{
    return ini.ValueExists(Section(keys), Name(keys, number));
}

void Remove(TIniFile& ini, const TextKeyFamily& keys, int number) { ini.DeleteKey(Section(keys), Name(keys, number)); }

} // namespace inikeys
