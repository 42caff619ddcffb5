// The field splitter, the half-up rounding, number scans and the client record.

#include "app/mainform.h"
#include "orders/client.h"
#include "orders/fields.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "testsupport.h"

class TestFields : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void nextField_data();
    void nextField();
    void roundToPower_data();
    void roundToPower();
    void scans_data();
    void scans();
    void clientParse_data();
    void clientParse();
    void clientLoadByCode_data();
    void clientLoadByCode();
    void customerCode_data();
    void customerCode();
};

void TestFields::nextField_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    // NextField cuts the blanks before a ';' but keeps those after it, so ' b ' becomes ' b'. Once
    // the line is used up, every further call gives an empty field.
    QTest::newRow("trailing blanks of a field ended by ; cut")
        << "a  ; b ;c" << QStringList({"a", " b", "c", "", ""});
    // Without a closing ';' the last field is taken whole, trailing blanks included. The next row
    // shows that the ';' alone makes the difference.
    QTest::newRow("last field without ; keeps its blanks") << "a;b  " << QStringList({"a", "b  ", ""});
    QTest::newRow("line ending with ; gives the same fields") << "a;b  ;" << QStringList({"a", "b", ""});
    QTest::newRow("blanks only becomes empty") << "   ;x" << QStringList({"", "x"});
    // An empty line still answers each call with an empty field.
    QTest::newRow("empty line") << "" << QStringList({"", ""});
}

void TestFields::nextField()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QString rest = line;
    for (const QString& expected : fields) {
        QString f;
        NextField(f, rest);
        QCOMPARE(f, expected);
    }
}

void TestFields::roundToPower_data()
{
    QTest::addColumn<int>("power");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // power is the decimal exponent, so -2 rounds to hundredths. The literals 2.675 and 1.005 are
    // both stored slightly below the tie; these rows pin that the first still rounds up while the
    // second does not. A tie of a negative number goes toward plus infinity, so -2.675 gives
    // -2.67.
    QTest::newRow("2.675 just below the tie reaches it") << -2 << 2.675 << 2.68;
    QTest::newRow("1.005 stays below") << -2 << 1.005 << 1.00;
    QTest::newRow("negative ties go upwards") << -2 << -2.675 << -2.67;
    QTest::newRow("exact half") << -2 << 0.125 << 0.13;
    // At -4 the fifth decimal decides: 1.23455 becomes 1.2346.
    QTest::newRow("four places") << -4 << 1.23455 << 1.2346;
    QTest::newRow("already round") << -2 << 12.5 << 12.5;
    QTest::newRow("zero") << -2 << 0.0 << 0.0;
}

void TestFields::roundToPower()
{
    QFETCH(int, power);
    QFETCH(double, x);
    QFETCH(double, expected);
    QCOMPARE(RoundToPower(power, x), expected);
}

void TestFields::scans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<int>("asInt");
    // Both scans skip leading blanks and read the number at the start of the text, stopping at the
    // first character that cannot continue it. No number gives 0.
    QTest::newRow("blanks both sides") << "  12.50 " << 12.5 << 12;
    QTest::newRow("comma ends the number") << "12,50" << 12.0 << 12;
    QTest::newRow("no number") << "abc" << 0.0 << 0;
    QTest::newRow("empty") << "" << 0.0 << 0;
    QTest::newRow("negative") << "-3.5x" << -3.5 << -3;
    // ScanInt stops at the exponent, so '1e2' is 100.0 as a double but 1 as an int. In the same
    // way, '.5' gives 0 and '-3.5x' gives -3.
    QTest::newRow("exponent") << "1e2" << 100.0 << 1;
    QTest::newRow("leading point") << ".5" << 0.5 << 0;
    // A second sign cannot continue a number, so nothing is read and both give 0.
    QTest::newRow("two signs") << "+-5" << 0.0 << 0;
}

void TestFields::scans()
{
    QFETCH(QString, text);
    QFETCH(double, asDouble);
    QFETCH(int, asInt);
    QCOMPARE(ScanDouble(text), asDouble);
    QCOMPARE(ScanInt(text), asInt);
}

// A value as the record parses it, and as the settings dialog shows and
// writes back its fields (uncut).
void TestFields::clientParse_data()
{
    // The record keeps six fields, trimmed and cut. StoredClientFields keeps the text as written,
    // so the settings dialog writes back exactly what it read.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("code and alias, four empty fields")
        << "12;Аптека;;;;;" << QStringList({"12", "Аптека", "", "", "", ""})
        << QStringList({"12", "Аптека", "", "", "", ""});
    // A single field without ';' keeps its trailing blanks in both forms.
    QTest::newRow("code only without ;") << "12  " << QStringList({"12  ", "", "", "", "", ""})
                                         << QStringList({"12  ", "", "", "", "", ""});
    // Anything past the sixth field is dropped.
    QTest::newRow("text after the sixth field ignored")
        << "1;A;N;P;Ad;I;extra;" << QStringList({"1", "A", "N", "P", "Ad", "I"})
        << QStringList({"1", "A", "N", "P", "Ad", "I"});
    // The record cuts the code to 49 characters and the alias to 79, while the stored form keeps
    // all 60 and 100.
    QTest::newRow("fields cut to width")
        << QString(60, 'c') + ";" + QString(100, 'a') + ";"
        << QStringList({QString(49, 'c'), QString(79, 'a'), "", "", "", ""})
        << QStringList({QString(60, 'c'), QString(100, 'a'), "", "", "", ""});
    // The record drops the blanks before each ';', but the stored form keeps them.
    QTest::newRow("blanks before ;") << "7 ;Аптека  ;" << QStringList({"7", "Аптека", "", "", "", ""})
                                     << QStringList({"7 ", "Аптека  ", "", "", "", ""});
    QTest::newRow("empty") << "" << QStringList({"", "", "", "", "", ""}) << QStringList({"", "", "", "", "", ""});
}

void TestFields::clientParse()
{
    QFETCH(QString, value);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, stored);
    // A record built from a value has no INI line; LoadByCode is what sets one.
    TClient c(value);
    QCOMPARE(QStringList({c.Cod, c.Alias, c.Name, c.Phone, c.Address, c.INN}), fields);
    QVERIFY(c.IniLine.isEmpty());
    QCOMPARE(StoredClientFields(value), stored);
    // ClientValue joins the stored fields back into a value, and that value yields the same stored
    // fields again, so a round trip through the dialog loses nothing.
    QCOMPARE(StoredClientFields(ClientValue(stored)), stored);
}

void TestFields::clientLoadByCode_data()
{
    QTest::addColumn<QStringList>("clients");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("iniLine");
    // LoadByCode sets IniLine to the [Client] value whose code field equals the code. Key 5 holds
    // an empty value and is passed over until key 12 matches 77.
    QTest::newRow("found past an empty key") << QStringList({"5=", "12=77;Семь;"}) << "77" << "77;Семь;";
    // With no match IniLine is a single blank, which differs from the empty value of a matched
    // empty record.
    QTest::newRow("not found") << QStringList({"1=1;A;"}) << "9" << " ";
    QTest::newRow("case-sensitive") << QStringList({"1=ab;A;"}) << "AB" << " ";
    // An empty code matches a value whose code field is empty, here key 2.
    QTest::newRow("empty code matches an empty code field") << QStringList({"1=1;A;", "2=;B;"}) << "" << ";B;";
    // Key 2 is missing here, yet the empty code still matches with an empty IniLine, ahead of key
    // 3's ';B;'.
    QTest::newRow("empty code matches an absent key") << QStringList({"1=1;A;", "3=;B;"}) << "" << "";
}

void TestFields::clientLoadByCode()
{
    QFETCH(QStringList, clients);
    QFETCH(QString, code);
    QFETCH(QString, iniLine);
    pelmartest::Workspace ws;
    ws.writeIni(QStringList({"[Client]"}) + clients);
    TClient c;
    c.LoadByCode(code);
    QCOMPARE(c.IniLine, iniLine);
}

// The order sender's value as its readers see it: the record shown and copied
// (empty when missing), and the code in its strict, exchange and lenient forms
// ("0;" when missing); a failed conversion shows as the message it throws.
void TestFields::customerCode_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("strict");
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<int>("lenient");
    // This is the message EConvertError carries for text that is not an integer. The expected
    // strings are built from it, so each row shows which text was converted.
    const auto notANumber = [](const QString& text) { return "'" + text + "' - недопустимое целое значение"; };
    // The record is read with an empty default. The code is the part before the first ';'.
    QTest::newRow("record") << "Customer=123;Аптека;B;C;D;E;" << "123;Аптека;B;C;D;E;" << "123" << "123" << 123;
    // Without the key the record is empty, yet each conversion reads 0 from the '0;' default.
    QTest::newRow("missing key") << "" << "" << "0" << "0" << 0;
    // A key that is present but empty gives an empty value rather than the default. The strict and
    // exchange conversions therefore throw on '', while the lenient one returns 0.
    QTest::newRow("empty value") << "Customer=" << "" << notANumber("") << notANumber("") << 0;
    QTest::newRow("no ;") << "Customer=45" << "45" << "45" << "45" << 45;
    QTest::newRow("negative") << "Customer=-3;" << "-3;" << "-3" << "-3" << -3;
    // The strict conversion takes '12 ' as it stands and fails; the exchange one drops the blank
    // and gives 12.
    QTest::newRow("blank before ;") << "Customer=12 ;" << "12 ;" << notANumber("12 ") << "12" << 12;
    QTest::newRow("letters first") << "Customer=A12;" << "A12;" << notANumber("A12") << notANumber("A12") << 0;
    // The lenient conversion reads a leading number and falls back to 0, so '12A' gives 12 while
    // 'A12' gives 0.
    QTest::newRow("letters after") << "Customer=12A;" << "12A;" << notANumber("12A") << notANumber("12A") << 12;
}

void TestFields::customerCode()
{
    QFETCH(QString, line);
    QFETCH(QString, record);
    QFETCH(QString, strict);
    QFETCH(QString, exchange);
    QFETCH(int, lenient);
    pelmartest::Workspace ws;
    // Buyer=77; sits in the same section to show that only the Customer key is read.
    ws.writeIni(QStringList({"[Client]", "Buyer=77;", line}));
    const TIniFile ini(IniPath);
    QCOMPARE(ReadCustomer(ini, inikeys::OrEmpty(inikeys::ClientCustomer)), record);
    const QString value = ReadCustomer(ini);
    // Runs one conversion and returns either the number as text or the message of the
    // EConvertError it throws. This lets strict and exchange outcomes compare as plain strings.
    const auto converted = [&](int (*code)(const QString&)) {
        try {
            return QString::number(code(value));
        } catch (const EConvertError& e) {
            return e.Message();
        }
    };
    QCOMPARE(converted(CustomerCode), strict);
    QCOMPARE(converted(ExchangeCustomerCode), exchange);
    QCOMPARE(LenientCustomerCode(value), lenient);
}

PELMAR_TEST_MAIN(TestFields)
#include "tst_fields.moc"
