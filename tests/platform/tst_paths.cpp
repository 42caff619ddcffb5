// Stored paths, file masks, command lines and number texts.

#include "platform/exceptions.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/sysutils.h"
#include "testsupport.h"

// Table-driven QtTest cases for stored paths, file masks, folder listing, command-line splitting,
// program launching, strict number conversion and date formats; init resets the hooks before every
// test function, and each test that touches files builds them in its own pelmartest::Workspace.
class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void nativePath_data();
    void nativePath();
    void localForm_data();
    void localForm();
    void addSlash();
    void masks_data();
    void masks();
    void listFiles_data();
    void listFiles();
    void plainNames();
    void commandLines_data();
    void commandLines();
    void launchFailures();
    void programsNeverFromCurrentFolder();
    void strictConversion();
    void dateFormats_data();
    void dateFormats();
};

// Stored paths take backslashes or slashes, and a drive letter becomes a lower-case folder under
// DriveRoot(). Dot-dot is resolved on the text: in "a\\..\\..\\x\\" the first ".." cancels "a",
// and the second has nothing left to cancel, so it stays and the result is "../x/".
void TestPaths::nativePath_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("native");
    // DriveRoot() is read once here because the rows hold only finished expected strings.
    const QString drives = DriveRoot();
    QTest::newRow("relative folder") << ".\\Doc\\" << "./Doc/";
    QTest::newRow("forward slashes accepted") << "./Doc/" << "./Doc/";
    QTest::newRow("drive c") << "c:\\Kestrova\\" << drives + "/c/Kestrova/";
    QTest::newRow("drive A upper case") << "A:\\" << drives + "/a/";
    QTest::newRow("drive without backslash") << "a:x.txt" << drives + "/a/x.txt";
    QTest::newRow("absolute Linux path") << "/srv/price/" << "/srv/price/";
    QTest::newRow("empty") << "" << "";
    // ".." is taken by the text, never by the file system after a link
    QTest::newRow("dot-dot after a folder") << ".\\Supplier\\X\\..\\..\\.ssh\\" << "./.ssh/";
    QTest::newRow("dot-dot back to the working folder") << ".\\Let\\..\\" << "./";
    QTest::newRow("dot-dot at the end names a folder") << "Let\\.." << "./";
    // Unlike the drive and root rows below, a relative path keeps a ".." that climbs above its
    // start.
    QTest::newRow("dot-dot climbing above the start stays") << "a\\..\\..\\x\\" << "../x/";
    QTest::newRow("dot and double separators") << ".\\Ord\\.\\\\x.txt" << "./Ord/x.txt";
    // At a drive's root a ".." is dropped: both steps of "c:\\..\\..\\etc\\" vanish, giving drives
    // + "/c/etc/".
    QTest::newRow("dot-dot stops at a drive's root") << "c:\\..\\..\\etc\\" << drives + "/c/etc/";
    QTest::newRow("dot-dot right after a drive") << "a:..\\x" << drives + "/a/x";
    // "/srv/../../etc/": the first ".." removes "srv", and the second stops at "/", so the result
    // is "/etc/".
    QTest::newRow("dot-dot stops at the root") << "/srv/../../etc/" << "/etc/";
}

// NativePath is checked as pure text; nothing is created on disk for these rows.
void TestPaths::nativePath()
{
    QFETCH(QString, stored);
    QFETCH(QString, native);
    QCOMPARE(NativePath(stored), native);
}

// Each row gives the stored input, the expected ToLocal text, and FindFileNoCase's result, which
// is empty whenever no existing file answers the path (folders, the missing "a.xlt", or unknown
// steps).
void TestPaths::localForm_data()
{
    // The workspace holds "Ord" with "00012z001.txt", "Report/Sub" and
    // "Supplier/X", a link to "Report/Sub".
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("file"); // FindFileNoCase's answer
    QTest::newRow("as it exists") << ".\\Ord\\" << "./Ord/" << "";
    QTest::newRow("a folder in other letters") << ".\\ORD\\" << "./Ord/" << "";
    QTest::newRow("every step in other letters") << "REPORT\\sub\\a.xlt" << "Report/Sub/a.xlt" << "";
    QTest::newRow("a file and its folder in other letters")
        << ".\\oRD\\00012Z001.TXT" << "./Ord/00012z001.txt" << "./Ord/00012z001.txt";
    // "New" exists in no letter case, so ToLocal stops correcting there and keeps "ORD" as typed,
    // even though an "Ord" exists one level up.
    QTest::newRow("a step that exists in no form, and what follows, as written")
        << ".\\New\\ORD\\" << "./New/ORD/" << "";
    // "Supplier/X" links into "Report/Sub", but the two ".." undo "X" and "Supplier" in the text,
    // so the path lands on "./Ord/00012z001.txt" rather than following the link.
    QTest::newRow("dot-dot by the text after the supplier's link")
        << ".\\Supplier\\X\\..\\..\\ord\\00012z001.txt" << "./Ord/00012z001.txt" << "./Ord/00012z001.txt";
    // Only the steps after the absolute workspace prefix have their letter case corrected.
    QTest::newRow("an absolute path") << "@ws/ORD/" << "@ws/Ord/" << "";
}

void TestPaths::localForm()
{
    QFETCH(QString, stored);
    QFETCH(QString, local);
    QFETCH(QString, file);
    pelmartest::Workspace ws;
    ws.mkdir("Ord");
    ws.writeBytes("Ord/00012z001.txt", "o");
    ws.mkdir("Report/Sub");
    ws.mkdir("Supplier");
    QVERIFY(QFile::link(ws.file("Report/Sub"), ws.file("Supplier/X")));
    // The canonical workspace path is put in place of "@ws" in both the input and the expected
    // text.
    const QString wsPath = QDir(ws.path()).canonicalPath();
    // A copy of stored is edited so that FindFileNoCase below still receives the row's original
    // text; local is replaced in place because it isn't needed again.
    QCOMPARE(ToLocal(StoredPath(QString(stored).replace("@ws", wsPath))).Text(), local.replace("@ws", wsPath));
    QCOMPARE(FindFileNoCase(stored), file);
}

// AddSlash appends "/" only when the path ends in neither separator and leaves "" unchanged;
// ExtractFileName cuts at a backslash, a slash or a drive colon. ChangeFileExt ignores a dot in a
// folder name, so "a.b\\noext" gets ".otk" appended.
void TestPaths::addSlash()
{
    QCOMPARE(AddSlash(".\\Ord"), QString(".\\Ord/"));
    QCOMPARE(AddSlash(".\\Ord\\"), QString(".\\Ord\\"));
    QCOMPARE(AddSlash("/tmp/x/"), QString("/tmp/x/"));
    QCOMPARE(AddSlash(""), QString(""));
    QCOMPARE(ExtractFileName("D:\\Old\\Templates\\mylist.xlt"), QString("mylist.xlt"));
    QCOMPARE(ExtractFileName("c:mylist.xlt"), QString("mylist.xlt"));
    QCOMPARE(ExtractFilePath("/a/b/c.txt"), QString("/a/b/"));
    QCOMPARE(ChangeFileExt(".\\Ord\\00012z001.txt", ".otk"), QString(".\\Ord\\00012z001.otk"));
    QCOMPARE(ChangeFileExt("a.b\\noext", ".otk"), QString("a.b\\noext.otk"));
}

// Matching ignores letter case, Cyrillic included. "*.*" and "letter.*" also match names without a
// dot, and "?" needs exactly one character: "upd410.rar" has three characters where the mask has
// four question marks.
void TestPaths::masks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star dot star, name without dot") << "README" << "*.*" << true;
    QTest::newRow("star dot star") << "wares.rar" << "*.*" << true;
    QTest::newRow("letter case ignored") << "WARES.RAR" << "wares.rar" << true;
    QTest::newRow("prefix mask") << "00012F0042.txt" << "00012*.*" << true;
    QTest::newRow("prefix mask, other sender") << "00013F0042.txt" << "00012*.*" << false;
    QTest::newRow("extension mask") << "a.otk" << "*.otk" << true;
    QTest::newRow("extension mask, other") << "a.otk.bak" << "*.otk" << false;
    QTest::newRow("question mark") << "upd4107.rar" << "upd????.rar" << true;
    QTest::newRow("question mark needs a character") << "upd410.rar" << "upd????.rar" << false;
    QTest::newRow("dot star matches no extension") << "letter" << "letter.*" << true;
    QTest::newRow("Cyrillic letter case") << "ПРАЙС.TXT" << "прайс.*" << true;
    QTest::newRow("stars between pieces") << "00012F0042.txt" << "*12*F*42*.t?t" << true;
    // "xab" holds one "ab", which can't serve both the middle piece and the end piece of "*ab*ab".
    QTest::newRow("the end piece is not taken twice") << "xab" << "*ab*ab" << false;
    // masks come from the supplier: a long name against many stars answers
    // at once
    QTest::newRow("long name, six stars, no match") << QString(60, 'a') << "*a*a*a*a*a*b" << false;
    QTest::newRow("longer name, five stars, no match") << QString(120, 'a') << "*a*a*a*a*b" << false;
    // With 119 "a"s and a final "b", the same five-star mask does match.
    QTest::newRow("longer name, five stars, match") << QString(119, 'a') + "b" << "*a*a*a*a*b" << true;
}

void TestPaths::masks()
{
    QFETCH(QString, name);
    QFETCH(QString, mask);
    QFETCH(bool, matches);
    // The name comes first and the mask second.
    QCOMPARE(MatchesMask(name, mask), matches);
}

// The expected lists are sorted by code point, case-sensitively: "00077Z002.TXT" ('Z') comes
// before "00077gone.txt" ('g'), which comes before "00077z001.txt" ('z'). The Cyrillic name and
// the Kelvin sign (U+212A) sort after all ASCII names.
void TestPaths::listFiles_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("names");
    // The folder "00077dir.txt" and the link "00077link.txt", which points to it, are left out.
    // The dangling "00077gone.txt" is kept, and ".~pelmar-x.tmp" is never listed.
    QTest::newRow("the sender's files: files and a dangling link, no folder, no temporary")
        << "00077*.*" << QStringList({"00077Z002.TXT", "00077gone.txt", "00077z001.txt"});
    QTest::newRow("a wildcard first") << "?0077*.*" << QStringList({"00077Z002.TXT", "00077gone.txt", "00077z001.txt"});
    // "?" takes either "7" or "8", and "z" matches "Z", so "00078z001.txt" joins the two "00077"
    // files.
    QTest::newRow("a wildcard inside") << "0007?z*.txt" << QStringList({"00077Z002.TXT", "00077z001.txt", "00078z001.txt"});
    // the Kelvin sign is a "k" in lower case
    QTest::newRow("k takes the Kelvin sign") << "k*.*" << QStringList({"kilo.txt", "\u212Aelvin.txt"});
    QTest::newRow("letter case ignored") << "IN*.TXT" << QStringList({"index.txt"});
    QTest::newRow("Cyrillic, letter case ignored") << "прайс.*" << QStringList({"ПРАЙС.TXT"});
    QTest::newRow("everything")
        << "*.*"
        << QStringList({"00077Z002.TXT", "00077gone.txt", "00077z001.txt", "00078z001.txt", "index.txt", "kilo.txt",
                        "ПРАЙС.TXT", "\u212Aelvin.txt"});
}

// A folder's files by a mask, sorted: folders (a link to one too) and the
// program's temporary files are no files of it.
void TestPaths::listFiles()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, names);
    pelmartest::Workspace ws;
    // mkdir returns the folder's full path, which is used for the absolute link paths below.
    const QString dir = ws.mkdir("d");
    for (const char* name : {"00077z001.txt", "00077Z002.TXT", "00078z001.txt", ".~pelmar-x.tmp", "kilo.txt",
                             "\u212Aelvin.txt", "index.txt", "ПРАЙС.TXT"})
        ws.writeBytes(QStringLiteral("d/") + QString::fromUtf8(name), "x");
    ws.mkdir("d/00077dir.txt");
    QVERIFY(QFile::link(dir + "/00077dir.txt", dir + "/00077link.txt"));
    // "nowhere" is never created, so this link dangles.
    QVERIFY(QFile::link(dir + "/nowhere", dir + "/00077gone.txt"));
    // LocalPath is given the folder with a trailing slash.
    QCOMPARE(ListFiles(LocalPath(dir + "/"), mask), names);
}

// Only a bare name passes: a parent step, either separator, an absolute path, a drive prefix or an
// empty text is rejected.
void TestPaths::plainNames()
{
    QVERIFY(IsPlainFileName("wares.rar"));
    QVERIFY(!IsPlainFileName("../x"));
    QVERIFY(!IsPlainFileName(".."));
    QVERIFY(!IsPlainFileName("a\\b"));
    QVERIFY(!IsPlainFileName("/etc/passwd"));
    QVERIFY(!IsPlainFileName("c:x"));
    QVERIFY(!IsPlainFileName(""));
}

// Splitting follows no shell rules: ";" and "$(x)" stay inside words. Double quotes group words
// and are removed, \" yields a literal quote, and a backslash before a blank is kept.
void TestPaths::commandLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("plain") << "winword Pelmar.doc" << QStringList({"winword", "Pelmar.doc"});
    QTest::newRow("quoted program") << "\"C:\\Program Files\\ed.exe\" a.txt" << QStringList({"C:\\Program Files\\ed.exe", "a.txt"});
    QTest::newRow("leading blank") << " Pelmar.doc" << QStringList({"Pelmar.doc"});
    QTest::newRow("no shell meaning") << "ed a;rm -rf /;$(x)" << QStringList({"ed", "a;rm", "-rf", "/;$(x)"});
    QTest::newRow("escaped quote") << "a \\\"b\\\" c" << QStringList({"a", "\"b\"", "c"});
    QTest::newRow("backslashes kept") << "c:\\a\\b\\ x" << QStringList({"c:\\a\\b\\", "x"});
}

void TestPaths::commandLines()
{
    QFETCH(QString, line);
    QFETCH(QStringList, args);
    QCOMPARE(SplitCommandLine(line), args);
}

// A program that can't be found gives 2 from both WinExec and StartProcess, and an empty line
// gives 0. LaunchErrorText keeps the command's leading blank inside the quotes.
void TestPaths::launchFailures()
{
    QCOMPARE(WinExec("no-such-program-here Pelmar.doc"), 2);
    QCOMPARE(WinExec(""), 0);
    QVERIFY(WinExec("true") > 31);
    QCOMPARE(StartProcess("./absent.exe", {}), 2);
    QCOMPARE(LaunchErrorText(2, " Pelmar.doc"), QString("Ошибка #2 при выполнении команды \" Pelmar.doc\""));
}

// A script planted in the workspace must not be found or started through the leading "." of PATH,
// through the empty entry at its end, or through an explicit "./" path.
void TestPaths::programsNeverFromCurrentFolder()
{
    pelmartest::Workspace ws;
    ws.writeBytes("planted", "#!/bin/sh\ntouch ran\n");
    // The script is executable, so the "ran" file would appear if any of the launch calls below
    // ran it.
    QFile::setPermissions(ws.file("planted"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // an empty or relative entry of PATH stands for the current folder too
    qputenv("PATH", ".:" + path + ":");
    const QString found = ResolveProgram("planted");
    const int bare = StartProcess("planted", {});
    const int relative = WinExec("./planted");
    // PATH is restored before any check, because a failing QCOMPARE returns from the function and
    // would otherwise leave the altered PATH for the tests that follow.
    qputenv("PATH", path);
    QCOMPARE(found, QString());
    QCOMPARE(bare, 2);
    QCOMPARE(relative, 2);
    QVERIFY(!QFile::exists(ws.file("ran")));
    // an absolute path is taken as it is
    QCOMPARE(StartProcess(ws.file("planted"), {}), 0);
    // The file is polled for, because the script may still be running when StartProcess returns.
    QTRY_VERIFY(QFile::exists(ws.file("ran")));
}

// Leading zeros are accepted, and the rejected text is quoted in the EConvertError message.
// StrToIntDef returns the default for an empty text.
void TestPaths::strictConversion()
{
    QCOMPARE(StrToInt("00123"), 123);
    // The flag makes the test fail when StrToInt returns instead of throwing.
    bool thrown = false;
    try {
        StrToInt("12a");
    } catch (const EConvertError& e) {
        thrown = true;
        QCOMPARE(e.Message(), QString("'12a' - недопустимое целое значение"));
    }
    QVERIFY(thrown);
    QCOMPARE(StrToIntDef("", 5), 5);
}

// "mm" is read as the month in a date format and as the minute in a time format; "h" is unpadded,
// giving "9:07:04".
void TestPaths::dateFormats_data()
{
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("timeFormat");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("start-up formats") << "dd.mm.yy" << "hh:mm" << "05.03.26" << "09:07";
    QTest::newRow("enrolment formats") << "yymmdd" << "hhmm" << "260305" << "0907";
    QTest::newRow("defaults") << "dd.mm.yyyy" << "h:mm:ss" << "05.03.2026" << "9:07:04";
}

void TestPaths::dateFormats()
{
    QFETCH(QString, dateFormat);
    QFETCH(QString, timeFormat);
    QFETCH(QString, date);
    QFETCH(QString, time);
    // The writes go through the reference FormatSettings() returns, so they hold for the DateToStr
    // and TimeToStr calls that follow.
    FormatSettings().ShortDateFormat = dateFormat;
    FormatSettings().LongTimeFormat = timeFormat;
    QCOMPARE(DateToStr(QDate(2026, 3, 5)), date);
    QCOMPARE(TimeToStr(QTime(9, 7, 4)), time);
    QDate back;
    // Only the dotted formats are read back here; for "yymmdd" no read-back is attempted.
    if (dateFormat.contains('.')) {
        QVERIFY(TryStrToDate(date, back));
        QCOMPARE(back, QDate(2026, 3, 5));
    }
}

PELMAR_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
