// Changes of several files, all or nothing also across a kill, and the
// program's temporary names.

#include "platform/filechange.h"
#include "platform/killpoint.h"
#include "platform/tempnames.h"
#include "platform/paths.h"
#include "platform/workspacelock.h"
#include "faultyfs.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
TOutcome change(const QString& dir)
{
    TFolderChange c(dir);
    c.MakeFolder(dir + "/sub");
    TOutcome written = c.Write(dir + "/a.txt", "new a");
    if (written.Ok())
        written = c.Write(dir + "/sub/c.txt", "new c");
    if (!written.Ok())
        return written;
    c.Remove(dir + "/gone.txt");
    return c.Commit();
}

void makeOld(const Workspace& ws)
{
    ws.mkdir("f");
    for (auto it = kOld.cbegin(); it != kOld.cend(); ++it)
        ws.writeBytes("f/" + it.key(), it.value());
}

// The change of the old files in the folder "f", stopped after so many
// steps on the disk as if the program had been killed there; the folder.
QString stoppedChange(const Workspace& ws, int steps)
{
    makeOld(ws);
    const QString dir = ws.file("f");
    filechange::testing::StopAfter(steps);
    change(dir);
    filechange::testing::StopAfter(-1);
    return dir;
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
    void blockedChangeKeepsItsFiles_data();
    void blockedChangeKeepsItsFiles();
    void placeNamedTwiceIsRefused_data();
    void placeNamedTwiceIsRefused();
    void oldFileStaysWithoutItsSuccessor_data();
    void oldFileStaysWithoutItsSuccessor();
    void plantedJournalIsLeftAlone_data();
    void plantedJournalIsLeftAlone();
    void sharedFolderTakesTurns_data();
    void sharedFolderTakesTurns();
    void changeOfAProgramThatMayRunIsLeft_data();
    void changeOfAProgramThatMayRunIsLeft();
    void placedUnderASecondName();
    void failedSyncChangesNothing_data();
    void failedSyncChangesNothing();
    void vanishedWorkFolderIsNamedOnce();
    void syncsAndListingsOfAChange_data();
    void syncsAndListingsOfAChange();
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
    const TOutcome changed = change(dir);
    QVERIFY(!changed.Ok());
    const QString why = changed.Text();
    QVERIFY(filechange::testing::Stopped());
    QVERIFY(why.isEmpty());
    filechange::testing::StopAfter(-1);
    if (bySweep) {
        SweepFolder(dir);
    } else {
        TFolderChange next(dir);
        QVERIFY(next.Commit().Ok());
    }
    QCOMPARE(stateOf(dir), made ? kNew : kOld);
    // a whole change goes through afterwards
    QVERIFY(change(dir).Ok());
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
        QVERIFY(c.Write(dir + "/a.txt", "new a").Ok());
        QVERIFY(c.Write(dir + "/b.txt", "new b").Ok());
        const QString staged = c.StagingFolder() + "/c.txt";
        QVERIFY(QDir().mkpath(c.StagingFolder()));
        pelmartest::writeFile(staged, "new c");
        c.Place(staged, dir + "/sub/c.txt");
        c.Remove(dir + "/gone.txt");
        const TOutcome committed = c.Commit();
        QVERIFY(!committed.Ok());
        why = committed.Text();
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

void TestFileChange::blockedChangeKeepsItsFiles_data()
{
    QTest::addColumn<bool>("bySweep"); // else by the next change of the folder
    QTest::newRow("next start") << true;
    QTest::newRow("next change") << false;
}

void TestFileChange::blockedChangeKeepsItsFiles()
{
    QFETCH(bool, bySweep);
    Workspace ws;
    // killed when a.txt was set aside; then a folder takes its place, so
    // that the change can neither be completed nor put back
    const QString dir = stoppedChange(ws, 7);
    ws.mkdir("f/a.txt");
    ws.writeBytes("f/a.txt/keep", "keep");
    pelmartest::shownTexts();
    if (bySweep) {
        SweepFolder(dir);
    } else {
        TFolderChange next(dir);
        QVERIFY(next.Write(dir + "/b.txt", "new b").Ok());
        QVERIFY(next.Commit().Ok());
        QCOMPARE(ws.readBytes("f/b.txt"), QByteArray("new b"));
        ws.writeBytes("f/b.txt", "old b");
    }
    // the user is told which file waits and why
    const QStringList told = pelmartest::shownTexts();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith("Изменение файла " + dir + "/a.txt не удалось ни завершить, ни отменить: "
                                     "файл с этим именем уже есть."),
             qPrintable(told.first()));
    const State blocked = stateOf(dir);
    QVERIFY(blocked.values().contains("old a"));
    QVERIFY(blocked.values().contains("new a"));
    // once the place is free again, the next start puts the change back
    QVERIFY(QDir(ws.file("f/a.txt")).removeRecursively());
    SweepFolder(dir);
    QCOMPARE(stateOf(dir), kOld);
    QVERIFY(pelmartest::shownTexts().isEmpty());
}

void TestFileChange::placeNamedTwiceIsRefused_data()
{
    // w: written, r: removed, p: placed from the staging folder
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("removed twice, then written") << QStringList{"r a.txt", "r a.txt", "w a.txt"};
    QTest::newRow("a missing file removed, then written") << QStringList{"r new.txt", "w new.txt"};
    QTest::newRow("written twice") << QStringList{"w a.txt", "w a.txt"};
    QTest::newRow("written and placed") << QStringList{"w sub/../a.txt", "p a.txt"};
}

void TestFileChange::placeNamedTwiceIsRefused()
{
    QFETCH(QStringList, steps);
    Workspace ws;
    makeOld(ws);
    const QString dir = ws.file("f");
    QString why;
    {
        TFolderChange c(dir);
        for (const QString& step : steps) {
            const QString target = dir + "/" + step.mid(2);
            if (step.startsWith('w')) {
                QVERIFY(c.Write(target, "new").Ok());
            } else if (step.startsWith('r')) {
                c.Remove(target);
            } else {
                QVERIFY(QDir().mkpath(c.StagingFolder()));
                pelmartest::writeFile(c.StagingFolder() + "/x", "new");
                c.Place(c.StagingFolder() + "/x", target);
            }
        }
        const TOutcome committed = c.Commit();
        QVERIFY(!committed.Ok());
        why = committed.Text();
    }
    QVERIFY2(why.endsWith("он назван в изменении дважды"), qPrintable(why));
    QCOMPARE(stateOf(dir), kOld);
}

void TestFileChange::oldFileStaysWithoutItsSuccessor_data()
{
    // the work folder of a killed change whose new file n0 is missing
    QTest::addColumn<QString>("journal"); // its file name
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("setAside"); // the old a.txt is in the work folder
    const QByteArray withOld = R"({"files":[{"target":"a.txt","staged":"n0","old":true}]})";
    const QByteArray earlier = R"({"files":[{"target":"a.txt","staged":"n0"}]})";
    QTest::newRow("being made, old file in place") << "journal" << withOld << false;
    QTest::newRow("being put back, old file in place") << "rollback" << withOld << false;
    QTest::newRow("an earlier version's journal") << "journal" << earlier << false;
    QTest::newRow("being made, old file set aside") << "journal" << withOld << true;
    QTest::newRow("being put back, old file set aside") << "rollback" << withOld << true;
}

void TestFileChange::oldFileStaysWithoutItsSuccessor()
{
    QFETCH(QString, journal);
    QFETCH(QByteArray, text);
    QFETCH(bool, setAside);
    Workspace ws;
    makeOld(ws);
    const QString work = ws.mkdir("f/.~pelmar-0.chg");
    pelmartest::writeFile(work + "/" + journal, text);
    if (setAside)
        QVERIFY(QFile::rename(ws.file("f/a.txt"), work + "/o0"));
    SweepFolder(ws.file("f"));
    QCOMPARE(stateOf(ws.file("f")), kOld);
}

void TestFileChange::plantedJournalIsLeftAlone_data()
{
    // A work folder someone else made: its journal would take the files
    // outside (%OUT%) or the folder's own. `links` are made first, each
    // "place -> where" (%OUT% outside), then the journal is written at
    // f/.~pelmar-0.chg/journal, through them where they lead.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<bool>("told");
    const QByteArray removeA = R"({"files":[{"target":"a.txt","staged":""}]})";
    QTest::newRow("the work folder is a link")
        << QStringList{"f/.~pelmar-0.chg -> %OUT%/work"} << removeA << false;
    QTest::newRow("the journal is a link")
        << QStringList{"f/.~pelmar-0.chg/journal -> %OUT%/journal"} << removeA << true;
    QTest::newRow("a place behind a link") << QStringList{"f/sub -> %OUT%"}
                                           << QByteArray(R"({"files":[{"target":"sub/victim.txt","staged":""}]})")
                                           << true;
    QTest::newRow("a place that is a link")
        << QStringList{"f/link.txt -> %OUT%/victim.txt"}
        << QByteArray(R"({"files":[{"target":"link.txt","staged":""}]})") << true;
    QTest::newRow("a new file that is a link")
        << QStringList{"f/.~pelmar-0.chg/n0 -> %OUT%/victim.txt"}
        << QByteArray(R"({"files":[{"target":"a.txt","staged":"n0"}]})") << true;
    QTest::newRow("a set-aside file that is a link")
        << QStringList{"f/.~pelmar-0.chg/o0 -> %OUT%/victim.txt"}
        << QByteArray(R"({"files":[{"target":"gone.txt","staged":""}]})") << true;
    QTest::newRow("a made folder behind a link")
        << QStringList{"f/sub -> %OUT%"} << QByteArray(R"({"files":[],"folders":["sub/new"]})") << true;
    QTest::newRow("a place above the folder")
        << QStringList{} << QByteArray(R"({"files":[{"target":"../victim.txt","staged":""}]})") << true;
    QTest::newRow("an absolute place")
        << QStringList{} << QByteArray(R"({"files":[{"target":"%OUT%/victim.txt","staged":""}]})") << true;
    QTest::newRow("a place named twice")
        << QStringList{} << QByteArray(R"({"files":[{"target":"a.txt","staged":""},{"target":"a.txt","staged":""}]})")
        << true;
    QTest::newRow("the settings file in the working folder")
        << QStringList{} << QByteArray(R"({"files":[{"target":"Pelmar.ini","staged":""}]})") << true;
    QTest::newRow("no journal at all") << QStringList{} << QByteArray("[") << true;
}

void TestFileChange::plantedJournalIsLeftAlone()
{
    QFETCH(QStringList, links);
    QFETCH(QByteArray, journal);
    QFETCH(bool, told);
    for (bool bySweep : {true, false}) {
        Workspace ws;
        makeOld(ws);
        ws.writeBytes("victim.txt", "victim");
        // the folder of the change is the working folder, its Pelmar.ini
        // the program's own
        ws.writeBytes("f/Pelmar.ini", "[Buyer]");
        QDir::setCurrent(ws.file("f"));
        QTemporaryDir outside;
        pelmartest::writeFile(outside.path() + "/victim.txt", "victim");
        QDir().mkpath(outside.path() + "/work");
        for (QString link : links) {
            link.replace("%OUT%", outside.path());
            const QString from = ws.file(link.section(" -> ", 0, 0));
            QDir().mkpath(QFileInfo(from).path());
            QVERIFY(QFile::link(link.section(" -> ", 1), from));
        }
        const QString work = ws.file("f/.~pelmar-0.chg");
        QDir().mkpath(work);
        pelmartest::writeFile(work + "/journal", QByteArray(journal).replace("%OUT%", QFile::encodeName(outside.path())));
        const State before = stateOf(ws.path());
        const State outsideBefore = stateOf(outside.path());
        pelmartest::shownTexts();
        if (bySweep) {
            SweepFolder(ws.file("f"));
        } else {
            TFolderChange next(ws.file("f"));
            QVERIFY(next.Commit().Ok());
        }
        QCOMPARE(stateOf(outside.path()), outsideBefore);
        const QStringList shown = pelmartest::shownTexts();
        if (told) {
            // the work folder stays as it is, named in the message
            QCOMPARE(stateOf(ws.path()), before);
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().startsWith("Незавершённое изменение файлов " + work + " оставлено как есть: "),
                     qPrintable(shown.first()));
        } else {
            QVERIFY(shown.isEmpty());
            QCOMPARE(ws.readBytes("f/a.txt"), QByteArray("old a"));
        }
    }
}

void TestFileChange::sharedFolderTakesTurns_data()
{
    QTest::addColumn<bool>("locks");
    QTest::newRow("folder locks") << true;
    QTest::newRow("a file system without folder locks or renaming without replacing") << false;
}

void TestFileChange::sharedFolderTakesTurns()
{
    // Two programs of two workspaces save into one order folder: the other
    // one is in the middle of its change when this one starts and sweeps,
    // then this one makes a file of the same name.
    QFETCH(bool, locks);
    pelmartest::FaultyFileSystem fs;
    if (!locks)
        fs.WithoutFolderLocks();
    Workspace ws;
    const QString dir = ws.mkdir("orders");
    int ready[2], go[2];
    QCOMPARE(::pipe(ready), 0);
    QCOMPARE(::pipe(go), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        char c = 0;
        TFolderChange other(dir);
        const bool written = other.WriteNew(dir + "/00012z001.txt", "other").Ok();
        ::write(ready[1], "r", 1);
        ::read(go[0], &c, 1);
        ::_exit(written && other.Commit().Ok() ? 0 : 1);
    }
    char c = 0;
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    // the running change is none of the sweep's business
    const State during = stateOf(dir);
    SweepFolder(dir);
    QCOMPARE(stateOf(dir), during);
    QVERIFY(during.contains(".~pelmar-0.chg/n0"));
    QCOMPARE(::write(go[1], "g", 1), ssize_t(1));
    {
        // waits for the other change, and then finds its file there
        TFolderChange mine(dir);
        QString why;
        QVERIFY(mine.WriteNew(dir + "/00012z001.txt", "mine").Ok());
        const TOutcome committed = mine.Commit();
        QVERIFY(!committed.Ok());
        why = committed.Text();
        QCOMPARE(why, "Невозможно записать файл " + dir + "/00012z001.txt: файл с этим именем уже есть");
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(stateOf(dir), State({{"00012z001.txt", "other"}}));
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
}

void TestFileChange::changeOfAProgramThatMayRunIsLeft_data()
{
    QTest::addColumn<bool>("locks");
    QTest::addColumn<QString>("owner"); // the program that made the change
    QTest::addColumn<bool>("bySweep");  // else by the next change of the folder
    QTest::addColumn<QString>("reason"); // why it is left; empty: recovered
    for (const bool bySweep : {true, false}) {
        const char* by = bySweep ? "next start" : "next change";
        QTest::addRow("no locks, a program of this computer that is gone, %s", by)
            << false << "gone" << bySweep << "";
        QTest::addRow("no locks, a program that runs, %s", by)
            << false << "running" << bySweep << "его выполняет программа, которая ещё работает ({self})";
        QTest::addRow("no locks, a program of another computer, %s", by)
            << false << "elsewhere" << bySweep
            << "его начала программа другого компьютера (компьютер kassa-2, процесс 4242)";
        QTest::addRow("no locks, no program named (an earlier version), %s", by)
            << false << "none" << bySweep
            << "в папке без блокировок нельзя узнать, работает ли ещё программа, которая его начала";
    }
    // with folder locks a change left in the folder is nobody's any more
    QTest::newRow("locks, a program that runs, next start") << true << "running" << true << "";
    QTest::newRow("locks, a program of another computer, next change") << true << "elsewhere" << false << "";
}

void TestFileChange::changeOfAProgramThatMayRunIsLeft()
{
    QFETCH(bool, locks);
    QFETCH(QString, owner);
    QFETCH(bool, bySweep);
    QFETCH(QString, reason);
    Workspace ws;
    // stopped once its journal was named: the change counts as made
    const QString dir = stoppedChange(ws, 5);
    const QString work = dir + "/.~pelmar-0.chg";
    const State stopped = stateOf(dir);
    QVERIFY(stopped.contains(".~pelmar-0.chg/journal"));

    workspacelock::TOwner made = workspacelock::TOwner::Self();
    if (owner == "gone") {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        QCOMPARE(::waitpid(child, nullptr, 0), child);
        made.Pid = child;
    } else if (owner == "elsewhere") {
        made.Host = "kassa-2";
        made.Machine.clear();
        made.Pid = 4242;
    }
    QFile::remove(work + "/owner");
    if (owner != "none")
        pelmartest::writeFile(work + "/owner", made.Bytes());
    const State before = stateOf(dir);

    pelmartest::FaultyFileSystem fs;
    if (!locks)
        fs.WithoutFolderLocks();
    pelmartest::shownTexts();
    if (bySweep) {
        SweepFolder(dir);
    } else {
        TFolderChange next(dir);
        QVERIFY(next.Commit().Ok());
    }
    if (reason.isEmpty()) {
        QCOMPARE(stateOf(dir), kNew);
        QCOMPARE(pelmartest::shownTexts(), QStringList());
        return;
    }
    QCOMPARE(stateOf(dir), before);
    reason.replace("{self}", made.Text());
    QCOMPARE(pelmartest::shownTexts(),
             QStringList{"Незавершённое изменение файлов " + work + " оставлено как есть: " + reason + "."});
}

void TestFileChange::placedUnderASecondName()
{
    // Without renaming that never replaces, a file takes its place under a
    // second name, and its first name goes. Killed between the two, the
    // change is completed by the next start; a whole change leaves nothing
    // behind.
    Workspace ws;
    const QString dir = stoppedChange(ws, 5);
    // a.txt set aside, its successor given its second name
    const QString work = dir + "/.~pelmar-0.chg";
    QVERIFY(QFile::rename(dir + "/a.txt", work + "/o0"));
    QCOMPARE(::link(QFile::encodeName(work + "/n0").constData(), QFile::encodeName(dir + "/a.txt").constData()), 0);
    SweepFolder(dir);
    QCOMPARE(stateOf(dir), kNew);

    makeOld(ws);
    QDir(dir + "/sub").removeRecursively();
    pelmartest::FaultyFileSystem fs;
    fs.WithoutFolderLocks();
    QVERIFY(change(dir).Ok());
    QCOMPARE(stateOf(dir), kNew);
}

void TestFileChange::failedSyncChangesNothing_data()
{
    QTest::addColumn<int>("call"); // faults::Call
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("err");
    QTest::newRow("a new file's bytes, a failing disk")
        << int(faults::Call::FileSync) << "sub/c.txt" << EIO;
    QTest::newRow("a new file's bytes, a full disk") << int(faults::Call::FileSync) << "a.txt" << ENOSPC;
    QTest::newRow("the journal's name") << int(faults::Call::FolderSync) << ".chg" << EIO;
    QTest::newRow("the placed files' names") << int(faults::Call::FolderSync) << "/f/sub" << EIO;
    QTest::newRow("a new file refused its place") << int(faults::Call::RenameNoReplace) << "sub/c.txt" << EIO;
}

void TestFileChange::failedSyncChangesNothing()
{
    // A sync that fails is a write that fails: the change is not made, its
    // old files stay, and the user learns which file and why.
    QFETCH(int, call);
    QFETCH(QString, where);
    QFETCH(int, err);
    Workspace ws;
    makeOld(ws);
    const QString dir = ws.file("f");
    pelmartest::FaultyFileSystem fs;
    fs.Failing(faults::Call(call), where, err);
    const TOutcome changed = change(dir);
    QVERIFY(!changed.Ok());
    const QString why = changed.Text();
    QVERIFY(fs.Failed());
    const QString file = where.contains("sub") ? dir + "/sub/c.txt" : dir + "/a.txt";
    QCOMPARE(why, "Невозможно записать файл " + file + ": "
                      + (err == ENOSPC ? "недостаточно места на диске" : "ошибка записи на диск"));
    QCOMPARE(stateOf(dir), kOld);
}

void TestFileChange::vanishedWorkFolderIsNamedOnce()
{
    // Another program removed the change's work folder while it ran: the
    // change cannot be put back, and the message names each place once.
    Workspace ws;
    makeOld(ws);
    const QString dir = ws.file("f");
    static QString g_work;
    g_work = dir + "/.~pelmar-0.chg";
    killpoint::SetHook([](const char* step) {
        if (QByteArray(step) == "change-set-aside")
            QDir(g_work).removeRecursively();
        return false;
    });
    const TOutcome changed = change(dir);
    QVERIFY(!changed.Ok());
    const QString why = changed.Text();
    killpoint::SetHook(nullptr);
    QCOMPARE(why, "Невозможно записать файл " + dir + "/a.txt: папка не найдена\r\nИзменение файлов в папке " + dir
                      + " не удалось ни завершить, ни отменить: рабочая папка изменения " + g_work + " не найдена.");
    QCOMPARE(stateOf(dir).value("a.txt"), QByteArray("old a"));
}

void TestFileChange::syncsAndListingsOfAChange_data()
{
    // files unpacked into the staging folder and placed, spread over
    // folders (the target and its sub-folders)
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("folders");
    QTest::newRow("200 files in one folder") << 200 << 1;
    QTest::newRow("2000 files in one folder") << 2000 << 1;
    QTest::newRow("200 files in 10 folders") << 200 << 10;
}

void TestFileChange::syncsAndListingsOfAChange()
{
    QFETCH(int, files);
    QFETCH(int, folders);
    const auto syncs = [](int files, int folders) {
        Workspace ws;
        const QString dir = ws.mkdir("f");
        for (int k = 1; k < folders; ++k)
            ws.mkdir(QString("f/d%1").arg(k));
        for (int i = 0; i < 1000; ++i)
            ws.writeBytes(QString("f/%1.txt").arg(i), "old");
        filechange::testing::ResetCounts();
        TFolderChange c(dir);
        if (!c.Open() || !QDir().mkpath(c.StagingFolder()))
            return -1;
        for (int i = 0; i < files; ++i) {
            const int k = i % folders;
            const QString rel = k ? QString("d%1/m%2.txt").arg(k).arg(i) : QString("m%1.txt").arg(i);
            QDir().mkpath(QFileInfo(c.StagingFolder() + "/" + rel).path());
            pelmartest::writeFile(c.StagingFolder() + "/" + rel, "member");
            c.Place(c.StagingFolder() + "/" + rel, dir + "/" + rel);
        }
        if (!c.Commit().Ok())
            return -1;
        // a change reads no folder's list of names
        return filechange::testing::Listings() == 0 ? filechange::testing::Syncs() : -1;
    };
    // Many staged files go to the disk with one sync of their file system:
    // the syncs do not grow with the files, and each further folder costs
    // one where its files land.
    const int few = syncs(20, 1);
    QVERIFY(few > 0);
    QCOMPARE(syncs(files, folders) - few, folders - 1);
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
    const TOutcome outcome = change(dir);
    const bool made = outcome.Ok();
    const QString why = outcome.Text();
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
    QVERIFY(ListFiles(LocalPath(ws.path()), "*.*").isEmpty());
    SweepFolder(ws.path());
    QVERIFY(pelmartest::filesIn(ws.path()).isEmpty());
}

PELMAR_TEST_MAIN(TestFileChange)
#include "tst_filechange.moc"
