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
    void init()
    {
        pelmartest::resetHooks();
        SetForeignFolders({});
    }
    void onlyTheProgramsTemporariesGo_data();
    void onlyTheProgramsTemporariesGo();
    void killedChangeIsCompleted();
    void oneListingPerFolder();
};

void TestWorkspaceSweep::onlyTheProgramsTemporariesGo_data()
{
    // %OUT% stands for a folder outside the workspace
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("temporaries in the folders of known keys")
        << QStringList{"[Order]", "LocalOrdDir=.\\Orders", "[Letter]", "LocalDir=.\\Let\\", "[Docs]",
                       "LocalDocDir=.\\Doc\\"}
        << QStringList{".~pelmar-Pelmar.ini-a1b2c3.tmp", "Orders/.~pelmar-00123z001.txt-a1b2c3.tmp",
                       "OrdArc/.~pelmar-00123z002.txt-q1w2e3.tmp", "Let/.~pelmar-x1y2z3.tmp/letter.txt",
                       "Doc/.~pelmar-Ab12Cd.chg/new/WaresCus.txt"}
        << QStringList{"pelmar.~in", "Orders/00123z001.txt", "Let/.keep", "Doc/WaresCus.txt"};
    QTest::newRow("the user's copies")
        << QStringList{"[Order]", "LocalOrdDir=.\\Ord\\"} << QStringList{}
        << QStringList{"Ord/00012z001.txt.backup", "Ord/00012z002.txt.copy01", "Ord/00123z001.txt.Xy12Zq",
                       "OrdArc/00012z004.TXT.201226", "OrdArc/00012z005.txt.before/00012z005.txt",
                       "Pelmar.ini.backup", "Let/.~letter-k9L8m7/letter.txt"};
    QTest::newRow("folders of keys the program does not know")
        << QStringList{"[Extra]", "LocalDir=%OUT%", "[News]", "LocalDir=.\\News\\", "[Order]", "MainDir=%OUT%"}
        << QStringList{} << QStringList{"%OUT%/.~pelmar-a1b2c3.tmp", "News/.~pelmar-news.txt-r4t5y6.tmp"};
    QTest::newRow("a folder read with its leading no-break space")
        << QStringList{"[Order]", QString("LocalOrdArcDir=") + QChar(0xA0) + "%OUT%"} << QStringList{}
        << QStringList{"%OUT%/.~pelmar-a1b2c3.tmp"};
    QTest::newRow("a local folder in the supplier's folder")
        << QStringList{"[Order]", "DiskDir=.\\Supplier\\", "[PriceList]", "LocalDir=.\\Supplier\\in\\"}
        << QStringList{} << QStringList{"Supplier/in/.~pelmar-a1b2c3.tmp"};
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
    const auto place = [&](QStringList list) {
        list.replaceInStrings("%OUT%", outside.path());
        return list;
    };
    ws.writeIni(place(ini));
    for (const QString& f : place(removed) + place(kept)) {
        const QString path = QDir::isAbsolutePath(f) ? f : ws.file(f);
        QDir().mkpath(QFileInfo(path).path());
        pelmartest::writeFile(path, f.endsWith("journal") ? R"({"files":[{"target":"victim.txt","staged":""}]})"
                                                          : QByteArray("old"));
    }

    SweepWorkspace(IniPath);
    for (const QString& f : place(kept))
        QVERIFY2(QFile::exists(QDir::isAbsolutePath(f) ? f : ws.file(f)), qPrintable(f));
    for (const QString& f : place(removed))
        QVERIFY2(!QFile::exists(ws.file(f)), qPrintable(f));
    QVERIFY(QFile::exists(LocalIniPath()));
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
        TFolderChange c(ws.file("Doc"));
        QVERIFY(c.Write(ws.file("Doc/WaresCus.txt"), "new"));
        QVERIFY(!c.Commit());
    }
    filechange::testing::StopAfter(-1);
    SweepWorkspace(IniPath);
    QCOMPARE(ws.readBytes("Doc/WaresCus.txt"), QByteArray("new"));
    QCOMPARE(pelmartest::hiddenFiles(ws.file("Doc")), QStringList());
}

void TestWorkspaceSweep::oneListingPerFolder()
{
    Workspace ws;
    ws.writeIni({"[Order]", "LocalOrdDir=.\\Ord\\", "[Docs]", "LocalDocDir=.\\Doc\\"});
    for (const char* dir : {"Ord", "OrdArc", "Doc", "Let"})
        ws.mkdir(dir);
    for (int i = 1; i <= 300; ++i)
        ws.writeBytes(QString("OrdArc/00012z%1.txt").arg(i, 3, 10, QChar('0')), "sent");
    filechange::testing::ResetCounts();
    SweepWorkspace(IniPath);
    // the working folder, Ord, OrdArc, Doc and Let, each read once
    QCOMPARE(filechange::testing::Listings(), 5);
}

PELMAR_TEST_MAIN(TestWorkspaceSweep)
#include "tst_workspacesweep.moc"
