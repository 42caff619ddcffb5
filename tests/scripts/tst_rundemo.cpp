// The demo run script refuses a workspace that is not the user's alone, and
// says why, before it installs or builds anything: the program would run
// with whatever such a folder holds (a qt.conf naming someone else's Qt
// plugins). The folder stays the user's while the program builds; without
// a display nothing is built; every start receives what the first did and
// shows the demo's documents and notice; while the program runs there, the
// script changes nothing in its workspace.
//
// The script runs here against stand-ins: a "cmake" that builds nothing (and
// does what a test asks while "the build" runs), an "apt-get" that installs
// nothing, and a build folder whose "pelmar" notes where and as whom it ran.

#include "app/mainform.h"
#include "app/mdiclient.h"
#include "docs/formizvarchive.h"
#include "docs/formmemoedit.h"
#include "exchange/linkdisk.h"
#include "exchange/loadfiles.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "settings/workspacefiles.h"
#include "gridrows.h"
#include "testsupport.h"

#include <QAction>
#include <QDialog>
#include <QDirIterator>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using pelmartest::Workspace;

class TestRunDemo : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void refused_data();
    void refused();
    void noDisplayBuildsNothing();
    void workspaceStaysTheUsersDuringTheBuild_data();
    void workspaceStaysTheUsersDuringTheBuild();
    void everyStartShowsTheDemosDocuments();
    void runningProgramKeepsItsWorkspace_data();
    void runningProgramKeepsItsWorkspace();
};

namespace {

// The stand-ins and the environment the script runs in.
struct DemoRun {
    Workspace& ws;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString error;
    int exitCode = -1;

    explicit DemoRun(Workspace& w) : ws(w)
    {
        ws.mkdir("stub/bin");
        ws.mkdir("stub/build");
        executable("stub/bin/cmake", "#!/bin/sh\n"
                                     "[ \"$1\" = --build ] && [ -n \"$DURING_BUILD\" ] && sh -c \"$DURING_BUILD\"\n"
                                     "echo \"$*\" >> \"$CMAKE_CALLS\"\n"
                                     "exit 0\n");
        executable("stub/bin/apt-get", "#!/bin/sh\nexit 0\n");
        executable("stub/build/pelmar", "#!/bin/sh\nstat -c '%u %n' \"$PWD\" > \"$PELMAR_RAN\"\n");
        ws.writeBytes("stub/build/libhelka_0.so", "dial library");
        QVERIFY(QFile::link(qEnvironmentVariable("PELMAR_TEST_BIN_DIR") + "/../tools", ws.file("stub/build/tools")));
        env.remove("PELMAR_DEMO_DIR");
        env.remove("PELMAR_DEMO_FRESH");
        env.remove("DURING_BUILD");
        env.insert("PATH", ws.file("stub/bin") + ":" + env.value("PATH"));
        env.insert("PELMAR_BUILD_DIR", ws.file("stub/build"));
        env.insert("CMAKE_CALLS", ws.file("cmake-calls"));
        env.insert("PELMAR_RAN", ws.file("ran"));
        env.insert("XDG_DATA_HOME", ws.file("data"));
    }
    void executable(const QString& name, const QByteArray& text)
    {
        ws.writeBytes(name, text);
        QFile::setPermissions(ws.file(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                 | QFile::ReadOther | QFile::ExeOther);
    }
    void run()
    {
        start();
        finish();
    }
    void start()
    {
        QFile::remove(ws.file("ran"));
        script.setProcessEnvironment(env);
        script.start("/bin/bash", {QStringLiteral(PELMAR_SOURCE_DIR "/scripts/run-demo.sh")});
    }
    void finish()
    {
        QVERIFY(script.waitForFinished(120000));
        exitCode = script.exitCode();
        error = QString::fromUtf8(script.readAllStandardError()).trimmed();
    }
    QProcess script;
    // "uid path" of the folder the program ran in; empty when it did not run.
    QString ran() const { return QString::fromUtf8(ws.readBytes("ran")).trimmed(); }
};

} // namespace

void TestRunDemo::refused_data()
{
    // The folders are made in the test's own folder: "other" belongs to
    // another user, "open" and "open/in" may be written by everybody,
    // "sticky" too but with the sticky bit, "link" points to "mine".
    QTest::addColumn<QStringList>("env");   // %1: the test's folder
    QTest::addColumn<QString>("message");  // on standard error, %1 as above
    QTest::addColumn<bool>("asRoot");        // needs root to give a folder away

    QTest::newRow("a folder of another user")
        << QStringList{"PELMAR_DEMO_DIR=%1/other"}
        << "%1/other belongs to another user (uid 65534): the demo does not run there." << true;
    QTest::newRow("a folder everybody may write to")
        << QStringList{"PELMAR_DEMO_DIR=%1/open"}
        << "%1/open may be written by other users: the demo does not run there." << false;
    QTest::newRow("a folder inside a folder everybody may write to")
        << QStringList{"PELMAR_DEMO_DIR=%1/open/in/demo"}
        << "%1/open, above the demo workspace, may be written by other users: the demo does not run there."
        << false;
    QTest::newRow("a folder of another user inside a sticky one")
        << QStringList{"PELMAR_DEMO_DIR=%1/sticky/other"}
        << "%1/sticky/other belongs to another user (uid 65534): the demo does not run there." << true;
    QTest::newRow("a symbolic link")
        << QStringList{"PELMAR_DEMO_DIR=%1/link"} << "%1/link is a symbolic link: the demo does not run there."
        << false;
    QTest::newRow("by default in the user's data folder")
        << QStringList{"XDG_DATA_HOME=%1/open"}
        << "%1/open, above the demo workspace, may be written by other users: the demo does not run there."
        << false;
    QTest::newRow("by default in the home folder's data folder")
        << QStringList{"XDG_DATA_HOME=", "HOME=%1/open"}
        << "%1/open, above the demo workspace, may be written by other users: the demo does not run there."
        << false;
}

void TestRunDemo::refused()
{
    QFETCH(QStringList, env);
    QFETCH(QString, message);
    QFETCH(bool, asRoot);
    if (asRoot && geteuid() != 0)
        QSKIP("only root can give a folder to another user");

    Workspace ws;
    const QString base = ws.path();
    const auto openDir = [&](const QString& name, QFile::Permissions extra) {
        ws.mkdir(name);
        QVERIFY(QFile::setPermissions(ws.file(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                         | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther
                                                         | extra));
    };
    openDir("open", {});
    ws.mkdir("open/in");
    openDir("sticky", {});
    QVERIFY(::chmod(QFile::encodeName(ws.file("sticky")).constData(), 01777) == 0);
    ws.mkdir("mine");
    QVERIFY(QFile::link(ws.file("mine"), ws.file("link")));
    for (const QString& other : {QStringLiteral("other"), QStringLiteral("sticky/other")}) {
        ws.mkdir(other);
        if (geteuid() == 0)
            QVERIFY(::chown(QFile::encodeName(ws.file(other)).constData(), 65534, 65534) == 0);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("PELMAR_DEMO_DIR");
    environment.insert("XDG_DATA_HOME", base + "/mine/data");
    for (const QString& e : env)
        environment.insert(e.section('=', 0, 0), e.section('=', 1).replace("%1", base));
    QProcess script;
    script.setProcessEnvironment(environment);
    script.start("/bin/bash", {QStringLiteral(PELMAR_SOURCE_DIR "/scripts/run-demo.sh")});
    QVERIFY(script.waitForFinished(30000));
    QCOMPARE(script.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(script.readAllStandardError()).trimmed(), message.arg(base));
    QCOMPARE(QDir(ws.file("other")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QVERIFY(!QFile::exists(ws.file("open/Pelmar.ini")));
}

void TestRunDemo::noDisplayBuildsNothing()
{
    Workspace ws;
    DemoRun demo(ws);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        demo.env.remove(name);
    demo.run();
    QCOMPARE(demo.exitCode, 1);
    QCOMPARE(demo.error,
             QStringLiteral("No display: set DISPLAY (or run under xvfb-run) to see the window. Nothing was built."));
    QVERIFY(!QFile::exists(ws.file("cmake-calls")));
    QVERIFY(!QFile::exists(ws.file("data/pelmar-demo")));
}

void TestRunDemo::workspaceStaysTheUsersDuringTheBuild_data()
{
    // The workspace lies in a folder open to all with the sticky bit (as
    // /tmp); while the program builds, something happens to it.
    QTest::addColumn<QString>("duringBuild"); // %1: the workspace
    QTest::addColumn<QString>("message");     // on standard error; empty: the program ran
    QTest::newRow("another user makes the folder, with settings in it")
        << "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "
           "'mkdir -m 0755 %1 2>/dev/null; echo \"[Update]\" > %1/Pelmar.ini 2>/dev/null; exit 0'"
        << "";
    QTest::newRow("the folder given to another user")
        << "chown 65534:65534 %1" << "%1 belongs to another user (uid 65534): the demo does not run there.";
    QTest::newRow("the folder opened to all") << "chmod 0777 %1"
                                              << "%1 may be written by other users: the demo does not run there.";
}

void TestRunDemo::workspaceStaysTheUsersDuringTheBuild()
{
    QFETCH(QString, duringBuild);
    QFETCH(QString, message);
    if (geteuid() != 0)
        QSKIP("only root can act as another user");
    Workspace ws;
    DemoRun demo(ws);
    // the test's folder may be passed through by others, written only by root
    QVERIFY(::chmod(QFile::encodeName(ws.path()).constData(), 0755) == 0);
    ws.mkdir("shared");
    QVERIFY(::chmod(QFile::encodeName(ws.file("shared")).constData(), 01777) == 0);
    const QString workspace = ws.file("shared/demo");
    demo.env.insert("PELMAR_DEMO_DIR", workspace);
    demo.env.insert("DURING_BUILD", duringBuild.arg(workspace));
    demo.run();
    if (message.isEmpty()) {
        QCOMPARE(demo.exitCode, 0);
        // the program ran in the user's own folder, made before the build
        QCOMPARE(demo.ran(), QString("%1 %2").arg(geteuid()).arg(workspace));
        QVERIFY(QFile::exists(workspace + "/Supplier/WARES.ZIP"));
    } else {
        QCOMPARE(demo.exitCode, 2);
        QCOMPARE(demo.error, message.arg(workspace));
        QCOMPARE(demo.ran(), QString());
        QVERIFY(!QFile::exists(workspace + "/pelmar"));
        QVERIFY(!QFile::exists(workspace + "/Pelmar.ini"));
    }
}

void TestRunDemo::everyStartShowsTheDemosDocuments()
{
    // After the first run of the script and after a later one: the
    // program's start-up receive on the demo workspace, then the documents
    // command of the menu. No file is missing either time; the invoice
    // stays in the documents folder for the viewer, and the notices archive
    // shows the demo's notice.
    Workspace ws;
    DemoRun demo(ws);
    const QString workspace = ws.file("data/pelmar-demo");
    const QString testFolder = QDir::currentPath();
    for (int start = 1; start <= 2; ++start) {
        demo.run();
        QCOMPARE(demo.exitCode, 0);
        QCOMPARE(demo.ran(), QString("%1 %2").arg(geteuid()).arg(workspace));
        QVERIFY(QDir::setCurrent(workspace));
        {
            // the program folder as this test program's, so that no folder
            // question comes
            TIniFile(IniPath).WriteString("Update", "MainDir", ProgramFolder());
            TMainForm form;
            QStringList rows;
            dialogs::SetHandler("TLinkDisk", [&rows](QDialog* d) {
                auto* dlg = static_cast<TLinkDisk*>(d);
                dlg->FormActivate();
                dlg->btnStartClick();
                for (int r = 0; r < dlg->JobRowCount(); ++r)
                    rows << dlg->JobAt(r)->RemoteFile + (dlg->JobAt(r)->Status == 2 ? ": failed" : ": done");
                return dlg->result();
            });
            dialogs::SetHandler("TFormNews", [](QDialog* d) { d->close(); return int(QDialog::Accepted); });
            msgbox::TakeShown();

            form.ReceiveFiles(form.StartupReceiveKinds());
            QCOMPARE(rows, QStringList({"WARES.ZIP: done", "00012*.*: done"}));
            // the demo's common settings are merged once, at the first start
            QStringList shown{"Успешно скопировано файлов : 3 из 3."};
            if (start == 1)
                shown << "Произведено обновление настроек программы (2)";
            QCOMPARE(pelmartest::shownTexts(), shown);
            QCOMPARE(dialogs::Executed(), QStringList({"TLinkDisk", "TFormNews"}));

            rows.clear();
            form.DiskDocsGetItem->trigger();
            QCOMPARE(rows, QStringList{"00012*.*: done"});
            QCOMPARE(pelmartest::shownTexts(), QStringList{"Успешно скопировано файлов : 2 из 2."});

            dialogs::QueueFileAnswer(QDir::current().absoluteFilePath("Doc/F00012-0042.txt"));
            form.DocsShowItem->trigger();
            QVERIFY(FormMemoEdit);
            QVERIFY(FormMemoEdit->Memo1->toPlainText().contains("СЧЕТ-ФАКТУРА N 0042 от 10.12.26"));

            form.IzvArchiveItem->trigger();
            QVERIFY(FormIzvArchive);
            FormIzvArchive->FormShow();
            QCOMPARE(pelmartest::gridRows(*FormIzvArchive->StringGridCus, 6),
                     QStringList{"1|42|10.12.26|2066.00|3|новое"});
            QVERIFY(msgbox::TakeShown().isEmpty());
            dialogs::ClearTestState();
        }
        QVERIFY(QDir::setCurrent(testFolder));
    }
}

namespace {

// The lock a running program holds on its workspace, held by this test.
struct ProgramLock {
    int fd = -1;
    explicit ProgramLock(const QString& workspace)
    {
        fd = ::open(QFile::encodeName(workspace + "/pelmar.~lk").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~ProgramLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Every file and folder under `dir` with what tells a replaced file from the
// one that was there (its inode and time) and its bytes.
QStringList tree(const QString& dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QString entry = path.mid(dir.size() + 1);
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            entry += QString(" %1 %2.%3 ").arg(st.st_ino).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec)
                     + QString::fromLatin1(f.readAll().toBase64());
        }
        entries << entry;
    }
    entries.sort();
    return entries;
}

} // namespace

void TestRunDemo::runningProgramKeepsItsWorkspace_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<bool>("duringBuild"); // the program starts while the demo builds
    QTest::newRow("a later start") << QStringList() << false;
    QTest::newRow("a fresh start") << QStringList{"PELMAR_DEMO_FRESH=1"} << false;
    QTest::newRow("the program started during the build") << QStringList() << true;
}

void TestRunDemo::runningProgramKeepsItsWorkspace()
{
    // A second start of the demo while the program runs in its workspace:
    // the supplier's files, the program and its library stay as they are
    // (not even put anew) and the script says why it stops.
    QFETCH(QStringList, env);
    QFETCH(bool, duringBuild);
    Workspace ws;
    DemoRun demo(ws);
    const QString workspace = ws.file("data/pelmar-demo");
    demo.run();
    QCOMPARE(demo.exitCode, 0);
    // the supplier's folder as the program's start-up receive leaves it
    QVERIFY(QFile::remove(workspace + "/Supplier/Docs/00012n.txt"));
    ws.writeBytes("data/pelmar-demo/pelmar.~lk", QByteArray());
    QFile::remove(ws.file("cmake-calls"));
    const QStringList before = tree(workspace);

    for (const QString& e : env)
        demo.env.insert(e.section('=', 0, 0), e.section('=', 1));
    std::unique_ptr<ProgramLock> lock;
    if (duringBuild) {
        demo.env.insert("DURING_BUILD", QString("touch %1; while [ ! -e %2 ]; do sleep 0.02; done")
                                            .arg(ws.file("building"), ws.file("go")));
        demo.start();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ws.file("building")), 60000);
        lock = std::make_unique<ProgramLock>(workspace);
        ws.writeBytes("go", QByteArray());
    } else {
        lock = std::make_unique<ProgramLock>(workspace);
        demo.start();
    }
    QVERIFY(lock->fd >= 0);
    demo.finish();

    QCOMPARE(demo.exitCode, 2);
    QCOMPARE(demo.error, QString("The program is already running in %1; the workspace was left as it is. "
                                 "Close the program, then start the demo again.")
                             .arg(workspace));
    QCOMPARE(demo.ran(), QString());
    QCOMPARE(tree(workspace), before);
    // refused before the build, unless the program came during it
    QCOMPARE(QFile::exists(ws.file("cmake-calls")), duringBuild);
}

PELMAR_TEST_MAIN(TestRunDemo)
#include "tst_rundemo.moc"
