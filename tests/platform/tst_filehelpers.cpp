// File helpers: copies, moves and deletes by extension, one file into a
// folder (also cut short), file sizes, version numbers, days of the year,
// unpacking received archives (fixtures, damaged and hostile ones) and
// packing letters.

#include "archivemaker.h"
#include "demoworkspace.h"
#include "platform/filehelpers.h"
#include "platform/filechange.h"
#include "platform/archives.h"
#include "platform/msgbox.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testfiles.h"
#include "shownoutcome.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <csignal>
#include <optional>

using pelmartest::FileSizeLimit;
using pelmartest::listing;
using pelmartest::randomBytes;
using pelmartest::shownTexts;
using pelmartest::Workspace;
using pelmartest::ZipMember;

namespace {

// Every file below a folder ("name:size"), hidden ones too, sorted; links as
// "name@".
QStringList tree(const QString& dir, bool sizes = true)
{
    QStringList out;
    // The iterator lists files only, never folders, so an empty folder does not show here;
    // unpackFixtures adds empty folders separately. QDir::System is included so that special files
    // and broken links are listed too.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(dir);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = base.relativeFilePath(p);
        // A link is listed by name plus "@" and no size. Its size would be its target's, so a link
        // can never pass for an ordinary file in a comparison.
        if (it.fileInfo().isSymLink())
            out << rel + "@";
        else
            out << (sizes ? rel + ":" + QString::number(it.fileInfo().size()) : rel);
    }
    // Sorting makes the result independent of the order in which the iterator walks the disk, so
    // whole lists can be compared with QCOMPARE.
    out.sort();
    return out;
}

// Clears every write bit and keeps the read bits. A folder also keeps owner execute, so it can
// still be entered and its entries looked up. A copy into it then fails for lack of write
// permission rather than for lack of access.
void setReadOnly(const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
                                    | (QFileInfo(path).isDir() ? QFileDevice::ExeOwner : QFileDevice::Permissions()));
}

// Hides every outside program while the object lives.
class NoPrograms {
public:
    // PATH is saved and replaced by a folder that does not exist, so a lookup of an outside
    // program by name finds nothing. Use it as a scoped object, because only the destructor puts
    // the saved PATH back.
    NoPrograms() : m_path(qgetenv("PATH")) { qputenv("PATH", "/nonexistent"); }
    ~NoPrograms() { qputenv("PATH", m_path); }

private:
    // The PATH value in force when the object was made; the destructor restores it unchanged.
    QByteArray m_path;
};

} // namespace

// A Qt Test class. Each slot ending in _data fills the table for the slot of the same name, and
// QTest runs that slot once per row, with QFETCH reading the row's columns.
class TestFileHelpers : public QObject {
    Q_OBJECT
private slots:
    // With SIGXFSZ ignored, a write beyond the process file size limit fails with an error instead
    // of ending the whole test process. cutCopyLeavesBothSides relies on this under its
    // FileSizeLimit.
    void initTestCase() { std::signal(SIGXFSZ, SIG_IGN); }
    // Runs before every test function, so hooks set by one test cannot carry over into the next.
    void init() { pelmartest::resetHooks(); }

    void copyFilesByMask_data();
    void copyFilesByMask();
    void namesWithBackslashesAreNoFilesOfTheFolder();
    void copyFileTo_data();
    void copyFileTo();
    void copyErrors_data();
    void copyErrors();
    void cutCopyLeavesBothSides();
    void deleteFilesByMask_data();
    void deleteFilesByMask();
    void fileSize_data();
    void fileSize();
    void version_data();
    void version();
    void dayOfYear_data();
    void dayOfYear();

    void unpackFixtures_data();
    void unpackFixtures();
    void unpackRefusesEscapingNames_data();
    void unpackRefusesEscapingNames();
    void unpackNeverWritesThroughLinks();
    void unpackDamagedKeepsOldFiles_data();
    void unpackDamagedKeepsOldFiles();
    void unpackIntoTheSuppliersFolder_data();
    void unpackIntoTheSuppliersFolder();
    void unpackFailureNamesTheReason_data();
    void unpackFailureNamesTheReason();
    void unpackMaskAndOtherFiles();
    void unpackWithoutUnpacker();
    void unpackHostile_data();
    void unpackHostile();

    void unpackNeedsRoom_data();
    void unpackNeedsRoom();
    void unpackKilledIsCompletedOrUndone_data();
    void unpackKilledIsCompletedOrUndone();
    void packFiles_data();
    void packFiles();
};

// Each row lists the files made in src/, the extension passed, whether to move, and the source and
// target folders in their stored form. It also gives the count expected back and the sorted file
// lists expected in the source and the target afterwards.
void TestFileHelpers::copyFilesByMask_data()
{
    QTest::addColumn<QStringList>("files"); // in src/; "x/" makes a folder
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("leftInSource");
    QTest::addColumn<QStringList>("inTarget");

    // Moving with "otk" takes only the two .otk files and leaves c.izv behind. The return value
    // counts the files handled, so it is 2.
    QTest::newRow("refusals moved, the notice stays")
        << QStringList{"a.otk", "b.otk", "c.izv"} << "otk" << true << "src/" << "dst/" << 2 << QStringList{"c.izv"}
        << QStringList{"a.otk", "b.otk"};
    // "*" matches every file, README without an extension included. A copy leaves all three in src
    // as well, so the count is 3.
    QTest::newRow("every file, also one without extension")
        << QStringList{"a.otk", "README", "c.izv"} << "*" << false << "src/" << "dst/" << 3
        << QStringList{"README", "a.otk", "c.izv"} << QStringList{"README", "a.otk", "c.izv"};
    // The extension is compared ignoring letter case, so "otk" matches A.OTK and moves it, and src
    // is left empty.
    QTest::newRow("letter case of the extension ignored")
        << QStringList{"A.OTK"} << "otk" << true << "src/" << "dst/" << 1 << QStringList() << QStringList{"A.OTK"};
    // A dot file is not taken, and a folder whose name matches the mask (sub.otk) is not a file.
    // The count is 0 and .x.otk stays in src.
    QTest::newRow("hidden files and folders are not files to copy")
        << QStringList{".x.otk", "sub.otk/"} << "otk" << true << "src/" << "dst/" << 0 << QStringList{".x.otk"}
        << QStringList();
    // An empty source folder name copies nothing and returns 0; the next row shows the same for an
    // empty target name.
    QTest::newRow("empty source folder") << QStringList{"a.otk"} << "otk" << true << "" << "dst/" << 0
                                         << QStringList{"a.otk"} << QStringList();
    QTest::newRow("empty target folder") << QStringList{"a.otk"} << "otk" << true << "src/" << "" << 0
                                         << QStringList{"a.otk"} << QStringList();
    // A move onto its own folder returns 0 and must not delete the source as if it had been moved
    // away. The file stays with its content, checked below because the target is src.
    QTest::newRow("moved onto itself: nothing lost")
        << QStringList{"a.otk"} << "otk" << true << "src/" << "src/" << 0 << QStringList{"a.otk"}
        << QStringList{"a.otk"};
    // The backslash form with a leading ".\\" is what StoredPath and ToLocal turn into a local
    // path before the call.
    QTest::newRow("stored form of the folders, converted where read")
        << QStringList{"a.otk"} << "otk" << true << ".\\src\\" << ".\\dst\\" << 1 << QStringList()
        << QStringList{"a.otk"};
}

void TestFileHelpers::copyFilesByMask()
{
    QFETCH(QStringList, files);
    QFETCH(QString, ext);
    QFETCH(bool, move);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, count);
    QFETCH(QStringList, leftInSource);
    QFETCH(QStringList, inTarget);

    Workspace ws;
    ws.mkdir("src");
    ws.mkdir("dst");
    // An entry ending in "/" becomes a folder. Any other entry becomes a file whose content is its
    // own name, so the target check can tell which file arrived where.
    for (const QString& f : files) {
        if (f.endsWith('/'))
            ws.mkdir("src/" + f);
        else
            ws.writeBytes("src/" + f, f.toUtf8());
    }
    // Callers convert stored folders where they read them.
    QCOMPARE(CopyFilesByMask(ToLocal(StoredPath(source)), ToLocal(StoredPath(target)), ext, move), count);
    // Hidden files are listed for the source, so the dot-file row can show that .x.otk stayed
    // behind. Folders are not listed, so sub.otk never appears.
    QCOMPARE(QDir(ws.file("src")).entryList(QDir::Files | QDir::Hidden, QDir::Name), leftInSource);
    // Only the move-onto-itself row names src/ as its target; every other row is checked in dst.
    const QString targetDir = target == "src/" ? "src" : "dst";
    QCOMPARE(QDir(ws.file(targetDir)).entryList(QDir::Files, QDir::Name), inTarget);
    // Content equal to the file's name proves that each target file is the right one, and not
    // empty or swapped with another.
    for (const QString& f : inTarget)
        QCOMPARE(ws.readBytes(targetDir + "/" + f), f.toUtf8());
}

// On this system a backslash may stand in a file name; to the program's stored paths
// it is a separator, so such a name from a folder (the supplier's, on the
// folder road) would lead out of the folder it is copied into.
void TestFileHelpers::namesWithBackslashesAreNoFilesOfTheFolder()
{
    Workspace ws;
    ws.mkdir("a/src");
    ws.mkdir("dst");
    // A file whose name contains a literal backslash. Read with the backslash as a separator, this
    // name would climb one folder up out of wherever it was placed.
    ws.writeBytes("a/src/..\\x.otk", "named");
    ws.writeBytes("a/x.otk", "outside the source");
    ws.writeBytes("a/src/ok.otk", "ok");
    // Only ok.otk is moved and counted, giving 1; the backslash name is neither moved nor counted.
    QCOMPARE(CopyFilesByMask(LocalPath("a/src/"), LocalPath("dst/"), "otk", true), 1);
    // dst/..\x.otk, read with the backslash as a separator, would be x.otk at the top of the
    // workspace. Its absence shows that the name did not lead out of dst.
    QVERIFY(!QFile::exists(ws.file("x.otk")));
    // a/x.otk is what src/..\x.otk would name. Its unchanged content shows the file outside the
    // source was neither read as a member nor overwritten.
    QCOMPARE(ws.readBytes("a/x.otk"), QByteArray("outside the source"));
    QCOMPARE(QDir(ws.file("dst")).entryList(QDir::Files), QStringList{"ok.otk"});
    // After the move, nothing is offered as a file of the source folder: ok.otk has gone, and the
    // backslash name is not listed either.
    QCOMPARE(ListFiles(LocalPath("a/src/"), "*.*"), QStringList());
}

void TestFileHelpers::copyFileTo_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("oldTarget"); // "text" or "name=text"; empty: no file there
    QTest::addColumn<bool>("targetReadOnly");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("sourceStays");
    QTest::addColumn<QString>("targetAfter"); // empty: no file there

    // The source is always Upd/PUpdate.exe with the text "new", written in copyFileTo. A result of
    // 1 means the file was placed; 0 means nothing was placed.
    QTest::newRow("updater moved into the program folder")
        << "Upd/PUpdate.exe" << "Prog/" << true << "" << false << 1 << false << "new";
    QTest::newRow("a copy keeps the source") << "Upd/PUpdate.exe" << "Prog/" << false << "" << false << 1 << true
                                             << "new";
    QTest::newRow("an older target is replaced") << "Upd/PUpdate.exe" << "Prog/" << true << "old" << false << 1
                                                 << false << "new";
    // A read-only old target makes the move fail. It returns 0, the source still exists, and the
    // target keeps the text "old".
    QTest::newRow("a locked target: source stays, target unchanged")
        << "Upd/PUpdate.exe" << "Prog/" << true << "old" << true << 0 << true << "old";
    // The target folder is absent, so the call returns 0 and the source is kept; no file exists in
    // Prog afterwards.
    QTest::newRow("no such target folder") << "Upd/PUpdate.exe" << "Nowhere/" << true << "" << false << 0 << true
                                           << "";
    // The source name is matched ignoring letter case, so Upd/pupdate.EXE finds PUpdate.exe.
    QTest::newRow("letter case of the name ignored")
        << "Upd/pupdate.EXE" << "Prog/" << true << "" << false << 1 << false << "new";
    // An old PUPDATE.EXE is replaced rather than left beside a new PUpdate.exe; copyFileTo checks
    // that exactly one file remains in Prog.
    QTest::newRow("the target in other letter case is replaced")
        << "Upd/PUpdate.exe" << "Prog/" << true << "PUPDATE.EXE=old" << false << 1 << false << "new";
    QTest::newRow("no folder") << "Upd/PUpdate.exe" << "" << true << "" << false << 0 << true << "";
    QTest::newRow("no such file") << "Upd/Other.exe" << "Prog/" << true << "" << false << 0 << true << "";
}

void TestFileHelpers::copyFileTo()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, move);
    QFETCH(QString, oldTarget);
    QFETCH(bool, targetReadOnly);
    QFETCH(int, result);
    QFETCH(bool, sourceStays);
    QFETCH(QString, targetAfter);

    Workspace ws;
    ws.writeBytes("Upd/PUpdate.exe", "new");
    // The source is given owner execute, so the last check can see that the bit was carried to the
    // placed file.
    QFile::setPermissions(ws.file("Upd/PUpdate.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ws.mkdir("Prog");
    // "name=text" gives the old file its name, and plain text uses PUpdate.exe. section('=', -1)
    // is the text after the last '=', which is the whole string when there is no '='.
    const QString oldName = oldTarget.contains('=') ? oldTarget.section('=', 0, 0) : "PUpdate.exe";
    if (!oldTarget.isEmpty())
        ws.writeBytes("Prog/" + oldName, oldTarget.section('=', -1).toUtf8());
    if (targetReadOnly)
        setReadOnly(ws.file("Prog/" + oldName));
    // The paths are passed as the rows write them, relative to the current folder.
    QCOMPARE(CopyFileTo(path, folder, move), result);
    QCOMPARE(QFile::exists(ws.file("Upd/PUpdate.exe")), sourceStays);
    // one updater in the folder, whatever the letter case of its name
    const QStringList inTarget = tree(ws.file("Prog"), false);
    QCOMPARE(inTarget.size(), targetAfter.isEmpty() ? 0 : 1);
    if (targetAfter.isEmpty())
        return;
    // The name is compared in lower case because a replaced PUPDATE.EXE may keep either spelling.
    QCOMPARE(inTarget.first().toLower(), QString("pupdate.exe"));
    QCOMPARE(QString::fromUtf8(ws.readBytes("Prog/" + inTarget.first())), targetAfter);
    // a copied program stays a program
    if (targetAfter == "new")
        QVERIFY(QFileInfo(ws.file("Prog/" + inTarget.first())).permissions() & QFile::ExeOwner);
}

// Each row expects CopyOneFile to return false and to put the given code into its error
// out-parameter.
void TestFileHelpers::copyErrors_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("code");
    QTest::newRow("no such file") << "nope.txt" << "out/nope.txt" << 2;
    QTest::newRow("no such source folder") << "nodir/a.txt" << "out/a.txt" << 3;
    QTest::newRow("no such target folder") << "a.txt" << "nodir/a.txt" << 3;
    QTest::newRow("read-only target") << "a.txt" << "ro.txt" << 5;
    QTest::newRow("read-only target folder") << "a.txt" << "rodir/a.txt" << 5;
    // "./a.txt" names the source itself in another spelling. The copy is refused, and a.txt keeps
    // its content, as copyErrors checks.
    QTest::newRow("onto itself") << "a.txt" << "./a.txt" << 32;
}

void TestFileHelpers::copyErrors()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, code);
    Workspace ws;
    ws.writeBytes("a.txt", "abc");
    ws.writeBytes("ro.txt", "old");
    ws.mkdir("out");
    // ro.txt and rodir become read-only; rodir keeps owner execute (see setReadOnly), so only the
    // write itself is denied.
    setReadOnly(ws.file("ro.txt"));
    setReadOnly(ws.mkdir("rodir"));
    int error = 0;
    QVERIFY(!CopyOneFile(source, target, &error));
    QCOMPARE(error, code);
    QCOMPARE(ws.readBytes("a.txt"), QByteArray("abc"));
    QCOMPARE(ws.readBytes("ro.txt"), QByteArray("old"));
    // Only the two files written at the start exist anywhere, so no half-written target and no
    // work file was left. tree lists files only, so the empty out and rodir folders do not appear.
    QCOMPARE(tree(ws.path(), false), QStringList({"a.txt", "ro.txt"}));
}

void TestFileHelpers::cutCopyLeavesBothSides()
{
    Workspace ws;
    // 300000 random bytes, far above the 64 * 1024 byte limit set below, so no complete write of
    // this file can succeed inside that block.
    const QByteArray order = randomBytes(300000, 7);
    ws.writeBytes("Ord/00012z001.txt", order);
    ws.writeBytes("Supplier/Orders/00012z001.txt", "old");
    int error = 0;
    {
        // The scoped FileSizeLimit is in force only inside this block, for both calls.
        FileSizeLimit limit(64 * 1024);
        // Both the single-file copy and the move into the folder must fail. The move returns 0.
        QVERIFY(!CopyOneFile("Ord/00012z001.txt", "Supplier/Orders/00012z001.txt", &error));
        QCOMPARE(CopyFileTo("Ord/00012z001.txt", "Supplier/Orders/", true), 0);
    }
    // The code from the failed CopyOneFile, kept after the block ends.
    QCOMPARE(error, 112);
    // Both sides stay whole. The source keeps all 300000 bytes although the second call was a
    // move, and the old target keeps "old".
    QCOMPARE(ws.readBytes("Ord/00012z001.txt"), order);
    QCOMPARE(ws.readBytes("Supplier/Orders/00012z001.txt"), QByteArray("old"));
    // No partial file or work file remains beside the old target.
    QCOMPARE(tree(ws.file("Supplier/Orders"), false), QStringList{"00012z001.txt"});
}

void TestFileHelpers::deleteFilesByMask_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("left");
    // "txt" deletes a.txt and b.TXT, letter case ignored, giving 2. The dot file, c.doc and the
    // folder sub.txt stay.
    QTest::newRow("by extension") << "d/" << "txt" << 2 << QStringList{".h.txt", "c.doc", "sub.txt"};
    // "*" deletes a.txt, b.TXT and c.doc, giving 3. The hidden file and the folder still stay.
    QTest::newRow("every file") << "d/" << "*" << 3 << QStringList{".h.txt", "sub.txt"};
    // With no folder named, the call returns 0 and nothing is deleted.
    QTest::newRow("no folder") << "" << "*" << 0 << QStringList{".h.txt", "a.txt", "b.TXT", "c.doc", "sub.txt"};
}

void TestFileHelpers::deleteFilesByMask()
{
    QFETCH(QString, folder);
    QFETCH(QString, ext);
    QFETCH(int, count);
    QFETCH(QStringList, left);
    Workspace ws;
    for (const char* f : {"d/a.txt", "d/b.TXT", "d/c.doc", "d/.h.txt"})
        ws.writeBytes(f, "x");
    ws.mkdir("d/sub.txt");
    QCOMPARE(DeleteFilesByMask(LocalPath(folder), ext), count);
    // Hidden entries and folders are listed, so the check shows that .h.txt and sub.txt were left
    // alone.
    QCOMPARE(QDir(ws.file("d")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), left);
}

void TestFileHelpers::fileSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("size");
    QTest::newRow("a file") << "Ord/a.txt" << qint64(5);
    // The name is matched ignoring letter case, so Ord/A.TXT finds a.txt and gives 5.
    QTest::newRow("letter case ignored") << "Ord/A.TXT" << qint64(5);
    QTest::newRow("stored form, converted where read") << ".\\Ord\\a.txt" << qint64(5);
    // The mask matches only a.txt here, so the first match gives its 5 bytes.
    QTest::newRow("a mask takes the first match") << "Ord/*.txt" << qint64(5);
    QTest::newRow("an empty file") << "Ord/e.dat" << qint64(0);
    // No such file gives -1, which differs from the 0 returned for an existing empty file.
    QTest::newRow("no such file") << "Ord/b.txt" << qint64(-1);
    QTest::newRow("a mask without a match") << "Ord/*.rar" << qint64(-1);
}

void TestFileHelpers::fileSize()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    Workspace ws;
    ws.writeBytes("Ord/a.txt", "12345");
    ws.writeBytes("Ord/e.dat", "");
    // Callers convert a stored path where they read it.
    QCOMPARE(GetFileSizeOf(ToLocal(StoredPath(path))), size);
}

void TestFileHelpers::version_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    // The parts 4, 1, 0 and 7 give 4107. Fewer than four parts, or a letter among them, gives 0.
    QTest::newRow("four numbers") << "4.1.0.7" << 4107;
    QTest::newRow("two numbers") << "4.1" << 0;
    // Text after the four numbers is ignored.
    QTest::newRow("text after the numbers") << "4.1.0.7 beta" << 4107;
    QTest::newRow("a letter in between") << "4.x.0.7" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestFileHelpers::version()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(VersionNumberOf(text), number);
    // GetProgramVersion fills the given string with the version text of this build and returns its
    // number, which must agree with VersionNumberOf of that text.
    QString own;
    QCOMPARE(GetProgramVersion(own), 4107);
    QCOMPARE(own, QString("4.1.0.7"));
}

void TestFileHelpers::dayOfYear_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("day");
    QTest::newRow("1 January") << QDate(2006, 1, 1) << 1;
    // 2004 is a leap year: 31 + 29 + 1 = 61. In the common year 2006, 31 + 28 + 1 = 60.
    QTest::newRow("1 March of a leap year") << QDate(2004, 3, 1) << 61;
    QTest::newRow("1 March of a common year") << QDate(2006, 3, 1) << 60;
    // 2000 is divisible by 400 and so is a leap year with 366 days. 1900 is divisible by 100 but
    // not by 400, so its last day is 365.
    QTest::newRow("31 December 2000") << QDate(2000, 12, 31) << 366;
    QTest::newRow("31 December 1900") << QDate(1900, 12, 31) << 365;
}

void TestFileHelpers::dayOfYear()
{
    QFETCH(QDate, date);
    QFETCH(int, day);
    QCOMPARE(DayOfYear(date), day);
}

void TestFileHelpers::unpackFixtures_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("files");
    // A received RAR archive keeps its folders (empty ones too, as "name/"),
    // a ZIP archive lands flat; links are never made.
    QTest::newRow("RAR 4 stored, with a link")
        << "rar/rar.rar" << QStringList{"test.txt:20", "testdir/test.txt:20", "testemptydir/"};
    // The Windows shortcut is an ordinary 441-byte file inside the archive, so it is unpacked like
    // any other file.
    QTest::newRow("RAR 4 made on Windows")
        << "rar/rar_windows.rar"
        << QStringList{"test.txt:16", "testdir/test.txt:16", "testemptydir/", "testshortcut.lnk:441"};
    QTest::newRow("RAR 4 Unicode names")
        << "rar/rar_unicode.rar"
        << QStringList{"abcdefghijklmnopqrsテスト.txt:16", "表だよ/新しいフォルダ/新規テキスト ドキュメント.txt:0",
                       "表だよ/漢字長いファイル名long-filename-in-漢字.txt:5"};
    QTest::newRow("RAR 4 best compression")
        << "rar/rar_compress_best.rar"
        << QStringList{"LibarchiveAddingTest.html:20111", "testdir/LibarchiveAddingTest.html:20111",
                       "testdir/test.txt:20", "testemptydir/"};
    // A single member of 20131111 bytes.
    QTest::newRow("RAR 4 member over many blocks")
        << "rar/rar_multi_lzss_blocks.rar" << QStringList{"multi_lzss_blocks_test.txt:20131111"};
    QTest::newRow("RAR 5 stored") << "rar/rar5_stored.rar" << QStringList{"helloworld.txt:29"};
    QTest::newRow("RAR 5 compressed") << "rar/rar5_compressed.rar" << QStringList{"test.bin:1200"};
    QTest::newRow("RAR 5 Cyrillic name")
        << "rar/rar5-cyrillic-name.rar" << QStringList{"price.dbf:4096", "readme.txt:7", "Прайс.txt:8"};
    // Member names stored in code page 866 must come out as proper Cyrillic file names.
    QTest::newRow("ZIP with DOS names") << "cp866-names.zip"
                                        << QStringList{"Накладная 01234.dbf:2560", "Прайс.txt:8"};
}

void TestFileHelpers::unpackFixtures()
{
    QFETCH(QString, archive);
    QFETCH(QStringList, files);
    const QString fixtures = pelmartest::fixturesDir();
    // Without the shared fixtures the row is skipped, not failed.
    if (fixtures.isEmpty())
        QSKIP("The shared fixtures folder is absent (set PELMAR_FIXTURES to it)");
    Workspace ws;
    ws.mkdir("out");
    // UnpackArchive, passed through pelmartest::shown, must return 1, and no message text may have
    // been collected.
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath(QDir(fixtures).filePath(archive)), LocalPath("out/"))), 1);
    QCOMPARE(shownTexts(), QStringList());
    files.sort();
    QStringList found = tree(ws.file("out"));
    // Folders with no entries are added as "name/" because tree reports only files. A folder that
    // holds only subfolders is not empty and is not added.
    QDirIterator empty(ws.file("out"), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (empty.hasNext())
        if (QDir(empty.next()).isEmpty())
            found << QDir(ws.file("out")).relativeFilePath(empty.filePath()) + "/";
    found.sort();
    QCOMPARE(found, files);
    // No entry whose name contains ".unpack", hidden ones included, may remain in the target after
    // a successful unpacking.
    QCOMPARE(QDir(ws.file("out")).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).filter(".unpack"),
             QStringList());
}

void TestFileHelpers::unpackRefusesEscapingNames_data()
{
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<bool>("throughUnar");
    // An absolute member name that points into the system temporary folder, encoded the way the
    // file system encodes names.
    const QByteArray absolute = QFile::encodeName(QDir::tempPath() + "/pelmar-abs-member.txt");
    // Each case pairs a harmless member with one that would land outside the target. The whole
    // archive must be refused, so not even ok.txt is written.
    const QList<QPair<const char*, QByteArrayList>> cases{
        {"climbs out", {"ok.txt", "../x.txt"}},
        {"climbs out from a folder", {"ok.txt", "sub/../../x.txt"}},
        {"climbs out with backslashes", {"ok.txt", "..\\x.txt"}},
        {"absolute", {"ok.txt", absolute}},
        {"drive letter", {"ok.txt", "c:/x.txt"}},
    };
    // Every case runs twice: once through the in-process ZIP reader and once through the external
    // unar program.
    for (const auto& c : cases) {
        QTest::addRow("%s, in process", c.first) << c.second << false;
        QTest::addRow("%s, through unar", c.first) << c.second << true;
    }
}

void TestFileHelpers::unpackRefusesEscapingNames()
{
    QFETCH(QByteArrayList, names);
    QFETCH(bool, throughUnar);
    // Only the unar rows need the program, so the in-process rows still run without it.
    if (throughUnar && ResolveProgram("unar").isEmpty())
        QSKIP("unar is not installed");
    Workspace ws;
    ws.writeBytes("in/out/old.txt", "old");
    QList<ZipMember> members;
    // Each member holds "data of " plus its own name.
    for (const QByteArray& n : names)
        members.append({n, "data of " + n, {}});
    QVERIFY(pelmartest::WriteZip(ws.file("in/hostile.zip"), members));
    const QString outside = QDir::tempPath() + "/pelmar-abs-member.txt";
    // Removes anything left by an earlier run, so the existence check after the unpacking reflects
    // this run only.
    QFile::remove(outside);

    const QString target = ws.file("in/out");
    // The two archives functions are called directly, so the kind of result can be checked, not
    // just the return value.
    const archives::Outcome o = throughUnar ? archives::UnpackWithUnar(ws.file("in/hostile.zip"), target)
                                            : archives::UnpackZip(ws.file("in/hostile.zip"), target);
    QCOMPARE(int(o.result), int(archives::Result::Refused));
    // The workspace holds only the archive and the old file. ok.txt was not written, and old.txt
    // is untouched.
    QCOMPARE(tree(ws.path(), false), QStringList({"in/hostile.zip", "in/out/old.txt"}));
    QVERIFY(!QFile::exists(outside));

    // the same through the file helper: reported, nothing written
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath("in/hostile.zip"), LocalPath("in/out/"))), 0);
    // The same refusal reached through UnpackArchive returns 0 and shows exactly this one message,
    // which names the archive.
    QCOMPARE(shownTexts(), QStringList{"Невозможно открыть файл in/hostile.zip: архив содержит недопустимые имена файлов."});
    QCOMPARE(tree(ws.path(), false), QStringList({"in/hostile.zip", "in/out/old.txt"}));
}

void TestFileHelpers::unpackNeverWritesThroughLinks()
{
    Workspace ws;
    const QString outside = ws.mkdir("outside");
    // lnk is a link member pointing at the outside folder, and lnk/evil.txt would pass through it
    // if the link were made.
    QVERIFY(pelmartest::WriteZip(ws.file("links.zip"), {{"ok.txt", "fine", {}},
                                                       {"lnk", {}, QFile::encodeName(outside)},
                                                       {"lnk/evil.txt", "evil", {}}}));
    // In process: the link is not made, and the member below it lands flat.
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath("links.zip"), LocalPath("out/"))), 1);
    // Both regular members land flat in out with 4 bytes each, so evil.txt ends up in out itself.
    QCOMPARE(tree(ws.file("out")), QStringList({"evil.txt:4", "ok.txt:4"}));
    QVERIFY(!QFileInfo(ws.file("out/lnk")).isSymLink());
    // The outside folder stays empty, so nothing was written through the link.
    QCOMPARE(tree(outside), QStringList());

    // Through unar a member below a link refuses the archive.
    if (ResolveProgram("unar").isEmpty())
        QSKIP("unar is not installed");
    // out2 is not made beforehand. tree of a missing folder is empty too, so the next check holds
    // whether or not unar created it.
    const archives::Outcome o = archives::UnpackWithUnar(ws.file("links.zip"), ws.file("out2"));
    QCOMPARE(int(o.result), int(archives::Result::Refused));
    QCOMPARE(tree(ws.file("out2")), QStringList());
    QCOMPARE(tree(outside), QStringList());
}

void TestFileHelpers::unpackDamagedKeepsOldFiles_data()
{
    QTest::addColumn<QString>("kind");
    // The kind picks the source bytes, a ZIP written here for zip-* and a fixture for rar-*, and
    // the damage: "cut" keeps the first half, "flip" inverts 16 bytes, and "text" replaces
    // everything.
    QTest::newRow("ZIP cut short") << "zip-cut";
    QTest::newRow("ZIP with a damaged member") << "zip-flip";
    QTest::newRow("not an archive at all") << "zip-text";
    QTest::newRow("RAR cut short") << "rar-cut";
    QTest::newRow("RAR with a damaged member") << "rar-flip";
}

void TestFileHelpers::unpackIntoTheSuppliersFolder_data()
{
    QTest::addColumn<QString>("archive");
    // The extension picks the road: .ZIP is unpacked in process and .RAR through unar. Both files
    // hold ZIP bytes.
    QTest::newRow("in process") << "WARES.ZIP";
    QTest::newRow("through unar") << "WARES.RAR";
}

void TestFileHelpers::unpackIntoTheSuppliersFolder()
{
    // A folder in the supplier's folder is reached through its descriptor,
    // by this program and by the unpacker it starts.
    QFETCH(QString, archive);
    if (archive.endsWith(".RAR") && ResolveProgram("unar").isEmpty())
        QSKIP("unar is not installed");
    Workspace ws;
    ws.mkdir("Supplier/in");
    QVERIFY(pelmartest::WriteZip(ws.file("Supplier/in/" + archive), {{"WaresCus.txt", "new", {}}}));
    // Supplier is a guarded root only around the call and is cleared right after, so later calls
    // run without it.
    nofollow::SetGuardedRoots({"Supplier"});
    // The archive is unpacked into the very folder that holds it, inside the guarded root.
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath("Supplier/in/" + archive), LocalPath("Supplier/in/"))), 1);
    nofollow::SetGuardedRoots({});
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(ws.readBytes("Supplier/in/WaresCus.txt"), QByteArray("new"));
}

void TestFileHelpers::unpackFailureNamesTheReason_data()
{
    QTest::addColumn<QStringList>("setup"); // {home}: a folder outside the workspace
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");

    // The set-up lines used here: "dir:" makes a folder, "name=text" writes a file,
    // "zip:path=member:text|member:text" writes an archive, and "link:path=target" makes a link.
    QTest::newRow("the archive is missing")
        << QStringList{"dir:in"} << "in/w.zip" << "out/" << "Невозможно открыть файл in/w.zip: файл не найден.";
    QTest::newRow("the archive is damaged")
        << QStringList{"in/w.zip=PK garbage", "dir:out"} << "in/w.zip" << "out/"
        << "Невозможно открыть файл in/w.zip: архив повреждён.";
    // w.zip is made in the home folder, and Supplier/w.zip links to it. With Supplier guarded, the
    // link is skipped and reported.
    QTest::newRow("the archive in the supplier's folder is a link")
        << QStringList{"zip:{home}/w.zip=a.txt:new", "dir:Supplier", "link:Supplier/w.zip={home}/w.zip", "dir:out"}
        << "Supplier/w.zip" << "out/"
        << "Невозможно распаковать файл Supplier/w.zip: ссылка в папке поставщика пропущена.";
    // Here the target Supplier/in is a link to the home folder. The archive holds .bashrc, which
    // must not reach home; the last check in unpackFailureNamesTheReason lists home.
    QTest::newRow("the target folder in the supplier's folder is a link")
        << QStringList{"dir:in", "zip:in/w.zip=.bashrc:evil|a.txt:new", "dir:Supplier", "link:Supplier/in={home}"}
        << "in/w.zip" << "Supplier/in/"
        << "Невозможно распаковать файл in/w.zip: ссылка в папке поставщика пропущена.";
}

void TestFileHelpers::unpackFailureNamesTheReason()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, archive);
    QFETCH(QString, target);
    QFETCH(QString, message);
    // A temporary folder outside the workspace, removed when the object goes.
    QTemporaryDir home;
    Workspace ws;
    for (QString& line : setup)
        line.replace("{home}", home.path());
    // a set-up line "zip:" writes below the workspace; an archive outside
    // is written there first, then moved
    for (QString& line : setup)
        if (line.startsWith("zip:" + home.path())) {
            // The path after "zip:" up to the first '='. The archive is made below the workspace
            // as outside.zip and then renamed to that path.
            const QString at = line.section('=', 0, 0).mid(4);
            pelmartest::ApplySetup(ws, {"zip:outside.zip=" + line.section('=', 1)});
            QVERIFY(QFile::rename(ws.file("outside.zip"), at));
            // Cleared lines are dropped below, so ApplySetup does not make this archive a second
            // time.
            line.clear();
        }
    setup.removeAll(QString());
    pelmartest::ApplySetup(ws, setup);
    nofollow::SetGuardedRoots({"Supplier"});
    // Every row fails, so UnpackArchive returns 0 and shows exactly the row's message.
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath(archive), LocalPath(target))), 0);
    nofollow::SetGuardedRoots({});
    QCOMPARE(shownTexts(), QStringList{message});
    // Home may hold w.zip, when a row put it there, and nothing else. This shows that nothing was
    // unpacked through a link into it.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QFile::exists(home.filePath("w.zip")) ? QStringList{"w.zip"} : QStringList());
}

void TestFileHelpers::unpackDamagedKeepsOldFiles()
{
    QFETCH(QString, kind);
    Workspace ws;
    // The price list already in place; every kind of damage must leave its "old" text as it is.
    ws.writeBytes("WaresCus.txt", "old");
    QByteArray bytes;
    QString name = "WARES.ZIP";
    if (kind.startsWith("zip")) {
        // 200000 random bytes do not compress, so the archive is mostly member data, and the
        // stretch at one third of its size falls inside it.
        QVERIFY(pelmartest::WriteZip(ws.file("good.zip"), {{"WaresCus.txt", randomBytes(200000, 7), {}}}));
        bytes = ws.readBytes("good.zip");
    } else {
        const QString fixtures = pelmartest::fixturesDir();
        if (fixtures.isEmpty())
            QSKIP("The shared fixtures folder is absent (set PELMAR_FIXTURES to it)");
        QFile f(fixtures + "/rar/rar_compress_best.rar");
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
        name = "WARES.RAR";
    }
    // For example, a 200000-byte archive that is cut keeps its first 100000 bytes. "flip" inverts
    // the 16 bytes starting at one third of the size.
    if (kind.endsWith("cut"))
        bytes.truncate(bytes.size() / 2);
    else if (kind.endsWith("flip"))
        for (int i = 0; i < 16; ++i)
            bytes[bytes.size() / 3 + i] = char(~bytes[bytes.size() / 3 + i]);
    else
        bytes = "Не архив\r\n";
    // The chosen name is WARES.ZIP, or WARES.RAR for fixture bytes. good.zip is removed, so only
    // this file and the old list remain.
    ws.writeBytes(name, bytes);
    QFile::remove(ws.file("good.zip"));

    // Unpacks into the current folder, where WaresCus.txt already lies.
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath(name), LocalPath("./"))), 0);
    QCOMPARE(shownTexts(), QStringList{"Невозможно открыть файл " + name + ": архив повреждён."});
    QCOMPARE(ws.readBytes("WaresCus.txt"), QByteArray("old"));
    // Nothing else appears in the workspace: no partial member and no work file.
    QCOMPARE(tree(ws.path(), false), QStringList({name, "WaresCus.txt"}));
}

void TestFileHelpers::unpackMaskAndOtherFiles()
{
    Workspace ws;
    ws.mkdir("Doc");
    QVERIFY(pelmartest::WriteZip(ws.file("Doc/a.zip"), {{"a.txt", "A", {}}}));
    QVERIFY(pelmartest::WriteZip(ws.file("Doc/b.ZIP"), {{"b.txt", "B", {}}}));
    ws.writeBytes("Doc/news.txt", "news");
    // The mask matches a.zip and b.ZIP, letter case ignored. Both unpack beside the archives, and
    // news.txt is left untouched.
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath("Doc/*.zip"), LocalPath("Doc/"))), 1);
    QCOMPARE(tree(ws.file("Doc"), false), QStringList({"a.txt", "a.zip", "b.ZIP", "b.txt", "news.txt"}));
    // A mask with no match returns 1 and shows nothing.
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath("Doc/*.rar"), LocalPath("Doc/"))), 1); // nothing to unpack
    // A file that is not an archive, named directly, returns 0. As the next check shows, this too
    // is done without a message.
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath("Doc/news.txt"), LocalPath("Doc/"))), 0);
    QCOMPARE(shownTexts(), QStringList());
}

void TestFileHelpers::unpackWithoutUnpacker()
{
    Workspace ws;
    // Only the .RAR name matters here, because the unpacker is never found.
    ws.writeBytes("WARES.RAR", "Rar!");
    int r = 0;
    {
        // PATH is hidden only for this call.
        NoPrograms hidden;
        r = pelmartest::shown(UnpackArchive(LocalPath("WARES.RAR"), LocalPath("./")));
    }
    QCOMPARE(r, 0);
    const QString dir = QDir::current().absolutePath();
    // The message is LaunchErrorText for code 2 and the full command line, in which both the
    // output folder and the archive are absolute paths within the current folder.
    QCOMPARE(shownTexts(),
             QStringList{LaunchErrorText(2, QString("unar -f -D -nr -k skip -o %1 %1/WARES.RAR").arg(dir))});
}

void TestFileHelpers::unpackHostile_data()
{
    // ".ZIP" is unpacked in process, ".RAR" through unar (which takes the
    // ZIP inside by its content and keeps the modes stored with it).
    QTest::addColumn<QString>("archive");
    // "name=text", "name=text@755" (stored executable), "name=zeros:N" (N zero bytes)
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("before"); // set-up lines (see ApplySetup)
    QTest::addColumn<bool>("besideProgram"); // unpacked into the program's folder
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("after");      // the workspace but the archive (see listing)
    QTest::addColumn<QStringList>("executable"); // files that may be executable afterwards

    // A script that would create a file named ran if it were ever started. The end of
    // unpackHostile checks that no such file exists.
    const QString planted = "#!/bin/sh\ntouch ran\n";
    // 80 << 20 = 83886080 zero bytes in one member. This packs small, but every row that uses it
    // expects a refusal for the unpacked size.
    const QString bomb = "WaresCus.txt=zeros:" + QString::number(80 << 20);
    // unar keeps the stored modes, yet after unpacking none of these files may be executable: the
    // last column is empty.
    QTest::newRow("executable lsar and zip planted through unar")
        << "WARES.RAR" << QStringList{"lsar=" + planted + "@755", "zip=" + planted + "@755", "WaresCus.txt=new"}
        << QStringList() << false << 1 << "" << QStringList{"WaresCus.txt=new", "lsar=" + planted, "zip=" + planted}
        << QStringList();
    QTest::newRow("a plain LSAR planted in process")
        << "WARES.ZIP" << QStringList{"LSAR=plain", "WaresCus.txt=new"} << QStringList() << false << 1 << ""
        << QStringList{"LSAR=plain", "WaresCus.txt=new"} << QStringList();
    // Both members are stored as 0755, but only PUpdate.exe may keep its execute bits; readme.txt
    // loses them.
    QTest::newRow("an update: only the updater keeps its execute bits")
        << "upd4108.rar" << QStringList{"PUpdate.exe=MZ@755", "readme.txt=r@755"} << QStringList() << false << 1
        << "" << QStringList{"PUpdate.exe=MZ", "readme.txt=r"} << QStringList{"PUpdate.exe"};
    // This row unpacks into ProgramFolder(). A member named like the dial library, ignoring letter
    // case, refuses the archive with result 0.
    QTest::newRow("the dial library beside the program, in other letter case")
        << "WARES.ZIP" << QStringList{"WaresCus.txt=new", "LIBHELKA_0.SO=evil"} << QStringList() << true << 0
        << "Невозможно открыть файл %1: архив содержит недопустимые имена файлов." << QStringList() << QStringList();
    // A settings file in the archive is refused, and the existing Pelmar.ini keeps its text
    // "mine".
    QTest::newRow("the settings file in other letter case")
        << "WARES.ZIP" << QStringList{"WaresCus.txt=new", "PELMAR.INI=[Help]"} << QStringList{"Pelmar.ini=mine"}
        << false << 0 << "Невозможно открыть файл %1: архив содержит недопустимые имена файлов." << QStringList{"Pelmar.ini=mine"} << QStringList();
    QTest::newRow("the phonebook")
        << "WARES.RAR" << QStringList{"WaresCus.txt=new", "Phonebook.ini=[Zerengal]"} << QStringList() << false << 0
        << "Невозможно открыть файл %1: архив содержит недопустимые имена файлов." << QStringList() << QStringList();
    QTest::newRow("the program's record of a send cut short")
        << "WARES.ZIP" << QStringList{"WaresCus.txt=new", "PELMAR.~SO=./Ord/00123z001.txt"} << QStringList() << false
        << 0 << "Невозможно открыть файл %1: архив содержит недопустимые имена файлов." << QStringList() << QStringList();
    // A member in a folder with an upper-case name lands flat. It replaces the old file, which
    // keeps its existing spelling WaresCus.txt.
    QTest::newRow("a member in a folder and in other letter case replaces the price list")
        << "WARES.ZIP" << QStringList{"DATA\\WARESCUS.TXT=new"} << QStringList{"WaresCus.txt=old"} << false << 1 << ""
        << QStringList{"WaresCus.txt=new"} << QStringList();
    // Both old twins give way to one file, named WARESCUS.TXT, holding the first member's text.
    QTest::newRow("twins of the price list, in the folder and in the archive, give way to the first member")
        << "WARES.ZIP" << QStringList{"warescus.txt=first", "WARESCUS.TXT=new"}
        << QStringList{"WaresCus.txt=old", "WARESCUS.TXT=older"} << false << 1 << ""
        << QStringList{"WARESCUS.TXT=first"} << QStringList();
    // b.txt is a folder in the target, so that member cannot be placed. a.txt and c.txt keep "old"
    // as well, because the archive takes effect whole or not at all.
    QTest::newRow("one member cannot take its place: every old file stays")
        << "WARES.ZIP" << QStringList{"a.txt=new", "b.txt=new", "c.txt=new"}
        << QStringList{"a.txt=old", "dir:b.txt", "c.txt=old"} << false << 0 << "Невозможно открыть файл %1: нет доступа."
        << QStringList{"a.txt=old", "b.txt/", "c.txt=old"} << QStringList();
    // Through unar the folder sub stays, and the folder sub/b.txt blocks the member in the same
    // way.
    QTest::newRow("one member cannot take its place, through unar")
        << "WARES.RAR" << QStringList{"a.txt=new", "sub/b.txt=new", "c.txt=new"}
        << QStringList{"a.txt=old", "dir:sub/b.txt", "c.txt=old"} << false << 0
        << "Невозможно открыть файл %1: нет доступа." << QStringList{"a.txt=old", "c.txt=old", "sub/", "sub/b.txt/"}
        << QStringList();
    // sub is a file, so sub/b.txt has no folder to go into.
    QTest::newRow("a member's folder is a file there, through unar")
        << "WARES.RAR" << QStringList{"a.txt=new", "sub/b.txt=new"} << QStringList{"a.txt=old", "sub=file"} << false
        << 0 << "Невозможно открыть файл %1: папка не найдена." << QStringList{"a.txt=old", "sub=file"}
        << QStringList();
    // In process, members land flat, so :deep ends up at the top. Through unar (next row), the
    // folder sub is kept.
    QTest::newRow("names beginning with a colon are plain names, in process")
        << "WARES.ZIP" << QStringList{":top=t", "sub/:deep=d", "sub/ok.txt=ok"} << QStringList() << false << 1 << ""
        << QStringList{":deep=d", ":top=t", "ok.txt=ok"} << QStringList();
    QTest::newRow("names beginning with a colon are plain names, through unar")
        << "WARES.RAR" << QStringList{":top=t", "sub/:deep=d", "sub/ok.txt=ok"} << QStringList() << false << 1 << ""
        << QStringList{":top=t", "sub/", "sub/:deep=d", "sub/ok.txt=ok"} << QStringList();
    // A member named like the program's own temporary entries refuses the archive.
    QTest::newRow("a member bearing the program's temporary name")
        << "WARES.RAR" << QStringList{"WaresCus.txt=new", ".~pelmar-x.chg/journal=[]"}
        << QStringList{"WaresCus.txt=old"} << false << 0 << "Невозможно открыть файл %1: архив содержит недопустимые имена файлов."
        << QStringList{"WaresCus.txt=old"} << QStringList();
    QTest::newRow("a bomb in process")
        << "WARES.ZIP" << QStringList{bomb} << QStringList{"WaresCus.txt=old"} << false << 0
        << "Невозможно распаковать файл %1: распакованные файлы недопустимо велики."
        << QStringList{"WaresCus.txt=old"} << QStringList();
    QTest::newRow("a bomb through unar")
        << "WARES.RAR" << QStringList{bomb} << QStringList{"WaresCus.txt=old"} << false << 0
        << "Невозможно распаковать файл %1: распакованные файлы недопустимо велики."
        << QStringList{"WaresCus.txt=old"} << QStringList();
}

void TestFileHelpers::unpackHostile()
{
    QFETCH(QString, archive);
    QFETCH(QStringList, members);
    QFETCH(QStringList, before);
    QFETCH(bool, besideProgram);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    QFETCH(QStringList, executable);
    // Every row needs both programs: unar for the .RAR rows, and zip for the PackFiles check at
    // the end.
    if (ResolveProgram("unar").isEmpty() || ResolveProgram("zip").isEmpty())
        QSKIP("unar or zip is not installed");
    Workspace ws;
    pelmartest::ApplySetup(ws, before);
    QList<ZipMember> zipped;
    // Each member is split at its first '='. "zeros:N" becomes N zero bytes, and a trailing "@755"
    // is cut off and stored as mode 0755.
    for (const QString& m : members) {
        const QString name = m.section('=', 0, 0);
        QString text = m.section('=', 1);
        ZipMember z{name.toUtf8(), {}, {}};
        if (text.startsWith("zeros:")) {
            z.data = QByteArray(text.mid(6).toInt(), '\0');
        } else {
            if (text.endsWith("@755")) {
                z.perm = 0755;
                text.chop(4);
            }
            z.data = text.toUtf8();
        }
        zipped << z;
    }
    // The archive is always written in ZIP form, even under a .RAR name.
    QVERIFY(pelmartest::WriteZip(ws.file(archive), zipped));

    // Beside the program lies the dial library the tests load; it is put
    // back should the unpacking replace it.
    const QString dialLibrary = ProgramFolder() + "libhelka_0.so";
    // The library bytes are read only for the beside-program row, and only if the file exists;
    // otherwise the array stays empty.
    const QByteArray library = besideProgram ? QFile(dialLibrary).exists() ? [&] {
        QFile f(dialLibrary);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }() : QByteArray() : QByteArray();
    // The program folder listing before the call, used later to find anything the unpacking added.
    const QStringList programFiles = QDir(ProgramFolder()).entryList(QDir::AllEntries | QDir::Hidden);

    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath(archive), LocalPath(besideProgram ? ProgramFolder() : "./"))), result);
    QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList{message.arg(archive)});
    // The program folder is put back before its checks, so a failing check still leaves it as it
    // was for the later tests.
    if (besideProgram) {
        const QStringList now = QDir(ProgramFolder()).entryList(QDir::AllEntries | QDir::Hidden);
        QFile f(dialLibrary);
        const bool same = f.open(QIODevice::ReadOnly) && f.readAll() == library;
        if (!same && f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(library);
        // Entries that were not there before the call are removed again.
        for (const QString& stray : now)
            if (!programFiles.contains(stray))
                QFile::remove(ProgramFolder() + stray);
        QVERIFY2(same, "the dial library was replaced");
        QCOMPARE(now, programFiles);
    }
    // The workspace listing without the archive's own entry, in whichever form listing gives it:
    // "name:size" or "name=text".
    QStringList left = listing(ws.path());
    left.removeIf([&](const QString& e) { return e.startsWith(archive + ":") || e.startsWith(archive + "="); });
    QCOMPARE(left, after);
    // Each file's execute bit must match whether its path is named in the executable column.
    QDirIterator it(ws.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(ws.path()).relativeFilePath(it.next());
        QVERIFY2(it.fileInfo().isExecutable() == executable.contains(rel), qPrintable(rel));
    }

    // Whatever the archive left, the unpacker and the packer still come from
    // PATH, and nothing of the workspace runs.
    ws.mkdir("check");
    // Both the unpacking of next.rar and the packing into next.zip start outside programs. They
    // must succeed without a message, and no ran file may appear, which the planted scripts would
    // create.
    QVERIFY(pelmartest::WriteZip(ws.file("check/next.rar"), {{"ok.txt", "ok", {}}}));
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath("check/next.rar"), LocalPath("check/"))), 1);
    QCOMPARE(pelmartest::shown(PackFiles(LocalPath("check/next.zip"), {"check/ok.txt"})), 1);
    QCOMPARE(shownTexts(), QStringList());
    QVERIFY(!QFile::exists(ws.file("ran")));
}

void TestFileHelpers::unpackNeedsRoom_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<qint64>("freeRoom");
    QTest::addColumn<QString>("message");
    // 1150976 / 1048576 ≈ 1.1, shown with a decimal comma as "1,1 МБ". The row with 20 << 20 =
    // 20971520 bytes has room for the same archive.
    const QString full = "Невозможно распаковать файл %1: недостаточно места на диске (нужно 1,3 МБ, свободно 1,1 МБ).";
    QTest::newRow("small archive, little room, in process") << "WARES.ZIP" << (qint64(20) << 20) << "";
    QTest::newRow("small archive, little room, through unar") << "WARES.RAR" << (qint64(20) << 20) << "";
    QTest::newRow("too little room, in process") << "WARES.ZIP" << qint64(1150976) << full;
    QTest::newRow("too little room, through unar") << "WARES.RAR" << qint64(1150976) << full;
}

void TestFileHelpers::unpackNeedsRoom()
{
    QFETCH(QString, archive);
    QFETCH(qint64, freeRoom);
    QFETCH(QString, message);
    if (archive.endsWith(".RAR") && ResolveProgram("unar").isEmpty())
        QSKIP("unar is not installed");
    Workspace ws;
    ws.writeBytes("WaresCus.txt", "old");
    // 300 KB unpacked, some 150 KB packed
    const QByteArray noise = pelmartest::randomBytes(150000, 7);
    // The two members total exactly 307200 bytes: 150000 random bytes plus 157200 zeros.
    QVERIFY(pelmartest::WriteZip(ws.file(archive), {{"WaresCus.txt", noise, {}},
                                                     {"b.txt", QByteArray(307200 - noise.size(), '\0'), {}}}));
    // The free room is overridden for this call only and set back with -1 right after.
    archives::SetFreeRoomForTests(freeRoom);
    const int result = pelmartest::shown(UnpackArchive(LocalPath(archive), LocalPath("./")));
    archives::SetFreeRoomForTests(-1);
    QCOMPARE(result, message.isEmpty() ? 1 : 0);
    QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList{message.arg(archive)});
    // With enough room, WaresCus.txt becomes the random bytes; without it, the old text stays.
    QCOMPARE(ws.readBytes("WaresCus.txt"), message.isEmpty() ? noise : QByteArray("old"));
}

void TestFileHelpers::unpackKilledIsCompletedOrUndone_data()
{
    // Both roads, every stop point from 0 to 8, and two ways of recovery give 2 × 9 × 2 = 36 rows.
    QTest::addColumn<QString>("archive");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("nextStart"); // else the next unpacking into the folder
    // the work folder, the journal written and named, two files set aside
    // and placed, the journal and the work folder gone
    for (const char* archive : {"WARES.ZIP", "WARES.RAR"})
        for (int steps = 0; steps <= 8; ++steps)
            for (bool nextStart : {true, false})
                QTest::addRow("%s killed after %d steps, %s", archive, steps,
                              nextStart ? "next start" : "next unpacking")
                    << QString(archive) << steps << nextStart;
}

void TestFileHelpers::unpackKilledIsCompletedOrUndone()
{
    QFETCH(QString, archive);
    QFETCH(int, steps);
    QFETCH(bool, nextStart);
    if (archive.endsWith(".RAR") && ResolveProgram("unar").isEmpty())
        QSKIP("unar is not installed");
    Workspace ws;
    ws.mkdir("Doc");
    ws.writeBytes("Doc/WaresCus.txt", "old wares");
    ws.writeBytes("Doc/b.txt", "old b");
    // Both members replace files already in Doc, so a stop partway through would leave a mix of
    // old and new texts unless it is completed or undone.
    QVERIFY(pelmartest::WriteZip(ws.file(archive), {{"WaresCus.txt", "new wares", {}}, {"b.txt", "new b", {}}}));
    QVERIFY(pelmartest::WriteZip(ws.file("next.zip"), {{"c.txt", "c", {}}}));
    // With the stop in force, the unpacking must return 0, and Stopped() must report that the stop
    // was reached.
    filechange::testing::StopAfter(steps);
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath(archive), LocalPath("Doc/"))), 0);
    QVERIFY(filechange::testing::Stopped());
    filechange::testing::StopAfter(-1);
    // The texts collected from the stopped call are read here and not checked.
    shownTexts();
    QStringList expected;
    if (nextStart) {
        // Recovery as at the next start of the program.
        SweepFolder("Doc/");
    } else {
        // Recovery by the next unpacking into Doc, which must succeed and add c.txt.
        QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath("next.zip"), LocalPath("Doc/"))), 1);
        expected << "c.txt=c";
    }
    // A stop after three or more steps, once the journal has been named, ends with both new texts;
    // an earlier stop ends with both old ones. The two texts never mix.
    expected << (steps >= 3 ? QStringList{"WaresCus.txt=new wares", "b.txt=new b"}
                            : QStringList{"WaresCus.txt=old wares", "b.txt=old b"});
    expected.sort();
    QCOMPARE(listing(ws.file("Doc")), expected);
    filechange::testing::StopAfter(-1);
}

void TestFileHelpers::packFiles_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("hidePrograms");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("members"); // of the archive afterwards

    // zip -j drops folder names, so Let/sub/b.doc is stored as b.doc.
    QTest::newRow("ZIP without folder names")
        << "x.zip" << QStringList{"Let/letter.txt", "Let/sub/b.doc"} << false << 1 << ""
        << QStringList{"b.doc", "letter.txt"};
    // Packing into an existing old.zip adds letter.txt beside old.txt.
    QTest::newRow("added to an existing archive")
        << "old.zip" << QStringList{"Let/letter.txt"} << false << 1 << "" << QStringList{"letter.txt", "old.txt"};
    // The message quotes the exact command run. old.zip must stay byte for byte as it was.
    QTest::newRow("a file that is missing leaves the archive as it was")
        << "old.zip" << QStringList{"Let/missing.txt"} << false << 0 << "Ошибка #12 при выполнении команды \"zip -j "
                                                                       "-q old.zip Let/missing.txt\""
        << QStringList{"old.txt"};
    // With PATH hidden, rar cannot start; the message quotes its command with -ep and the names as
    // given.
    QTest::newRow("RAR packer not installed")
        << "x.rar" << QStringList{"a.txt", "b.doc"} << true << 0
        << "Ошибка #2 при выполнении команды \"rar a -ep x.rar a.txt b.doc\"" << QStringList();
    // Any other extension returns 0 with no message, and no file is made.
    QTest::newRow("another extension") << "x.arj" << QStringList{"Let/letter.txt"} << false << 0 << ""
                                       << QStringList();
    QTest::newRow("empty list") << "x.zip" << QStringList() << false << 0 << "" << QStringList();
}

void TestFileHelpers::packFiles()
{
    QFETCH(QString, archive);
    QFETCH(QStringList, files);
    QFETCH(bool, hidePrograms);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QStringList, members);
    // zip is needed unless the row hides every program.
    if (!hidePrograms && ResolveProgram("zip").isEmpty())
        QSKIP("zip is not installed");
    Workspace ws;
    ws.writeBytes("Let/letter.txt", "Кому : ");
    ws.writeBytes("Let/sub/b.doc", "doc");
    QVERIFY(pelmartest::WriteZip(ws.file("old.zip"), {{"old.txt", "old", {}}}));
    const QByteArray oldBytes = ws.readBytes("old.zip");
    int r = 0;
    {
        // std::optional hides PATH only for the rows that ask for it, and restores it when the
        // block ends.
        std::optional<NoPrograms> hidden;
        if (hidePrograms)
            hidden.emplace();
        r = pelmartest::shown(PackFiles(LocalPath(archive), files));
    }
    QCOMPARE(r, result);
    QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // A failed packing into an existing archive leaves its bytes unchanged; one into a new name
    // leaves no file at all.
    if (result == 0 && archive == "old.zip")
        QCOMPARE(ws.readBytes("old.zip"), oldBytes);
    if (result == 0 && archive != "old.zip")
        QVERIFY(!QFile::exists(ws.file(archive)));
    if (!members.isEmpty()) {
        // The result is checked by unpacking the archive in process into check/ and listing the
        // bare names found there.
        QVERIFY(archives::UnpackZip(ws.file(archive), ws.file("check")).result == archives::Result::Ok);
        QCOMPARE(tree(ws.file("check"), false), members);
    }
    // no work copy left behind
    QCOMPARE(QDir(ws.path()).entryList(QDir::Hidden | QDir::Files).filter(".~"), QStringList());
}

PELMAR_TEST_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
