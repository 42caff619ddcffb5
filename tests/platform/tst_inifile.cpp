// The INI store against files written byte for byte.

#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "testsupport.h"

#include <QFile>

using pelmartest::Workspace;
using pelmartest::toCp1251;

// Each test writes the INI bytes itself into a fresh Workspace, drives TIniFile through its public
// calls, and then compares what it reads or what is left on disk byte for byte. A `_data` slot
// declares the columns and rows, and its twin fetches one row per run.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function, so hooks set by one case start from the reset
    // state in the next.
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
    void fileForms_data();
    void fileForms();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void unreadableFile_data();
    void unreadableFile();
    void batch();
    void batchOutlivesAVanishedFile();
};

// The lines end in CR LF and cover an empty value, blanks around both the name and the value, a
// quoted value, and a blank line between sections. The section is spelled "[client]" while the
// test asks for "Client". The last line holds Windows-1251 bytes that the last row of
// readText_data expects back as Unicode text.
static const char* kFile =
    "[Setting]\r\n"
    "Custom=12\r\n"
    "Empty=\r\n"
    "  Spaced  =  value with blanks  \r\n"
    "Quoted=\"in quotes\"\r\n"
    "\r\n"
    "[client]\r\n"
    "Customer=123;\xc0\xeb\xfc\xf4\xe0;B;C;D;E;\r\n";

// Each row gives a section, a key and what ReadString must return with "DEF" as the default. The
// second and third rows tell an empty value apart from an absent key.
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
    // The file spells the section "[client]", so this row also depends on section names matching
    // without regard to case.
    QTest::newRow("Windows-1251 decoded") << "Client" << "Customer" << "123;Альфа;B;C;D;E;";
}

void TestIniFile::readText()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Workspace ws;
    ws.writeBytes("Pelmar.ini", kFile);
    // The path is relative and written with a backslash; every test expects it to land on the
    // Pelmar.ini inside the current Workspace.
    TIniFile ini(".\\Pelmar.ini");
    QCOMPARE(ini.ReadString(section, key, "DEF"), expected);
}

void TestIniFile::readInteger_data()
{
    // The default passed to ReadInteger is -99, so a row expecting -99 is a text that must be
    // rejected whole. For example, "12abc" must not give 12.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("negative") << "-17" << -17;
    QTest::newRow("0x hexadecimal") << "0x1F" << 31;
    QTest::newRow("0X hexadecimal") << "0X1f" << 31;
    QTest::newRow("$ hexadecimal") << "$1F" << 31;
    // 0x80000018 is above INT_MAX, yet the row expects its 32-bit pattern read as signed, that is
    // 2147483648 + 24 wrapped to -2147483624, rather than a rejection.
    QTest::newRow("high bit hexadecimal wraps") << "0x80000018" << int(0x80000018u);
    QTest::newRow("text after the digits") << "12abc" << -99;
    QTest::newRow("letters") << "abc" << -99;
    QTest::newRow("empty") << "" << -99;
    QTest::newRow("decimal point") << "1.5" << -99;
    // One past INT_MAX in decimal is rejected, unlike the wrapping hex row above.
    QTest::newRow("too large") << "2147483648" << -99;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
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
    // ReadBool must be true for any nonzero number. A rejected text gives -99 here, which is also
    // true and matches ReadBool's own default of true.
    QCOMPARE(ini.ReadBool("Mail", "Port", true), expected != 0);
}

void TestIniFile::listsInFileOrder()
{
    Workspace ws;
    // The keys are out of alphabetical order and the last section is empty, so any sorting or
    // dropping of empty sections would show.
    ws.writeBytes("Pelmar.ini", "[B]\r\nz=1\r\na=2\r\nm=3\r\n[A]\r\nx=1\r\n[C]\r\n");
    TIniFile ini(".\\Pelmar.ini");
    QCOMPARE(ini.ReadSections(), QStringList({"B", "A", "C"}));
    // The lowercase "b" finds section B, and the keys come back in file order.
    QCOMPARE(ini.ReadSection("b"), QStringList({"z", "a", "m"}));
    // Section C is listed by ReadSections but holds no keys.
    QCOMPARE(ini.ReadSection("C"), QStringList());
    // Key names also match without regard to case: "A" finds "a".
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

    // Section A ends with a blank line before [B], so the rows show where a new key lands relative
    // to that blank line.
    const QByteArray base = "[A]\r\nk1=1\r\nk2=2\r\n\r\n[B]\r\nx=1\r\n";
    // There is no file beforehand; the write creates one holding only the new section, with CR LF
    // line ends.
    QTest::newRow("missing file is created")
        << QByteArray() << "Update" << "Version" << "4107" << QByteArray("[Update]\r\nVersion=4107\r\n");
    QTest::newRow("existing key replaced in place")
        << base << "a" << "K1" << "new" << QByteArray("[A]\r\nk1=new\r\nk2=2\r\n\r\n[B]\r\nx=1\r\n");
    // k3 is placed right after k2, ahead of the blank line, so it follows the section's last key
    // rather than its trailing blanks.
    QTest::newRow("new key at the end of its section")
        << base << "A" << "k3" << "3" << QByteArray("[A]\r\nk1=1\r\nk2=2\r\nk3=3\r\n\r\n[B]\r\nx=1\r\n");
    // The new section is appended after the file's last line with no blank line before it.
    QTest::newRow("new section at the end of the file")
        << base << "C" << "y" << "5" << QByteArray("[A]\r\nk1=1\r\nk2=2\r\n\r\n[B]\r\nx=1\r\n[C]\r\ny=5\r\n");
    // The source file ends its line with a lone LF; after the write that line ends in CR LF too,
    // and the value is stored in Windows-1251.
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
    // An empty "before" means no file at all, not an empty one.
    if (!before.isEmpty())
        ws.writeBytes("Pelmar.ini", before);
    TIniFile ini(".\\Pelmar.ini");
    ini.WriteString(section, key, value);
    QCOMPARE(ws.readBytes("Pelmar.ini"), after);
    // The same object must read the new value straight back.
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
    // Both the section and the key match without regard to case, and the whole line goes,
    // including its CR LF.
    ini.DeleteKey("a", "X");
    QCOMPARE(ws.readBytes("Pelmar.ini"), QByteArray("[A]\r\ny=2\r\n"));
    // Deleting an absent key must leave the bytes exactly as they were.
    ini.DeleteKey("A", "absent");
    QCOMPARE(ws.readBytes("Pelmar.ini"), QByteArray("[A]\r\ny=2\r\n"));
}

void TestIniFile::valueIsOneLine()
{
    Workspace ws;
    TIniFile ini(".\\Pelmar.ini");
    // Only the text before the first line break is expected back, and "Evil=1" must not become a
    // key of its own.
    ini.WriteString("Mail", "Body", "first line\r\nEvil=1\r\nthird");
    QCOMPARE(ini.ReadString("Mail", "Body", "DEF"), QString("first line"));
    QVERIFY(!ini.ValueExists("Mail", "Evil"));
}

void TestIniFile::negativeColourRoundTrip()
{
    Workspace ws;
    TIniFile ini(".\\Pelmar.ini");
    ini.WriteInteger("Color", "Background", int(0x80000018u));
    // The value is written as signed decimal, not hex, and ReadInteger turns it back into the same
    // bit pattern.
    QCOMPARE(ws.readBytes("Pelmar.ini"), QByteArray("[Color]\r\nBackground=-2147483624\r\n"));
    QCOMPARE(ini.ReadInteger("Color", "Background", 0), int(0x80000018u));
}

void TestIniFile::refusedWrites_data()
{
    QTest::addColumn<bool>("readOnlyFile");
    QTest::addColumn<QString>("value");
    QTest::newRow("read-only file") << true << "2";
    // Here the file stays writable, but the value holds a character that Windows-1251 cannot
    // encode.
    QTest::newRow("character outside Windows-1251") << false << QString::fromUtf8("\u4e2d");
}

void TestIniFile::refusedWrites()
{
    QFETCH(bool, readOnlyFile);
    QFETCH(QString, value);
    Workspace ws;
    TIniFile ini(".\\Pelmar.ini");
    // This first write creates the file, so there is content that the refused write must leave
    // intact.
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
    // After the refusal the file is unchanged byte for byte, and the earlier key still reads
    // through the same object.
    QCOMPARE(ws.readBytes("Pelmar.ini"), before);
    QCOMPARE(ini.ReadString("A", "first", "DEF"), QString("1"));
    QFile::setPermissions(ws.file("Pelmar.ini"), QFile::ReadOwner | QFile::WriteOwner);
}

void TestIniFile::readsDateInFormatInForce()
{
    Workspace ws;
    // "14.07.26" is day, month and two-digit year separated by dots; the "Bad" value uses dashes
    // instead.
    ws.writeBytes("Pelmar.ini", "[Update]\r\nSetUpdate=14.07.26\r\nBad=14-07-26\r\n");
    TIniFile ini(".\\Pelmar.ini");
    // Year 26 is read as 2026. A text in another form, or an absent key, gives the default date.
    QCOMPARE(ini.ReadDate("Update", "SetUpdate", QDate(2000, 1, 1)), QDate(2026, 7, 14));
    QCOMPARE(ini.ReadDate("Update", "Bad", QDate(2000, 1, 1)), QDate(2000, 1, 1));
    QCOMPARE(ini.ReadDate("Update", "Absent", QDate(2000, 1, 1)), QDate(2000, 1, 1));
}

void TestIniFile::fileForms_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("keys"); // "Section/key=value" of every section, in file order
    // A line whose first non-blank character is ';' is a comment, even when indented, and so is a
    // lone ';'.
    QTest::newRow("comment lines hold no keys")
        << QByteArray("[Mail]\r\n; Host=old.smtp\r\n  ;Port=26\r\nHost=smtp\r\n;\r\n")
        << QStringList{"Mail/Host=smtp"};
    // A CR on its own ends a line just as CR LF does.
    QTest::newRow("lone CR ends a line") << QByteArray("[Mail]\rHost=smtp\rPort=25\r")
                                         << QStringList{"Mail/Host=smtp", "Mail/Port=25"};
    QTest::newRow("line ends mixed, last line without one")
        << QByteArray("[A]\r\nx=1\ny=2\rz=3") << QStringList{"A/x=1", "A/y=2", "A/z=3"};
    // A key that comes before any section header is not listed under any section.
    QTest::newRow("a key before any section belongs to none") << QByteArray("k=0\r\n[A]\r\nk=1\r\n")
                                                              << QStringList{"A/k=1"};
    // Both names are listed, but each reads the value of the first, which is 1.
    QTest::newRow("the first of two keys of a name counts")
        << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << QStringList{"A/k=1", "A/K=1"};
}

void TestIniFile::fileForms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, keys);
    Workspace ws;
    ws.writeBytes("Pelmar.ini", bytes);
    // The object is const, so every read used below must be callable on a const TIniFile.
    const TIniFile ini(".\\Pelmar.ini");
    QStringList seen;
    // Builds "Section/key=value" for each listed key in file order. A "DEF" in the result would
    // mean a listed key could not be read back.
    for (const QString& section : ini.ReadSections())
        for (const QString& key : ini.ReadSection(section))
            seen << section + "/" + key + "=" + ini.ReadString(section, key, "DEF");
    QCOMPARE(seen, keys);
}

void TestIniFile::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    // Each row gives a value and the exact line the file must hold under [A], and the value must
    // read back unchanged.
    QTest::newRow("plain") << "smtp" << QByteArray("v=smtp");
    QTest::newRow("inner blanks") << "a b" << QByteArray("v=a b");
    // Blanks at either end would be trimmed on reading, so the value is wrapped in double quotes.
    QTest::newRow("blanks at the ends") << " -- " << QByteArray("v=\" -- \"");
    QTest::newRow("a tab at the end") << "x\t" << QByteArray("v=\"x\t\"");
    // A value already in double quotes gets one more pair, so the reader strips only the outer
    // pair and returns ""q"" as "q" with its quotes.
    QTest::newRow("in quotes") << "\"q\"" << QByteArray("v=\"\"q\"\"");
    QTest::newRow("in single quotes") << "'q'" << QByteArray("v=\"'q'\"");
    // A single leading quote has no closing partner; it is written as is and read back as is.
    QTest::newRow("one quote") << "\"q" << QByteArray("v=\"q");
}

void TestIniFile::valuesReadBackAsWritten()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    Workspace ws;
    TIniFile ini(".\\Pelmar.ini");
    ini.WriteString("A", "v", value);
    QCOMPARE(ws.readBytes("Pelmar.ini"), "[A]\r\n" + line + "\r\n");
    QCOMPARE(ini.ReadString("A", "v", "DEF"), value);
}

void TestIniFile::unreadableFile_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("no read permission (mode 0222)") << "write-only";
    QTest::newRow("a folder of that name") << "folder";
}

void TestIniFile::unreadableFile()
{
    QFETCH(QString, form);
    Workspace ws;
    // The content must survive: a write that mistook the unreadable file for an empty one would
    // replace these sections.
    const QByteArray content = "[Client]\r\nBuyer=77;\r\n[Pass]\r\nAdmin=secret\r\n";
    if (form == "folder") {
        ws.mkdir("Pelmar.ini");
    } else {
        ws.writeBytes("Pelmar.ini", content);
        // Only the write bits are set, which is mode 0222, so opening for reading fails while the
        // file stays writable.
        QFile::setPermissions(ws.file("Pelmar.ini"), QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    }
    TIniFile ini(".\\Pelmar.ini");
    // Never taken for an empty file: reads fail, writes leave it as it is.
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.ReadString("Pass", "Admin", "DEF"));
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.ReadSections());
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.WriteInteger("Update", "Version", 4107));
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.DeleteKey("Pass", "Admin"));
    // Starting a batch also needs to read the file, so it fails too, and no batch is left open
    // afterwards.
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.BeginUpdate());
    QVERIFY(!ini.Updating());
    try {
        ini.ReadString("Pass", "Admin", "DEF");
    } catch (const EIniFileException& e) {
        // The message starts with the Russian for "Cannot open file", followed by the path exactly
        // as it was passed to TIniFile.
        QVERIFY(e.Message().startsWith("Невозможно открыть файл .\\Pelmar.ini"));
    }
    if (form != "folder") {
        // Read permission is given back so the test can confirm that no failed write touched the
        // bytes.
        QFile::setPermissions(ws.file("Pelmar.ini"), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(ws.readBytes("Pelmar.ini"), content);
    }
}

void TestIniFile::batch()
{
    Workspace ws;
    const QByteArray before = "[A]\r\nx=1\r\n";
    ws.writeBytes("Pelmar.ini", before);
    TIniFile ini(".\\Pelmar.ini");
    {
        // Dropped without a commit: the file stays as it was.
        TIniBatch b(ini);
        ini.WriteString("A", "x", "2");
        ini.WriteString("B", "y", "3");
        ini.DeleteKey("A", "x");
        QVERIFY(!ini.ValueExists("A", "x"));
        QCOMPARE(ini.ReadString("B", "y", "DEF"), QString("3"));
        QCOMPARE(ws.readBytes("Pelmar.ini"), before);
    }
    // Destroying the batch ends the update even without a commit.
    QVERIFY(!ini.Updating());
    QCOMPARE(ws.readBytes("Pelmar.ini"), before);

    // Committed: one file with every write, laid out as single writes would.
    {
        TIniBatch b(ini);
        ini.WriteString("A", "x", "2");
        ini.WriteString("A", "z", "4");
        ini.WriteString("B", "y", "3");
        ini.DeleteKey("A", "x");
        // After the delete, x is written as a new key and so goes after z, just as single writes
        // would place it.
        ini.WriteString("A", "x", "5");
        QCOMPARE(ws.readBytes("Pelmar.ini"), before);
        b.Commit();
    }
    // On commit the file holds every change in one write, with B appended as a new section.
    QCOMPARE(ws.readBytes("Pelmar.ini"), QByteArray("[A]\r\nz=4\r\nx=5\r\n[B]\r\ny=3\r\n"));

    // A batch that changes nothing writes nothing, not even a missing file.
    QFile::remove(ws.file("Pelmar.ini"));
    {
        TIniBatch b(ini);
        // A read on the missing file gives the default, and the commit has nothing changed to
        // write.
        QCOMPARE(ini.ReadString("A", "x", "DEF"), QString("DEF"));
        b.Commit();
    }
    QVERIFY(!QFile::exists(ws.file("Pelmar.ini")));
}

void TestIniFile::batchOutlivesAVanishedFile()
{
    // The file goes away while a batch holds it: the commit writes back
    // everything the batch read, not only its own keys.
    Workspace ws;
    ws.writeBytes("Pelmar.ini", "[Client]\r\nBuyer=77;\r\n");
    TIniFile ini(".\\Pelmar.ini");
    // The batch takes in the existing [Client] section, which the commit below writes back.
    TIniBatch b(ini);
    ini.WriteInteger("Update", "Version", 4107);
    QFile::remove(ws.file("Pelmar.ini"));
    b.Commit();
    // Commit rebuilds the file from the batch's copy, so the vanished [Client] section returns
    // along with the new key.
    QCOMPARE(ws.readBytes("Pelmar.ini"), QByteArray("[Client]\r\nBuyer=77;\r\n[Update]\r\nVersion=4107\r\n"));
}

PELMAR_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
