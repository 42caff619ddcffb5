// The supplier's settings files: the merge into the INI file, its date, the
// client-list replacement, the count message, the keys not taken (programs,
// folders and files out of the workspace, places that are another's), a
// refused INI write, and what follows a successful receive; every declared
// key that names a place says what it is.

#include "app/settingsfiles.h"
#include "orders/orderfile.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"
#include "demoworkspace.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

using pelmartest::Workspace;

namespace {

// A client list with keys 1, 2, 3 and 30 beside Buyer and Customer, plus [Update] Version, so each
// merge shows which keys survive.
const QStringList kIni{
    "[Client]", "Buyer=77;Аптека;", "Customer=123;", "1=c1;Один;", "2=c2;Два;", "3=c3;Три;", "30=c30;Последний;",
    "[Update]", "Version=4107",
};

// "@-1", "@0", "@+1" stand for yesterday, today and tomorrow in the short
// date format in force.
QStringList withDates(QStringList lines)
{
    const QDate today = QDate::currentDate();
    // Each placeholder becomes a date in the short date format in force, so a row that sets its
    // own format gets its dates in that format.
    for (QString& l : lines)
        l.replace("@-1", DateToStr(today.addDays(-1)))
            .replace("@+1", DateToStr(today.addDays(1)))
            .replace("@0", DateToStr(today));
    return lines;
}

// "Section/Key" -> the value, or "<absent>".
QString iniValue(const QString& sectionKey)
{
    // Splits at the first "/": the section before it, the key after it.
    const QString section = sectionKey.section('/', 0, 0), key = sectionKey.section('/', 1);
    TIniFile ini(IniPath);
    // ValueExists tells an empty value apart from a missing key, which rows such as "Mail/Host="
    // depend on.
    return ini.ValueExists(section, key) ? ini.ReadString(section, key, QString()) : QStringLiteral("<absent>");
}

// The text of the message shown after a merge, with n the number of keys taken.
QString countText(int n)
{
    return QString("Произведено обновление настроек программы (%1)").arg(n);
}

} // namespace

class TestSettingsFiles : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void merge_data();
    void merge();
    void fileForms_data();
    void fileForms();
    void pathsStayInWorkspace_data();
    void pathsStayInWorkspace();
    void rolesNeverOverlap_data();
    void rolesNeverOverlap();
    void keysOfOneFile_data();
    void keysOfOneFile();
    void folderInOtherLetters();
    void everyPlaceSentAgainIsTaken();
    void everyPathKeyHasAKind();
    void refusedWriteLeavesIniWhole();
    void unreadableFile_data();
    void unreadableFile();
    void afterReceive();
    void afterReceiveStopsOnBadCustomerCode();
};

void TestSettingsFiles::merge_data()
{
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<int>("count"); // -1: not merged
    QTest::addColumn<QStringList>("expect"); // "Section/Key=value" after the call

    const QString ddmmyyyy = "dd.mm.yyyy";
    // A past SetUpdate only lets the merge proceed and is never written itself. With nothing else
    // in the file, the count is 0 and the file is still used up.
    QTest::newRow("only SetUpdate, yesterday")
        << ddmmyyyy << QStringList{"[Update]", "SetUpdate=@-1"} << 0
        << QStringList{"Update/SetUpdate=<absent>", "Update/Version=4107"};
    // A SetUpdate of today lets the other keys in, and SetUpdate itself stays out.
    QTest::newRow("SetUpdate today")
        << ddmmyyyy << QStringList{"[Update]", "SetUpdate=@0", "LastVersion=4200"} << 1
        << QStringList{"Update/LastVersion=4200", "Update/SetUpdate=<absent>"};
    // A SetUpdate in the future holds back the whole file: nothing is written, no message is
    // shown, and the file is kept for a later call.
    QTest::newRow("SetUpdate tomorrow waits")
        << ddmmyyyy << QStringList{"[Update]", "SetUpdate=@+1", "LastVersion=4200"} << -1
        << QStringList{"Update/LastVersion=<absent>"};
    // The same holds with a two-digit year, so the date is read in the format in force.
    QTest::newRow("two-digit year, tomorrow waits")
        << "dd.mm.yy" << QStringList{"[Update]", "SetUpdate=@+1", "LastVersion=4200"} << -1
        << QStringList{"Update/LastVersion=<absent>"};
    // A value that is no date counts as today.
    QTest::newRow("unreadable date counts as today")
        << ddmmyyyy << QStringList{"[Update]", "SetUpdate=завтра", "LastVersion=4200"} << 1
        << QStringList{"Update/LastVersion=4200", "Update/SetUpdate=<absent>"};
    // Under "yymmdd" the date cannot be read, so even tomorrow's date merges at once.
    QTest::newRow("date without separators cannot be read")
        << "yymmdd" << QStringList{"[Update]", "SetUpdate=@+1", "LastVersion=4200"} << 1
        << QStringList{"Update/LastVersion=4200"};
    QTest::newRow("empty SetUpdate counts as today")
        << ddmmyyyy << QStringList{"[Update]", "SetUpdate=", "LastVersion=4200"} << 1
        << QStringList{"Update/LastVersion=4200", "Update/SetUpdate=<absent>"};
    // Numbered keys in [Client] remove every numbered key the INI file had, so 3 and 30 go, while
    // Buyer stays.
    QTest::newRow("numbered clients replace the whole list")
        << ddmmyyyy << QStringList{"[Client]", "1=n1;Новый;", "2=n2;Второй;"} << 2
        << QStringList{"Client/1=n1;Новый;", "Client/2=n2;Второй;", "Client/3=<absent>", "Client/30=<absent>",
                       "Client/Buyer=77;Аптека;"};
    // A file with only Buyer and Customer leaves the numbered list alone.
    QTest::newRow("Buyer and Customer keep the client list")
        << ddmmyyyy << QStringList{"[Client]", "Buyer=88;", "Customer=456;"} << 2
        << QStringList{"Client/Buyer=88;", "Client/Customer=456;", "Client/1=c1;Один;", "Client/30=c30;Последний;"};
    // Key 0 alone does not replace the list.
    QTest::newRow("key 0 keeps the client list")
        << ddmmyyyy << QStringList{"[Client]", "0=zero;"} << 1
        << QStringList{"Client/0=zero;", "Client/3=c3;Три;"};
    // "[CLIENT]" writes into Client but does not start the replacement, so keys 1 and 3 stay.
    QTest::newRow("section named otherwise than Client keeps the list")
        << ddmmyyyy << QStringList{"[CLIENT]", "2=n2;"} << 1
        << QStringList{"Client/2=n2;", "Client/1=c1;Один;", "Client/3=c3;Три;"};
    // Empty values are written as empty keys and counted, and the missing [Mail] section is
    // created, making 3.
    QTest::newRow("empty value written empty, new section added")
        << ddmmyyyy << QStringList{"[Mail]", "Host=", "Port=2525", "[Client]", "Buyer="} << 3
        << QStringList{"Mail/Host=", "Mail/Port=2525", "Client/Buyer="};
}

void TestSettingsFiles::merge()
{
    QFETCH(QString, dateFormat);
    QFETCH(QStringList, file);
    QFETCH(int, count);
    QFETCH(QStringList, expect);
    Workspace ws;
    // The row's date format is set before withDates runs, so the file and the merge read dates the
    // same way.
    FormatSettings().ShortDateFormat = dateFormat;
    ws.writeIni(kIni);
    // Kept for the case where the merge must leave the INI file untouched.
    const QByteArray iniBefore = ws.readBytes("Pelmar.ini");
    ws.writeText("common.ini", withDates(file).join('\n') + '\n');

    // A held-back file returns 0, like a merge of nothing, hence qMax; the two are told apart by
    // the message and by whether the file remains.
    QCOMPARE(ApplySettingsFile("common.ini", &msgbox::Teller()), qMax(count, 0));

    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    if (count < 0) {
        QVERIFY(shown.isEmpty());
        QVERIFY(QFile::exists(ws.file("common.ini")));
        QCOMPARE(ws.readBytes("Pelmar.ini"), iniBefore);
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(int(shown[0].kind), int(msgbox::Kind::System));
        QCOMPARE(shown[0].text, countText(count));
        QCOMPARE(shown[0].caption, QString("Настройки"));
        QCOMPARE(shown[0].flags, msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
        // A merged file is deleted, even when its count is 0.
        QVERIFY(!QFile::exists(ws.file("common.ini")));
    }
    // Each expected "Section/Key=value" is rebuilt from the INI file, so a failure prints the key
    // together with its actual value.
    for (const QString& e : expect)
        QCOMPARE(e.section('=', 0, 0) + "=" + iniValue(e.section('=', 0, 0)), e);
}

void TestSettingsFiles::fileForms_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expect");   // "Section/Key=value" after the merge
    QTest::addColumn<QByteArray>("stored");    // a line the INI file holds after it
    QTest::addColumn<QString>("refused");      // the message's line on refused keys
    // A line starting with ";" is a comment: Host is not written, and only Port counts.
    QTest::newRow("comment lines are no keys")
        << QByteArray("[Mail]\r\n;Host=old.smtp\r\nPort=25\r\n") << 1
        << QStringList{"Mail/Host=<absent>", "Mail/Port=25"} << QByteArray("Port=25") << QString();
    // A lone CR ends a line just as CRLF does.
    QTest::newRow("lone CR line ends") << QByteArray("[Mail]\rHost=smtp\rPort=25\r") << 2
                                       << QStringList{"Mail/Host=smtp", "Mail/Port=25"} << QByteArray("Port=25")
                                       << QString();
    // Reading back strips the quotes around a value, while the INI file stores the line with them,
    // as it was sent.
    QTest::newRow("quoted values keep their quotes")
        << QByteArray("[Letter]\r\nSig=\" -- \"\r\nName='\xc0\xef\xf2\xe5\xea\xe0'\r\n") << 2
        << QStringList{"Letter/Sig= -- ", "Letter/Name=Аптека"} << QByteArray("Sig=\" -- \"") << QString();
    // HelpFile, [docs] editor and [Dialup] Tonwell would start programs and are refused, whatever
    // the case of their section. The old HelpFile stays, and the others stay absent; only Auto and
    // Phone count. Each refused key is listed as it was sent.
    QTest::newRow("keys that start programs are not taken")
        << QByteArray("[Help]\r\nHelpFile=..\\in\\run.exe\r\nAuto=0\r\n[docs]\r\neditor=sh\r\n"
                      "[Dialup]\r\nTonwell=sh -c x\r\nPhone=5550100\r\n")
        << 2
        << QStringList{"Help/HelpFile=xdg-open Pelmar.doc", "Help/Auto=0", "Docs/Editor=<absent>",
                       "Dialup/Tonwell=<absent>", "Dialup/Phone=5550100"}
        << QByteArray("HelpFile=xdg-open Pelmar.doc")
        << "Не приняты ключи запуска программ :\r\n[Help] HelpFile\r\n[docs] editor\r\n[Dialup] Tonwell";
}

void TestSettingsFiles::fileForms()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    QFETCH(QStringList, expect);
    QFETCH(QByteArray, stored);
    QFETCH(QString, refused);
    Workspace ws;
    // The INI file gets a HelpFile, so a refused one can be seen to leave the old value.
    ws.writeIni(kIni + QStringList{"[Help]", "HelpFile=xdg-open Pelmar.doc"});
    ws.writeBytes("common.ini", file);
    QCOMPARE(ApplySettingsFile("common.ini", &msgbox::Teller()), count);
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    // Refused keys add a line after the count, joined by CRLF.
    QCOMPARE(shown[0].text, refused.isEmpty() ? countText(count) : countText(count) + "\r\n" + refused);
    for (const QString& e : expect)
        QCOMPARE(e.section('=', 0, 0) + "=" + iniValue(e.section('=', 0, 0)), e);
    // The INI file is written with CRLF line ends, so a stored line lies between two of them.
    QVERIFY(ws.readBytes("Pelmar.ini").contains("\r\n" + stored + "\r\n"));
}

// The keys that are a place here on some road, each once, and the keys
// that take a plain file name only (the price list's archive, the
// intermediate order file), as the declarations give them.
QStringList declaredKeys(bool places)
{
    using inikeys::PathKind;
    QStringList keys;
    // A key declared more than once is listed once; with places false, the FileName and WorkFile
    // kinds are collected instead.
    for (const inikeys::DeclaredTextKey& d : inikeys::DeclaredTextKeys()) {
        const PathKind k = d.key->kind;
        const bool place = k == PathKind::LocalFolder || k == PathKind::ProgramFolder || k == PathKind::LocalFile
                           || k == PathKind::SupplierFolder || k == PathKind::FolderRoad;
        const QString key = QString::fromLatin1(d.key->section) + '/' + QString::fromLatin1(d.key->name);
        if ((places ? place : k == PathKind::FileName || k == PathKind::WorkFile) && !keys.contains(key))
            keys << key;
    }
    return keys;
}

// Builds the message for one refused key: the count line, the heading, then "[Section] Key".
QString refusedText(int count, const QString& heading, const QString& key)
{
    return countText(count) + "\r\n" + heading + " :\r\n[" + key.section('/', 0, 0) + "] " + key.section('/', 1);
}

// The headings of the refusal messages, one for each reason a path is not taken.
const QString kOutside = QStringLiteral("Не приняты пути за пределами рабочей папки");
const QString kParent = QStringLiteral("Не приняты пути с переходом в папку выше (\"..\")");
const QString kHolds = QStringLiteral("Не приняты папки поставщика, которые совпадают с рабочей папкой или содержат её");
const QString kRoots =
    QStringLiteral("Не приняты папки поставщика вне папок обмена, заданных в настройках, или вместо них");
const QString kRoles = QStringLiteral(
    "Не приняты пути, которые совпадают с другими папками, ведут в папку поставщика или к файлам программы");

void TestSettingsFiles::pathsStayInWorkspace_data()
{
    // "@out" is a folder outside the workspace, "@ws" the workspace itself;
    // in the workspace "Link" is the user's link to "@out" (a second disk) and
    // on drive z: "obmen" the user's link to it (a share),
    // "Here" to the workspace and "Deep" to its folder "Data/Sub". Each value
    // is judged in the one local form its readers take: the user's links
    // are followed wherever they lead, and a ".." is never taken from the
    // supplier, wherever it stands.
    QTest::addColumn<QString>("value");
    // An empty heading means the key is taken.
    QTest::addColumn<QString>("placeRefused"); // by the keys that are a place here: the heading, or none
    QTest::addColumn<bool>("nameTaken");       // by the plain-name keys
    QTest::newRow("absolute path elsewhere") << "@out/" << kOutside << false;
    QTest::newRow("absolute path elsewhere, its dot folder") << "@out/." << kOutside << false;
    QTest::newRow("absolute path into the workspace") << "@ws/Data/" << "" << false;
    QTest::newRow("relative folder") << ".\\Data\\" << "" << false;
    // Any ".." is refused under kParent, even when the path comes back into the workspace, as the
    // next rows show.
    QTest::newRow("dot-dot climbing out") << "..\\out\\" << kParent << false;
    QTest::newRow("dot-dot climbing out and back") << "Data/../../@wsname/Data/" << kParent << false;
    QTest::newRow("dot-dot staying in") << ".\\Data\\..\\Data2\\" << kParent << false;
    QTest::newRow("dot-dot at the end") << ".\\Data\\Sub\\.." << kParent << false;
    QTest::newRow("dot-dot in an absolute path into the workspace") << "@ws/Data/../Data2/" << kParent << false;
    // A drive-letter path is taken; the drives are folders under DriveRoot, as the share below
    // shows.
    QTest::newRow("drive-letter path") << "c:\\Obmen\\" << "" << false;
    QTest::newRow("drive-letter path climbing out of its drive") << "a:\\..\\..\\..\\etc\\" << kParent << false;
    QTest::newRow("dot-dot right after the drive") << "a:..\\x\\" << kParent << false;
    // A link the user made is followed wherever it leads, even out of the workspace, and the path
    // is taken.
    QTest::newRow("the user's link to a second disk") << "Link\\" << "" << false;
    QTest::newRow("the user's link to a share on a drive") << "z:\\obmen\\" << "" << false;
    QTest::newRow("dot-dot after the user's link") << "Here\\..\\x\\" << kParent << false;
    QTest::newRow("dot-dot climbing out after a link leading deeper in") << "Deep\\..\\..\\" << kParent << false;
    // A leading no-break space makes the value relative, so it names a folder here rather than
    // @out.
    QTest::newRow("a no-break space before an absolute path names a folder here") << QString(QChar(0xA0)) + "@out/"
                                                                                    << "" << false;
    // Only a bare name passes the plain-name keys; a name with a folder or a drive is refused as
    // outside.
    QTest::newRow("bare name") << ".bashrc" << "" << true;
    QTest::newRow("name with a folder") << "Sub\\wares.rar" << "" << false;
    QTest::newRow("name with a drive") << "c:wares.rar" << "" << false;
    QTest::newRow("dot-dot alone") << ".." << kParent << false;
}

void TestSettingsFiles::pathsStayInWorkspace()
{
    QFETCH(QString, value);
    QFETCH(QString, placeRefused);
    QFETCH(bool, nameTaken);
    Workspace ws;
    QTemporaryDir out;
    // Links the user made: Link to a folder outside, Here to the workspace, Deep into Data/Sub.
    QVERIFY(QFile::link(out.path(), ws.file("Link")));
    QVERIFY(QFile::link(ws.path(), ws.file("Here")));
    ws.mkdir("Data/Sub");
    QVERIFY(QFile::link(ws.file("Data/Sub"), ws.file("Deep")));
    // drive z: holds "obmen", the user's link to a share
    const QString share = DriveRoot() + "/z/obmen";
    QDir().mkpath(DriveRoot() + "/z");
    // A share link left over from an earlier run is removed, so QFile::link can make it again.
    QFile::remove(share);
    QVERIFY(QFile::link(out.path(), share));
    // "@wsname" is replaced before "@ws", so the shorter placeholder does not cut into the longer
    // one.
    const QString stored = QString(value)
                               .replace("@out", out.path())
                               .replace("@wsname", QDir(ws.path()).dirName())
                               .replace("@ws", ws.path());
    const QStringList places = declaredKeys(true);
    const QStringList names = declaredKeys(false);
    // every place key, [Docs] RemoteDocArcDir among them; [Order] InFile
    // takes a plain name
    QVERIFY(places.contains("Docs/RemoteDocArcDir") && names.contains("Order/InFile"));
    // a remote folder is the supplier's: always taken
    for (const QString& key : places + names + QStringList{"PriceList/FTPDir", "FTPInet/DirRoot"}) {
        // Each key gets a fresh INI file, so one key's write does not change how the next one is
        // judged.
        ws.writeIni(kIni);
        ws.writeText("common.ini", "[" + key.section('/', 0, 0) + "]\n" + key.section('/', 1) + "=" + stored);
        // Place keys follow the row's heading; plain-name keys take only a bare name and refuse
        // all else as outside; the two remote keys are always taken.
        QString refused = places.contains(key) ? placeRefused
                          : names.contains(key) ? (nameTaken ? QString() : kOutside)
                                                : QString();
        // a supplier's folder is moreover never one outside the folders of
        // exchange the user set up (here the default, "a:\")
        const bool supplierFolder =
            inikeys::KindOf(key.section('/', 0, 0), key.section('/', 1)) == inikeys::PathKind::SupplierFolder;
        // A supplier's folder that would otherwise be taken must also lie under a:, the default
        // folder of exchange, or it is refused under kRoots.
        if (refused.isEmpty() && supplierFolder && !IsWithinFolder(AbsoluteLocalPath(stored), DriveRoot() + "/a"))
            refused = kRoots;
        // A taken key counts 1 and a refused one 0, and the settings file is deleted either way.
        QCOMPARE(ApplySettingsFile("common.ini", &msgbox::Teller()), refused.isEmpty() ? 1 : 0);
        const QList<msgbox::Shown> shown = msgbox::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, refused.isEmpty() ? countText(1) : refusedText(0, refused, key));
        QCOMPARE(key + "=" + iniValue(key), key + "=" + (refused.isEmpty() ? stored : QStringLiteral("<absent>")));
        QVERIFY(!QFile::exists(ws.file("common.ini")));
    }
    // The folder outside the workspace is still empty, so no merge wrote or created anything
    // there.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QFile::remove(share);
}

void TestSettingsFiles::rolesNeverOverlap_data()
{
    // The INI file's own lines, then the one key of the settings file and
    // its value ("@ws" the workspace), and the heading it is refused under
    // (none: taken). The demo's folders exist, "Ord" among them.
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refused");
    // In the demo, the supplier's folders for prices, orders, documents and control files lie
    // under Supplier, and the price list sits in the working folder.
    const QStringList demo{"[PriceList]", "DiskDir=.\\Supplier\\", "LocalDir=.\\",       "[Order]",
                           "DiskDir=.\\Supplier\\Orders\\",       "[Docs]", "DiskDir=.\\Supplier\\Docs\\",
                           "[Ini]", "DiskDir=.\\Supplier\\Ini\\"};
    QTest::newRow("the working folder as the control files' folder") << demo << "Ini/LocalDir" << ".\\" << kRoles;
    QTest::newRow("the working folder as the documents folder") << demo << "Docs/LocalDocDir" << ".\\" << kRoles;
    QTest::newRow("the working folder by its absolute path") << demo << "Docs/LocalDocDir" << "@ws/" << kRoles;
    // An empty folder means the working folder and is refused just like ".\".
    QTest::newRow("an empty folder is the working folder") << demo << "Docs/LocalDocArcDir" << "" << kRoles;
    QTest::newRow("a folder of the workspace") << demo << "Docs/LocalDocDir" << ".\\Doc2\\" << "";
    // The price list alone may sit in the working folder.
    QTest::newRow("the price list in the working folder") << demo << "PriceList/LocalDir" << ".\\" << "";
    QTest::newRow("the program's folder, empty") << demo << "Update/MainDir" << "" << "";
    QTest::newRow("the price list in the supplier's folder")
        << demo << "PriceList/LocalDir" << ".\\Supplier\\in\\" << kRoles;
    // Folders are compared without regard to letter case.
    QTest::newRow("the price list in the supplier's folder, in other letters")
        << demo << "PriceList/LocalDir" << ".\\SUPPLIER\\in\\" << kRoles;
    QTest::newRow("a folder in its own kind's supplier folder")
        << demo << "Order/LocalOrdDir" << ".\\Supplier\\Orders\\Ord\\" << kRoles;
    QTest::newRow("a folder in another kind's supplier folder")
        << demo << "Izves/LocalDir" << ".\\Supplier\\Docs\\Izv\\" << kRoles;
    QTest::newRow("a folder holding a supplier's folder") << demo << "Otkaz/LocalDir" << ".\\Supplier\\" << kRoles;
    QTest::newRow("the price list in the orders folder") << demo << "PriceList/LocalDir" << ".\\Ord\\" << kRoles;
    QTest::newRow("the documents in the price list's folder")
        << QStringList{"[PriceList]", "LocalDir=.\\Price\\"} << "Docs/LocalDocDir" << ".\\Price\\" << kRoles;
    QTest::newRow("a folder below the price list's") << QStringList{"[PriceList]", "LocalDir=.\\Price\\"}
                                                     << "Docs/LocalDocDir" << ".\\Price\\Doc\\" << "";
    // With no INI lines, the supplier's folders default to a:, so a buyer's folder under a: is
    // refused.
    QTest::newRow("a folder in a supplier's drive folder") << QStringList() << "Docs/LocalDocDir" << "a:\\Doc\\"
                                                           << kRoles;
    // Without the demo lines, the folder set up is a:, so a supplier's folder in the workspace
    // lies outside it.
    QTest::newRow("a supplier's folder outside the one the user set up") << QStringList() << "Docs/DiskDir"
                                                                        << ".\\Supplier\\Docs\\" << kRoots;
    // Emptying one supplier folder is taken, but emptying the demo's PriceList/DiskDir is refused
    // under kRoots.
    QTest::newRow("a supplier's folder emptied") << demo << "Order/DiskDir" << "" << "";
    QTest::newRow("the one folder the user set up emptied") << demo << "PriceList/DiskDir" << "" << kRoots;
    // kHolds covers a supplier's folder that is the working folder or one above it, up to the
    // root.
    QTest::newRow("the working folder as a supplier's folder") << demo << "Docs/DiskDir" << ".\\" << kHolds;
    QTest::newRow("the workspace's parent as a supplier's folder") << demo << "Order/DiskDir" << "@parent/" << kHolds;
    QTest::newRow("the root as a supplier's folder") << demo << "Order/DiskDir" << "/" << kHolds;
    QTest::newRow("a supplier's folder as the buyer's in other letters") << demo << "Docs/DiskDir" << ".\\ORD\\"
                                                                         << kRoles;
    QTest::newRow("a supplier's folder inside the buyer's") << demo << "Ini/DiskDir" << ".\\Ini\\In\\" << kRoles;
    QTest::newRow("a supplier's folder holding the price list's")
        << QStringList{"[PriceList]", "LocalDir=.\\Data\\Price\\"} << "Order/DiskDir" << ".\\Data\\" << kRoles;
    // A supplier's folder below the one the user set up is taken, but moving the set-up one itself
    // below is refused.
    QTest::newRow("a supplier's folder below the one the user set up")
        << demo << "Docs/DiskDir" << ".\\Supplier\\Docs\\New\\" << "";
    QTest::newRow("the one folder the user set up left for one below it")
        << demo << "PriceList/DiskDir" << ".\\Supplier\\Price\\" << kRoots;
    QTest::newRow("a supplier's folder around the one the user set up")
        << QStringList{"[Order]", "DiskDir=.\\Share\\In\\"} << "Order/DiskDir" << ".\\Share\\" << kRoots;
    QTest::newRow("the remote archive in the supplier's folder")
        << demo << "Docs/RemoteDocArcDir" << ".\\Supplier\\Docs\\Arc\\" << "";
    QTest::newRow("the remote archive in the documents folder")
        << demo << "Docs/RemoteDocArcDir" << ".\\Doc\\Arc\\" << kRoles;
    // "." is the working folder, so it is refused under kHolds.
    QTest::newRow("the remote archive as the working folder") << demo << "Docs/RemoteDocArcDir" << "." << kHolds;
    QTest::newRow("no remote archive") << demo << "Docs/RemoteDocArcDir" << "" << "";
    QTest::newRow("the documents' archive as the remote archive")
        << QStringList{"[Docs]", "RemoteDocArcDir=.\\Arc\\"} << "Docs/LocalDocArcDir" << ".\\ARC\\" << kRoles;
    // The program's own files, in any letter case, and a name shaped like its temporary files are
    // refused as the intermediate order file.
    for (const char* own : {"phonebook.ini", "pelmar.~lk", "pelmar.~in", "Pelmar.doc", "PELMAR.INI",
                            ".~pelmar-Order.txt-abc.tmp"})
        QTest::addRow("the intermediate order file as %s", own) << demo << "Order/InFile" << own << kRoles;
    // A plain-name key with a folder is refused as outside.
    QTest::newRow("the intermediate order file with a folder")
        << demo << "Order/InFile" << ".\\Report\\Order.txt" << kOutside;
    QTest::newRow("the documents as the orders folder") << demo << "Docs/LocalDocDir" << ".\\Ord\\" << kRoles;
    QTest::newRow("the orders archive as the orders folder") << demo << "Order/LocalOrdArcDir" << ".\\Ord\\"
                                                             << kRoles;
    QTest::newRow("the refusals as the orders folder in other letters") << demo << "Otkaz/LocalDir" << ".\\ORD\\"
                                                                        << kRoles;
    // The orders folder written in other letters names the same folder and is taken.
    QTest::newRow("the orders folder in other letters") << demo << "Order/LocalOrdDir" << ".\\ORD\\" << "";
    QTest::newRow("the documents' archive in the documents")
        << demo << "Docs/LocalDocArcDir" << ".\\Doc\\Arc\\" << "";
    QTest::newRow("the notices' archive in the notices") << demo << "Izves/LocalArcDir" << ".\\Izv\\Arc\\" << "";
    QTest::newRow("the letters' archive in the letters") << demo << "Letter/LocalArcDir" << ".\\Let\\Arc\\" << "";
    // An archive inside its own kind's folder is taken.
    QTest::newRow("the sent orders in the orders folder")
        << QStringList{"[Order]", "LocalOrdDir=.\\Orders\\"} << "Order/LocalOrdArcDir" << ".\\Orders\\Sent\\" << "";
    QTest::newRow("a folder around the user's orders folder")
        << QStringList{"[Order]", "LocalOrdDir=.\\Data\\Ord\\"} << "Letter/LocalArcDir" << ".\\Data\\" << "";
    QTest::newRow("a template in the supplier's folder")
        << demo << "Order/OrderXLT" << ".\\Supplier\\order.xlt" << kRoles;
    // A template is only read, so it may lie in the orders folder, but not in the supplier's.
    QTest::newRow("a template in the orders folder, only read")
        << demo << "Order/OrderXLT" << ".\\Ord\\order.xlt" << "";
    QTest::newRow("the picture as the settings file") << demo << "List/Image" << "Pelmar.ini" << kRoles;
}

void TestSettingsFiles::rolesNeverOverlap()
{
    QFETCH(QStringList, ini);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, refused);
    Workspace ws;
    // The demo's folders are created, because some checks, such as "ORD" against "Ord", look at
    // folders that exist.
    for (const char* folder : {"Ord", "OrdArc", "Doc", "DocArc", "Izv", "IzvArc", "Let", "LetArc", "Arc",
                               "Supplier/Orders", "Supplier/Docs", "Supplier/Ini"})
        ws.mkdir(folder);
    // "@parent" becomes the folder above the workspace.
    const QString stored =
        QString(value).replace("@parent", QFileInfo(ws.path()).path()).replace("@ws", ws.path());
    ws.writeIni(kIni + ini);
    // The value before the merge, which a refused key must leave in place.
    const QString before = iniValue(key);
    ws.writeText("common.ini", "[" + key.section('/', 0, 0) + "]\n" + key.section('/', 1) + "=" + stored);
    QCOMPARE(ApplySettingsFile("common.ini", &msgbox::Teller()), refused.isEmpty() ? 1 : 0);
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, refused.isEmpty() ? countText(1) : refusedText(0, refused, key));
    // A taken key holds the sent value, and a refused one keeps its earlier value.
    QCOMPARE(key + "=" + iniValue(key), key + "=" + (refused.isEmpty() ? stored : before));
}

void TestSettingsFiles::keysOfOneFile_data()
{
    // Keys of one file are judged on the INI file the merge leaves: a key
    // refused stays at its place, and a key that would take that place, or
    // lie in or around it, is refused in turn. Files of the demo's INI
    // file; "refused" lists the keys left out.
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("notices refused as the letters folder; the supplier's settings folder as the notices")
        << QStringList{"[Izves]", "LocalDir=.\\Let\\", "[Ini]", "DiskDir=.\\Izv\\"}
        << QStringList{"Izves/LocalDir", "Ini/DiskDir"};
    QTest::newRow("order archive refused; the supplier's order folder as the order archive")
        << QStringList{"[Order]", "LocalOrdArcDir=.\\Doc\\", "DiskDir=.\\OrdArc\\"}
        << QStringList{"Order/LocalOrdArcDir", "Order/DiskDir"};
    QTest::newRow("letters refused; the supplier's order folder as the letters folder")
        << QStringList{"[Letter]", "LocalDir=.\\Supplier\\Let\\", "[Order]", "DiskDir=.\\Let\\"}
        << QStringList{"Letter/LocalDir", "Order/DiskDir"};
    // The refusals key is refused for its "..", so the refusals folder stays where it was, and the
    // price list's folder would share that place, so it is refused too.
    QTest::newRow("refusals refused; the price list's folder as the refusals folder")
        << QStringList{"[Otkaz]", "LocalDir=.\\Otk\\..\\Izv\\", "[PriceList]", "LocalDir=.\\Otk\\"}
        << QStringList{"Otkaz/LocalDir", "PriceList/LocalDir"};
    QTest::newRow("documents refused; the supplier's documents folder as the documents folder")
        << QStringList{"[Docs]", "LocalDocDir=..\\Doc\\", "DiskDir=.\\Doc\\"}
        << QStringList{"Docs/LocalDocDir", "Docs/DiskDir"};
    QTest::newRow("the remote archive counts as the supplier's for the documents' archive")
        << QStringList{"[Docs]", "RemoteDocArcDir=.\\Arc\\", "LocalDocArcDir=.\\Arc\\Old\\"}
        << QStringList{"Docs/RemoteDocArcDir", "Docs/LocalDocArcDir"};
    QTest::newRow("a supplier's folder and a buyer's inside it come to nothing together")
        << QStringList{"[Docs]", "DiskDir=.\\Shared\\", "LocalDocDir=.\\Shared\\Doc\\"}
        << QStringList{"Docs/DiskDir", "Docs/LocalDocDir"};
    // The orders folder moves away from Ord, but the documents may not move into Ord, where its
    // files still are.
    QTest::newRow("a folder may not take the place another leaves: its files are still there")
        << QStringList{"[Order]", "LocalOrdDir=.\\Orders\\", "[Docs]", "LocalDocDir=.\\Ord\\"}
        << QStringList{"Docs/LocalDocDir"};
    QTest::newRow("folders that move apart are taken")
        << QStringList{"[Order]", "LocalOrdDir=.\\Orders\\", "LocalOrdArcDir=.\\OrdersArc\\"} << QStringList();
    // "New" and "new" are one place, since case is ignored, so both keys are refused.
    QTest::newRow("two folders that move onto one place: neither")
        << QStringList{"[Docs]", "LocalDocDir=.\\New\\", "[Letter]", "LocalDir=.\\new\\"}
        << QStringList{"Docs/LocalDocDir", "Letter/LocalDir"};
    QTest::newRow("the folder the user set up left for ones below it: that key stays")
        << QStringList{"[PriceList]", "DiskDir=.\\Supplier\\Price\\", "[Docs]", "DiskDir=.\\Supplier\\Docs\\X\\"}
        << QStringList{"PriceList/DiskDir"};
}

void TestSettingsFiles::keysOfOneFile()
{
    QFETCH(QStringList, file);
    QFETCH(QStringList, refused);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    const QByteArray demoIni = ws.readBytes("Pelmar.ini");
    // sent maps each "Section/Key" of the file to its value; before holds the INI values read
    // before the merge.
    QMap<QString, QString> sent, before;
    QString section;
    for (const QString& line : file)
        if (line.startsWith('['))
            section = line.mid(1, line.size() - 2);
        else
            sent[section + '/' + line.section('=', 0, 0)] = line.section('=', 1);
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        before[it.key()] = iniValue(it.key());
    ws.writeText("common.ini", file.join('\n'));
    // The count is the number of keys sent less those refused; nullptr leaves out the message.
    QCOMPARE(ApplySettingsFile("common.ini", nullptr), int(sent.size() - refused.size()));
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        QCOMPARE(it.key() + "=" + iniValue(it.key()),
                 it.key() + "=" + (refused.contains(it.key()) ? before[it.key()] : it.value()));
    const QStringList keys = sent.keys();
    // When every key is refused, the INI file stays byte for byte as the demo left it.
    if (refused.size() == keys.size())
        QCOMPARE(ws.readBytes("Pelmar.ini"), demoIni);
}

void TestSettingsFiles::folderInOtherLetters()
{
    // The supplier's side does not tell letter case apart: a received order
    // folder written otherwise names the folder that exists, and its unsent
    // orders are still the ones offered for sending.
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    ws.writeBytes("Ord/00012z001.txt", "order 1");
    ws.writeText("common.ini", "[Order]\nLocalOrdDir=.\\ORD\\\n");
    QCOMPARE(ApplySettingsFile("common.ini", nullptr), 1);
    QCOMPARE(iniValue("Order/LocalOrdDir"), QString(".\\ORD\\"));
    // The order folder read back is the existing "./Ord/", not ".\ORD\" as written.
    QCOMPARE(orderfile::OrderFolder().Text(), QString("./Ord/"));
    // The unsent order file already in Ord is still found through that folder.
    QCOMPARE(orderfile::FilesInFolder(orderfile::OrderFolder().Text(), 12, 1, 999).values(),
             QStringList{"00012z001.txt"});
    // No folder "ORD" was created alongside.
    QVERIFY(!QFileInfo::exists(ws.file("ORD")));
}

void TestSettingsFiles::everyPlaceSentAgainIsTaken()
{
    Workspace ws;
    // Every place sent again as it stands is taken, in a workspace of the
    // defaults and in the demo's.
    QFile demoIni(QStringLiteral(PELMAR_SOURCE_DIR "/demo/Pelmar.ini"));
    QVERIFY(demoIni.open(QIODevice::ReadOnly));
    const QByteArray demoBytes = demoIni.readAll();
    // Runs twice: first on kIni, where the places hold their defaults, then on the demo's INI
    // file.
    for (bool demoWorkspace : {false, true}) {
        if (demoWorkspace)
            ws.writeBytes("Pelmar.ini", demoBytes);
        else
            ws.writeIni(kIni);
        QMap<QString, QStringList> sections;
        QStringList seen;
        {
            TIniFile current(IniPath);
            for (const inikeys::DeclaredTextKey& d : inikeys::DeclaredTextKeys()) {
                const inikeys::PathKind k = d.key->kind;
                const QString id = inikeys::Section(*d.key) + '/' + inikeys::Name(*d.key);
                // Skips keys already seen and the kinds None, Program, Remote and FileName,
                // leaving the keys whose current values are sent back.
                if (seen.contains(id) || k == inikeys::PathKind::None || k == inikeys::PathKind::Program
                    || k == inikeys::PathKind::Remote || k == inikeys::PathKind::FileName)
                    continue;
                seen << id;
                // Each value is read as the INI file gives it now, or its default, and grouped by
                // section.
                sections[inikeys::Section(*d.key)] << inikeys::Name(*d.key) + "=" + inikeys::Read(current, *d.key);
            }
        }
        QString text;
        for (auto it = sections.begin(); it != sections.end(); ++it)
            text += "[" + it.key() + "]\n" + it.value().join('\n') + '\n';
        ws.writeText("common.ini", text);
        // Every key sent back unchanged is taken, so the count equals the number of keys sent.
        QCOMPARE(ApplySettingsFile("common.ini", &msgbox::Teller()), int(seen.size()));
        QCOMPARE(msgbox::TakeShown().value(0).text, countText(int(seen.size())));
    }
}

void TestSettingsFiles::everyPathKeyHasAKind()
{
    // Every text key the header declares is in the list the merge goes by,
    // and every one named like a folder, a file or a program says what it
    // is, the same in each of its declarations.
    QFile header(QStringLiteral(PELMAR_SOURCE_DIR "/src/settings/inikeys.h"));
    QVERIFY(header.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(header.readAll());
    QStringList declaredIds;
    for (const inikeys::DeclaredTextKey& d : inikeys::DeclaredTextKeys())
        declaredIds << QString::fromLatin1(d.id);
    // Finds each TextKey declaration in the header text, so a key left out of DeclaredTextKeys()
    // fails with its name.
    static const QRegularExpression declaration(QStringLiteral("inline constexpr TextKey (\\w+)\\s*[\\[{]"));
    int headerKeys = 0;
    for (auto m = declaration.globalMatch(text); m.hasNext(); ++headerKeys) {
        const QString id = m.next().captured(1);
        QVERIFY2(declaredIds.contains(id), qPrintable(id + " is not in DeclaredTextKeys()"));
    }
    // At least one match shows that the pattern still fits the header.
    QVERIFY(headerKeys > 0);

    // Key names ending like these name a folder, a file or a program, and must not have the kind
    // None.
    static const QRegularExpression pathName(
        QStringLiteral("(Dir|DirRoot|File|FileName|XLT|Web|Icon|Image|Editor|Tonwell)$"));
    QHash<QString, inikeys::PathKind> kinds;
    for (const inikeys::DeclaredTextKey& d : inikeys::DeclaredTextKeys()) {
        const QString key = QString::fromLatin1(d.key->section) + '/' + QString::fromLatin1(d.key->name);
        if (pathName.match(QString::fromLatin1(d.key->name)).hasMatch())
            QVERIFY2(d.key->kind != inikeys::PathKind::None, qPrintable(key + " is in no class"));
        // A key declared twice must have the same kind both times.
        if (kinds.contains(key))
            QVERIFY2(kinds.value(key) == d.key->kind, qPrintable(key + " is declared with two kinds"));
        kinds.insert(key, d.key->kind);
        // KindOf ignores letter case: an upper-case section and a lower-case name give the same
        // kind.
        QCOMPARE(int(inikeys::KindOf(key.section('/', 0, 0).toUpper(), key.section('/', 1).toLower())),
                 int(kinds.value(key)));
    }
    // a key the program does not declare is no place to anything
    QCOMPARE(int(inikeys::KindOf("Extra", "LocalDir")), int(inikeys::PathKind::None));
}

void TestSettingsFiles::refusedWriteLeavesIniWhole()
{
    Workspace ws;
    ws.writeIni(kIni);
    const QByteArray before = ws.readBytes("Pelmar.ini");
    ws.writeText("common.ini", "[Client]\n1=n1;\n[Mail]\nHost=smtp\n");
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    // The INI file is made read-only, so the merge's write fails.
    QFile::setPermissions(ws.file("Pelmar.ini"), readOnly);

    bool thrown = false;
    try {
        ApplySettingsFile("common.ini", &msgbox::Teller());
    } catch (const EIniFileException& e) {
        thrown = true;
        QVERIFY(e.Message().contains("Pelmar.ini"));
    }
    // The failure comes as an EIniFileException naming Pelmar.ini. The INI file, the settings file
    // and the messages are all untouched, so no half-done client replacement remains.
    QVERIFY(thrown);
    QCOMPARE(ws.readBytes("Pelmar.ini"), before);
    QVERIFY(QFile::exists(ws.file("common.ini")));
    QVERIFY(msgbox::TakeShown().isEmpty());

    // once the INI file can be written, the file waiting is merged
    QFile::setPermissions(ws.file("Pelmar.ini"), readOnly | QFile::WriteOwner);
    // Client/1 and Mail/Host count 2, and Client/3 goes with the list replacement.
    QCOMPARE(ApplySettingsFile("common.ini", nullptr), 2);
    QCOMPARE(iniValue("Client/3"), QString("<absent>"));
    QCOMPARE(iniValue("Mail/Host"), QString("smtp"));
    QVERIFY(!QFile::exists(ws.file("common.ini")));
}

void TestSettingsFiles::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the settings file") << "common.ini";
    QTest::newRow("the INI file") << "Pelmar.ini";
}

void TestSettingsFiles::unreadableFile()
{
    // A file that cannot be read at the moment is never taken for an empty
    // one: nothing is merged, nothing deleted, no "(0)".
    QFETCH(QString, name);
    Workspace ws;
    ws.writeIni(kIni);
    ws.writeText("common.ini", "[Client]\n1=n1;\n[Mail]\nHost=smtp\n");
    const QByteArray ini = ws.readBytes("Pelmar.ini");
    const QByteArray common = ws.readBytes("common.ini");
    // Write-only permissions make the file unreadable.
    QFile::setPermissions(ws.file(name), QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ApplySettingsFile("common.ini", &msgbox::Teller()));
    // Read permission is restored before the comparisons below read the files.
    QFile::setPermissions(ws.file(name), QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(msgbox::TakeShown().isEmpty());
    QCOMPARE(ws.readBytes("Pelmar.ini"), ini);
    QCOMPARE(ws.readBytes("common.ini"), common);
}

void TestSettingsFiles::afterReceive()
{
    Workspace ws;
    ws.writeIni(kIni + QStringList{"[Docs]", "LocalDocDir=.\\Docs"});
    // a name in other letters is found all the same
    ws.writeText("Common.INI", "[Mail]\nHost=smtp\n");
    // A second settings file lies in the documents folder; its SetUpdate is past, so Port and User
    // merge for a count of 2, after Common.INI, as the message order shows.
    ws.writeText("Docs/00123c.ini", "[Update]\nSetUpdate=01.01.26\n[Mail]\nPort=25\nUser=u\n");

    const QDateTime before = QDateTime::currentDateTime();
    // Both files are used up, and each merge shows its own message.
    QCOMPARE(AfterReceive(&msgbox::Teller()), 0);

    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, countText(1));
    QCOMPARE(shown[1].text, countText(2));
    QVERIFY(!QFile::exists(ws.file("Common.INI")));
    QVERIFY(!QFile::exists(ws.file("Docs/00123c.ini")));

    // After a receive, dates use dd.mm.yy and times hh:mm: 5 March 2026 gives "05.03.26", and
    // 07:05:59 gives "07:05", seconds dropped.
    QCOMPARE(FormatSettings().ShortDateFormat, QString("dd.mm.yy"));
    QCOMPARE(FormatSettings().LongTimeFormat, QString("hh:mm"));
    QCOMPARE(DateToStr(QDate(2026, 3, 5)), QString("05.03.26"));
    QCOMPARE(TimeToStr(QTime(7, 5, 59)), QString("07:05"));

    // LastConnect is stamped in the new formats.
    const QString last = iniValue("PriceList/LastConnect");
    QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d$").match(last).hasMatch(), qPrintable(last));
    // Qt reads a two-digit year as 19yy, so 100 years are added before comparing the stamp with
    // the moment of the call, within two minutes.
    const QDateTime stamp = QDateTime::fromString(last, "dd.MM.yy HH:mm").addYears(100);
    QVERIFY(qAbs(stamp.secsTo(before)) < 120);
}

void TestSettingsFiles::afterReceiveStopsOnBadCustomerCode()
{
    Workspace ws;
    ws.writeIni({"[Client]", "Customer=abc;"});
    ws.writeText("common.ini", "[Mail]\nHost=smtp\n");
    // A Customer code that is no number raises EConvertError, but only after common.ini has been
    // merged and its message shown.
    QVERIFY_THROWS_EXCEPTION(EConvertError, AfterReceive(&msgbox::Teller()));
    QCOMPARE(iniValue("Mail/Host"), QString("smtp"));
    QCOMPARE(msgbox::TakeShown().size(), 1);
}

PELMAR_TEST_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
