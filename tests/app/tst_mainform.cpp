// The main window: menu, exchange items, enrolment stage, version record,
// the start-up receive kinds, the program-folder check and the updater.

#include "app/mainform.h"
#include "app/mdiclient.h"
#include "orders/formstock.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "settings/workspacefiles.h"
#include "stockfixture.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>

using pelmartest::Workspace;

namespace {

struct Key {
    QString section, key, value;
};

// An INI file for an enrolled buyer whose recorded folder is the program's,
// so that no folder question comes; extra keys are written into it.
void writeEnrolledIni(const Workspace& ws, const QList<Key>& extra = {})
{
    // The INI names the program's own folder as MainDir, so the folder check asks nothing, and it
    // sets Buyer, which the enrolment rows show gives stage 0. The extra keys are written
    // afterwards through TIniFile, so they are added to these lines or replace a value of the same
    // key.
    ws.writeIni({"[Update]", "MainDir=" + ProgramFolder(), "[Client]", "Buyer=77;Аптека;", "Customer=12;"});
    TIniFile ini(IniPath);
    for (const Key& k : extra)
        ini.WriteString(k.section, k.key, k.value);
}

} // namespace

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test function and every data row. Recorded boxes, queued answers and
    // dialog handlers from an earlier case therefore never reach the next one.
    void init() { pelmartest::resetHooks(); }

    void menuItems_data();
    void menuItems();
    void hintGoesToStatusLine();
    void exchangeItems_data();
    void exchangeItems();
    void enrolmentStage_data();
    void enrolmentStage();
    void versionAndUpdateItem_data();
    void versionAndUpdateItem();
    void startupReceiveKinds_data();
    void startupReceiveKinds();
    void customerCodeNotANumberStopsFirstActivation();
    void refusedWriteKeepsStartupGoing_data();
    void refusedWriteKeepsStartupGoing();
    void unreadableIniEndsTheStart();
    void folderCheck_data();
    void folderCheck();
    void folderCheckTemplates();
    void updaterAtExit_data();
    void updaterAtExit();
    void updaterAfterTheOrderFormsLastWrite();
    void exitQuestionsWhileWindowsAreUp_data();
    void exitQuestionsWhileWindowsAreUp();
};

// Each row gives an action's object name, its text with the '&' accelerator mark, and its status
// tip. An empty hint means the item must have no status tip at all.
void TestMainForm::menuItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    const char* rows[][3] = {
        {"SettingItem", "&Настройки", "Настройка справочника программы"},
        {"NewStockItem", "Получить &прайс-лист", "Получить новый прайс-лист"},
        {"NewStockInternetItem", "С Web-сервера (&интернет)", "Получить новый прайс-лист с Web-сервера из Интернета"},
        {"NewStockFTPInetItem", "С FTP-сервера (&интернет)", "Получить новый прайс-лист с FTP-сервера из Интернета"},
        {"NewStockModemItem", "С FTP-сервера (&модем)", "Получить новый прайс-лист с FTP-сервера по модему"},
        {"NewStockDiskItem", "С &дискеты / из папки", "Получить новый прайс-лист с дискеты / из папки"},
        {"StockListItem", "Новый &заказ", "Список товаров"},
        {"MailItem", "&Отправить заказ", "Отправить заказ"},
        {"SendMailItem", "&По E-mail (интернет)", "Отправить заказ по электронной почте"},
        {"SendFTPInetItem", "На FTP-сервер (интернет)", "Отправить заказ на FTP-сервер в Интернете"},
        {"SendModemItem", "На FTP-сервер (&модем)", "Отправить заказ на FTP-сервер по модему"},
        {"SendDiskItem", "На &дискету / в папку", "Отправить заказ на дискету / в папку"},
        {"DocsItem", "Сопроводительные &документы", "Получить сопроводительные документы"},
        {"InetDocsGetItem", "С Web-сервера (&интернет)", "Получить сопроводительные документы с Web-сервера"},
        {"FTPInetDocsGetItem", "С FTP-сервера (&интернет)", "Получить сопроводительные документы с FTP-сервера из Интернета"},
        {"FTPModemDocsGetItem", "С FTP-сервера (&модем)", "Получить сопроводительные документы с FTP-сервера по модему"},
        {"DiskDocsGetItem", "С дискеты / из папки", "Получить сопроводительные документы с дискеты / из папки"},
        {"DocsShowItem", "&Просмотреть", "Просмотреть и напечатать текстовые сопроводительные документы"},
        {"NewsItem", "&Новости", "Просмотреть новости"},
        {"SendLetterItem", "Отправить &письмо", "Отправить письмо"},
        {"UpdateItem", "&Обновить версию", "Обновить версию программы"},
        {"ArchItem", "&Архивы", ""},
        {"ArchiveItem", "Архив &заказов", ""},
        {"IzvArchiveItem", "Архив &извещений", ""},
        {"HelpMenu", "&Справка", "Справочная информация"},
        {"HelpFileItem", "&Помощь", "Справочная информация о программе"},
        {"HelpAboutItem", "&О программе...", "Информация о программе"},
        {"ExitItem", "&Выход", ""},
    };
    // The row name is also the object name that menuItems looks up, so a misspelt name fails at
    // QVERIFY(item) rather than at the text comparison.
    for (const auto& r : rows)
        QTest::newRow(r[0]) << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]) << QString::fromUtf8(r[2]);
}

void TestMainForm::menuItems()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    Workspace ws;
    writeEnrolledIni(ws);
    TMainForm form;
    // findChild matches on objectName, so each menu action must carry exactly these names as its
    // object name.
    auto* item = form.findChild<QAction*>(name);
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->statusTip(), hint);
    // The window title is checked in every row, not only once.
    QCOMPARE(form.windowTitle(), QString("Клиент ООО \"Зеренгал\""));
}

void TestMainForm::hintGoesToStatusLine()
{
    Workspace ws;
    writeEnrolledIni(ws);
    TMainForm form;
    // showStatusText sends a status-tip event to the form. The test expects the form to put the
    // item's hint on StatusLine.
    form.NewStockDiskItem->showStatusText(&form);
    QCOMPARE(form.StatusLine->currentMessage(), QString("Получить новый прайс-лист с дискеты / из папки"));
}

void TestMainForm::exchangeItems_data()
{
    // showLinkMenu holds the ShowLinkMenu value, where empty means the key is not written. in and
    // out are the receive and send channel indexes. visible lists the items that must show, and
    // checked lists the items that must carry a check mark.
    QTest::addColumn<QString>("showLinkMenu");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QStringList>("checked");
    const QStringList all{"NewStockInternetItem", "NewStockFTPInetItem", "NewStockModemItem", "NewStockDiskItem",
                          "SendMailItem",         "SendFTPInetItem",     "SendModemItem",     "SendDiskItem",
                          "InetDocsGetItem",      "FTPInetDocsGetItem",  "FTPModemDocsGetItem", "DiskDocsGetItem"};
    // With ShowLinkMenu=1 all twelve items show, and the checks follow the channels. In=2 checks
    // the modem items for both the price list and the documents. Out=0 checks the e-mail send
    // item.
    QTest::newRow("all shown, modem in, e-mail out")
        << "1" << 2 << 0 << all << QStringList({"NewStockModemItem", "FTPModemDocsGetItem", "SendMailItem"});
    // With ShowLinkMenu=0 only the chosen channel's items show. In=3 gives the disk/folder
    // price-list and document items, and Out=1 gives the FTP-in-Internet send item.
    QTest::newRow("chosen only, folder in, FTP out")
        << "0" << 3 << 1 << QStringList({"NewStockDiskItem", "DiskDocsGetItem", "SendFTPInetItem"}) << QStringList();
    // In=7 matches no receive item. With chosen-only display, not a single receive item shows, and
    // only the send item for Out=1 remains.
    QTest::newRow("receive channel out of range, chosen only")
        << "0" << 7 << 1 << QStringList({"SendFTPInetItem"}) << QStringList();
    QTest::newRow("receive channel out of range, all shown")
        << "1" << 7 << 3 << all << QStringList({"SendDiskItem"});
    // A missing ShowLinkMenu key behaves like 1: every item shows. In=0 checks the Web-server
    // items and Out=2 checks the modem send item.
    QTest::newRow("key absent means all shown")
        << "" << 0 << 2 << all << QStringList({"NewStockInternetItem", "InetDocsGetItem", "SendModemItem"});
}

void TestMainForm::exchangeItems()
{
    QFETCH(QString, showLinkMenu);
    QFETCH(int, in);
    QFETCH(int, out);
    QFETCH(QStringList, visible);
    QFETCH(QStringList, checked);
    Workspace ws;
    // In and Out are always written. ShowLinkMenu is written only when the row gives a value, so
    // the last row tests the key's absence.
    QList<Key> extra{{"Connect", "In", QString::number(in)}, {"Connect", "Out", QString::number(out)}};
    if (!showLinkMenu.isEmpty())
        extra.append({"Connect", "ShowLinkMenu", showLinkMenu});
    writeEnrolledIni(ws, extra);
    TMainForm form;
    const QStringList all{"NewStockInternetItem", "NewStockFTPInetItem", "NewStockModemItem", "NewStockDiskItem",
                          "SendMailItem",         "SendFTPInetItem",     "SendModemItem",     "SendDiskItem",
                          "InetDocsGetItem",      "FTPInetDocsGetItem",  "FTPModemDocsGetItem", "DiskDocsGetItem"};
    for (const QString& name : all) {
        auto* a = form.findChild<QAction*>(name);
        // The item name is built into both strings, so a failing comparison names the item that is
        // wrong.
        QCOMPARE(QString("%1 visible=%2").arg(name).arg(a->isVisible()),
                 QString("%1 visible=%2").arg(name).arg(visible.contains(name)));
        // Check marks are asserted only when every item is shown. With ShowLinkMenu=0 the rows
        // leave the checks unspecified.
        if (showLinkMenu != "0")
            QCOMPARE(QString("%1 checked=%2").arg(name).arg(a->isChecked()),
                     QString("%1 checked=%2").arg(name).arg(checked.contains(name)));
    }
}

void TestMainForm::enrolmentStage_data()
{
    QTest::addColumn<QStringList>("client");
    QTest::addColumn<int>("stage");
    // With neither Buyer nor Run the stage is 1. Run=1 without a buyer gives stage 2, while Run=5
    // falls back to 1. A Buyer line gives 0 whatever Run says.
    QTest::newRow("no Buyer, no Run") << QStringList() << 1;
    QTest::newRow("Buyer empty, Run 1") << QStringList({"Run=1"}) << 2;
    QTest::newRow("Buyer empty, Run 5") << QStringList({"Run=5"}) << 1;
    QTest::newRow("Buyer set") << QStringList({"Buyer=77;", "Run=1"}) << 0;
}

void TestMainForm::enrolmentStage()
{
    QFETCH(QStringList, client);
    QFETCH(int, stage);
    Workspace ws;
    // MainDir is set to the program folder so that no folder question interrupts. The Buyer line
    // is present only when the row lists it.
    ws.writeIni(QStringList({"[Update]", "MainDir=" + ProgramFolder(), "[Client]"}) + client);
    TMainForm form;
    QCOMPARE(form.EnrolStage(), stage);
    // The working menus are enabled only at stage 0. Help and Exit stay enabled at every stage, so
    // an unenrolled user can still read help and leave.
    for (QAction* a : {form.SettingItem, form.NewStockItem, form.StockListItem, form.MailItem, form.DocsItem,
                       form.ArchItem})
        QCOMPARE(a->isEnabled(), stage == 0);
    QVERIFY(form.HelpMenu->isEnabled());
    QVERIFY(form.ExitItem->isEnabled());
    // Stages 1 and 2 do not count as a refused login.
    QVERIFY(!form.LoginWasRefused());
}

void TestMainForm::versionAndUpdateItem_data()
{
    QTest::addColumn<QString>("lastVersion");
    QTest::addColumn<bool>("enabled");
    // Only a LastVersion strictly above the program's own 4107 enables the update item. The same
    // version, an older one, or no key at all leave it disabled.
    QTest::newRow("absent") << "" << false;
    QTest::newRow("same version") << "4107" << false;
    QTest::newRow("newer announced") << "4108" << true;
    QTest::newRow("older announced") << "4000" << false;
}

void TestMainForm::versionAndUpdateItem()
{
    QFETCH(QString, lastVersion);
    QFETCH(bool, enabled);
    Workspace ws;
    QList<Key> extra{{"Update", "Version", "1"}};
    if (!lastVersion.isEmpty())
        extra.append({"Update", "LastVersion", lastVersion});
    writeEnrolledIni(ws, extra);
    TMainForm form;
    QCOMPARE(TIniFile(IniPath).ReadInteger("Update", "Version", 0), 4107);
    QCOMPARE(form.UpdateItem->isEnabled(), enabled);
}

void TestMainForm::startupReceiveKinds_data()
{
    QTest::addColumn<int>("loadDocOnStart");
    QTest::addColumn<int>("lastVersion");
    QTest::addColumn<unsigned>("kinds");
    // The expected masks are compared whole, so any bit added or dropped fails the row.
    QTest::newRow("documents and an announced update") << 1 << 9999 << 0x0Eu;
    QTest::newRow("no documents, no update") << 0 << 0 << 0x62u;
    QTest::newRow("no documents, an update") << 0 << 9999 << 0x6Au;
}

void TestMainForm::startupReceiveKinds()
{
    QFETCH(int, loadDocOnStart);
    QFETCH(int, lastVersion);
    QFETCH(unsigned, kinds);
    Workspace ws;
    // LastVersion=0 announces no newer version, while 9999 always does.
    writeEnrolledIni(ws, {{"Docs", "LoadDocOnStart", QString::number(loadDocOnStart)},
                          {"Update", "LastVersion", QString::number(lastVersion)}});
    TMainForm form;
    QCOMPARE(form.StartupReceiveKinds(), kinds);
}

void TestMainForm::customerCodeNotANumberStopsFirstActivation()
{
    Workspace ws;
    ws.writeIni({"[Update]", "MainDir=" + ProgramFolder(), "[Client]", "Buyer=77;", "Customer=A12;"});
    TMainForm form;
    // Before the first activation the form still has its first-activation work pending.
    QVERIFY(form.FirstActivationPending());
    QVERIFY_THROWS_EXCEPTION(EConvertError, form.FormActivate());
    QVERIFY(!form.FirstActivationPending());
    // A second activation returns normally: nothing from the first activation is repeated, so the
    // conversion is not attempted again.
    form.FormActivate(); // later activations repeat nothing
}

void TestMainForm::refusedWriteKeepsStartupGoing_data()
{
    QTest::addColumn<QString>("recorded"); // [Update] MainDir
    // The number of boxes expected: the folder question, if it comes, and then the write error.
    QTest::addColumn<int>("boxes");        // the folder question, then the error
    // MainDir already names the program folder, so no question comes. The one box is the error
    // from the refused version write.
    QTest::newRow("the version record refused") << ProgramFolder() << 1;
    // A different recorded folder brings the question. The queued Yes then leads to the rewrite,
    // which fails, giving two boxes.
    QTest::newRow("the folder check's writes refused") << "C:\\Pelmar\\" << 2;
}

void TestMainForm::refusedWriteKeepsStartupGoing()
{
    QFETCH(QString, recorded);
    QFETCH(int, boxes);
    Workspace ws;
    ws.writeIni({"[Update]", "MainDir=" + recorded, "LastVersion=9999", "[Order]", "ShowLast=1", "[Connect]",
                 "In=3", "Out=3", "ShowLinkMenu=0"});
    const QByteArray before = ws.readBytes("Pelmar.ini");
    // The INI is made read-only before the form is built, so every write during start-up is
    // refused.
    QFile::setPermissions(ws.file("Pelmar.ini"), QFile::ReadOwner);
    msgbox::SetNextAnswer(msgbox::IDYES);
    TMainForm form;
    // Write permission comes back only after construction, so all start-up writes met the
    // read-only file.
    QFile::setPermissions(ws.file("Pelmar.ini"), QFile::ReadOwner | QFile::WriteOwner);
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), boxes);
    // Whatever came before it, the last box is the OK/error-icon message, and it names the INI
    // file.
    QCOMPARE(shown.last().flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
    QVERIFY(shown.last().text.contains("Pelmar.ini"));
    // The file bytes are unchanged: no refused write left part of its content behind.
    QCOMPARE(ws.readBytes("Pelmar.ini"), before);
    // Every other step still ran: the exchange items, the last order, the
    // update item, the enrolment stage (and with it the login).
    QVERIFY(form.NewStockDiskItem->isVisible());
    // The folder items show and the modem items hide, as In=3 with chosen-only display gives. This
    // proves the exchange step ran after the failed write.
    QVERIFY(!form.NewStockModemItem->isVisible());
    QVERIFY(form.ShowLastPending());
    QVERIFY(form.UpdateItem->isEnabled());
    QCOMPARE(form.EnrolStage(), 1);
    QVERIFY(!form.SettingItem->isEnabled());
}

void TestMainForm::unreadableIniEndsTheStart()
{
    // Without the INI file no password can be checked: the error is shown,
    // the window closes, and the file is left as it was.
    Workspace ws;
    writeEnrolledIni(ws, {{"Pass", "Admin", "0123"}, {"Update", "LastVersion", "9999"}});
    const QByteArray before = ws.readBytes("Pelmar.ini");
    ws.writeBytes("PUpdate.exe", "#!/bin/sh\necho started > updater-ran\n");
    QFile::setPermissions(ws.file("PUpdate.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Write-only permission: the file exists but cannot be read.
    QFile::setPermissions(ws.file("Pelmar.ini"), QFile::WriteOwner);
    {
        TMainForm form;
        QVERIFY(form.LoginWasRefused());
        // No dialog is executed, so no password dialog was offered without the settings.
        QVERIFY(dialogs::Executed().isEmpty());
        const QList<msgbox::Shown> shown = msgbox::TakeShown();
        QCOMPARE(shown.size(), 1);
        // Exactly one box appears, and its text starts with the open error naming the INI path.
        QVERIFY(shown[0].text.startsWith("Невозможно открыть файл .\\Pelmar.ini"));
    }
    // Destroying the form after the refused start shows no further box.
    QVERIFY(msgbox::TakeShown().isEmpty());
    QFile::setPermissions(ws.file("Pelmar.ini"), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(ws.readBytes("Pelmar.ini"), before);
    // The wait gives an updater that was wrongly started time to write its mark before the check.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(ws.file("updater-ran")));
}

void TestMainForm::folderCheck_data()
{
    // A null recorded value means no [Update] section is written at all. That is distinct from an
    // empty MainDir.
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("fresh INI, Yes") << QString() << msgbox::IDYES << true << true;
    QTest::newRow("fresh INI, No") << QString() << msgbox::IDNO << true << false;
    QTest::newRow("other folder, Yes") << "C:\\Pelmar\\" << msgbox::IDYES << true << true;
    // The folder comparison ignores letter case: the same folder in upper case neither asks nor
    // rewrites.
    QTest::newRow("same folder in other letter case") << ProgramFolder().toUpper() << msgbox::IDYES << false << false;
}

void TestMainForm::folderCheck()
{
    QFETCH(QString, recorded);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, rewritten);
    Workspace ws;
    QStringList lines{"[Client]", "Buyer=77;"};
    // isNull, not isEmpty, decides this, so only the fresh-INI rows omit the section.
    if (!recorded.isNull())
        lines << "[Update]" << "MainDir=" + recorded;
    ws.writeIni(lines);
    msgbox::SetNextAnswer(answer);
    { TMainForm form; }
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    const QString p = ProgramFolder();
    if (asked) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].caption, QString("Неверный каталог"));
        QCOMPARE(shown[0].flags, msgbox::MB_YESNO | msgbox::MB_ICONWARNING);
        // The lines are separated by \r\n. The recorded value appears exactly as written, which is
        // empty for a fresh INI.
        QCOMPARE(shown[0].text, "Программа находится в каталоге : " + p
                                    + ",\r\nотличном от указанного в ini-файле : " + recorded
                                    + ".\r\nИсправить ini-файл ?");
    } else {
        QVERIFY(shown.isEmpty());
    }
    TIniFile ini(IniPath);
    // Every path is rebuilt from the program folder, using forward slashes and a trailing slash on
    // folders. For example, LocalOrdDir becomes ProgramFolder() + "Ord/".
    const QList<Key> keys = {
        {"PriceList", "LocalDir", p},
        {"PriceList", "PriceXLT", p + "Report/priceKvr.xlt"},
        {"Order", "LocalOrdDir", p + "Ord/"},
        {"Order", "LocalOrdArcDir", p + "OrdArc/"},
        {"Order", "OrderXLT", p + "Report/orderKvr.xlt"},
        {"Docs", "LocalDocDir", p + "Doc/"},
        {"Docs", "LocalDocArcDir", p + "DocArc/"},
        {"Otkaz", "LocalDir", p + "Otk/"},
        {"Izves", "LocalDir", p + "Izv/"},
        {"Izves", "LocalArcDir", p + "IzvArc/"},
        {"Update", "LocalDir", p + "Update/"},
        {"Update", "MainDir", p},
        {"Letter", "LocalDir", p + "Let/"},
        {"Letter", "LocalArcDir", p + "LetArc/"},
        {"Ini", "LocalDir", p + "Ini/"},
    };
    // When nothing is rewritten, none of these keys may exist. MainDir is skipped because the
    // case-only row keeps its own recorded value.
    for (const Key& k : keys) {
        if (rewritten)
            QCOMPARE(ini.ReadString(k.section, k.key, "ABSENT"), k.value);
        else if (k.key != "MainDir")
            QCOMPARE(ini.ReadString(k.section, k.key, "ABSENT"), QString("ABSENT"));
    }
    if (rewritten) {
        // Written in the order of the check: new sections follow in that order.
        if (recorded.isNull())
            QCOMPARE(ini.ReadSections(), QStringList({"Client", "PriceList", "Order", "Docs", "Otkaz", "Izves",
                                                      "Update", "Letter", "Ini"}));
        // Once rewritten, no question at the next start.
        { TMainForm again; }
        // A second form on the rewritten INI asks nothing.
        QVERIFY(msgbox::TakeShown().isEmpty());
    }
}

void TestMainForm::folderCheckTemplates()
{
    Workspace ws;
    // PriceXLT names its own file in another folder, and OrderXLT is empty. With no [Update]
    // section the question comes, and the queued Yes answers it.
    ws.writeIni({"[Client]", "Buyer=77;", "[PriceList]", "PriceXLT=D:\\Old\\Templates\\mylist.xlt", "[Order]",
                 "OrderXLT="});
    msgbox::SetNextAnswer(msgbox::IDYES);
    { TMainForm form; }
    TIniFile ini(IniPath);
    // The template's file name is kept and its folder is replaced by the program's Report folder.
    // The empty OrderXLT gets orderKvr.xlt.
    QCOMPARE(ini.ReadString("PriceList", "PriceXLT", ""), ProgramFolder() + "Report/mylist.xlt");
    QCOMPARE(ini.ReadString("Order", "OrderXLT", ""), ProgramFolder() + "Report/orderKvr.xlt");
}

void TestMainForm::updaterAtExit_data()
{
    QTest::addColumn<QString>("lastVersion");
    QTest::addColumn<QByteArray>("updater");  // empty: none
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("error");
    // The script writes updater-ran relative to its working folder. The started row finds it in
    // the workspace, so the updater runs there.
    const QByteArray script = "#!/bin/sh\necho started > updater-ran\n";
    QTest::newRow("newer version, updater present") << "9999" << script << true << true << "";
    // 4107 is the program's own version, so there is no update to start.
    QTest::newRow("no newer version") << "4107" << script << true << false << "";
    QTest::newRow("newer version, no updater") << "9999" << QByteArray() << true << false << "";
    // an updater that this system cannot start was named when it arrived:
    // the exit neither tries it nor says so again
    QTest::newRow("updater without the right to run") << "9999" << script << false << false << "";
    // Bytes that the row names a Windows program: the updater is not started and nothing is said.
    QTest::newRow("a Windows updater") << "9999" << QByteArray("MZ\x90\0\3\0\0\0", 8) << true << false << "";
    // A program of this system that fails to start gives exactly one system-kind box, captioned
    // Pelmar, with this text.
    QTest::newRow("a program of this system that does not start")
        << "9999" << QByteArray("\x7f" "ELF\2\1\1\0", 8) << true << false
        << "Ошибка #193 при выполнении команды \"PUpdate.exe\"";
}

void TestMainForm::updaterAtExit()
{
    QFETCH(QString, lastVersion);
    QFETCH(QByteArray, updater);
    QFETCH(bool, executable);
    QFETCH(bool, started);
    QFETCH(QString, error);
    Workspace ws;
    writeEnrolledIni(ws, {{"Update", "LastVersion", lastVersion}});
    if (!updater.isEmpty()) {
        ws.writeBytes("PUpdate.exe", updater);
        // Only the executable flag decides whether the owner may run the updater.
        QFile::setPermissions(ws.file("PUpdate.exe"),
                              executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                         : QFile::ReadOwner | QFile::WriteOwner);
    }
    { TMainForm form; }
    if (started)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ws.file("updater-ran")), 5000);
    else
        QVERIFY(!QFile::exists(ws.file("updater-ran")));
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    if (error.isEmpty()) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, msgbox::Kind::System);
        QCOMPARE(shown[0].caption, QString("Pelmar"));
        QCOMPARE(shown[0].text, error);
    }
}

void TestMainForm::updaterAfterTheOrderFormsLastWrite()
{
    // An order form open at exit asks its question and saves before the
    // updater starts: the updater finds the order saved.
    Workspace ws;
    ws.writeIni(stockfixture::Ini({"[Update]", "MainDir=" + ProgramFolder(), "Version=4107", "LastVersion=9999"}));
    ws.writeText("WaresCus.txt", stockfixture::PriceList());
    ws.mkdir("Ord");
    // The script lists Ord into a temporary file and then renames it. The test therefore never
    // reads a half-written listing.
    ws.writeBytes("PUpdate.exe", "#!/bin/sh\nls Ord > updater-saw.tmp && mv updater-saw.tmp updater-saw\n");
    QFile::setPermissions(ws.file("PUpdate.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        TMainForm form;
        // Shown, but gone before the first activation would start the exchange.
        form.show();
        // An empty argument opens a new order form, and FormStock then points to it.
        form.OpenOrderForm(QString());
        QVERIFY(FormStock);
        // A quantity in ware 1 leaves an order that is not yet saved, so the exit asks about it.
        FormStock->Wares().Ware(1).Qnt.Set(0, "2");
        FormStock->StringGrid1->SetCurrentCell(1, 3);
        // The single Yes answers the save question that the exit asks.
        msgbox::QueueAnswers({msgbox::IDYES});
    }
    // Only the save question was shown. The updater, which started, added no box.
    QCOMPARE(msgbox::TakeShown().size(), 1);
    const QStringList saved = QDir(ws.file("Ord")).entryList(QDir::Files);
    QCOMPARE(saved.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ws.file("updater-saw")), 5000);
    // The listing the updater took names the one saved order, so saving finished before the
    // updater started.
    QCOMPARE(ws.readBytes("updater-saw"), saved.first().toUtf8() + "\n");
}

void TestMainForm::exitQuestionsWhileWindowsAreUp_data()
{
    // Two order forms hold orders not saved (the archive's edit command
    // opens the second) and an update waits whose updater does not start.
    QTest::addColumn<bool>("orderFolder");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("asked"); // text | the window active | the main window shown
    QTest::addColumn<bool>("ends");
    const QString ask = "Сохранить текущий заказ ?";
    // The second, newer form asks first, then the first form. The updater's error follows with no
    // visible subwindow active, and the main window stays shown throughout.
    QTest::newRow("each form asks, the newest first, then the updater's error")
        << true << QList<int>{msgbox::IDNO, msgbox::IDNO}
        << QStringList{ask + "|second|shown", ask + "|first|shown",
                       "Ошибка #193 при выполнении команды \"PUpdate.exe\"|none|shown"}
        << true;
    // With no Ord folder, answering Yes fails with the write error, shown while the second form is
    // still active. The exit then stops, so the first form is never asked and the program keeps
    // running.
    QTest::newRow("an order the user wants saved that cannot be keeps the program running")
        << false << QList<int>{msgbox::IDYES}
        << QStringList{ask + "|second|shown", "Невозможно записать файл ./Ord/00123z002.txt: папка не найдена|second|shown"}
        << false;
}

void TestMainForm::exitQuestionsWhileWindowsAreUp()
{
    QFETCH(bool, orderFolder);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, ends);
    Workspace ws;
    ws.writeIni(stockfixture::Ini({"[Update]", "MainDir=" + ProgramFolder(), "Version=4107", "LastVersion=9999"}));
    ws.writeText("WaresCus.txt", stockfixture::PriceList());
    if (orderFolder)
        ws.mkdir("Ord");
    // The same header as the failing row in updaterAtExit, so the exit's updater step ends in the
    // error box.
    ws.writeBytes("PUpdate.exe", QByteArray("\x7f" "ELF\2\1\1\0", 8));
    QFile::setPermissions(ws.file("PUpdate.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TMainForm form;
    form.show();
    form.OpenOrderForm(QString());
    // FormStock always points to the most recently opened form, so each form is captured right
    // after its open.
    TFormStock* first = FormStock;
    form.OpenOrderForm(QString());
    TFormStock* second = FormStock;
    QVERIFY(first && second && first != second);
    first->Wares().Ware(1).Qnt.Set(0, "2");
    first->StringGrid1->SetCurrentCell(1, 3);
    second->Wares().Ware(2).Qnt.Set(0, "3");
    second->StringGrid1->SetCurrentCell(1, 3);
    // Boxes from opening the forms are discarded, so only the exit's boxes are compared.
    msgbox::TakeShown();

    QStringList seen;
    // For each box, the observer records its text, which form is the active and visible subwindow,
    // and whether the main window is shown.
    msgbox::SetObserver([&](const msgbox::Shown& box) {
        QMdiSubWindow* active = form.MdiArea->activeSubWindow();
        const QString window = !active || !active->isVisible() ? "none"
                               : active->widget() == first  ? "first"
                               : active->widget() == second ? "second"
                                                            : "other";
        seen << box.text + "|" + window + "|" + (form.isVisible() ? "shown" : "hidden");
    });
    msgbox::QueueAnswers(answers);
    form.ExitItem->trigger();
    // The observer is removed before the captured locals go out of scope.
    msgbox::SetObserver(nullptr);
    QCOMPARE(seen, asked);
    QCOMPARE(form.isVisible(), !ends);
    if (!ends) {
        // the order is still there to be saved elsewhere or later
        QCOMPARE(FormStock, second);
        QCOMPARE(second->Wares().Ware(2).Qnt[0], QStringLiteral("3"));
        // Two No answers are queued for the questions the forms ask when form is destroyed at the
        // end of the test.
        msgbox::QueueAnswers({msgbox::IDNO, msgbox::IDNO});
    }
}

PELMAR_TEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
