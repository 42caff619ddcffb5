// A received archive leaves plain files only, on either road (RAR through
// unar, ZIP in process): no folder, and nothing named like one of the
// program's own files or temporaries.

#include "archivemaker.h"
#include "platform/archives.h"
#include "platform/process.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>

using pelmartest::Workspace;

namespace {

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

    void plainFilesOnly_data();
    void plainFilesOnly();
};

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

PELMAR_TEST_MAIN(TestArchives)
#include "tst_archives.moc"
