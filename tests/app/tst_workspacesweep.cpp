// The start-up sweep: what a killed run left in the workspace.

#include "app/mainform.h"
#include "app/workspacesweep.h"
#include "platform/filechange.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QDir>

using pelmartest::Workspace;

class TestWorkspaceSweep : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }
    void leftoversGoAndChangesAreCompleted();
};

void TestWorkspaceSweep::leftoversGoAndChangesAreCompleted()
{
    Workspace ws;
    ws.writeIni({"[Order]", "LocalOrdDir=.\\Orders", "[Letter]", "LocalDir=.\\Let\\", "[News]",
                 "LocalDir=.\\News\\", "[Docs]", "LocalDocDir=.\\Doc\\"});
    for (const char* dir : {"Orders", "OrdArc", "Let", "News", "Doc", "Unknown"})
        ws.mkdir(dir);
    // kept: the program's and the user's own files, hidden ones too
    const QStringList kept{"Pelmar.ini", "pelmar.~in", "Pelmar.ini.backup", "Orders/00123z001.txt", "Let/.keep", "News/news.txt",
                           "Doc/WaresCus.txt", "Unknown/.~pelmar-abcdef.tmp"};
    for (const QString& f : kept.mid(1))
        ws.writeBytes(f, "old");
    // left by a killed run
    const QStringList leftovers{".~pelmar-Pelmar.ini-a1b2c3.tmp", "Orders/.~pelmar-00123z001.txt-a1b2c3.tmp",
                                "OrdArc/.~pelmar-00123z002.txt-q1w2e3.tmp", "Let/.~pelmar-x1y2z3.tmp/letter.txt",
                                "News/.~pelmar-news.txt-r4t5y6.tmp",
                                // as earlier versions named them
                                "Orders/00123z001.txt.Xy12Zq", "OrdArc/00123Z002.TXT.q1w2e3",
                                "Let/.~letter-k9L8m7/letter.txt"};
    for (const QString& f : leftovers)
        pelmartest::writeFile(ws.file(f), "half");
    // a change of the price list killed once it counted as made
    filechange::testing::StopAfter(4);
    {
        TFolderChange c(ws.file("Doc"));
        QVERIFY(c.Write(ws.file("Doc/WaresCus.txt"), "new"));
        QVERIFY(!c.Commit());
    }
    filechange::testing::StopAfter(-1);

    SweepWorkspace(IniPath);
    for (const QString& f : kept)
        QVERIFY2(QFile::exists(ws.file(f)), qPrintable(f));
    for (const QString& f : leftovers)
        QVERIFY2(!QFile::exists(ws.file(f)), qPrintable(f));
    // a folder the INI file does not name is not the program's
    QCOMPARE(pelmartest::hiddenFiles(ws.path()),
             QStringList({ws.file("Let/.keep"), ws.file("Unknown/.~pelmar-abcdef.tmp")}));
    QCOMPARE(ws.readBytes("Doc/WaresCus.txt"), QByteArray("new"));
}

PELMAR_TEST_MAIN(TestWorkspaceSweep)
#include "tst_workspacesweep.moc"
