// The one list of the program's own files, and the file operations of the
// exchange that consult it for their source and their destination.

#include "platform/filehelpers.h"
#include "platform/paths.h"
#include "platform/receivedfiles.h"
#include "testsupport.h"

using pelmartest::Workspace;

// received::IsProgramFile is tested on a table of paths. The exchange's move, copy, delete and
// receive helpers must refuse a program file whether it is their source or their destination.
class TestReceivedFiles : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void programFiles_data();
    void programFiles();
    void neverMovedCopiedOrDeleted_data();
    void neverMovedCopiedOrDeleted();
};

void TestReceivedFiles::programFiles_data()
{
    // A path ("@prog" the program's folder), and whether it is the program's.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("own");
    QTest::newRow("the settings file") << "Pelmar.ini" << true;
    // The settings file is still recognised in another letter case and in the stored backslash
    // form.
    QTest::newRow("the settings file, another letter case, stored form") << ".\\PELMAR.INI" << true;
    QTest::newRow("the phonebook") << "phonebook.ini" << true;
    QTest::newRow("the help document") << "Pelmar.doc" << true;
    QTest::newRow("the lock") << "pelmar.~lk" << true;
    QTest::newRow("the settings backup") << "pelmar.~in" << true;
    QTest::newRow("the send record") << "pelmar.~so" << true;
    // Temporary and change-folder names count in any folder, while the fixed names count only in
    // the working folder; "Doc/Pelmar.ini" is not the program's.
    QTest::newRow("a temporary anywhere") << "Doc/.~pelmar-x.tmp" << true;
    QTest::newRow("the work folder of a change") << "Ord/.~pelmar-a1b2c3.chg" << true;
    QTest::newRow("the program") << "@prog/tst_receivedfiles" << true;
    QTest::newRow("Qt's settings beside the program") << "@prog/qt.conf" << true;
    QTest::newRow("the dial library") << "@prog/LIBHELKA_0.SO" << true;
    // Beside the program, only the named dial library counts; other .so files count only inside
    // the plugin folders, and .dll files never count.
    QTest::newRow("a library in a folder Qt loads plugins from") << "@prog/platforms/libx.so.6" << true;
    QTest::newRow("a library in the image plugins' folder") << "@prog/imageformats/libqjpeg.so" << true;
    QTest::newRow("a Windows library beside the program") << "@prog/x.dll" << false;
    QTest::newRow("a Windows library in the update folder below the program") << "@prog/Update/PUpdate.dll" << false;
    QTest::newRow("a library in another folder below the program") << "@prog/Update/libx.so" << false;
    QTest::newRow("another library beside the program") << "@prog/libx.so" << false;
    QTest::newRow("a settings file of another folder") << "Doc/Pelmar.ini" << false;
    QTest::newRow("the state prefix in another folder") << "Doc/pelmar.~so" << false;
    QTest::newRow("an order") << "Ord/00012z001.txt" << false;
    QTest::newRow("the price list") << "WaresCus.txt" << false;
}

void TestReceivedFiles::programFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, own);
    Workspace ws;
    // "@prog/" is replaced by ProgramFolder() including the slash, so that folder's text must end
    // with a separator.
    QCOMPARE(received::IsProgramFile(QString(path).replace("@prog/", ProgramFolder())), own);
}

void TestReceivedFiles::neverMovedCopiedOrDeleted_data()
{
    // The operation on a file of the working folder: a document receive
    // into the working folder sweeping it into the archive, a send from it,
    // a delete after a send, a received file landing under the name.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name");
    // Four program files times six operations give 24 rows.
    for (const char* name : {"Pelmar.ini", "phonebook.ini", "pelmar.~lk", "Pelmar.doc"}) {
        QTest::addRow("moved out: %s", name) << "move" << name;
        QTest::addRow("copied out: %s", name) << "copy" << name;
        QTest::addRow("deleted: %s", name) << "delete" << name;
        QTest::addRow("deleted by mask: %s", name) << "deleteByMask" << name;
        QTest::addRow("moved in over it: %s", name) << "moveIn" << name;
        QTest::addRow("copied in over it: %s", name) << "copyIn" << name;
    }
}

void TestReceivedFiles::neverMovedCopiedOrDeleted()
{
    QFETCH(QString, operation);
    QFETCH(QString, name);
    Workspace ws;
    // Each row starts with the program's own file, a received file of the same name under
    // "Supplier/", and an empty "DocArc".
    ws.writeBytes(name, "own");
    ws.writeBytes("Supplier/" + name, "received");
    ws.mkdir("DocArc");
    bool done = false;
    if (operation == "move")
        done = MoveOneFile(name, "DocArc/");
    else if (operation == "copy")
        done = CopyOneFile(name, "DocArc/" + name);
    else if (operation == "delete")
        done = DeleteOneFile(name);
    else if (operation == "deleteByMask")
        done = DeleteFilesByMask(LocalPath("./"), "*") > 0;
    else if (operation == "moveIn")
        done = MoveOneFile("Supplier/" + name, "./");
    else if (operation == "copyIn")
        done = ReceiveOneFile("Supplier/" + name, name);
    // The operation is refused, neither file's contents change, and nothing reaches the archive.
    QVERIFY(!done);
    QCOMPARE(ws.readBytes(name), QByteArray("own"));
    QCOMPARE(ws.readBytes("Supplier/" + name), QByteArray("received"));
    QVERIFY(QDir(ws.file("DocArc")).isEmpty());
}

PELMAR_TEST_MAIN(TestReceivedFiles)
#include "tst_receivedfiles.moc"
