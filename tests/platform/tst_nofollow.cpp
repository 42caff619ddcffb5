// Folders opened below a guarded root without leaving it: the root may be a
// link, a link below it is followed only as long as it stays below the root,
// and an open folder stays the folder it was when a step above it is
// swapped for a link afterwards.

#include "platform/nofollow.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using pelmartest::Workspace;

namespace {

// Creates the parent folders, then writes the bytes. A failed QVERIFY here returns only from this
// helper.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The QFile takes over the descriptor and closes it when it goes out of scope. A negative
// descriptor or a failed open gives "?", which never equals expected content.
QByteArray readFd(int fd)
{
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return "?";
    return f.readAll();
}

} // namespace

class TestNoFollow : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }
    // Clears the guarded roots and the step-by-step mode, so each test starts with nothing
    // guarded.
    void cleanup()
    {
        nofollow::SetGuardedRoots({});
        nofollow::SetStepwiseForTests(false);
    }
    void folders_data();
    void folders();
    void filesOfAGuardedFolder_data();
    void filesOfAGuardedFolder();
    void openFolderOutlivesASwap();
};

void TestNoFollow::folders_data()
{
    QTest::addColumn<bool>("stepwise");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("error");       // 0 when opened
    QTest::addColumn<QString>("linkStep"); // relative to the workspace
    QTest::addColumn<QString>("reads");   // the file a.txt read through path(), when opened

    // Every case runs twice, once opening the whole path in one call and once step by step, and
    // both ways must give the same result.
    for (const bool stepwise : {false, true}) {
        const QString how = stepwise ? ", step by step" : ", in one call";
        QTest::newRow(qPrintable("the root itself" + how)) << stepwise << "Supplier" << 0 << "" << "root";
        // Share is itself a link to a folder outside the workspace; as a guarded root it is still
        // followed.
        QTest::newRow(qPrintable("the user's link as the root" + how)) << stepwise << "Share" << 0 << "" << "share";
        QTest::newRow(qPrintable("a folder below the root" + how))
            << stepwise << "Supplier/Docs" << 0 << "" << "docs";
        QTest::newRow(qPrintable("a folder below the user's linked root" + how))
            << stepwise << "Share/in" << 0 << "" << "share in";
        // Supplier/in links to a temporary folder outside the workspace, so it is refused with
        // ELOOP, and linkStep names that link.
        QTest::newRow(qPrintable("a link below the root that leads out" + how))
            << stepwise << "Supplier/in" << ELOOP << "Supplier/in"
            << "";
        // Going deeper still reports the link where the path left the root, not the folder asked
        // for.
        QTest::newRow(qPrintable("a folder below a link below the root that leads out" + how))
            << stepwise << "Supplier/in/deeper" << ELOOP << "Supplier/in"
            << "";
        QTest::newRow(qPrintable("a link that stays below the root" + how))
            << stepwise << "Supplier/docs-link" << 0 << ""
            << "docs";
        // "up" leads to Supplier, and Docs below it is back inside the root.
        QTest::newRow(qPrintable("a link climbing up and down below the root" + how))
            << stepwise << "Supplier/Docs/up/Docs" << 0 << ""
            << "docs";
        // chain leads to docs-link/., which leads to Docs, so a chain of links is allowed while
        // every hop stays below the root.
        QTest::newRow(qPrintable("links leading to links below the root" + how))
            << stepwise << "Supplier/chain" << 0 << ""
            << "docs";
        // The target passes through the workspace, above both Supplier and the Supplier/Docs root,
        // before coming back; it is refused although it ends at Docs.
        QTest::newRow(qPrintable("a link climbing above the root" + how))
            << stepwise << "Supplier/Docs/out" << ELOOP << "Supplier/Docs/out"
            << "";
        QTest::newRow(qPrintable("a link to the root by its full path" + how))
            << stepwise << "Supplier/absolute" << ELOOP << "Supplier/absolute"
            << "";
        QTest::newRow(qPrintable("a link to itself" + how)) << stepwise << "Supplier/loop" << ELOOP << "Supplier/loop"
                                                            << "";
        // The row expects "docs", which holds only if "in/.." cancels by name before the link "in"
        // is followed.
        QTest::newRow(qPrintable("climbing back through a link" + how))
            << stepwise << "Supplier/in/../Docs" << 0 << "" << "docs";
        QTest::newRow(qPrintable("a missing folder" + how)) << stepwise << "Supplier/none" << ENOENT << "" << "";
        QTest::newRow(qPrintable("a file on the way" + how))
            << stepwise << "Supplier/a.txt/x" << ENOTDIR << "" << "";
        // Mine lies under no guarded root, so the link to the outside folder is followed with no
        // check.
        QTest::newRow(qPrintable("a link outside every root is followed" + how))
            << stepwise << "Mine" << 0 << "" << "home";
    }
}

void TestNoFollow::folders()
{
    QFETCH(bool, stepwise);
    QFETCH(QString, folder);
    QFETCH(int, error);
    QFETCH(QString, linkStep);
    QFETCH(QString, reads);

    QTemporaryDir home;
    QTemporaryDir share;
    write(home.filePath("a.txt"), "home");
    QDir().mkpath(home.filePath("deeper"));
    write(share.filePath("a.txt"), "share");
    write(share.filePath("in/a.txt"), "share in");
    Workspace ws;
    write(ws.file("Supplier/a.txt"), "root");
    write(ws.file("Supplier/Docs/a.txt"), "docs");
    // The links give one of each kind: out of the workspace, sideways, up with "..", chained,
    // climbing out and back, absolute, and self-referring.
    QVERIFY(QFile::link(home.path(), ws.file("Supplier/in")));
    QVERIFY(QFile::link("Docs", ws.file("Supplier/docs-link")));
    QVERIFY(QFile::link("..", ws.file("Supplier/Docs/up")));
    QVERIFY(QFile::link("docs-link/.", ws.file("Supplier/chain")));
    QVERIFY(QFile::link("../../Supplier/Docs", ws.file("Supplier/Docs/out")));
    QVERIFY(QFile::link(ws.file("Supplier"), ws.file("Supplier/absolute")));
    QVERIFY(QFile::link("loop", ws.file("Supplier/loop")));
    QVERIFY(QFile::link(share.path(), ws.file("Share")));
    QVERIFY(QFile::link(home.path(), ws.file("Mine")));
    // The roots come in three spellings: relative with "./", with a trailing slash, and absolute.
    // Supplier/Docs is a root in its own right as well as lying below Supplier.
    nofollow::SetGuardedRoots({"./Supplier", "./Supplier/Docs/", ws.file("Share")});
    nofollow::SetStepwiseForTests(stepwise);

    const nofollow::Folder f("./" + folder);
    QCOMPARE(f.error(), error);
    QCOMPARE(f.isOpen(), error == 0);
    // linkStep is the absolute path of the refused link under the workspace, and empty when
    // nothing was refused.
    QCOMPARE(f.linkStep(), linkStep.isEmpty() ? QString() : ws.path() + "/" + linkStep);
    if (error == 0) {
        // path() ends in a separator, since the file name is appended directly, and reads through
        // it reach the opened folder.
        QFile a(f.path() + "a.txt");
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(a.readAll()), reads);
        // shownPath turns an internal path back into the form the caller wrote, "./" prefix
        // included.
        QCOMPARE(f.shownPath(f.path() + "a.txt"), "./" + folder + "/a.txt");
    }
}

void TestNoFollow::filesOfAGuardedFolder_data()
{
    QTest::addColumn<bool>("stepwise");
    QTest::newRow("in one call") << false;
    QTest::newRow("step by step") << true;
}

void TestNoFollow::filesOfAGuardedFolder()
{
    QFETCH(bool, stepwise);
    QTemporaryDir home;
    write(home.filePath("notes.txt"), "notes");
    Workspace ws;
    write(ws.file("Supplier/b.txt"), "b");
    write(ws.file("Supplier/.hidden"), "h");
    write(ws.file("Supplier/prices/wares-20261215.zip"), "wares");
    QDir().mkpath(ws.file("Supplier/sub"));
    QVERIFY(QFile::link(home.filePath("notes.txt"), ws.file("Supplier/a.txt")));
    // The path to notes.txt is taken relative to the workspace, then prefixed with "../" because
    // the link sits one level down, in Supplier.
    QVERIFY(QFile::link("../" + QDir(ws.path()).relativeFilePath(home.filePath("notes.txt")),
                        ws.file("Supplier/climbs.txt")));
    QVERIFY(QFile::link("prices/wares-20261215.zip", ws.file("Supplier/WARES.ZIP")));
    QVERIFY(QFile::link("sub", ws.file("Supplier/folder.txt")));
    QVERIFY(QFile::link("none.txt", ws.file("Supplier/dangling.txt")));
    // A FIFO is set up so the test can check that openRead refuses it instead of blocking until a
    // writer appears.
    QVERIFY(::mkfifo(QFile::encodeName(ws.file("Supplier/pipe.txt")).constData(), 0600) == 0);
    nofollow::SetGuardedRoots({"Supplier"});
    nofollow::SetStepwiseForTests(stepwise);
    const nofollow::Folder f("Supplier");
    QVERIFY(f.guarded());

    // a link to a file below the root stands for that file
    QStringList links;
    // Only regular files, or links to a regular file below the root, are listed. The link to a
    // folder, the dangling link and the links that lead out go to the links list instead.
    QCOMPARE(f.files("*.*", &links), QStringList({"WARES.ZIP", "b.txt"}));
    QCOMPARE(links, QStringList({"a.txt", "climbs.txt", "dangling.txt", "folder.txt"}));
    QCOMPARE(readFd(f.openRead("b.txt")), QByteArray("b"));
    QCOMPARE(readFd(f.openRead("WARES.ZIP")), QByteArray("wares"));
    QVERIFY(!f.isForeignLink("WARES.ZIP"));
    // a link that leads out is not opened, a pipe not waited on
    for (const char* out : {"a.txt", "climbs.txt"}) {
        QVERIFY(f.isForeignLink(out));
        // Both the absolute link and the one that climbs out are refused, and errno is set to
        // ELOOP.
        QCOMPARE(f.openRead(out), -1);
        QCOMPARE(errno, ELOOP);
    }
    QCOMPARE(f.openRead("pipe.txt"), -1);
    // A folder is not opened for reading either.
    QCOMPARE(f.openRead("sub"), -1);
    // a link that leads out is not removed, nor what it leads to
    QVERIFY(!f.remove("a.txt"));
    QVERIFY(QFileInfo(ws.file("Supplier/a.txt")).isSymLink());
    QVERIFY(QFile::exists(home.filePath("notes.txt")));
    QVERIFY(f.remove("b.txt"));
    QVERIFY(!QFile::exists(ws.file("Supplier/b.txt")));
    // one that stays goes as a name: what it leads to stays
    QVERIFY(f.remove("WARES.ZIP"));
    QVERIFY(!QFileInfo::exists(ws.file("Supplier/WARES.ZIP")));
    QVERIFY(QFile::exists(ws.file("Supplier/prices/wares-20261215.zip")));
}

void TestNoFollow::openFolderOutlivesASwap()
{
    // The supplier swaps a checked folder for a link while the program
    // works in it: the program goes on in the folder it opened.
    QTemporaryDir home;
    write(home.filePath("a.txt"), "home");
    Workspace ws;
    write(ws.file("Supplier/in/a.txt"), "in");
    nofollow::SetGuardedRoots({"Supplier"});
    const nofollow::Folder f("Supplier/in/");
    QVERIFY(f.isOpen());
    // The path is taken while Supplier/in is still a real folder.
    const QString path = f.path();
    QVERIFY(QDir().rename(ws.file("Supplier/in"), ws.file("Supplier/old")));
    // The old folder is renamed and a link to the outside folder takes its name.
    QVERIFY(QFile::link(home.path(), ws.file("Supplier/in")));
    // Writing through the saved path lands in the renamed folder, so path() stays on the opened
    // folder rather than the name Supplier/in.
    write(path + "b.txt", "new");
    QCOMPARE(readFd(f.openRead("a.txt")), QByteArray("in"));
    QVERIFY(QFile::exists(ws.file("Supplier/old/b.txt")));
    QVERIFY(!QFile::exists(home.filePath("b.txt")));
    // a folder opened anew is refused now
    const nofollow::Folder again("Supplier/in/");
    QCOMPARE(again.error(), ELOOP);
}

PELMAR_TEST_MAIN(TestNoFollow)
#include "tst_nofollow.moc"
