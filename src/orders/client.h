#pragma once
// The record of one firm as the INI file and the order files hold it: code,
// alias, name, telephone, address and tax number, each ended by ";".

#include <QString>
#include <QStringList>

class TIniFile;

class TClient {
public:
    static constexpr int CodWidth = 49;
    static constexpr int AliasWidth = 79;
    static constexpr int NameWidth = 79;
    static constexpr int PhoneWidth = 79;
    static constexpr int AddressWidth = 99;
    static constexpr int INNWidth = 79;

    TClient() = default;
    explicit TClient(const QString& value) { Parse(value); }

    // Cuts the six fields off the value; missing fields stay empty, text after
    // the sixth ";" is ignored.
    void Parse(QString value);
    // Looks the code up among the buyer's clients ([Client] "1" to "30") and
    // keeps the matching value in IniLine, or " " when none matches.
    void LoadByCode(const QString& code);

    QString Cod;
    QString Alias;
    QString Name;
    QString Phone;
    QString Address;
    QString INN;
    QString IniLine;
};

// The numbered keys of the buyer's clients: [Client] "1" to "30".
inline constexpr int kClientKeys = 30;

// The values of the buyer's clients, key "1" first, one place per key; an
// empty or missing key leaves its place empty and hides none of the
// clients after it. Every reader of the numbered keys takes them from here.
QStringList ReadClientKeys(const TIniFile& ini);
