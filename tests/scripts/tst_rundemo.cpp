// The demo run script refuses a workspace that is not the user's alone, and
// says why, before it installs or builds anything: the program would run
// with whatever such a folder holds (a qt.conf naming someone else's Qt
// plugins).

#include "testsupport.h"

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
};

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

PELMAR_TEST_MAIN(TestRunDemo)
#include "tst_rundemo.moc"
