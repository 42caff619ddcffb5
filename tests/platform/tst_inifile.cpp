// The INI store against files written byte for byte.

#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "testsupport.h"

#include <QFile>

using pelmartest::Workspace;
using pelmartest::toCp1251;

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void readText_data();
    void readText();
    void readInteger_data();
    void readInteger();
    void listsInFileOrder();
    void writesInPlace_data();
    void writesInPlace();
    void deleteKey();
    void valueIsOneLine();
    void negativeColourRoundTrip();
    void refusedWrites_data();
    void refusedWrites();
    void readsDateInFormatInForce();
};

static const char* kFile =
    "[Setting]\r\n"
    "Custom=12\r\n"
    "Empty=\r\n"
    "  Spaced  =  value with blanks  \r\n"
    "Quoted=\"in quotes\"\r\n"
    "\r\n"
    "[client]\r\n"
    "Customer=123;\xc0\xeb\xfc\xf4\xe0;B;C;D;E;\r\n";

void TestIniFile::readText_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("present") << "Setting" << "Custom" << "12";
    QTest::newRow("empty value is empty, not the default") << "Setting" << "Empty" << "";
    QTest::newRow("absent key gives the default") << "Setting" << "Nope" << "DEF";
    QTest::newRow("absent section gives the default") << "Nope" << "Custom" << "DEF";
    QTest::newRow("names match regardless of case") << "SETTING" << "custom" << "12";
    QTest::newRow("blanks around name and value dropped") << "Setting" << "Spaced" << "value with blanks";
    QTest::newRow("quotes around a value dropped") << "Setting" << "Quoted" << "in quotes";
    QTest::newRow("Windows-1251 decoded") << "Client" << "Customer" << "123;Альфа;B;C;D;E;";
}

void TestIniFile::readText()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Workspace ws;
    ws.writeBytes("Pelmar.ini", kFile);
    TIniFile ini(".\\Pelmar.ini");
    QCOMPARE(ini.ReadString(section, key, "DEF"), expected);
}

void TestIniFile::readInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("negative") << "-17" << -17;
    QTest::newRow("0x hexadecimal") << "0x1F" << 31;
    QTest::newRow("0X hexadecimal") << "0X1f" << 31;
    QTest::newRow("$ hexadecimal") << "$1F" << 31;
    QTest::newRow("high bit hexadecimal wraps") << "0x80000018" << int(0x80000018u);
    QTest::newRow("text after the digits") << "12abc" << -99;
    QTest::newRow("letters") << "abc" << -99;
    QTest::newRow("empty") << "" << -99;
    QTest::newRow("decimal point") << "1.5" << -99;
    QTest::newRow("too large") << "2147483648" << -99;
    QTest::newRow("lowest") << "-2147483648" << int(-2147483647 - 1);
}

void TestIniFile::readInteger()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    Workspace ws;
    ws.writeBytes("Pelmar.ini", toCp1251("[Mail]\r\nPort=" + text + "\r\n"));
    TIniFile ini(".\\Pelmar.ini");
    QCOMPARE(ini.ReadInteger("Mail", "Port", -99), expected);
    QCOMPARE(ini.ReadBool("Mail", "Port", true), expected != 0);
}

void TestIniFile::listsInFileOrder()
{
    Workspace ws;
    ws.writeBytes("Pelmar.ini", "[B]\r\nz=1\r\na=2\r\nm=3\r\n[A]\r\nx=1\r\n[C]\r\n");
    TIniFile ini(".\\Pelmar.ini");
    QCOMPARE(ini.ReadSections(), QStringList({"B", "A", "C"}));
    QCOMPARE(ini.ReadSection("b"), QStringList({"z", "a", "m"}));
    QCOMPARE(ini.ReadSection("C"), QStringList());
    QVERIFY(ini.ValueExists("B", "A"));
    QVERIFY(!ini.ValueExists("B", "x"));
    QVERIFY(!ini.ValueExists("Nope", "x"));
}

void TestIniFile::writesInPlace_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray base = "[A]\r\nk1=1\r\nk2=2\r\n\r\n[B]\r\nx=1\r\n";
    QTest::newRow("missing file is created")
        << QByteArray() << "Update" << "Version" << "4107" << QByteArray("[Update]\r\nVersion=4107\r\n");
    QTest::newRow("existing key replaced in place")
        << base << "a" << "K1" << "new" << QByteArray("[A]\r\nk1=new\r\nk2=2\r\n\r\n[B]\r\nx=1\r\n");
    QTest::newRow("new key at the end of its section")
        << base << "A" << "k3" << "3" << QByteArray("[A]\r\nk1=1\r\nk2=2\r\nk3=3\r\n\r\n[B]\r\nx=1\r\n");
    QTest::newRow("new section at the end of the file")
        << base << "C" << "y" << "5" << QByteArray("[A]\r\nk1=1\r\nk2=2\r\n\r\n[B]\r\nx=1\r\n[C]\r\ny=5\r\n");
    QTest::newRow("Windows-1251 and CR LF on disk")
        << QByteArray("[A]\n") << "A" << "Name" << "Аптека №1"
        << QByteArray("[A]\r\nName=\xc0\xef\xf2\xe5\xea\xe0 \xb9\x31\r\n");
}

void TestIniFile::writesInPlace()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    Workspace ws;
    if (!before.isEmpty())
        ws.writeBytes("Pelmar.ini", before);
    TIniFile ini(".\\Pelmar.ini");
    ini.WriteString(section, key, value);
    QCOMPARE(ws.readBytes("Pelmar.ini"), after);
    QCOMPARE(ini.ReadString(section, key, "DEF"), value);
    // nothing else is left in the folder (the new file replaced the old one)
    QCOMPARE(QDir(ws.path()).entryList(QDir::Files), QStringList({"Pelmar.ini"}));
}

void TestIniFile::deleteKey()
{
    Workspace ws;
    TIniFile ini(".\\Pelmar.ini");
    ini.DeleteKey("A", "x"); // absent file: nothing happens, nothing is created
    QVERIFY(!QFile::exists(ws.file("Pelmar.ini")));
    ws.writeBytes("Pelmar.ini", "[A]\r\nx=1\r\ny=2\r\n");
    ini.DeleteKey("a", "X");
    QCOMPARE(ws.readBytes("Pelmar.ini"), QByteArray("[A]\r\ny=2\r\n"));
    ini.DeleteKey("A", "absent");
    QCOMPARE(ws.readBytes("Pelmar.ini"), QByteArray("[A]\r\ny=2\r\n"));
}

void TestIniFile::valueIsOneLine()
{
    Workspace ws;
    TIniFile ini(".\\Pelmar.ini");
    ini.WriteString("Mail", "Body", "first line\r\nEvil=1\r\nthird");
    QCOMPARE(ini.ReadString("Mail", "Body", "DEF"), QString("first line"));
    QVERIFY(!ini.ValueExists("Mail", "Evil"));
}

void TestIniFile::negativeColourRoundTrip()
{
    Workspace ws;
    TIniFile ini(".\\Pelmar.ini");
    ini.WriteInteger("Color", "Background", int(0x80000018u));
    QCOMPARE(ws.readBytes("Pelmar.ini"), QByteArray("[Color]\r\nBackground=-2147483624\r\n"));
    QCOMPARE(ini.ReadInteger("Color", "Background", 0), int(0x80000018u));
}

void TestIniFile::refusedWrites_data()
{
    QTest::addColumn<bool>("readOnlyFile");
    QTest::addColumn<QString>("value");
    QTest::newRow("read-only file") << true << "2";
    QTest::newRow("character outside Windows-1251") << false << QString::fromUtf8("\u4e2d");
}

void TestIniFile::refusedWrites()
{
    QFETCH(bool, readOnlyFile);
    QFETCH(QString, value);
    Workspace ws;
    TIniFile ini(".\\Pelmar.ini");
    ini.WriteString("A", "first", "1");
    const QByteArray before = ws.readBytes("Pelmar.ini");
    if (readOnlyFile)
        QFile::setPermissions(ws.file("Pelmar.ini"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    bool thrown = false;
    try {
        ini.WriteString("A", "second", value);
    } catch (const EIniFileException& e) {
        thrown = true;
        QVERIFY(e.Message().contains("Pelmar.ini"));
    }
    QVERIFY(thrown);
    QCOMPARE(ws.readBytes("Pelmar.ini"), before);
    QCOMPARE(ini.ReadString("A", "first", "DEF"), QString("1"));
    QFile::setPermissions(ws.file("Pelmar.ini"), QFile::ReadOwner | QFile::WriteOwner);
}

void TestIniFile::readsDateInFormatInForce()
{
    Workspace ws;
    ws.writeBytes("Pelmar.ini", "[Update]\r\nSetUpdate=14.07.26\r\nBad=14-07-26\r\n");
    TIniFile ini(".\\Pelmar.ini");
    QCOMPARE(ini.ReadDate("Update", "SetUpdate", QDate(2000, 1, 1)), QDate(2026, 7, 14));
    QCOMPARE(ini.ReadDate("Update", "Bad", QDate(2000, 1, 1)), QDate(2000, 1, 1));
    QCOMPARE(ini.ReadDate("Update", "Absent", QDate(2000, 1, 1)), QDate(2000, 1, 1));
}

PELMAR_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
