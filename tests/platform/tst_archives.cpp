// Unpacking received archives where the unpacker or the archive lies or the
// archive's names clash: files cut short by a full disk while unar reports
// success, sizes not told or told wrong, members that land on one place,
// RAR folders kept and ZIP folders dropped, and nothing named like one of
// the program's own files or temporaries at any step.

#include "archivemaker.h"
#include "platform/filehelpers.h"
#include "platform/archives.h"
#include "platform/filechange.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/receivedfiles.h"
#include "testfiles.h"
#include "shownoutcome.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

#include <limits>
#include <optional>

using pelmartest::listing;
using pelmartest::RarMember;
using pelmartest::shownTexts;
using pelmartest::TarMember;
using pelmartest::Workspace;
using pelmartest::ZipMember;

namespace {

// unar as a stand-in first on PATH while the object lives: the real one
// runs, then `after` (a shell command; $out is the folder unar wrote into)
// does to its files what a full disk would, and unar still ends well.
class UnarStandIn {
public:
    explicit UnarStandIn(const QByteArray& after) : m_old(qgetenv("PATH"))
    {
        const QByteArray script = "#!/bin/sh\n"
                                  "out=; prev=; for a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
                                  + QFile::encodeName(m_real) + " \"$@\" || exit $?\n" + after + "\nexit 0\n";
        QFile f(m_dir.filePath("unar"));
        if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
            qFatal("cannot write the stand-in unar");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ":" + m_old);
    }
    ~UnarStandIn() { qputenv("PATH", m_old); }

private:
    QString m_real = ResolveProgram("unar");
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// Every entry below the folder as "name/" for a folder, "name=content" for a
// file (the archives of "in" by name alone); sorted.
QStringList entries(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(dir.size() + 1);
        if (it.fileInfo().isDir()) {
            out << rel + '/';
        } else if (rel.startsWith("in/")) {
            out << rel;
        } else {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            out << rel + '=' + QString::fromUtf8(f.readAll());
        }
    }
    out.sort();
    return out;
}

// Writes the members ("name=content", "name/" a folder entry; "\" or "/"
// between folders) as a RAR archive, or as a ZIP archive (which gets no
// folder entries).
bool writeArchive(const QString& path, bool rar, const QStringList& members)
{
    if (rar) {
        QList<RarMember> list;
        for (const QString& m : members)
            list.append(
                {QString(m.section('=', 0, 0)).replace('/', '\\').remove(QRegularExpression("\\\\$")).toUtf8(),
                 m.section('=', 1).toUtf8(), m.endsWith('/')});
        return pelmartest::WriteRar(path, list);
    }
    QList<ZipMember> list;
    for (const QString& m : members)
        if (!m.endsWith('/'))
            list.append({QString(m.section('=', 0, 0)).replace('\\', '/').toUtf8(), m.section('=', 1).toUtf8(), {}});
    return pelmartest::WriteZip(path, list);
}

archives::Outcome unpack(bool rar, const QString& archive, const QString& target,
                         const archives::Context& context = {})
{
    return rar ? archives::UnpackWithUnar(archive, target, context) : archives::UnpackZip(archive, target, context);
}

} // namespace

class TestArchives : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }
    void cleanup()
    {
        archives::SetFreeRoomForTests(-1);
        archives::SetConfinementForTests(true);
    }

    void unarShortWriteKeepsOldFiles_data();
    void unarShortWriteKeepsOldFiles();
    void membersOfOnePlace_data();
    void membersOfOnePlace();
    void foldersAndOwnNames_data();
    void foldersAndOwnNames();
    void sizesToldAndKept_data();
    void sizesToldAndKept();
    void syncsAndListingsOfAnUnpack();
};

// An update received as an archive: unar reports success although the disk
// refused part of a file. Nothing is placed, the old files stay, and the
// user is told the disk is full.
void TestArchives::unarShortWriteKeepsOldFiles_data()
{
    QTest::addColumn<QByteArray>("after"); // what happens to unar's files before it ends well
    QTest::addColumn<bool>("placed");
    QTest::newRow("every file as large as listed: placed") << QByteArray("true") << true;
    QTest::newRow("the updater cut short (disk full)")
        << QByteArray("truncate -s 16384 \"$out/PUpdate.exe\"") << false;
    QTest::newRow("a file cut to nothing") << QByteArray(": > \"$out/readme.txt\"") << false;
    QTest::newRow("a file never written") << QByteArray("rm -f \"$out/readme.txt\"") << false;
}

void TestArchives::unarShortWriteKeepsOldFiles()
{
    QFETCH(QByteArray, after);
    QFETCH(bool, placed);
    if (ResolveProgram("unar").isEmpty() || ResolveProgram("lsar").isEmpty())
        QSKIP("unar is not installed");
    Workspace ws;
    ws.writeBytes("Update/PUpdate.exe", "old updater");
    ws.writeBytes("Update/readme.txt", "old");
    const QByteArray updater = pelmartest::randomBytes(20017, 29);
    QVERIFY(pelmartest::WriteZip(ws.file("upd0002.rar"), {{"PUpdate.exe", updater, {}}, {"readme.txt", "new", {}}}));
    UnarStandIn unar(after);

    const archives::Outcome o = archives::UnpackWithUnar(ws.file("upd0002.rar"), ws.file("Update"));
    if (placed) {
        QCOMPARE(int(o.result), int(archives::Result::Ok));
        QCOMPARE(ws.readBytes("Update/PUpdate.exe"), updater);
        return;
    }
    QCOMPARE(int(o.result), int(archives::Result::TooLarge));
    QCOMPARE(o.code, 112);
    QCOMPARE(listing(ws.file("Update")), QStringList({"PUpdate.exe=old updater", "readme.txt=old"}));
    // as the receive tells it
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath("upd0002.rar"), LocalPath("Update/"))), 0);
    QCOMPARE(shownTexts(), QStringList{"Невозможно распаковать файл upd0002.rar: недостаточно места на диске."});
    QCOMPARE(listing(ws.file("Update")), QStringList({"PUpdate.exe=old updater", "readme.txt=old"}));
}

// Members that land on one place (letter case ignored, as on the supplier's
// and the buyer's Windows machines; one name in two folders of a ZIP, which
// lands without its folders; a place a file of the same receive took): the
// first is placed, each later one is left out and named with the file that
// took its place. A RAR keeps its folders, so one name in two of them is
// two files; its folders too are one whatever their letter case.
void TestArchives::membersOfOnePlace_data()
{
    QTest::addColumn<bool>("rar");
    QTest::addColumn<QStringList>("before");  // the target's files (see ApplySetup)
    QTest::addColumn<QStringList>("taken");   // places the receive filled before
    QTest::addColumn<QStringList>("members"); // in the archive's order
    QTest::addColumn<QStringList>("after");   // the target afterwards (see listing)
    QTest::addColumn<QStringList>("leftOut"); // "member>taken by"
    for (const bool rar : {false, true}) {
        const char* road = rar ? "RAR" : "ZIP";
        QTest::addRow("%s: names in two letter cases, new to the folder", road)
            << rar << QStringList() << QStringList() << QStringList{"Report.txt=one", "REPORT.TXT=two"}
            << QStringList{"Report.txt=one"} << QStringList{"REPORT.TXT>Report.txt"};
        QTest::addRow("%s: names in two letter cases, a third one there", road)
            << rar << QStringList{"report.txt=old"} << QStringList()
            << QStringList{"Report.txt=one", "REPORT.TXT=two"} << QStringList{"report.txt=one"}
            << QStringList{"REPORT.TXT>report.txt"};
        QTest::addRow("%s: a place the receive took before", road)
            << rar << QStringList{"F00012.txt=earlier"} << QStringList{"F00012.txt"}
            << QStringList{"f00012.TXT=later", "other.txt=o"} << QStringList{"F00012.txt=earlier", "other.txt=o"}
            << QStringList{"f00012.TXT>F00012.txt"};
    }
    QTest::newRow("ZIP: one name in two folders")
        << false << QStringList() << QStringList() << QStringList{"11/F00012.txt=a", "12/F00012.txt=b"}
        << QStringList{"F00012.txt=a"} << QStringList{"12/F00012.txt>F00012.txt"};
    QTest::newRow("RAR: one name in two folders")
        << true << QStringList() << QStringList() << QStringList{"11/F00012.txt=a", "12/F00012.txt=b"}
        << QStringList{"11/", "11/F00012.txt=a", "12/", "12/F00012.txt=b"} << QStringList();
    QTest::newRow("ZIP: folders in two letter cases")
        << false << QStringList() << QStringList() << QStringList{"Sub/a.txt=a", "SUB/b.txt=b", "SUB/A.TXT=c"}
        << QStringList{"a.txt=a", "b.txt=b"} << QStringList{"SUB/A.TXT>a.txt"};
    QTest::newRow("RAR: folders in two letter cases")
        << true << QStringList() << QStringList() << QStringList{"Sub/a.txt=a", "SUB/b.txt=b", "SUB/A.TXT=c"}
        << QStringList{"Sub/", "Sub/a.txt=a", "Sub/b.txt=b"} << QStringList{"SUB/A.TXT>Sub/a.txt"};
    QTest::newRow("RAR: a folder there in another letter case")
        << true << QStringList{"sub/old.txt=old"} << QStringList() << QStringList{"SUB/new.txt=n"}
        << QStringList{"sub/", "sub/new.txt=n", "sub/old.txt=old"} << QStringList();
}

void TestArchives::membersOfOnePlace()
{
    QFETCH(bool, rar);
    QFETCH(QStringList, before);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, members);
    QFETCH(QStringList, after);
    QFETCH(QStringList, leftOut);
    if (rar && ResolveProgram("unar").isEmpty())
        QSKIP("unar is not installed");
    Workspace ws;
    ws.mkdir("out");
    for (const QString& f : before)
        ws.writeBytes("out/" + f.section('=', 0, 0), f.section('=', 1).toUtf8());
    QVERIFY(writeArchive(ws.file("docs.arc"), rar, members));
    received::TReceiveNames names;
    for (const QString& t : taken)
        names.Take(ws.file("out"), t);

    const archives::Outcome o = unpack(rar, ws.file("docs.arc"), ws.file("out"), {&names, nullptr});
    QCOMPARE(int(o.result), int(archives::Result::Ok));
    QCOMPARE(listing(ws.file("out")), after);
    QStringList left;
    for (const archives::LeftOut& l : o.leftOut)
        left << l.member + ">" + l.takenBy;
    QCOMPARE(left, leftOut);
    // what was placed now takes its place for the rest of the receive
    for (const QString& f : o.files)
        QVERIFY(!names.TakenBy(ws.file("out"), f.toUpper()).isEmpty());
}

void TestArchives::foldersAndOwnNames_data()
{
    // The members ("name/" a folder entry, else "name=content"), then what
    // the unpack adds to the working folder; when the archive is refused it
    // adds nothing. Every step of a RAR member's place is a name in its
    // folder; a ZIP member's folders are not made.
    QTest::addColumn<bool>("rar");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("left"); // empty: refused
    for (const bool rar : {true, false}) {
        const char* road = rar ? "RAR" : "ZIP";
        QTest::addRow("%s: a folder named like the send record", road)
            << rar << QStringList{"pelmar.~so/", "pelmar.~so/x.txt=x", "wares.txt=w"}
            << (rar ? QStringList() : QStringList{"wares.txt=w", "x.txt=x"});
        QTest::addRow("%s: an empty folder named like the settings mark", road)
            << rar << QStringList{"pelmar.~ok/", "wares.txt=w"} << (rar ? QStringList() : QStringList{"wares.txt=w"});
        QTest::addRow("%s: a folder bearing the program's temporary name", road)
            << rar << QStringList{".~pelmar-1.chg/journal=[]", "wares.txt=w"} << QStringList();
        QTest::addRow("%s: folders are kept by RAR, dropped by ZIP", road)
            << rar << QStringList{"a/r.txt=1", "b/r.txt=2", "b/c/d.txt=d", "empty/"}
            << (rar ? QStringList{"a/", "a/r.txt=1", "b/", "b/c/", "b/c/d.txt=d", "b/r.txt=2", "empty/"}
                    : QStringList{"d.txt=d", "r.txt=1"});
        QTest::addRow("%s: a file named like the send record", road)
            << rar << QStringList{"wares.txt=w", "pelmar.~so=x"} << QStringList();
        QTest::addRow("%s: the settings file in a folder", road)
            << rar << QStringList{"wares.txt=w", "sub/Pelmar.ini=x"}
            << (rar ? QStringList{"sub/", "sub/Pelmar.ini=x", "wares.txt=w"} : QStringList());
        QTest::addRow("%s: the phonebook", road) << rar << QStringList{"PHONEBOOK.INI=x"} << QStringList();
        QTest::addRow("%s: the help document", road) << rar << QStringList{"pelmar.doc=x"} << QStringList();
        QTest::addRow("%s: a Windows library", road)
            << rar << QStringList{"PUpdate.dll=MZ", "wares.txt=w"} << QStringList{"PUpdate.dll=MZ", "wares.txt=w"};
    }
}

void TestArchives::foldersAndOwnNames()
{
    QFETCH(bool, rar);
    QFETCH(QStringList, members);
    QFETCH(QStringList, left);
    if (rar && ResolveProgram("unar").isEmpty())
        QSKIP("unar is not installed");
    Workspace ws;
    ws.writeBytes("Pelmar.ini", "ini");
    ws.mkdir("in");
    const QString archive = ws.file(rar ? "in/wares.rar" : "in/wares.zip");
    QVERIFY(writeArchive(archive, rar, members));
    const QStringList before = entries(ws.path());

    const archives::Outcome o = unpack(rar, archive, ws.path());
    if (left.isEmpty()) {
        QCOMPARE(int(o.result), int(archives::Result::Refused));
        QCOMPARE(entries(ws.path()), before);
    } else {
        QCOMPARE(int(o.result), int(archives::Result::Ok));
        QStringList expected = before + left;
        expected.sort();
        QCOMPARE(entries(ws.path()), expected);
    }
}

// An archive that does not tell its files' sizes, or tells sizes that are
// negative, beyond 64 bits or absurd, is refused before anything is placed;
// an unpacker that writes more than the archive told is stopped at the cap
// (of each file, and of the disk's room) while it writes. Nothing is
// placed, the old file stays, and nothing is left behind.
void TestArchives::sizesToldAndKept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("after"); // a stand-in unar's work after the real one; empty: none
    QTest::addColumn<QString>("message");
    const QString unsized = "Невозможно распаковать файл %1: размеры файлов в архиве не указаны или недопустимы.";
    const QString absurd = "Невозможно распаковать файл %1: распакованные файлы недопустимо велики.";
    const QString damaged = "Невозможно открыть файл %1: архив повреждён.";
    const QString full = "Невозможно распаковать файл %1: недостаточно места на диске.";
    QTest::newRow("a ZIP whose directory tells 4 GB for a small file") << "=zip-huge" << QByteArray() << absurd;
    for (const bool confined : {true, false}) {
        const char* how = confined ? "confined" : "listed first";
        QTest::addRow("a gzip stream of 10 MB named .rar, %s", how)
            << (confined ? "+" : "-") + QString("gzip") << QByteArray() << unsized;
        QTest::addRow("a tar with a negative size, %s", how)
            << (confined ? "+" : "-") + QString("tar-negative") << QByteArray() << unsized;
        QTest::addRow("a tar with a size beyond 64 bits, %s", how)
            << (confined ? "+" : "-") + QString("tar-beyond") << QByteArray() << unsized;
        QTest::addRow("a tar telling a terabyte, %s", how)
            << (confined ? "+" : "-") + QString("tar-terabyte") << QByteArray() << absurd;
        QTest::addRow("a file the archive does not tell, cut at the cap, %s", how)
            << (confined ? "+" : "-") + QString("tar")
            << QByteArray("head -c 20000000 /dev/zero > \"$out/extra.bin\"") << damaged;
        QTest::addRow("files written without end, stopped, %s", how)
            << (confined ? "+" : "-") + QString("tar")
            << QByteArray("i=0; while head -c 1000000 /dev/zero > \"$out/f$i\"; do i=$((i+1)); done") << full;
    }
}

void TestArchives::sizesToldAndKept()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);
    if (ResolveProgram("unar").isEmpty() || ResolveProgram("gzip").isEmpty())
        QSKIP("unar or gzip is not installed");
    const bool confined = kind.startsWith('+');
    if (confined && !archives::UnpackerConfined())
        QSKIP("this system cannot confine a program to a folder");
    archives::SetConfinementForTests(confined);
    kind.remove(0, 1);
    const QString archive = kind.startsWith("zip") ? "WARES.ZIP" : "WARES.RAR";
    Workspace ws;
    ws.writeBytes("WaresCus.txt", "old");
    if (kind == "zip-huge") {
        // the directory's entry of the member tells its size unpacked at 24
        QVERIFY(pelmartest::WriteZip(ws.file(archive), {{"WaresCus.txt", "hello", {}}}));
        QByteArray bytes = ws.readBytes(archive);
        const qsizetype entry = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(entry > 0);
        bytes.replace(entry + 24, 4, QByteArray("\xf0\xff\xff\xff", 4));
        ws.writeBytes(archive, bytes);
    } else if (kind == "gzip") {
        ws.writeBytes("WARES", QByteArray(10 << 20, '\0'));
        QCOMPARE(QProcess::execute("gzip", {"-n", ws.file("WARES")}), 0);
        QVERIFY(QFile::rename(ws.file("WARES.gz"), ws.file("WARES.RAR")));
    } else {
        const qint64 declared = kind == "tar-negative"   ? -1
                                : kind == "tar-beyond"   ? std::numeric_limits<qint64>::max()
                                : kind == "tar-terabyte" ? qint64(1) << 40
                                                         : 5;
        QVERIFY(pelmartest::WriteTar(ws.file("WARES.RAR"), {{"WaresCus.txt", "hello", declared}}));
    }
    std::optional<UnarStandIn> standIn;
    if (!after.isEmpty()) {
        standIn.emplace(after);
        // the cap: 2 MB for the files, a margin of 1 MB on the disk
        archives::SetFreeRoomForTests(qint64(3) << 20);
    }
    QCOMPARE(pelmartest::shown(UnpackArchive(LocalPath(archive), LocalPath("./"))), 0);
    QCOMPARE(shownTexts(), QStringList{message.arg(archive)});
    QCOMPARE(ws.readBytes("WaresCus.txt"), QByteArray("old"));
    QCOMPARE(pelmartest::hiddenFiles(ws.path()), QStringList());
}

// However many members an archive has, an unpack reads the names of its
// folders the same number of times, and its files go to the disk with one
// sync of their file system: many members cost no more syncs than a few.
void TestArchives::syncsAndListingsOfAnUnpack()
{
    struct Counts {
        int syncs = -1;
        int listings = -1;
    };
    const auto unpack = [](int members) {
        Workspace ws;
        // a folder already holding files, some of them namesakes of members
        for (int i = 0; i < 300; i += 2)
            ws.writeBytes(QString("out/M%1.TXT").arg(i), "old");
        QList<ZipMember> zip;
        for (int i = 0; i < members; ++i)
            zip.append({QString("m%1.txt").arg(i).toUtf8(), "new", {}});
        if (!pelmartest::WriteZip(ws.file("docs.zip"), zip))
            return Counts();
        filechange::testing::ResetCounts();
        if (archives::UnpackZip(ws.file("docs.zip"), ws.file("out")).result != archives::Result::Ok)
            return Counts();
        return Counts{filechange::testing::Syncs(), filechange::testing::Listings()};
    };
    const Counts few = unpack(20);
    const Counts many = unpack(2000);
    QVERIFY(few.syncs > 0);
    QCOMPARE(many.syncs, few.syncs);
    QCOMPARE(many.listings, few.listings);
    QCOMPARE(unpack(1).listings, few.listings);
}

PELMAR_TEST_MAIN(TestArchives)
#include "tst_archives.moc"
