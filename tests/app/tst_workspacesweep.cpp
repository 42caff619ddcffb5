// The start-up sweep: what a killed run left in the workspace.

#include "app/workspacesweep.h"
#include "platform/filechange.h"
#include "settings/workspacefiles.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QDir>

using pelmartest::Workspace;

class TestWorkspaceSweep : public QObject {
    Q_OBJECT
private slots:
    // Qt runs init before every test function and before each data row, so each row starts with
    // the hooks reset and no foreign folders set.
    void init()
    {
        pelmartest::resetHooks();
        SetForeignFolders({});
    }
    void onlyTheProgramsTemporariesGo_data();
    void onlyTheProgramsTemporariesGo();
    void namesWhatItCannotVisit_data();
    void namesWhatItCannotVisit();
    void killedChangeIsCompleted();
    void oneListingPerFolder();
};

// Paths are relative to the workspace, and %OUT% is replaced by a temporary folder outside it. A
// line starting with "link:" is not written to the INI: "link:A=B" makes workspace path A a
// symbolic link to workspace path B.
void TestWorkspaceSweep::onlyTheProgramsTemporariesGo_data()
{
    // %OUT% stands for a folder outside the workspace
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("kept");
    // OrdArc has no key here, yet its temporary is expected to go. Names beginning ".~pelmar-" are
    // removed, whether a file, a file inside a ".tmp" folder, or a ".chg" change folder. The plain
    // files beside them stay.
    QTest::newRow("temporaries in the folders of known keys")
        << QStringList{"[Order]", "LocalOrdDir=.\\Orders", "[Letter]", "LocalDir=.\\Let\\", "[Docs]",
                       "LocalDocDir=.\\Doc\\"}
        << QStringList{".~pelmar-Pelmar.ini-a1b2c3.tmp", "Orders/.~pelmar-00123z001.txt-a1b2c3.tmp",
                       "OrdArc/.~pelmar-00123z002.txt-q1w2e3.tmp", "Let/.~pelmar-x1y2z3.tmp/letter.txt",
                       "Doc/.~pelmar-Ab12Cd.chg/new/WaresCus.txt"}
        << QStringList{"pelmar.~in", "Orders/00123z001.txt", "Let/.keep", "Doc/WaresCus.txt"};
    // These names only look like temporaries: extra suffixes, or a ".~letter-" prefix instead of
    // ".~pelmar-". Nothing may be removed.
    QTest::newRow("the user's copies")
        << QStringList{"[Order]", "LocalOrdDir=.\\Ord\\"} << QStringList{}
        << QStringList{"Ord/00012z001.txt.backup", "Ord/00012z002.txt.copy01", "Ord/00123z001.txt.Xy12Zq",
                       "OrdArc/00012z004.TXT.201226", "OrdArc/00012z005.txt.before/00012z005.txt",
                       "Pelmar.ini.backup", "Let/.~letter-k9L8m7/letter.txt"};
    // Unknown sections ([Extra], [News]) and an unknown key (MainDir) must not lead the sweep into
    // their folders.
    QTest::newRow("folders of keys the program does not know")
        << QStringList{"[Extra]", "LocalDir=%OUT%", "[News]", "LocalDir=.\\News\\", "[Order]", "MainDir=%OUT%"}
        << QStringList{} << QStringList{"%OUT%/.~pelmar-a1b2c3.tmp", "News/.~pelmar-news.txt-r4t5y6.tmp"};
    // The value starts with U+00A0 before the outside path, and the row expects the temporary
    // there to stay. So the value is not trimmed into that folder.
    QTest::newRow("a folder read with its leading no-break space")
        << QStringList{"[Order]", QString("LocalOrdArcDir=") + QChar(0xA0) + "%OUT%"} << QStringList{}
        << QStringList{"%OUT%/.~pelmar-a1b2c3.tmp"};
    // LocalDir lies inside the DiskDir folder, which the sweep does not enter, so its temporary
    // stays.
    QTest::newRow("a local folder in the supplier's folder")
        << QStringList{"[Order]", "DiskDir=.\\Supplier\\", "[PriceList]", "LocalDir=.\\Supplier\\in\\"}
        << QStringList{} << QStringList{"Supplier/in/.~pelmar-a1b2c3.tmp"};
    // Supplier/Docs becomes a link back to the workspace root. The supplier's tree then reaches
    // the workspace, yet the Doc and Ord temporaries must still be removed.
    QTest::newRow("a link the supplier makes below its folder hides nothing")
        << QStringList{"[PriceList]", "DiskDir=.\\Supplier\\", "[Docs]", "DiskDir=.\\Supplier\\Docs\\",
                       "LocalDocDir=.\\Doc\\", "link:Supplier/Docs=."}
        << QStringList{"Doc/.~pelmar-a1b2c3.tmp", "Ord/.~pelmar-00012z001.txt-q1w2e3.tmp"} << QStringList{};
    // a journal that would remove a file of the supplier's folder
    QTest::newRow("a planted journal in the supplier's folder")
        << QStringList{"[Docs]", "DiskDir=.\\Supplier\\", "LocalDocDir=.\\Supplier\\Docs\\"} << QStringList{}
        << QStringList{"Supplier/Docs/victim.txt", "Supplier/Docs/.~pelmar-0.chg/journal"};
}

void TestWorkspaceSweep::onlyTheProgramsTemporariesGo()
{
    QFETCH(QStringList, ini);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, kept);
    Workspace ws;
    QTemporaryDir outside;
    // The list is taken by value, so each call returns a substituted copy and the fetched data is
    // untouched.
    const auto place = [&](QStringList list) {
        list.replaceInStrings("%OUT%", outside.path());
        return list;
    };
    QStringList lines;
    for (const QString& line : place(ini))
        if (!line.startsWith("link:"))
            lines << line;
    ws.writeIni(lines);
    // Each file gets its parent folders first. Only %OUT% entries are absolute. A file ending in
    // "journal" gets the JSON journal body; every other file gets "old".
    for (const QString& f : place(removed) + place(kept)) {
        const QString path = QDir::isAbsolutePath(f) ? f : ws.file(f);
        QDir().mkpath(QFileInfo(path).path());
        pelmartest::writeFile(path, f.endsWith("journal") ? R"({"files":[{"target":"victim.txt","staged":""}]})"
                                                          : QByteArray("old"));
    }

    // Links are made after the files. removeRecursively deletes what was written at the link's
    // place, and QFile::link(target, linkName) puts the link there.
    for (const QString& line : ini)
        if (line.startsWith("link:")) {
            const QString at = ws.file(line.mid(5).section('=', 0, 0));
            QDir(at).removeRecursively();
            QDir().mkpath(QFileInfo(at).path());
            QVERIFY(QFile::link(ws.file(line.section('=', 1)), at));
        }

    SweepWorkspace(IniPath);
    for (const QString& f : place(kept))
        QVERIFY2(QFile::exists(QDir::isAbsolutePath(f) ? f : ws.file(f)), qPrintable(f));
    // Removed entries are always workspace-relative, so ws.file is applied without the absolute
    // check.
    for (const QString& f : place(removed))
        QVERIFY2(!QFile::exists(ws.file(f)), qPrintable(f));
    // Temporaries beside Pelmar.ini go, but the file LocalIniPath() names must survive.
    QVERIFY(QFile::exists(LocalIniPath()));
}

// {ws} in the expected text is replaced by the current directory, and an empty text means the
// outcome is Ok.
void TestWorkspaceSweep::namesWhatItCannotVisit_data()
{
    // The INI file, and what the start is told ("{ws}" the workspace; none:
    // nothing); the demo's folders exist, each holding a temporary of the
    // program's, which stays where the sweep does not go.
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QStringList>("kept");
    const QString holds =
        "Папка поставщика не годится для обмена: она совпадает с рабочей папкой программы или содержит её :\r\n";
    const QString advice = "\r\nУкажите в настройках отдельную папку для обмена с поставщиком.";
    const QString notVisited =
        "Прерванные изменения файлов не проверены в папках, которые лежат в папке поставщика :\r\n";
    QTest::newRow("the demo's folders") << QStringList{"[Order]", "DiskDir=.\\Supplier\\"} << "" << QStringList{};
    // An empty DiskDir names no folder, so nothing is told.
    QTest::newRow("an empty supplier's folder names none") << QStringList{"[Order]", "DiskDir="} << ""
                                                           << QStringList{};
    // The INI spells SUPPLIER in capitals. The row expects the folder to still count as inside
    // Supplier and to be named {ws}/Supplier/Doc.
    QTest::newRow("a buyer's folder in the supplier's")
        << QStringList{"[Order]", "DiskDir=.\\Supplier\\", "[Docs]", "LocalDocDir=.\\SUPPLIER\\Doc\\"}
        << notVisited + "{ws}/Supplier/Doc" << QStringList{"Supplier/Doc/.~pelmar-a1b2c3.tmp"};
    // With the working folder as the supplier's, the notice joins two parts. First comes the
    // offending key and value with the advice. Then come the working folder and the eleven folders
    // made below, none visited, so both temporaries stay.
    QTest::newRow("the working folder as the supplier's")
        << QStringList{"[Order]", "DiskDir=.\\"}
        << holds + "[Order] DiskDir = .\\" + advice + "\r\n" + notVisited
               + "{ws}\r\n{ws}/Ord\r\n{ws}/OrdArc\r\n{ws}/Doc\r\n{ws}/DocArc\r\n{ws}/Otk\r\n{ws}/Izv\r\n"
                 "{ws}/IzvArc\r\n{ws}/Update\r\n{ws}/Ini\r\n{ws}/Let\r\n{ws}/LetArc"
        << QStringList{".~pelmar-a1b2c3.tmp", "Ord/.~pelmar-a1b2c3.tmp"};
    // Only [Docs] DiskDir=/ is named, since "/" contains the workspace. [Order]'s Supplier folder
    // raises nothing.
    QTest::newRow("the root as the supplier's, beside a good one")
        << QStringList{"[Order]", "DiskDir=.\\Supplier\\", "[Docs]", "DiskDir=/", "[PriceList]", "LocalDir=.\\"}
        << holds + "[Docs] DiskDir = /" + advice + "\r\n" + notVisited
               + "{ws}\r\n{ws}/Ord\r\n{ws}/OrdArc\r\n{ws}/Doc\r\n{ws}/DocArc\r\n{ws}/Otk\r\n{ws}/Izv\r\n"
                 "{ws}/IzvArc\r\n{ws}/Update\r\n{ws}/Ini\r\n{ws}/Let\r\n{ws}/LetArc"
        << QStringList{"Doc/.~pelmar-a1b2c3.tmp"};
}

void TestWorkspaceSweep::namesWhatItCannotVisit()
{
    QFETCH(QStringList, ini);
    QFETCH(QString, told);
    QFETCH(QStringList, kept);
    Workspace ws;
    ws.writeIni(ini);
    // These are eleven folders of the workspace plus Supplier/Doc, matching the folder lists in
    // the expected texts.
    for (const char* dir : {"Ord", "OrdArc", "Doc", "DocArc", "Otk", "Izv", "IzvArc", "Update", "Ini", "Let", "LetArc",
                            "Supplier/Doc"})
        ws.mkdir(dir);
    for (const QString& f : kept)
        pelmartest::writeFile(ws.file(f), "old");
    const TOutcome outcome = SweepWorkspace(IniPath);
    // Ok exactly when nothing is expected. Otherwise there must be one notice with the whole text
    // and a fixed caption.
    QCOMPARE(outcome.Ok(), told.isEmpty());
    if (!told.isEmpty()) {
        QCOMPARE(outcome.Notices().size(), 1);
        // The expected paths use QDir::currentPath(), so this relies on the workspace being the
        // current directory.
        QCOMPARE(outcome.Notices()[0].Text, QString(told).replace("{ws}", QDir::currentPath()));
        QCOMPARE(outcome.Notices()[0].Caption, QString("Предупреждение"));
    }
    for (const QString& f : kept)
        QVERIFY2(QFile::exists(ws.file(f)), qPrintable(f));
}

void TestWorkspaceSweep::killedChangeIsCompleted()
{
    Workspace ws;
    ws.writeIni({"[Docs]", "LocalDocDir=.\\Doc\\"});
    ws.mkdir("Doc");
    ws.writeBytes("Doc/WaresCus.txt", "old");
    // a change of the price list killed once it counted as made
    filechange::testing::StopAfter(4);
    {
        // The change lives in its own scope, so it is destroyed before the sweep. StopAfter(4)
        // makes Commit fail after the fourth step, once the change counts as made.
        TFolderChange c(ws.file("Doc"));
        QVERIFY(c.Write(ws.file("Doc/WaresCus.txt"), "new").Ok());
        QVERIFY(!c.Commit().Ok());
    }
    // The stop is cleared before the sweep so the sweep's own file steps run to the end.
    filechange::testing::StopAfter(-1);
    SweepWorkspace(IniPath);
    QCOMPARE(ws.readBytes("Doc/WaresCus.txt"), QByteArray("new"));
    // Completing the change must leave "new" in place and no hidden staging or journal files in
    // Doc.
    QCOMPARE(pelmartest::hiddenFiles(ws.file("Doc")), QStringList());
}

void TestWorkspaceSweep::oneListingPerFolder()
{
    Workspace ws;
    ws.writeIni({"[Order]", "LocalOrdDir=.\\Ord\\", "[Docs]", "LocalDocDir=.\\Doc\\"});
    for (const char* dir : {"Ord", "OrdArc", "Doc", "Let"})
        ws.mkdir(dir);
    // arg(i, 3, 10, '0') pads to three digits: i=7 gives 00012z007.txt, through 00012z300.txt.
    for (int i = 1; i <= 300; ++i)
        ws.writeBytes(QString("OrdArc/00012z%1.txt").arg(i, 3, 10, QChar('0')), "sent");
    // Counts are reset after setup, so only the sweep's listings are counted. Five shows that each
    // folder is read once, however many files OrdArc holds.
    filechange::testing::ResetCounts();
    SweepWorkspace(IniPath);
    // the working folder, Ord, OrdArc, Doc and Let, each read once
    QCOMPARE(filechange::testing::Listings(), 5);
}

// The test class is declared in this .cpp, so its moc output is included at the end.
PELMAR_TEST_MAIN(TestWorkspaceSweep)
#include "tst_workspacesweep.moc"
