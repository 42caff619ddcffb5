// Changes of several files, all or nothing also across a kill, and the
// program's temporary names.

#include "platform/filechange.h"
#include "platform/paths.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryFile>

#include <csignal>
#include <sys/resource.h>

using pelmartest::Workspace;

namespace {

using State = QMap<QString, QByteArray>;

// Every file below a folder, hidden ones too, by relative path; a folder
// as "name/" with no bytes.
State stateOf(const QString& dir)
{
    State s;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(dir).relativeFilePath(path);
        s.insert(it.fileInfo().isDir() ? rel + QLatin1Char('/') : rel,
                 it.fileInfo().isDir() ? QByteArray() : pelmartest::readFile(path));
    }
    return s;
}

const State kOld{{"a.txt", "old a"}, {"b.txt", "old b"}, {"gone.txt", "old gone"}};
const State kNew{{"a.txt", "new a"}, {"b.txt", "old b"}, {"sub/", ""}, {"sub/c.txt", "new c"}};

// Replaces a.txt, adds sub/c.txt, removes gone.txt.
bool change(const QString& dir, QString* why = nullptr)
{
    TFolderChange c(dir);
    c.MakeFolder(dir + "/sub");
    if (!c.Write(dir + "/a.txt", "new a", why) || !c.Write(dir + "/sub/c.txt", "new c", why))
        return false;
    c.Remove(dir + "/gone.txt");
    return c.Commit(why);
}

void makeOld(const Workspace& ws)
{
    ws.mkdir("f");
    for (auto it = kOld.cbegin(); it != kOld.cend(); ++it)
        ws.writeBytes("f/" + it.key(), it.value());
}

} // namespace

class TestFileChange : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        pelmartest::resetHooks();
        filechange::testing::StopAfter(-1);
    }
    void cleanup() { filechange::testing::StopAfter(-1); }

    void killedChangeIsRecovered_data();
    void killedChangeIsRecovered();
    void refusedRenamePutsAllBack_data();
    void refusedRenamePutsAllBack();
    void blockedChangeKeepsItsFiles();
    void fullDiskAtTheJournalNamesAFile();
    void temporaryNamesMatchNoMask_data();
    void temporaryNamesMatchNoMask();
};

void TestFileChange::killedChangeIsRecovered_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("bySweep"); // else by the next change of the folder
    QTest::addColumn<bool>("made");
    // work folder, 2 files staged, journal written and named, folder made,
    // a.txt aside and in, c.txt in, gone.txt aside, journal and work folder gone
    for (int steps = 0; steps <= 11; ++steps) {
        const bool made = steps >= 5;
        QTest::addRow("killed after %d steps, next start", steps) << steps << true << made;
        QTest::addRow("killed after %d steps, next change", steps) << steps << false << made;
    }
}

void TestFileChange::killedChangeIsRecovered()
{
    QFETCH(int, steps);
    QFETCH(bool, bySweep);
    QFETCH(bool, made);
    Workspace ws;
    makeOld(ws);
    const QString dir = ws.file("f");
    filechange::testing::StopAfter(steps);
    QString why;
    QVERIFY(!change(dir, &why));
    QVERIFY(filechange::testing::Stopped());
    QVERIFY(why.isEmpty());
    filechange::testing::StopAfter(-1);
    if (bySweep) {
        SweepFolder(dir);
    } else {
        TFolderChange next(dir);
        QVERIFY(next.Commit());
    }
    QCOMPARE(stateOf(dir), made ? kNew : kOld);
    // a whole change goes through afterwards
    QVERIFY(change(dir));
    QCOMPARE(stateOf(dir), kNew);
}

void TestFileChange::refusedRenamePutsAllBack_data()
{
    QTest::addColumn<int>("steps"); // the run is killed after these steps; -1: not killed
    QTest::newRow("refused in the run") << -1;
    // a.txt and b.txt are in when the refused c.txt stops the run: the next
    // start cannot complete the change and puts it back
    QTest::newRow("killed before the refused file, next start") << 9;
    // putting back goes through gone.txt, c.txt, b.txt, a.txt
    for (int done = 0; done <= 3; ++done)
        QTest::addRow("killed after putting back %d files, next start", done) << 10 + done;
}

void TestFileChange::refusedRenamePutsAllBack()
{
    QFETCH(int, steps);
    Workspace ws;
    makeOld(ws);
    const QString dir = ws.file("f");
    // the place of the third new file is taken by a folder, found only
    // when the first two have taken their places
    ws.mkdir("f/sub/c.txt");
    ws.writeBytes("f/sub/c.txt/keep", "keep");
    filechange::testing::StopAfter(steps);
    QString why;
    {
        TFolderChange c(dir);
        QVERIFY(c.Write(dir + "/a.txt", "new a"));
        QVERIFY(c.Write(dir + "/b.txt", "new b"));
        const QString staged = c.StagingFolder() + "/c.txt";
        QVERIFY(QDir().mkpath(c.StagingFolder()));
        pelmartest::writeFile(staged, "new c");
        c.Place(staged, dir + "/sub/c.txt");
        c.Remove(dir + "/gone.txt");
        QVERIFY(!c.Commit(&why));
    }
    QCOMPARE(filechange::testing::Stopped(), steps >= 0);
    if (steps < 0) {
        QCOMPARE(why, "Невозможно записать файл " + dir + "/sub/c.txt: нет доступа");
    } else {
        QVERIFY(why.isEmpty());
        filechange::testing::StopAfter(-1);
        SweepFolder(dir);
    }
    State old = kOld;
    old.insert("sub/", QByteArray());
    old.insert("sub/c.txt/", QByteArray());
    old.insert("sub/c.txt/keep", "keep");
    QCOMPARE(stateOf(dir), old);
}

void TestFileChange::blockedChangeKeepsItsFiles()
{
    Workspace ws;
    makeOld(ws);
    const QString dir = ws.file("f");
    // killed when a.txt was set aside; then a folder takes its place, so
    // that the change can neither be completed nor put back
    filechange::testing::StopAfter(7);
    QVERIFY(!change(dir));
    filechange::testing::StopAfter(-1);
    ws.mkdir("f/a.txt");
    ws.writeBytes("f/a.txt/keep", "keep");
    SweepFolder(dir);
    const State blocked = stateOf(dir);
    QVERIFY(blocked.values().contains("old a"));
    QVERIFY(blocked.values().contains("new a"));
    // once the place is free again, the next start puts the change back
    QVERIFY(QDir(ws.file("f/a.txt")).removeRecursively());
    SweepFolder(dir);
    QCOMPARE(stateOf(dir), kOld);
}

void TestFileChange::fullDiskAtTheJournalNamesAFile()
{
    Workspace ws;
    makeOld(ws);
    const QString dir = ws.file("f");
    // the new files fit on the disk, the journal naming them does not
    struct rlimit before;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 64;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString why;
    const bool made = change(dir, &why);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!made);
    QCOMPARE(why, "Невозможно записать файл " + dir + "/a.txt: недостаточно места на диске");
    QCOMPARE(stateOf(dir), kOld);
}

void TestFileChange::temporaryNamesMatchNoMask_data()
{
    QTest::addColumn<QString>("hint");
    QTest::newRow("an order file") << "00012z001.txt";
    QTest::newRow("the settings file") << "Pelmar.ini";
    QTest::newRow("a refusal file") << "00012_001.otk";
    QTest::newRow("no hint") << "";
}

void TestFileChange::temporaryNamesMatchNoMask()
{
    QFETCH(QString, hint);
    Workspace ws;
    QTemporaryFile temp(TempTemplate(ws.path(), hint));
    QVERIFY(temp.open());
    const QString name = ExtractFileName(temp.fileName());
    QVERIFY(IsTempName(name));
    // the masks the program lists its own files and the supplier's by
    for (const char* mask : {"00012*.*", "?????z*.*", "*.txt", "*.otk", "*.izv", "*.ini", "*.rar", "*.zip",
                             "00012z001.txt*", "Pelmar.ini*"})
        QVERIFY2(!MatchesMask(name, QLatin1String(mask)), mask);
    // listings of every file pass it by; the next start removes it
    QVERIFY(ListFiles(ws.path(), "*.*").isEmpty());
    SweepFolder(ws.path());
    QVERIFY(pelmartest::filesIn(ws.path()).isEmpty());
}

PELMAR_TEST_MAIN(TestFileChange)
#include "tst_filechange.moc"
