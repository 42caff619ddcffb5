// Windows-1251 text files: the code page, line reading in pieces, writing.

#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/textfile.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <csignal>

using pelmartest::FileSizeLimit;
using pelmartest::Workspace;

class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    // With SIGXFSZ ignored, a write past the limit that FileSizeLimit sets fails with an error and
    // no longer kills the test process.
    void initTestCase() { std::signal(SIGXFSZ, SIG_IGN); }
    // Clears hooks such as RecordSyncs, so that a test which fails halfway cannot leave them set
    // for the next one.
    void init() { pelmartest::resetHooks(); }

    void codePageMatchesTheSystemTable();
    void anyBytesRoundTrip();
    void readPieces_data();
    void readPieces();
    void fileNameLetterCaseIgnored();
    void writesCrLfAndRefusesForeignCharacters();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void permissionsNeverThroughALink_data();
    void permissionsNeverThroughALink();
    void writeSyncsItsFolder_data();
    void writeSyncsItsFolder();
};

void TestTextFile::codePageMatchesTheSystemTable()
{
    // Qt's own decoder serves as the reference table when this Qt build has one.
    QStringDecoder icu("windows-1251");
    if (!icu.isValid())
        QSKIP("no Windows-1251 table in this Qt");
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue; // unassigned in the code page
        const char c = char(b);
        // Each byte is decoded alone and compared with the reference.
        QCOMPARE(cp1251::decode(&c, 1), QString(icu(QByteArray(&c, 1))));
    }
}

void TestTextFile::anyBytesRoundTrip()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QByteArray back;
    // All 256 bytes decode and encode back to the same bytes, so a round trip loses none.
    QVERIFY(cp1251::encode(cp1251::decode(all), back));
    QCOMPARE(back, all);
    // One character outside the code page makes the whole string refused.
    QVERIFY(!cp1251::canEncode(QStringLiteral("€ ok ") + QChar(0x4e2d)));
}

void TestTextFile::readPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF and LF lines, no final line end")
        << QByteArray("a;b\r\nc\nd") << 510 << QStringList({"a;b", "c", "d"});
    QTest::newRow("empty line kept") << QByteArray("a\r\n\r\nb\r\n") << 510 << QStringList({"a", "", "b"});
    // With room for 3 characters, "abcdefgh" comes back as "abc", "def", "gh", and then "xy"
    // follows as its own line.
    QTest::newRow("long line comes in pieces")
        << QByteArray("abcdefgh\r\nxy\r\n") << 3 << QStringList({"abc", "def", "gh", "xy"});
    // "abc" fills the room exactly, so its line end is only met on the next read, which returns an
    // empty piece.
    QTest::newRow("line exactly the room leaves an empty piece")
        << QByteArray("abc\r\nd\r\n") << 3 << QStringList({"abc", "", "d"});
    QTest::newRow("lone CR kept") << QByteArray("a\rb\r\n") << 510 << QStringList({"a\rb"});
    QTest::newRow("Cyrillic") << QByteArray("\xcf\xf0\xe0\xe9\xf1\r\n") << 510 << QStringList({"Прайс"});
    // Reading stops at byte 0x1A, so "c" after it is never returned.
    QTest::newRow("a DOS end-of-file byte ends the text") << QByteArray("a\r\nb\x1a\r\nc\r\n") << 510 << QStringList({"a", "b"});
    // a reader of whole lines takes each line in time of its own length
    QByteArray many;
    QStringList manyLines;
    for (int i = 0; i < 100000; ++i) {
        manyLines << QString::number(i);
        many += QByteArray::number(i) + "\r\n";
    }
    // The room of 1 << 28 characters keeps every line whole, so each one comes back unsplit.
    QTest::newRow("many lines read whole") << many << (1 << 28) << manyLines;
}

void TestTextFile::readPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxChars);
    QFETCH(QStringList, lines);
    TextReader r;
    r.SetBytes(bytes);
    QStringList got;
    QString line;
    // ReadLine returns false once the bytes run out, and until then leaves the next line or piece
    // in line.
    while (r.ReadLine(line, maxChars))
        got << line;
    QCOMPARE(got, lines);
}

void TestTextFile::fileNameLetterCaseIgnored()
{
    Workspace ws;
    ws.writeBytes("WARESCUS.TXT", "x\r\n");
    QStringList lines;
    // The file was written in upper case and is found by a mixed-case name, while a file that is
    // not there gives false.
    QVERIFY(ReadTextLines("WaresCus.txt", lines));
    QCOMPARE(lines, QStringList({"x"}));
    QVERIFY(!ReadTextLines("absent.txt", lines));
}

void TestTextFile::writesCrLfAndRefusesForeignCharacters()
{
    Workspace ws;
    // Both a bare LF and a CR LF come out as CR LF in the file.
    SaveTextFile("out.txt", QStringLiteral("Заказ\nитого\r\n"));
    QCOMPARE(ws.readBytes("out.txt"), QByteArray("\xc7\xe0\xea\xe0\xe7\r\n\xe8\xf2\xee\xe3\xee\r\n"));
    bool thrown = false;
    try {
        // A character the code page lacks throws EInOutError, and the check below shows the old
        // file untouched.
        SaveTextFile("out.txt", QStringLiteral("ok ") + QChar(0x4e2d));
    } catch (const EInOutError&) {
        thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(ws.readBytes("out.txt"), QByteArray("\xc7\xe0\xea\xe0\xe7\r\n\xe8\xf2\xee\xe3\xee\r\n"));
}

void TestTextFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("readOnly"); // else the disk takes only the first bytes
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << true << "Нет доступа на запись в каталог";
    QTest::newRow("disk full") << false << "недостаточно места на диске";
}

void TestTextFile::failedWriteKeepsOldFile()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    Workspace ws;
    const QString dir = ws.mkdir("ro");
    ws.writeBytes("ro/order.txt", "old\r\n");
    QString why;
    QStringList synced;
    pelmartest::RecordSyncs(&synced);
    if (readOnly) {
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
        const TOutcome saved = TrySaveTextFile("ro/order.txt", "new");
        QVERIFY(!saved.Ok());
        why = saved.Text();
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        // Allows 16 bytes, well short of 100 characters and their line end.
        FileSizeLimit full(16);
        const TOutcome saved = TrySaveTextFile("ro/order.txt", QString(100, QLatin1Char('n')));
        QVERIFY(!saved.Ok());
        why = saved.Text();
    }
    pelmartest::RecordSyncs(nullptr);
    QVERIFY2(why.contains(reason), qPrintable(why));
    QCOMPARE(ws.readBytes("ro/order.txt"), QByteArray("old\r\n"));
    // No temporary file is left behind, hidden ones included.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"order.txt"}));
    // A failed write syncs no folder at all.
    QCOMPARE(synced, QStringList());
}

// A power cut right after a write must not bring the old file back: the
// folder is synced once the new file has its name.
void TestTextFile::writeSyncsItsFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("existed");
    QTest::newRow("a new file in a sub-folder, stored path") << ".\\sub\\letter.txt" << false;
    QTest::newRow("a file replaced in the working folder") << "Pelmar.ini" << true;
}

void TestTextFile::writeSyncsItsFolder()
{
    QFETCH(QString, path);
    QFETCH(bool, existed);
    Workspace ws;
    ws.mkdir("sub");
    if (existed)
        ws.writeBytes(path, "old\r\n");
    QStringList synced;
    pelmartest::RecordSyncs(&synced, false);
    SaveTextFile(path, "new\n");
    pelmartest::RecordSyncs(nullptr);
    // The stored path uses backslashes, and the test reads the file back through the same path
    // with forward slashes.
    const QString native = QString(path).replace('\\', '/');
    QCOMPARE(ws.readBytes(native), QByteArray("new\r\n"));
    // Exactly one sync, of the file's folder as an absolute, cleaned path.
    QCOMPARE(synced, QStringList{QDir::cleanPath(QFileInfo(ws.file(native)).absolutePath())});
}

void TestTextFile::permissionsNeverThroughALink_data()
{
    // What stands at the path: nothing, a file, the user's file reached by
    // a link, a link to nowhere. The model is the owner's alone (0600).
    QTest::addColumn<QString>("at");
    QTest::addColumn<bool>("taken");
    QTest::newRow("no file yet: made, the owner's alone") << "none" << true;
    QTest::newRow("a file: the owner's alone") << "file" << true;
    QTest::newRow("a link to another file: refused, that file untouched") << "link" << false;
    QTest::newRow("a link to nowhere: refused, nothing made") << "dangling" << false;
}

void TestTextFile::permissionsNeverThroughALink()
{
    QFETCH(QString, at);
    QFETCH(bool, taken);
    Workspace ws;
    ws.writeBytes("model.ini", "secret");
    // The model is the owner's alone, read and write only.
    QVERIFY(QFile::setPermissions(ws.file("model.ini"), QFile::ReadOwner | QFile::WriteOwner));
    ws.writeBytes("other/mail.ini", "password");
    // Group read on the other file makes any change to it made through the link show.
    const QFile::Permissions otherBefore = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(ws.file("other/mail.ini"), otherBefore));
    if (at == "file")
        ws.writeBytes("record", "");
    else if (at == "link")
        QVERIFY(QFile::link(ws.file("other/mail.ini"), ws.file("record")));
    else if (at == "dangling")
        QVERIFY(QFile::link(ws.file("other/nothing.ini"), ws.file("record")));

    bool made = true;
    // made starts true, so the "file" case passes only when TakePermissionsOf sets it to false.
    QCOMPARE(TakePermissionsOf("record", "model.ini", &made), taken);
    QCOMPARE(made, at == "none");
    if (taken)
        QCOMPARE(QFile::permissions(ws.file("record")) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFile::permissions(ws.file("other/mail.ini")) & 0x7077, otherBefore);
    QCOMPARE(ws.readBytes("other/mail.ini"), QByteArray("password"));
    // Following the dangling link would have created this file, and it is not there.
    QVERIFY(!QFile::exists(ws.file("other/nothing.ini")));
}

PELMAR_TEST_MAIN(TestTextFile)
#include "tst_textfile.moc"
