// The demo run script refuses a workspace that is not the user's alone, and
// says why, before it installs or builds anything: the program would run
// with whatever such a folder holds (a qt.conf naming someone else's Qt
// plugins). The folder stays the user's while the program builds; without
// a display nothing is built; every later start receives what the first did.
//
// The script runs here against stand-ins: a "cmake" that builds nothing (and
// does what a test asks while "the build" runs), an "apt-get" that installs
// nothing, and a build folder whose "pelmar" notes where and as whom it ran.

#include "app/mainform.h"
#include "exchange/linkdisk.h"
#include "exchange/loadfiles.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "settings/workspacefiles.h"
#include "testsupport.h"

#include <QDialog>
#include <QProcess>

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
    void laterStartReceivesWhatTheFirstDid();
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
        QFile::remove(ws.file("ran"));
        QProcess script;
        script.setProcessEnvironment(env);
        script.start("/bin/bash", {QStringLiteral(PELMAR_SOURCE_DIR "/scripts/run-demo.sh")});
        QVERIFY(script.waitForFinished(120000));
        exitCode = script.exitCode();
        error = QString::fromUtf8(script.readAllStandardError()).trimmed();
    }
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

void TestRunDemo::laterStartReceivesWhatTheFirstDid()
{
    // The program's start-up receive on the demo workspace, after the first
    // run of the script and after a later one: no file is missing either
    // time, and the settings and news of the day come again.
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
            QCOMPARE(rows, QStringList({"WARES.ZIP: done", "00012c.ini: done", "00012n.*: done"}));
            for (const msgbox::Shown& box : msgbox::TakeShown())
                QVERIFY2(!box.text.contains("Не получены"), qPrintable(box.text));
            QVERIFY(!QFile::exists("Supplier/Docs/00012c.ini"));
            dialogs::ClearTestState();
        }
        QVERIFY(QDir::setCurrent(testFolder));
    }
}

PELMAR_TEST_MAIN(TestRunDemo)
#include "tst_rundemo.moc"
