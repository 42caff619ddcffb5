#pragma once
// The record of one firm as the INI file and the order files hold it: code,
// alias, name, telephone, address and tax number, each ended by ";".

#include "settings/inikeys.h"

#include <QString>
#include <QStringList>

class TIniFile;

// The fields of a client value: code, alias, name, telephone, address, tax number.
inline constexpr int kClientFields = 6;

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
    // keeps the matching value in IniLine, or " " when none matches. Without
    // an INI file it reads the program's once.
    void LoadByCode(const QString& code);
    void LoadByCode(const TIniFile& ini, const QString& code);

    QString Cod;
    QString Alias;
    QString Name;
    QString Phone;
    QString Address;
    QString INN;
    QString IniLine;
};

// The order sender's value, [Client] "Customer": its record, whose code field
// is the order sender's code. Every reader of the key takes it from here.
// The entry gives what a missing key gives: "0;" where the code is read,
// empty (ClientCustomerRecord) where the record is copied or shown as stored.
QString ReadCustomer(const TIniFile& ini, const inikeys::TextKey& entry = inikeys::ClientCustomer);

// The order sender's code in a value of [Client] "Customer", in the three
// forms its readers take it:
// - CustomerCode, the rule: the text before the first ";" (the whole value
//   without one) as a whole number, by StrToInt; anything else throws its
//   EConvertError naming that text. Order files, the main-menu commands, the
//   order sender's settings file and letters read it so.
// - ExchangeCustomerCode: the same over the first field as the field splitter
//   cuts it, so blanks before the ";" are dropped and the text named by the
//   error is that field. The receive and the job-list builder's settings-file
//   and news kinds read it so.
// - LenientCustomerCode: the number the value begins with ("%d": leading white
//   space skipped, optional sign), 0 when it begins with none; never throws.
//   The documents mask of the job-list builder, the order archive and the
//   notices archive read it so.
int CustomerCode(const QString& value);
int ExchangeCustomerCode(const QString& value);
int LenientCustomerCode(const QString& value);

// The value with its final ";", added when it has none, so that its last field
// is cut like the others. The consignee choice completes values so before it
// parses them.
QString CompleteClientValue(QString value);
// The six fields of a value as stored: the text between the ";"s whole, its
// blanks and length kept; missing fields empty, text after the sixth ignored.
// The settings dialog shows the fields so and writes them back with
// ClientValue.
QStringList StoredClientFields(const QString& value);
// The value of six fields, each followed by ";".
QString ClientValue(const QStringList& fields);

// The numbered keys of the buyer's clients: [Client] "1" to "30".
inline constexpr int kClientKeys = 30;

// The values of the buyer's clients, key "1" first, one place per key; an
// empty or missing key leaves its place empty and hides none of the
// clients after it. Every reader of the numbered keys takes them from here.
// Each key is read from ini as it stands: pass a batch to read the file once.
QStringList ReadClientKeys(const TIniFile& ini);
