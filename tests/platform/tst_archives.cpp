// Unpacking received archives where the unpacker lies or the archive's
// names clash: files cut short by a full disk while unar reports success,
// and members whose names differ only in letter case, on both roads; and a
// received archive leaves plain files only (no folder, and nothing named
// like one of the program's own files or temporaries).

#include "archivemaker.h"
#include "platform/filehelpers.h"
#include "platform/archives.h"
#include "platform/filechange.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testfiles.h"
#include "shownoutcome.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>

using pelmartest::shownTexts;
using pelmartest::Workspace;
using pelmartest::listing;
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

} // namespace

class TestArchives : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void unarShortWriteKeepsOldFiles_data();
    void unarShortWriteKeepsOldFiles();
    void caseNamesakesKeepTheLaterMember_data();
    void caseNamesakesKeepTheLaterMember();
    void plainFilesOnly_data();
    void plainFilesOnly();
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

// Two members whose names differ only in letter case are one file on the
// supplier's and the buyer's machines: the later member is kept, and the
// unpack lists only what is there.
void TestArchives::caseNamesakesKeepTheLaterMember_data()
{
    QTest::addColumn<bool>("throughUnar");
    QTest::addColumn<QStringList>("before"); // the folder's files, "name=text"
    QTest::addColumn<QStringList>("members"); // in the archive's order
    QTest::addColumn<QString>("kept");        // the later member's text
    for (const bool unar : {false, true}) {
        const char* road = unar ? "through unar" : "in process";
        QTest::addRow("new to the folder, %s", road)
            << unar << QStringList() << QStringList{"Report.txt=one", "REPORT.TXT=two"} << "two";
        QTest::addRow("new to the folder, the other order, %s", road)
            << unar << QStringList() << QStringList{"REPORT.TXT=one", "Report.txt=two"} << "two";
        QTest::addRow("a namesake already there, %s", road)
            << unar << QStringList{"report.txt=old"} << QStringList{"Report.txt=one", "REPORT.TXT=two"} << "two";
    }
}

void TestArchives::caseNamesakesKeepTheLaterMember()
{
    QFETCH(bool, throughUnar);
    QFETCH(QStringList, before);
    QFETCH(QStringList, members);
    QFETCH(QString, kept);
    if (throughUnar && ResolveProgram("unar").isEmpty())
        QSKIP("unar is not installed");
    Workspace ws;
    ws.mkdir("out");
    for (const QString& f : before)
        ws.writeBytes("out/" + f.section('=', 0, 0), f.section('=', 1).toUtf8());
    QList<ZipMember> zip;
    for (const QString& m : members)
        zip.append({m.section('=', 0, 0).toUtf8(), m.section('=', 1).toUtf8(), {}});
    QVERIFY(pelmartest::WriteZip(ws.file("docs.zip"), zip));

    const archives::Outcome o = throughUnar ? archives::UnpackWithUnar(ws.file("docs.zip"), ws.file("out"))
                                            : archives::UnpackZip(ws.file("docs.zip"), ws.file("out"));
    QCOMPARE(int(o.result), int(archives::Result::Ok));
    const QStringList left = listing(ws.file("out"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().section('=', 0, 0).toLower(), QString("report.txt"));
    QCOMPARE(left.first().section('=', 1), kept);
    // what the unpack reports is what the folder holds
    QCOMPARE(o.files, QStringList{left.first().section('=', 0, 0)});
}

void TestArchives::plainFilesOnly_data()
{
    // The members ("name/" a folder entry, else "name=content"; "\" or "/"
    // as the road's separator), then what the unpack adds to the working
    // folder; when the archive is refused it adds nothing.
    QTest::addColumn<bool>("rar");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("left"); // empty: refused
    for (const bool rar : {true, false}) {
        const char* road = rar ? "RAR" : "ZIP";
        const QString sep = rar ? "\\" : "/";
        QTest::addRow("%s: a folder named like the send record", road)
            << rar << QStringList{"pelmar.~so/", "pelmar.~so" + sep + "x.txt=x", "wares.txt=w"}
            << QStringList{"wares.txt=w", "x.txt=x"};
        QTest::addRow("%s: an empty folder named like the settings mark", road)
            << rar << QStringList{"pelmar.~ok/", "wares.txt=w"} << QStringList{"wares.txt=w"};
        QTest::addRow("%s: folders are left out, the last of one name wins", road)
            << rar << QStringList{"a" + sep + "r.txt=1", "b" + sep + "r.txt=2", "b" + sep + "c" + sep + "d.txt=d"}
            << QStringList{"d.txt=d", "r.txt=2"};
        QTest::addRow("%s: a file named like the send record", road)
            << rar << QStringList{"wares.txt=w", "pelmar.~so=x"} << QStringList();
        QTest::addRow("%s: the settings file in a folder", road)
            << rar << QStringList{"wares.txt=w", "sub" + sep + "Pelmar.ini=x"} << QStringList();
        QTest::addRow("%s: the phonebook", road) << rar << QStringList{"PHONEBOOK.INI=x"} << QStringList();
        QTest::addRow("%s: the help document", road) << rar << QStringList{"pelmar.doc=x"} << QStringList();
        QTest::addRow("%s: a temporary of the program", road)
            << rar << QStringList{"wares.txt=w", ".~pelmar-wares.txt-abc123.tmp=x"} << QStringList();
    }
}

void TestArchives::plainFilesOnly()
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
    bool written;
    if (rar) {
        QList<pelmartest::RarMember> list;
        for (const QString& m : members)
            list.append({m.section('=', 0, 0).remove(QRegularExpression("/$")).toUtf8(),
                         m.section('=', 1).toUtf8(), m.endsWith('/')});
        written = pelmartest::WriteRar(archive, list);
    } else {
        QList<pelmartest::ZipMember> list;
        for (const QString& m : members)
            if (!m.endsWith('/')) // a folder entry comes with the names below it
                list.append({m.section('=', 0, 0).toUtf8(), m.section('=', 1).toUtf8(), {}});
        written = pelmartest::WriteZip(archive, list);
    }
    QVERIFY(written);
    const QStringList before = entries(ws.path());

    const archives::Outcome o =
        rar ? archives::UnpackWithUnar(archive, ws.path()) : archives::UnpackZip(archive, ws.path());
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

// However many members an archive has, an unpack reads the names of its
// folders the same number of times, and each further member costs one sync.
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
    const Counts one = unpack(1);
    const Counts many = unpack(200);
    QVERIFY(one.syncs > 0);
    QCOMPARE(many.syncs - one.syncs, 199);
    QCOMPARE(many.listings, one.listings);
}

PELMAR_TEST_MAIN(TestArchives)
#include "tst_archives.moc"
