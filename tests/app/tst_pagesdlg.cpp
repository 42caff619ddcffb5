// The settings dialog: every control loaded from the INI file and written
// back on OK, the client grids, the buyer's document folders, the backup
// copy and the control file of changed settings, and the handlers that act
// while the dialog is open.

#include "app/mainform.h"
#include "app/newpassworddlg.h"
#include "app/pagesdlg.h"
#include "app/passworddlg.h"
#include "settings/scrambler.h"
#include "platform/cp1251validator.h"
#include "platform/colorbox.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/radiogroup.h"
#include "platform/rasclient.h"
#include "platform/rasentrydlg.h"
#include "platform/stringgrid.h"
#include "settings/workspacefiles.h"
#include "faultyfs.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QAction>
#include <QClipboard>
#include <QCheckBox>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include <QDirIterator>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using pelmartest::Workspace;

namespace {

// Passed as the default to every ReadString, so a key missing from the file reads as this marker
// rather than as an empty string; rows that expect OK to leave a key out of the file compare
// against it.
const QString kAbsent = QStringLiteral("<absent>");
// Expected default of ColorBoxBackground; the unsigned constant has its high bit set, so casting
// it through int makes the text the negative signed decimal, which is the form the shown and
// written values are compared in.
const QString kDefaultBackground = QString::number(int(0x80000018u));

// Opens a new TIniFile on each call, so it reads whatever is on disk at that moment; passing
// another path reads a control file the same way.
QString iniValue(const QString& section, const QString& key, const QString& file = IniPath)
{
    return TIniFile(file).ReadString(section, key, kAbsent);
}

// Finds a child of type T by name anywhere under the dialog; qFatal stops the whole test program,
// so a renamed or retyped control is reported at once instead of as a null crash later.
template <class T>
T* control(const QObject& dlg, const QString& name)
{
    T* w = dlg.findChild<T*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// Shorthands for the two control types most tests touch.
QLineEdit* edit(const QObject& dlg, const QString& name) { return control<QLineEdit>(dlg, name); }
TStringGrid* grid(const QObject& dlg, const QString& name) { return control<TStringGrid>(dlg, name); }

// Clicks the button as a user would, so the dialog's own OK handler runs; the tests then read the
// INI file back to see what it wrote.
void clickOk(const TPagesDlg& dlg) { control<QPushButton>(dlg, "OKBtn")->click(); }

// What a control shows, as text: a check box or radio button 1 or 0, a radio
// group its item index, a colour box its colour value.
QString shown(const QObject& dlg, const QString& name)
{
    // An unknown name gives null, every qobject_cast of null is null, and the function falls
    // through to qFatal; otherwise the casts are tried in turn and the first matching type decides
    // the text.
    QObject* o = dlg.findChild<QObject*>(name);
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->isChecked() ? "1" : "0";
    if (auto* g = qobject_cast<TRadioGroup*>(o))
        return QString::number(g->ItemIndex());
    if (auto* c = qobject_cast<TColorBox*>(o))
        return QString::number(c->Selected());
    if (auto* m = qobject_cast<QPlainTextEdit*>(o))
        return m->toPlainText();
    qFatal("no control %s", qPrintable(name));
}

// A row of a grid as "c0|c1|...|c5".
QString gridRow(const TStringGrid* g, int row)
{
    // Reads the six columns that the grids' title row names; an empty row comes out as five bars,
    // "|||||", which many expectations use.
    QStringList cells;
    for (int c = 0; c < 6; ++c)
        cells << g->Cells(c, row);
    return cells.join('|');
}

// The file's lines (Windows-1251, CR LF); empty when it is absent.
QStringList fileLines(const Workspace& ws, const QString& name)
{
    // An absent file gives an empty list, which the controlFile tests use to mean that nothing was
    // recorded.
    if (!QFile::exists(ws.file(name)))
        return {};
    QString text = pelmartest::fromCp1251(ws.readBytes(name));
    // CR LF becomes LF first so the split below gives one entry per line; a lone LF also splits.
    text.replace("\r\n", "\n");
    QStringList lines = text.split('\n');
    // The final line break leaves one empty last element; removing it means "a\r\nb\r\n" gives
    // {"a", "b"}.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The control files written so far in a folder of the workspace.
QStringList controlFiles(const Workspace& ws, const QString& folder)
{
    // Names only, filtered to *.ini files in that folder; an absent folder gives an empty list.
    return QDir(ws.file(folder)).entryList({"*.ini"}, QDir::Files);
}

bool isScrambled(const QString& value)
{
    // Accepts exactly 40 upper-case hexadecimal digits and nothing else, so an empty or plain
    // value fails; the tests then check the meaning with UnscramblePassword.
    static const QRegularExpression hex("^[0-9A-F]{40}$");
    return hex.match(value).hasMatch();
}

// ---- every control with its key ---------------------------------------------

struct ControlRow {
    // Control object name, INI section and key; a row's data are used by controls_data,
    // takeSnapshot and okRecordsOnlyChangedKeys alike.
    QString control, section, key;
    // def is what the control shows when there is no INI file, defWritten what OK then writes.
    QString def, defWritten;                  // with no INI file
    // stored is put in the file, storedShown is what the control then shows, storedWritten what OK
    // writes back.
    QString stored, storedShown, storedWritten; // with the stored value
    // When set, the written value is compared after UnscramblePassword instead of as text.
    bool scrambled = false;
};

// One row per control; each row yields two controls test cases, and in the stored case all rows'
// keys go into a single INI file, so adding a row changes the shared snapshot and the expected
// control file too.
QList<ControlRow> controlRows()
{
    QList<ControlRow> rows;
    // Shown and written as stored unless said otherwise.
    auto add = [&rows](const char* c, const char* s, const char* k, const QString& def, const QString& stored,
                       const QString& shownStored = QString(), const QString& written = QString()) {
        // A null QString, not an empty one, means "as stored": passing "" would mean that the
        // control shows an empty text.
        const QString sh = shownStored.isNull() ? stored : shownStored;
        // The default is expected to be written back unchanged; a written value left null follows
        // what is shown, so add("cbDollarToRubl", …, "0", "5", "1") expects 5 in the file, the box
        // ticked as 1, and 1 written.
        rows.append({c, s, k, def, def, stored, sh, written.isNull() ? sh : written, false});
    };
    auto secret = [&rows](const char* c, const char* s, const char* k, const QString& plain) {
        // The file holds the scrambled form, the field shows the plain word, and the written value
        // must decode to that word; with no INI file the field is empty and stays so.
        rows.append({c, s, k, "", "", ScramblePassword(plain), plain, plain, true});
    };
    // The contract terms are shown and never written.
    rows.append({"editKB1", "Setting", "KB1", "", kAbsent, "0.0015", "0.0015", "0.0015", false});
    rows.append({"editKB2", "Setting", "KB2", "", kAbsent, "45", "45", "45", false});
    rows.append({"editFin", "Setting", "Fin", "", kAbsent, "0.98", "0.98", "0.98", false});
    add("rgChangeOtsr", "Setting", "ChangeOtsr", "0", "1");
    add("editDollarMult", "Setting", "DollarMult", "", "31.5");
    add("cbDollarToRubl", "Setting", "DollarToRubl", "0", "5", "1");
    // The stored 12.5 is shown and written as 0, so this key differs from what was stored and
    // belongs in the expected control file.
    add("editPercRozn", "Setting", "PercRozn", "0", "12.5", "0");
    add("rgInetIn", "Connect", "In", "2", "0");
    add("rgInetOut", "Connect", "Out", "2", "1");
    add("cbShowLinkMenu", "Connect", "ShowLinkMenu", "1", "0");
    add("cbAutoStart", "Connect", "AutoStart", "0", "1");
    add("cbLANProxyUse", "Proxy", "ProxyUse", "0", "1");
    add("editProxyHost", "Proxy", "Host", "", "proxy.local");
    // A port that is not a number is shown and written as it stands.
    add("editProxyPort", "Proxy", "Port", "", "abc");
    add("editProxyUser", "Proxy", "User", "", "Иванов");
    secret("editProxyPass", "Proxy", "Password", "прокси1");
    // The same six controls for both FTP sections; the control name ends in Inet or Modem, as in
    // editHostFTPInet.
    for (const char* s : {"FTPInet", "FTPModem"}) {
        const bool inet = QString(s) == "FTPInet";
        const QString col = inet ? "Inet" : "Modem";
        // qPrintable's pointer lives until the end of this statement, which covers the whole add
        // call where it becomes a QString.
        add(qPrintable("editHostFTP" + col), s, "Host", "ftp.zerengal.ru", inet ? "ftp.a.ru" : "ftp.b.ru");
        add(qPrintable("editPortFTP" + col), s, "Port", "21", inet ? "2121" : "x21");
        add(qPrintable("editUserFTP" + col), s, "User", "anonymous", inet ? "user1" : "user2");
        secret(qPrintable("editPassFTP" + col), s, "Password", inet ? "ftp-i" : "ftp-m");
        add(qPrintable("cbPassiveFTP" + col), s, "Passive", "0", "1");
        // The default "/" is no scrambled value: the field shows it empty.
        secret(qPrintable("editDirRootFTP" + col), s, "DirRoot", inet ? "/in/" : "/mod/");
    }
    add("cbCommonFTP", "FTPInet", "Common", "0", "0");
    add("editUserDialup", "Dialup", "User", "", "dial");
    secret("editPassDialup", "Dialup", "Password", "дозвон");
    add("editDomain", "Dialup", "Domain", "", "DOM");
    add("EditPhone1", "Dialup", "Phone", "", "9W5550147");
    add("EditPhone2", "Dialup", "Phone2", "", "5550148");
    add("EditPhone3", "Dialup", "Phone3", "", "5550149");
    // The three telephone choices are radio buttons; stored as 0, 1, 0 only the second is ticked.
    add("RadioPhone1", "Dialup", "Use1", "1", "0");
    add("RadioPhone2", "Dialup", "Use2", "0", "1");
    add("RadioPhone3", "Dialup", "Use3", "0", "0");
    add("rgTonePulse", "Dialup", "Pulse", "1", "0");
    add("rgTypeDialer", "Dialup", "TypeDialer", "0", "2");
    add("EditTonwell", "Dialup", "Tonwell", "c:\\Tonwell\\Tonwell.exe", "d:\\dial.exe -q");
    add("Edit8", "Mail", "Host", "", "smtp.a.ru");
    add("Edit9", "Mail", "Port", "", "abc");
    add("Edit10", "Mail", "User", "", "box");
    add("Edit11", "Mail", "FromName", "", "Аптека №1");
    add("Edit12", "Mail", "FromAddress", "", "a@a.ru");
    add("Edit13", "Mail", "ToAddress", "", "z@z.ru");
    add("Edit14", "Mail", "Subject", "", "Заказ");
    add("Memo1", "Mail", "Body", "", "Добрый день");
    add("editFileNamePrc", "PriceList", "FileName", "wares.rar", "p.rar");
    add("Edit6", "PriceList", "Web", "", "http://w/p/");
    add("RemoteDirTxt", "PriceList", "FTPDir", "private", "pl");
    add("Edit15", "PriceList", "DiskDir", "a:\\", "b:\\");
    add("Edit7", "PriceList", "LocalDir", "c:\\Kestrova\\", ".\\Prc\\");
    add("editPriceXLT", "PriceList", "PriceXLT", ".\\Report\\priceKvr.xlt", "p.xlt");
    add("cbShowFilterWarGroup", "PriceList", "ShowFilterWarGroup", "1", "0");
    add("LocalDirTxt", "Order", "FTPDir", "", "ord");
    add("Edit16", "Order", "DiskDir", "a:\\", "b:\\o\\");
    add("EditCurCustom", "Order", "LocalOrdDir", ".\\Ord\\", ".\\O\\");
    add("EditSendCustom", "Order", "LocalOrdArcDir", ".\\OrdArc\\", ".\\OA\\");
    add("editOrderXLT", "Order", "OrderXLT", ".\\Report\\order.xlt", "o.xlt");
    add("CheckBoxIncrement", "Order", "CustomIncrement", "0", "1");
    add("cbShowLast", "Order", "ShowLast", "0", "1");
    add("rgCheckQnt", "Order", "CheckQnt", "0", "2");
    // Rebuilt on OK from the buyer code, 0 without a buyer.
    rows.append({"EditDocsInet", "Docs", "WebDir", "", "", "http://w.ru/x/y/", "http://w.ru/x/y/", "http://w.ru/d00000/", false});
    // Rebuilt both with and without an INI file: the default docs and the stored mydocs are each
    // written as d00000.
    rows.append({"EditDocsRemote", "Docs", "FTPDir", "docs", "d00000", "mydocs", "mydocs", "d00000", false});
    add("EditDocsDisk", "Docs", "DiskDir", "a:\\", "b:\\d\\");
    add("EditDocsToday", "Docs", "LocalDocDir", ".\\Doc\\", ".\\D\\");
    add("EditDocsArc", "Docs", "LocalDocArcDir", ".\\DocArc\\", ".\\DA\\");
    add("editDirOtkaz", "Otkaz", "LocalDir", ".\\Otk\\", ".\\K\\");
    add("editDirIzves", "Izves", "LocalDir", ".\\Izv\\", ".\\I\\");
    add("editDirIzvArc", "Izves", "LocalArcDir", ".\\IzvArc\\", ".\\IA\\");
    add("EditHeight", "Docs", "Height", "-33", "-40");
    add("EditWidthF", "Docs", "WidthF", "14", "12");
    add("EditWidthN", "Docs", "WidthN", "14", "13");
    add("EditWidthP", "Docs", "WidthP", "10", "9");
    add("EditWinWord", "Docs", "Editor", "", "kwrite");
    add("cbLoadDocOnStart", "Docs", "LoadDocOnStart", "0", "1");
    add("cbDeleteFromFTP", "Docs", "DeleteFromFTP", "0", "1");
    add("cbShowZIPWindow", "Docs", "ShowZIPWindow", "0", "1");
    add("editUpdateWeb", "Update", "Web", "", "http://u/");
    add("editUpdateFTP", "Update", "FTPDir", "update", "upd");
    add("editUpdateDisk", "Update", "DiskDir", "a:\\", "b:\\u\\");
    add("editUpdateLocal", "Update", "LocalDir", ".\\update\\", ".\\U\\");
    add("editUpdateMain", "Update", "MainDir", "", "c:\\Pelmar\\");
    add("editFTPDirIni", "Ini", "FTPDir", "", "ini");
    add("editDiskDirIni", "Ini", "DiskDir", "a:\\", "b:\\i\\");
    add("editLocalDirIni", "Ini", "LocalDir", ".\\Ini\\", ".\\Kontrol\\");
    add("EditHelp", "Help", "HelpFile", "C:\\Program Files\\Microsoft Office\\Office\\Winword Pelmar.doc", "okular h.pdf");
    // With no INI file the box shows the constant above; a stored 255 is shown and written as
    // stored.
    add("ColorBoxBackground", "Color", "Background", kDefaultBackground, "255");
    add("ColorBoxFont", "Color", "Font", "32768", "1193046"); // not offered: the custom colour
    add("editContract", "Client", "Contract", "", "Д-17");
    add("rgLetter", "Letter", "TypeLink", "0", "2");
    add("editEmail1", "Letter", "Email1", "", "m@s.ru");
    add("editEmail2", "Letter", "Email2", "", "h@s.ru");
    add("editEmail3", "Letter", "Email3", "", "t@s.ru");
    add("editLetterFTPDir", "Letter", "FTPDir", "", "let");
    add("editLetterLocalDir", "Letter", "LocalDir", ".\\Let\\", ".\\L\\");
    add("editLetterLocalArcDir", "Letter", "LocalArcDir", ".\\LetArc\\", ".\\LA\\");
    add("cbColWidthsChange", "ColWidths", "Change", "1", "0");
    // Ticked when not 0; OK writes the fixed widths.
    add("cbShowColumnWarCod", "ColWidths", "1", "0", "75", "1", "50");
    // A stored 0 leaves the box unticked and is written back as 0.
    add("cbShowColumnPrcNoNDS", "ColWidths", "14", "0", "0");
    return rows;
}

// INI lines from (section, "key=value") pairs, each section once, in the
// order of first appearance.
QStringList groupedLines(const QList<QPair<QString, QString>>& keys)
{
    // Sections in the order they first appear, for example (A, x=1), (B, y=2), (A, z=3) gives [A]
    // x=1 z=3 [B] y=2; the same form serves to write an INI file and to state an expected control
    // file.
    QStringList sections;
    for (const auto& k : keys)
        if (!sections.contains(k.first))
            sections << k.first;
    QStringList lines;
    for (const QString& section : sections) {
        lines << "[" + section + "]";
        for (const auto& k : keys)
            if (k.first == section)
                lines << k.second;
    }
    return lines;
}

// The dialog opened on an INI file and closed with OK: what each control
// showed, what OK wrote, and the control files.
struct Snapshot {
    // Filled before OK, keyed by control name.
    QHash<QString, QString> shownBy;   // control -> shown
    // Read after OK; a key OK left out shows as kAbsent.
    QHash<QString, QString> writtenBy; // "section/key" -> value or kAbsent
    // Whether the backup file pelmar.~in still exists after OK.
    bool backupAfterOk = false;
    // Names of the control files in the folder that the INI file's settings name.
    QStringList controlFiles;
    // Lines of the first control file only; okRecordsOnlyChangedKeys checks that there is exactly
    // one.
    QStringList controlLines;
};

// Each call gets a new Workspace, which is gone when the function returns, so everything kept is
// copied into the Snapshot first.
Snapshot takeSnapshot(bool stored)
{
    Workspace ws;
    const QList<ControlRow> rows = controlRows();
    // With stored set every row's key gets its stored value; without it no INI file is written at
    // all.
    if (stored) {
        QList<QPair<QString, QString>> keys;
        for (const ControlRow& r : rows)
            keys.append({r.section, r.key + "=" + r.stored});
        ws.writeIni(groupedLines(keys));
    }
    Snapshot s;
    TPagesDlg dlg;
    // All controls are read before OK, because OK changes what some of them show, such as the
    // markup and the documents folder.
    for (const ControlRow& r : rows)
        s.shownBy.insert(r.control, shown(dlg, r.control));
    clickOk(dlg);
    for (const ControlRow& r : rows)
        s.writtenBy.insert(r.section + "/" + r.key, iniValue(r.section, r.key));
    s.backupAfterOk = QFile::exists(ws.file("pelmar.~in"));
    const QString folder = stored ? "Kontrol" : "Ini";
    s.controlFiles = controlFiles(ws, folder);
    if (!s.controlFiles.isEmpty())
        s.controlLines = fileLines(ws, folder + "/" + s.controlFiles.first());
    return s;
}

const Snapshot& snapshot(bool stored)
{
    // Indexed by the bool: one snapshot without and one with an INI file, each built on first use
    // and kept until the program ends, so the many controls rows share two dialog runs.
    static std::unique_ptr<Snapshot> cached[2];
    if (!cached[stored])
        cached[stored] = std::make_unique<Snapshot>(takeSnapshot(stored));
    return *cached[stored];
}

// An INI file with a buyer, its clients, the two FTP columns and the control folder.
const QStringList kBaseIni{"[Client]", "Buyer=42;Аптека;ООО Аптека;;;;", "Customer=42;Аптека;;;;;",
                           "1=101;Первая;;;;;", "2=102;Вторая;;;;;", "[FTPInet]", "Host=ftp.a.ru",
                           "[Ini]", "LocalDir=.\\Ini\\"};

} // namespace

// Each private slot is a test and each _data slot supplies its rows; QtTest calls init before
// every test.
class TestPagesDlg : public QObject {
    Q_OBJECT
private slots:
    // Handlers queued or set by one test are cleared so they cannot answer a dialog of the next.
    void init() { pelmartest::resetHooks(); }

    void window();
    void controls_data();
    void controls();
    void okRecordsOnlyChangedKeys();
    void administratorTab_data();
    void administratorTab();
    void choiceOutOfRange_data();
    void choiceOutOfRange();
    void telephoneNumbers_data();
    void telephoneNumbers();
    void clientGrids_data();
    void clientGrids();
    void commonSiteOnOpening();
    void unreadableIniIsNotLoaded();

    void clientKeysOnOk_data();
    void clientKeysOnOk();
    void buyerFolders_data();
    void buyerFolders();
    void supplierFolderTakingInTheWorkspace_data();
    void supplierFolderTakingInTheWorkspace();
    void markupOnOk_data();
    void markupOnOk();
    void controlFile_data();
    void controlFile();
    void controlFileFolder_data();
    void controlFileFolder();
    void controlFileNeverThroughALink();
    void controlFileUnderASwappingSupplier();
    void controlFileBesideAHardLink();
    void controlFileThatCannotBeWritten_data();
    void controlFileThatCannotBeWritten();
    void backupLifecycle();
    void okKilledBeforeTheRecord_data();
    void okKilledBeforeTheRecord();
    void unwritableBackupStillRecorded_data();
    void unwritableBackupStillRecorded();
    void passwordsInTheControlFile();
    void okAllOrNothing_data();
    void okAllOrNothing();
    void unstorableInputRefused_data();
    void unstorableInputRefused();

    void passwordButtons_data();
    void passwordButtons();
    void deleteClientRow_data();
    void deleteClientRow();
    void gridUnlock_data();
    void gridUnlock();
    void aliasColumnWhileLocked();
    void okByMnemonicKeepsTheCellBeingTyped();
    void consigneeChoice();
    void commonSiteBox();
    void revealAndMask();
    void fontButton_data();
    void fontButton();
    void dialupEntry_data();
    void dialupEntry();
    void markupKeyFilter_data();
    void markupKeyFilter();
    void settingsCommand_data();
    void settingsCommand();
};

// ---- opening -------------------------------------------------------------------

void TestPagesDlg::window()
{
    Workspace ws;
    TPagesDlg dlg;
    QCOMPARE(dlg.windowTitle(), QString("Настройки"));
    auto* pages = control<QTabWidget>(dlg, "PageControl1");
    QStringList titles;
    // Object name and tab text together, so a renamed page, a changed title or a new order all
    // fail the comparison.
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->widget(i)->objectName() + ":" + pages->tabText(i);
    QCOMPARE(titles, QStringList({"TabSheetClient:Клиенты", "TabSheet2:Связь", "TabSheet7:Дозвон",
                                  "TabSheet10:FTP-сервер", "TabSheet4:Почта", "TabSheet11:Письма",
                                  "TabSheet3:Прайс-лист", "TabSheet9:Заказы", "TabSheet5:Документы",
                                  "TabSheet1:Обновление", "TabSheetIni:Контроль", "TabSheet8:Настройки",
                                  "TabSheetAdmin:Администратор"}));
    // The dialog opens on the client tab.
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(control<QPushButton>(dlg, "OKBtn")->text(), QString("&Ввод"));
    QVERIFY(control<QPushButton>(dlg, "OKBtn")->isDefault());
    QCOMPARE(control<QPushButton>(dlg, "CancelBtn")->text(), QString("&Отмена"));
    // Without an INI file the entry field shows its default name, and both entry buttons quote
    // that same name in their tooltips.
    QCOMPARE(shown(dlg, "EditEntry"), QString("Zerengal"));
    QCOMPARE(control<QPushButton>(dlg, "btnEditEntry")->toolTip(), QString("Редактировать соединение 'Zerengal'"));
    QCOMPARE(control<QPushButton>(dlg, "btnCreateEntry")->toolTip(),
             QString("Создание соединения 'Zerengal'. Вам нужно : 1) ввести название соединения : Zerengal, "
                     "2) ввести номер телефона"));
    const QStringList titlesOfColumns{"Код", "Псевдоним", "Наименование", "Телефон", "Адрес", "ИНН"};
    // All three client grids share the six column titles and the 200-pixel address column, and
    // none is in edit mode when the dialog opens.
    for (const char* name : {"StringGrid1", "StringGridBuyer", "StringGridCustomer"}) {
        const TStringGrid* g = grid(dlg, name);
        QCOMPARE(gridRow(g, 0), titlesOfColumns.join('|'));
        QCOMPARE(g->columnWidth(4), 200);
        QVERIFY(!g->Editing());
    }
    // A title row and 29 client rows; clientGrids shows that a thirtieth client key gets no row.
    QCOMPARE(grid(dlg, "StringGrid1")->RowCount(), 30);
    // The buyer grid has a title row and one row for the buyer.
    QCOMPARE(grid(dlg, "StringGridBuyer")->RowCount(), 2);
    // Secrets are masked with the bullet.
    for (const char* name : {"editProxyPass", "editPassDialup", "editPassFTPInet", "editDirRootFTPInet",
                             "editPassFTPModem", "editDirRootFTPModem"})
        QCOMPARE(edit(dlg, name)->echoMode(), QLineEdit::Password);
}

void TestPagesDlg::controls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("scrambled");
    // Two rows per control, named by control and section/key with " default" or " stored"
    // appended.
    for (const ControlRow& r : controlRows()) {
        const QByteArray name = (r.control + " " + r.section + "/" + r.key).toUtf8();
        QTest::newRow(name + " default") << r.control << r.section << r.key << false << r.def << r.defWritten
                                         << r.scrambled;
        QTest::newRow(name + " stored") << r.control << r.section << r.key << true << r.storedShown
                                        << r.storedWritten << r.scrambled;
    }
}

void TestPagesDlg::controls()
{
    QFETCH(QString, control);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, stored);
    QFETCH(QString, shownText);
    QFETCH(QString, written);
    QFETCH(bool, scrambled);
    // Reads the cached snapshot, so no dialog is opened for each row.
    const Snapshot& s = snapshot(stored);
    QCOMPARE(s.shownBy.value(control), shownText);
    const QString value = s.writtenBy.value(section + "/" + key);
    // The scrambled text itself is not compared: passwordsInTheControlFile shows that retyping the
    // same password changes it, so only its shape and its decoded value are fixed.
    if (scrambled) {
        QVERIFY2(isScrambled(value), qPrintable(value));
        QCOMPARE(UnscramblePassword(value), written);
    } else {
        QCOMPARE(value, written);
    }
}

void TestPagesDlg::okRecordsOnlyChangedKeys()
{
    // Without an INI file there is no backup copy and no control file.
    QVERIFY(snapshot(false).controlFiles.isEmpty());
    QVERIFY(!snapshot(false).backupAfterOk);

    // With one: the keys that OK changed, scrambled ones only when their
    // values changed, and the backup copy is gone.
    const Snapshot& s = snapshot(true);
    QVERIFY(!s.backupAfterOk);
    QCOMPARE(s.controlFiles.size(), 1);
    QList<QPair<QString, QString>> changed;
    // A key is expected in the control file exactly when its written value differs from the stored
    // one; scrambled rows are left out, since each is written back with the same plain word and
    // controls checks them by decoded value.
    for (const ControlRow& r : controlRows())
        if (!r.scrambled && r.storedWritten != r.stored)
            changed.append({r.section, r.key + "=" + r.storedWritten});
    // The record keeps the rows' order of sections and keys, as groupedLines builds it.
    QCOMPARE(s.controlLines, groupedLines(changed));
}

void TestPagesDlg::administratorTab_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << true;
    QTest::newRow("operator") << false;
}

void TestPagesDlg::administratorTab()
{
    QFETCH(bool, admin);
    Workspace ws;
    // Values for the Setting keys that the administrator tab holds, so the test can see them
    // survive a dialog where the tab is hidden.
    ws.writeIni({"[Update]", "MainDir=" + ProgramFolder(), "[Client]", "Buyer=1;", "[Setting]", "KB2=30",
                 "ChangeOtsr=1", "DollarMult=28.5", "DollarToRubl=1", "PercRozn=7"});
    TMainForm form;
    // FAdmin is set on a main form that exists while the dialog is built; the tab's visibility is
    // expected to follow it.
    form.FAdmin = admin;
    TPagesDlg dlg;
    auto* pages = control<QTabWidget>(dlg, "PageControl1");
    QCOMPARE(pages->isTabVisible(pages->indexOf(control<QWidget>(dlg, "TabSheetAdmin"))), admin);
    // Loaded all the same, and written back unchanged.
    QCOMPARE(shown(dlg, "editKB2"), QString("30"));
    QCOMPARE(shown(dlg, "editDollarMult"), QString("28.5"));
    clickOk(dlg);
    QCOMPARE(iniValue("Setting", "ChangeOtsr"), QString("1"));
    QCOMPARE(iniValue("Setting", "DollarMult"), QString("28.5"));
    QCOMPARE(iniValue("Setting", "DollarToRubl"), QString("1"));
    QCOMPARE(iniValue("Setting", "PercRozn"), QString("7"));
    QCOMPARE(iniValue("Setting", "KB2"), QString("30"));
}

void TestPagesDlg::choiceOutOfRange_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    // Stored 9 shows the index 3, the last item, so the group has four items.
    QTest::newRow("beyond the items: the last") << "9" << 3;
    QTest::newRow("-1: none") << "-1" << -1;
    QTest::newRow("below -1: none") << "-5" << -1;
    // Text that is not a number gives index 2, the same as the default in controlRows.
    QTest::newRow("not a number: the default") << "x" << 2;
}

void TestPagesDlg::choiceOutOfRange()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    Workspace ws;
    ws.writeIni({"[Connect]", "In=" + stored});
    TPagesDlg dlg;
    QCOMPARE(control<TRadioGroup>(dlg, "rgInetIn")->ItemIndex(), index);
    clickOk(dlg);
    // Whatever index the group ends up with is what OK writes, so 9 comes back as 3 and -5 as -1.
    QCOMPARE(iniValue("Connect", "In"), QString::number(index));
}

void TestPagesDlg::telephoneNumbers_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("ticked");
    // The expected text joins the three buttons in order, 1 ticked and 0 not.
    QTest::newRow("none marked: none ticked") << QStringList{"Use1=0", "Use2=0", "Use3=0"} << "000";
    // Radio buttons tick one at a time, so with several marked only the last one stays ticked and
    // OK writes only that one as 1.
    QTest::newRow("2 and 3 marked: the last stays") << QStringList{"Use1=0", "Use2=1", "Use3=1"} << "001";
    QTest::newRow("all marked") << QStringList{"Use1=1", "Use2=1", "Use3=1"} << "001";
    // With no Use keys the first number is ticked.
    QTest::newRow("absent: number 1") << QStringList{} << "100";
}

void TestPagesDlg::telephoneNumbers()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, ticked);
    Workspace ws;
    ws.writeIni(QStringList{"[Dialup]"} + keys);
    TPagesDlg dlg;
    QCOMPARE(shown(dlg, "RadioPhone1") + shown(dlg, "RadioPhone2") + shown(dlg, "RadioPhone3"), ticked);
    clickOk(dlg);
    QCOMPARE(iniValue("Dialup", "Use1") + iniValue("Dialup", "Use2") + iniValue("Dialup", "Use3"), ticked);
}

void TestPagesDlg::clientGrids_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("buyer");
    QTest::addColumn<QString>("customer");
    QTest::newRow("1 and 3 present, 2 absent: each in its own row")
        << QStringList{"1=5;А;Фирма А;1-11;Адрес;7800;", "3=7;В;"}
        << QStringList{"5|А|Фирма А|1-11|Адрес|7800", "|||||", "7|В||||"} << "|||||" << "|||||";
    QTest::newRow("three fields without the final ;")
        << QStringList{"1=5;Алиас;Имя", "Buyer=42;Покупатель", "Customer=43"}
        << QStringList{"5|Алиас|Имя|||"} << "42|Покупатель||||" << "43|||||";
    QTest::newRow("blanks kept, text after the sixth field dropped")
        << QStringList{"1=5 ;А ;Б;В;Г;Д;лишнее;"} << QStringList{"5 |А |Б|В|Г|Д"} << "|||||" << "|||||";
    QStringList thirty;
    QStringList shownRows;
    for (int i = 1; i <= 30; ++i) {
        thirty << QString("%1=%1;Клиент %1;").arg(i);
        // Thirty keys, but only the first 29 are expected in the grid.
        if (i < 30)
            shownRows << QString("%1|Клиент %1||||").arg(i);
    }
    QTest::newRow("thirty clients: 29 rows") << thirty << shownRows << "|||||" << "|||||";
}

void TestPagesDlg::clientGrids()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    QFETCH(QString, buyer);
    QFETCH(QString, customer);
    Workspace ws;
    ws.writeIni(QStringList{"[Client]"} + lines);
    TPagesDlg dlg;
    const TStringGrid* g = grid(dlg, "StringGrid1");
    // Rows past the expected list must be empty; row 0 is the title row and is skipped.
    for (int r = 1; r < g->RowCount(); ++r)
        QCOMPARE(gridRow(g, r), r <= rows.size() ? rows[r - 1] : QString("|||||"));
    QCOMPARE(gridRow(grid(dlg, "StringGridBuyer"), 1), buyer);
    QCOMPARE(gridRow(grid(dlg, "StringGridCustomer"), 1), customer);
}

void TestPagesDlg::commonSiteOnOpening()
{
    Workspace ws;
    // Common=1 in FTPInet, with different modem values stored.
    ws.writeIni({"[FTPInet]", "Host=ftp.a.ru", "User=ua", "Password=" + ScramblePassword("pa"), "Common=1",
                 "[FTPModem]", "Host=ftp.b.ru", "User=ub", "Password=" + ScramblePassword("pb"), "Passive=1"});
    TPagesDlg dlg;
    // Disabled, showing the modem values of the file.
    QCOMPARE(shown(dlg, "editHostFTPModem"), QString("ftp.b.ru"));
    QCOMPARE(shown(dlg, "editPassFTPModem"), QString("pb"));
    QCOMPARE(shown(dlg, "cbPassiveFTPModem"), QString("1"));
    for (const char* name : {"editHostFTPModem", "editPortFTPModem", "editUserFTPModem", "editPassFTPModem",
                             "cbPassiveFTPModem", "editDirRootFTPModem"})
        QVERIFY(!control<QWidget>(dlg, name)->isEnabled());
    // OK gives the modem section the very texts of the Internet one.
    clickOk(dlg);
    for (const char* key : {"Host", "Port", "User", "Password", "Passive", "DirRoot"})
        QCOMPARE(iniValue("FTPModem", key), iniValue("FTPInet", key));
    QCOMPARE(UnscramblePassword(iniValue("FTPModem", "Password")), QString("pa"));
}

void TestPagesDlg::unreadableIniIsNotLoaded()
{
    // Defaults in place of settings that could not be read must never be
    // saved: such a dialog is not shown.
    Workspace ws;
    ws.writeIni(kBaseIni);
    // Write-only for the owner, so opening the file for reading fails when the dialog is built.
    QFile::setPermissions(ws.file("Pelmar.ini"), QFileDevice::WriteOwner);
    TPagesDlg dlg;
    // Restored as soon as the dialog exists; the checks after it look only at the dialog's state
    // and the messages shown.
    QFile::setPermissions(ws.file("Pelmar.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(!dlg.Loaded());
    const QList<msgbox::Shown> shownBoxes = msgbox::TakeShown();
    // Exactly one message, naming the INI file it could not open.
    QCOMPARE(shownBoxes.size(), 1);
    QVERIFY(shownBoxes[0].text.startsWith("Невозможно открыть файл .\\Pelmar.ini"));
}

// ---- saving --------------------------------------------------------------------

void TestPagesDlg::clientKeysOnOk_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("edits"); // "row,col=text"
    QTest::addColumn<QStringList>("keys");  // keys 1 to 30 after OK
    // Pads the expected keys with kAbsent up to key 30, so every key that is not listed must be
    // missing after OK.
    auto keys = [](std::initializer_list<QString> first) {
        QStringList k(first);
        while (k.size() < 30)
            k << kAbsent;
        return k;
    };
    QTest::newRow("1, 2 and 4 present: 4 is kept")
        << QStringList{"1=1;А;", "2=2;Б;", "4=4;Г;"} << QStringList{}
        << keys({"1;А;;;;;", "2;Б;;;;;", kAbsent, "4;Г;;;;;"});
    QTest::newRow("code emptied: its key removed, the rows below keep their numbers")
        << QStringList{"1=1;А;", "2=2;Б;", "3=3;В;"} << QStringList{"2,0="}
        << keys({"1;А;;;;;", kAbsent, "3;В;;;;;"});
    QTest::newRow("a new row") << QStringList{"1=1;А;"} << QStringList{"2,0=9", "2,1=Новый"}
                               << keys({"1;А;;;;;", "9;Новый;;;;;"});
    QStringList thirty;
    QStringList after;
    for (int i = 1; i <= 30; ++i) {
        thirty << QString("%1=%1;К%1").arg(i);
        // Key 30 is expected in its short stored form, so OK must neither drop nor rewrite a key
        // that has no grid row.
        after << (i < 30 ? QString("%1;К%1;;;;;").arg(i) : QString("30;К30"));
    }
    QTest::newRow("key 30 is neither shown nor changed") << thirty << QStringList{} << after;
}

void TestPagesDlg::clientKeysOnOk()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, keys);
    Workspace ws;
    ws.writeIni(QStringList{"[Client]"} + lines);
    TPagesDlg dlg;
    TStringGrid* g = grid(dlg, "StringGrid1");
    for (const QString& e : edits) {
        // "2,1=Новый" gives place {"2", "1"}: row 2, column 1; SetCells takes the column first,
        // hence place[1] before place[0].
        const QStringList place = e.section('=', 0, 0).split(',');
        g->SetCells(place[1].toInt(), place[0].toInt(), e.section('=', 1));
    }
    clickOk(dlg);
    QStringList after;
    for (int i = 1; i <= 30; ++i)
        after << iniValue("Client", QString::number(i));
    QCOMPARE(after, keys);
}

void TestPagesDlg::buyerFolders_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("clearBuyer");
    QTest::addColumn<QString>("buyer");
    QTest::addColumn<QString>("ftpDir");
    QTest::addColumn<QString>("webDir");
    QTest::newRow("code 42, a Web address with a path")
        << QStringList{"[Client]", "Buyer=42;Аптека;", "[Docs]", "WebDir=http://www.s.ru/docs/d00001/",
                       "FTPDir=docs"}
        << false << "42;Аптека;;;;;" << "d00042" << "http://www.s.ru/d00042/";
    QTest::newRow("buyer emptied: six ; and code 0")
        << QStringList{"[Client]", "Buyer=42;Аптека;"} << true << ";;;;;;" << "d00000" << "";
    QTest::newRow("anonymous site: the FTP folder stays, the Web one is rebuilt")
        << QStringList{"[Client]", "Buyer=7;", "[FTPInet]", "Anonymous=1", "[Docs]", "FTPDir=common",
                       "WebDir=https://h:8080"}
        << false << "7;;;;;;" << "common" << "https://h:8080/d00007/";
    // A code that is not a number also counts as 0.
    QTest::newRow("code not a number") << QStringList{"[Client]", "Buyer=A1;"} << false << "A1;;;;;;" << "d00000"
                                       << "";
}

void TestPagesDlg::buyerFolders()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, clearBuyer);
    QFETCH(QString, buyer);
    QFETCH(QString, ftpDir);
    QFETCH(QString, webDir);
    Workspace ws;
    ws.writeIni(lines);
    TPagesDlg dlg;
    // Empties all six cells of the buyer row before OK.
    if (clearBuyer)
        for (int c = 0; c < 6; ++c)
            grid(dlg, "StringGridBuyer")->SetCells(c, 1, QString());
    clickOk(dlg);
    QCOMPARE(iniValue("Client", "Buyer"), buyer);
    QCOMPARE(iniValue("Docs", "FTPDir"), ftpDir);
    QCOMPARE(iniValue("Docs", "WebDir"), webDir);
    // The field shows the folder that OK wrote, so the dialog's text follows the rebuilt value.
    QCOMPARE(shown(dlg, "EditDocsRemote"), ftpDir);
}

void TestPagesDlg::supplierFolderTakingInTheWorkspace_data()
{
    // A supplier's folder field and what is typed; "@ws" the workspace. A
    // refused one keeps the dialog open on its tab, the INI file unchanged.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    // Refused are the working folder, the same folder by its full path, a folder that contains it
    // and the root; a folder inside it, a drive and an empty field are taken.
    QTest::newRow("the working folder, orders") << "Edit16" << ".\\" << true;
    QTest::newRow("the working folder by its path, documents") << "EditDocsDisk" << "@ws" << true;
    QTest::newRow("its parent, the price list") << "Edit15" << "@ws/.." << true;
    QTest::newRow("the root, the update") << "editUpdateDisk" << "/" << true;
    QTest::newRow("a folder in the workspace, settings files") << "editDiskDirIni" << ".\\Supplier\\Ini\\" << false;
    QTest::newRow("a drive") << "Edit16" << "a:\\" << false;
    QTest::newRow("none") << "Edit16" << "" << false;
}

void TestPagesDlg::supplierFolderTakingInTheWorkspace()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    Workspace ws;
    ws.writeIni({"[Order]", "DiskDir=a:\\"});
    // Kept to prove that a refused OK leaves the INI file byte for byte as it was.
    const QByteArray before = ws.readBytes("Pelmar.ini");
    TPagesDlg dlg;
    // Shown, so that visibility, the current tab and the focus widget mean something after the
    // refused OK.
    dlg.show();
    // @ws stands for the workspace path, so "@ws/.." names its parent.
    const QString folder = QString(typed).replace("@ws", ws.path());
    edit(dlg, field)->setText(folder);
    clickOk(dlg);
    const QList<msgbox::Shown> boxes = msgbox::TakeShown();
    if (refused) {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, "Папка «" + folder
                                    + "» не годится для обмена: она совпадает с рабочей папкой программы или "
                                      "содержит её. Укажите отдельную папку.");
        QCOMPARE(boxes[0].caption, QString("Настройки"));
        QCOMPARE(ws.readBytes("Pelmar.ini"), before);
        QVERIFY(dlg.isVisible());
        // on the field's tab, the field focused
        QVERIFY(control<QTabWidget>(dlg, "PageControl1")->currentWidget()->isAncestorOf(edit(dlg, field)));
        QCOMPARE(dlg.focusWidget(), edit(dlg, field));
    } else {
        QVERIFY(boxes.isEmpty());
        // An accepted folder lets OK finish and close the dialog as accepted.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
}

void TestPagesDlg::markupOnOk_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // OK keeps the text before the first comma or point: 12,5 and 12.5.3 both become 12, and .5
    // becomes empty.
    QTest::newRow("comma") << "12,5" << "12";
    QTest::newRow("point, then more") << "12.5.3" << "12";
    QTest::newRow("leading point") << ".5" << "";
    QTest::newRow("empty") << "" << "";
    // Letters are not cut, so the cut depends only on a comma or point.
    QTest::newRow("letters written as typed") << "7a" << "7a";
}

void TestPagesDlg::markupOnOk()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    Workspace ws;
    TPagesDlg dlg;
    edit(dlg, "editPercRozn")->setText(typed);
    clickOk(dlg);
    QCOMPARE(iniValue("Setting", "PercRozn"), written);
    // The field shows the cut value after OK, not what was typed.
    QCOMPARE(shown(dlg, "editPercRozn"), written);
}

void TestPagesDlg::controlFile_data()
{
    // backup is the INI file as it was, current as it is now, existing a control file already at
    // the record's name, and recorded the lines of that file afterwards.
    QTest::addColumn<QStringList>("backup");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("recorded");
    const QString p1 = ScramblePassword("один");
    const QString p1again = ScramblePassword("один");
    const QString p2 = ScramblePassword("два");
    // Nothing changed: no file is written and the returned name is empty.
    QTest::newRow("nothing changed: no file") << QStringList{"[A]", "x=1"} << QStringList{"[A]", "x=1"}
                                              << QStringList{} << QStringList{};
    QTest::newRow("changed, removed, letter case, new")
        << QStringList{"[A]", "x=1", "y=2", "z=abc", "[B]", "w=1"}
        << QStringList{"[A]", "x=3", "z=ABC", "new=5", "[B]", "w=1"} << QStringList{}
        << QStringList{"[A]", "x=3", "y=", "z=ABC"};
    QTest::newRow("passwords and root folders by their values")
        << QStringList{"[Proxy]", "Password=" + p1, "[FTPInet]", "Password=" + p1, "DirRoot=" + p1, "[Pass]",
                       "Admin=" + p1, "[X]", "password=" + p1}
        << QStringList{"[Proxy]", "Password=" + p1again, "[FTPInet]", "Password=" + p2, "DirRoot=" + p1again,
                       "[Pass]", "Admin=" + p1again, "[X]", "password=" + p1again}
        << QStringList{}
        << QStringList{"[FTPInet]", "Password=" + p2, "[Pass]", "Admin=" + p1again, "[X]", "password=" + p1again};
    QTest::newRow("a file of the same minute: keys added, later values win")
        << QStringList{"[A]", "x=1", "y=1"} << QStringList{"[A]", "x=2", "y=2"}
        << QStringList{"[A]", "x=old", "q=1", "[C]", "k=1"} << QStringList{"[A]", "x=2", "q=1", "y=2", "[C]", "k=1"};
}

void TestPagesDlg::controlFile()
{
    QFETCH(QStringList, backup);
    QFETCH(QStringList, current);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, recorded);
    Workspace ws;
    ws.writeText("pelmar.~in", backup.join('\n') + '\n');
    ws.writeIni(current);
    // The record's name carries month, day, hour and minute but no seconds, so a moment at second
    // 59 still gets the same name as the existing file.
    const QDateTime moment(QDate(2024, 5, 14), QTime(12, 30, 59));
    if (!existing.isEmpty()) {
        ws.mkdir("Ini");
        ws.writeText("Ini/05141230.ini", existing.join('\n') + '\n');
    }
    const QString name = RecordChangedSettings(IniPath, IniBackupPath, moment);
    QCOMPARE(name, recorded.isEmpty() ? QString() : QString(".\\Ini\\05141230.ini"));
    QCOMPARE(fileLines(ws, "Ini/05141230.ini"), recorded);
    // The backup is removed in every row, including the one where nothing was recorded.
    QVERIFY(!QFile::exists(ws.file("pelmar.~in")));
}

void TestPagesDlg::controlFileFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("madeFolder");
    QTest::newRow("the default folder") << ".\\Ini\\" << QDateTime(QDate(2024, 12, 31), QTime(23, 59)) << "Ini/12312359.ini"
                                        << "Ini";
    QTest::newRow("no final backslash: a prefix in the current folder")
        << "Ini" << QDateTime(QDate(2024, 1, 2), QTime(3, 4)) << "Ini01020304.ini" << "Ini";
    QTest::newRow("empty: the current folder") << "" << QDateTime(QDate(2024, 1, 2), QTime(0, 0)) << "01020000.ini"
                                               << "";
    QTest::newRow("longer than 67 characters") << ".\\" + QString(70, 'k') + "\\"
                                               << QDateTime(QDate(2024, 10, 2), QTime(0, 5))
                                               << QString(70, 'k') + "/10020005.ini" << QString(70, 'k');
}

void TestPagesDlg::controlFileFolder()
{
    QFETCH(QString, folder);
    QFETCH(QDateTime, moment);
    QFETCH(QString, file);
    QFETCH(QString, madeFolder);
    Workspace ws;
    // The backup differs from the INI file in Ini/LocalDir, so the record always holds exactly
    // that one key.
    ws.writeText("pelmar.~in", "[Ini]\nLocalDir=old\n");
    ws.writeIni({"[Ini]", "LocalDir=" + folder});
    // The name RecordChangedSettings returns is the one ChangedSettingsFileName builds from the
    // same folder and moment.
    QCOMPARE(RecordChangedSettings(IniPath, IniBackupPath, moment), ChangedSettingsFileName(folder, moment));
    QCOMPARE(fileLines(ws, file), QStringList({"[Ini]", "LocalDir=" + folder}));
    if (!madeFolder.isEmpty())
        QVERIFY(QFileInfo(ws.file(madeFolder)).isDir());
}

void TestPagesDlg::controlFileNeverThroughALink()
{
    // The control files' folder lies in the supplier's, which put a link
    // named like the record there: nothing is read from it or changed
    // through it.
    QTemporaryDir home;
    // A file outside the workspace that the link will point to.
    QFile secret(home.filePath("mail.ini"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("[Mail]\nPassword=secret\n");
    secret.close();
    // Owner read and write only, checked unchanged at the end, so a permission change made through
    // the link would show.
    QVERIFY(secret.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    Workspace ws;
    ws.writeText("pelmar.~in", "[Mail]\nHost=old\n");
    // The control files' folder is Supplier\Ini, inside the price list's supplier folder
    // Supplier\.
    ws.writeIni({"[Mail]", "Host=new", "[PriceList]", "DiskDir=.\\Supplier\\", "[Ini]",
                 "LocalDir=.\\Supplier\\Ini\\"});
    ws.mkdir("Supplier/Ini");
    // A symbolic link with the record's name, placed before the record is written.
    QVERIFY(QFile::link(secret.fileName(), ws.file("Supplier/Ini/05141230.ini")));
    const QDateTime moment(QDate(2024, 5, 14), QTime(12, 30));
    try {
        RecordChangedSettings(IniPath, IniBackupPath, moment);
        QFAIL("recorded through the link");
    } catch (const EInOutError& e) {
        QCOMPARE(e.Message(),
                 QString("Невозможно записать файл .\\Supplier\\Ini\\05141230.ini: ссылка в папке поставщика "
                         "пропущена"));
    }
    // The link is still a link afterwards, so it was neither replaced nor removed.
    QVERIFY(QFileInfo(ws.file("Supplier/Ini/05141230.ini")).isSymLink());
    QVERIFY(secret.open(QIODevice::ReadOnly));
    QCOMPARE(secret.readAll(), QByteArray("[Mail]\nPassword=secret\n"));
    // The mask keeps the owner, group and other bits of Qt's permission flags and drops the user
    // bits, which Qt reports for the current user.
    QCOMPARE(secret.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

namespace {

// A stand-in home folder: what the supplier would reach for.
struct Home {
    Home()
    {
        // Each file is written and then given mode 0600, the mode that check() expects later.
        for (const auto& [name, bytes] : files) {
            pelmartest::writeFile(dir.filePath(name), bytes);
            ::chmod(QFile::encodeName(dir.filePath(name)).constData(), 0600);
        }
    }
    // Every file of the home as it was, byte for byte and mode.
    void check() const
    {
        QStringList found;
        // Hidden files and subfolders are included, so any file written into the home, under any
        // name, makes the list below differ.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(dir.path()).relativeFilePath(it.next());
        found.sort();
        QCOMPARE(found, QStringList({".bashrc", ".ssh/id_rsa", "mail.ini"}));
        for (const auto& [name, bytes] : files) {
            // Same bytes and same mode for each file; the mode mask also takes in the set-id and
            // sticky bits.
            QCOMPARE(pelmartest::readFile(dir.filePath(name)), bytes);
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(dir.filePath(name)).constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0600));
        }
    }
    // Removed with the struct, together with everything in it.
    QTemporaryDir dir;
    // Three files, one of them in a subfolder and one hidden.
    const QList<QPair<QString, QByteArray>> files{
        {".ssh/id_rsa", "PRIVATE KEY"}, {".bashrc", "mine"}, {"mail.ini", "[Mail]\r\nPassword=secret\r\n"}};
};

// A workspace whose record of changes lies in the supplier's folder.
void recordInSupplierFolder(const Workspace& ws)
{
    // The backup differs from the INI file in Mail/Host, so every recording has one change to
    // write.
    ws.writeText("pelmar.~in", "[Mail]\nHost=old\n");
    // The control files' folder lies inside the price list's supplier folder, the setting that
    // controlFileNeverThroughALink shows is refused when a link is met there.
    ws.writeIni({"[Mail]", "Host=new", "[PriceList]", "DiskDir=.\\Supplier\\", "[Ini]", "LocalDir=.\\Supplier\\Ini\\"});
    ws.mkdir("Supplier/Ini");
}

} // namespace

void TestPagesDlg::controlFileUnderASwappingSupplier()
{
    // While OK records the changes, the supplier swaps its Ini folder with a
    // link to the home folder and the record's name with a link to the mail
    // settings, again and again: nothing is written outside, and the link is
    // never read.
    Home home;
    Workspace ws;
    recordInSupplierFolder(ws);
    const QString ini = ws.file("Supplier/Ini");
    const QString record = ini + "/05141230.ini";
    std::atomic<bool> stop{false};
    std::thread supplier([&] {
        // The real Ini folder, the name it is moved aside to, the record's name, and a spare link
        // to the mail settings that is renamed onto the record's name.
        const QByteArray real = QFile::encodeName(ini), aside = QFile::encodeName(ini + ".real"),
                         name = QFile::encodeName(record), link = QFile::encodeName(record + ".link");
        ::symlink(QFile::encodeName(home.dir.filePath("mail.ini")).constData(), link.constData());
        const QByteArray homeLink = QFile::encodeName(ini + ".home");
        ::symlink(QFile::encodeName(home.dir.path()).constData(), homeLink.constData());
        // Each round puts a link to the mail settings at the record's name, makes a new spare
        // link, moves the real folder aside with a link to the home in its place, and then puts
        // the real folder back, so the record's folder and name are links for part of each round.
        while (!stop) {
            ::rename(link.constData(), name.constData());
            ::symlink(QFile::encodeName(home.dir.filePath("mail.ini")).constData(), link.constData());
            ::rename(real.constData(), aside.constData());
            ::symlink(QFile::encodeName(home.dir.path()).constData(), real.constData());
            // Gives the recording a chance to run while the folder name is a link to the home.
            std::this_thread::yield();
            ::unlink(real.constData());
            ::rename(aside.constData(), real.constData());
        }
    });
    const QDateTime moment(QDate(2024, 5, 14), QTime(12, 30));
    int recorded = 0;
    // a few hundred rounds, and on a busy machine more until one got through
    for (int round = 0; round < 300 || (recorded == 0 && round < 5000); ++round) {
        // A successful recording deletes the backup, so it is written again before each round.
        ws.writeText("pelmar.~in", "[Mail]\nHost=old\n");
        try {
            // A non-empty name means a record was written in this round.
            if (!RecordChangedSettings(IniPath, IniBackupPath, moment).isEmpty())
                ++recorded;
        } catch (const std::exception&) {
            // a link met on the way is refused
        }
    }
    stop = true;
    supplier.join();
    // At least one round must have recorded, so the test does not pass by refusing every round.
    QVERIFY(recorded > 0);
    // Nothing in the home folder was added, changed or given another mode.
    home.check();
    // what was recorded holds the changes and nothing of the link's
    for (const QString& dir : {ini, ini + ".real"})
        for (const QString& name : QDir(dir).entryList({"*.ini"}, QDir::Files | QDir::NoSymLinks))
            QVERIFY(!pelmartest::readFile(dir + "/" + name).contains("secret"));
}

void TestPagesDlg::controlFileBesideAHardLink()
{
    // A second name of the mail settings at the record's name (a hard link,
    // possible where links to others' files are allowed): it is neither read
    // nor given permissions, and the new record takes its name.
    Home home;
    Workspace ws;
    recordInSupplierFolder(ws);
    const QString record = ws.file("Supplier/Ini/05141230.ini");
    // ::link returns nonzero on failure; the test is skipped where the system does not allow the
    // hard link.
    if (::link(QFile::encodeName(home.dir.filePath("mail.ini")).constData(), QFile::encodeName(record).constData()))
        QSKIP("no hard links to this file here");
    // The INI file gets owner read and write plus read for group and others, the 0644 that the
    // record is expected to carry.
    QVERIFY(QFile::setPermissions(ws.file("Pelmar.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    RecordChangedSettings(IniPath, IniBackupPath, QDateTime(QDate(2024, 5, 14), QTime(12, 30)));
    // The mail settings, which shared a name with the record, keep their bytes and mode 0600.
    home.check();
    QCOMPARE(fileLines(ws, "Supplier/Ini/05141230.ini"), QStringList({"[Mail]", "Host=new"}));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(record).constData(), &st), 0);
    // A link count of 1 means the record is a new file and not a second name of the mail settings.
    QCOMPARE(st.st_nlink, nlink_t(1));
    QCOMPARE(st.st_mode & 0777, mode_t(0644));
}

void TestPagesDlg::controlFileThatCannotBeWritten_data()
{
    QTest::addColumn<int>("call"); // faults::Call
    QTest::addColumn<int>("err");
    // Only when the folder sync fails has the record already taken its name, with its full
    // content.
    QTest::addColumn<bool>("named"); // the record is under its name all the same
    QTest::newRow("the disk full while it is written") << int(faults::Call::Write) << ENOSPC << false;
    QTest::newRow("its bytes cannot reach the disk") << int(faults::Call::FileSync) << EIO << false;
    QTest::newRow("it cannot take its name") << int(faults::Call::Rename) << EIO << false;
    QTest::newRow("its name cannot reach the disk") << int(faults::Call::FolderSync) << EIO << true;
}

void TestPagesDlg::controlFileThatCannotBeWritten()
{
    // The user learns which file and why; the backup copy stays for the
    // next try, and no record cut short ever bears the record's name.
    QFETCH(int, call);
    QFETCH(int, err);
    QFETCH(bool, named);
    Workspace ws;
    ws.writeText("pelmar.~in", "[Mail]\nHost=old\n");
    ws.writeIni({"[Mail]", "Host=new"});
    ws.mkdir("Ini");
    pelmartest::FaultyFileSystem fs;
    // Folder sync faults are set on the Ini folder, the others on the record's name.
    fs.Failing(faults::Call(call), call == int(faults::Call::FolderSync) ? "Ini" : "05141230.ini", err);
    try {
        RecordChangedSettings(IniPath, IniBackupPath, QDateTime(QDate(2024, 5, 14), QTime(12, 30)));
        QFAIL("recorded");
    } catch (const EInOutError& e) {
        // ENOSPC gives the disk-full reason; the EIO rows give the write-error one.
        QCOMPARE(e.Message(), QString("Невозможно записать файл .\\Ini\\05141230.ini: ")
                                  + (err == ENOSPC ? "недостаточно места на диске" : "ошибка записи на диск"));
    }
    QVERIFY(fs.Failed());
    // The backup stays, so the changes can still be recorded later.
    QVERIFY(QFile::exists(ws.file("pelmar.~in")));
    // Only the named record of the folder-sync row may be left; no file under any other name is
    // expected in the folder.
    QCOMPARE(pelmartest::filesIn(ws.file("Ini")),
             named ? QStringList{"05141230.ini"} : QStringList());
    if (named)
        QCOMPARE(fileLines(ws, "Ini/05141230.ini"), QStringList({"[Mail]", "Host=new"}));
}

void TestPagesDlg::backupLifecycle()
{
    Workspace ws;
    ws.writeIni(kBaseIni);
    const QByteArray first = ws.readBytes("Pelmar.ini");
    // The copy is readable by whom the INI file is, also where it replaces
    // a copy that others could read.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The INI file is owner-only, while the old backup below can be read by group and others.
    QVERIFY(QFile::setPermissions(ws.file("Pelmar.ini"), ownerOnly));
    ws.writeText("pelmar.~in", "");
    QVERIFY(QFile::setPermissions(ws.file("pelmar.~in"), ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    {
        // Opening copies the file; Cancel leaves the copy.
        TPagesDlg dlg;
        // Opening the dialog made the backup, byte for byte the INI file.
        QVERIFY(dlg.BackupMade());
        QCOMPARE(ws.readBytes("pelmar.~in"), first);
        // The new copy carries the INI file's owner-only permissions, not the more open ones of
        // the file it replaced.
        QCOMPARE(QFile::permissions(ws.file("pelmar.~in")) & 0x7077, ownerOnly);
        control<QPushButton>(dlg, "CancelBtn")->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    QVERIFY(QFile::exists(ws.file("pelmar.~in")));
    // The INI file changes on disk between two openings of the dialog.
    TIniFile(IniPath).WriteString("Mail", "Host", "smtp.new");
    {
        // The next opening replaces it with the file as it is then.
        TPagesDlg dlg;
        // The second opening replaces the old copy with the file as it is now.
        QCOMPARE(ws.readBytes("pelmar.~in"), ws.readBytes("Pelmar.ini"));
        QVERIFY(ws.readBytes("pelmar.~in") != first);
        // OK without a change: no control file, the copy is deleted.
        clickOk(dlg);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    QVERIFY(!QFile::exists(ws.file("pelmar.~in")));
    QCOMPARE(controlFiles(ws, "Ini"), QStringList());
}

void TestPagesDlg::okKilledBeforeTheRecord_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<bool>("atStartUp");
    // Two steps of OK at which the program is killed, each recovered either at the next start or
    // at the next opening of the dialog.
    for (const char* step : {"settings-written", "settings-record-writing"}) {
        QTest::addRow("killed at %s, the next start records it", step) << QByteArray(step) << true;
        QTest::addRow("killed at %s, the next opening records it before its copy", step) << QByteArray(step)
                                                                                         << false;
    }
}

void TestPagesDlg::okKilledBeforeTheRecord()
{
    // Killed before the record of the changes, or while it was written: no
    // record, empty or cut short, bears a name the send takes.
    QFETCH(QByteArray, step);
    QFETCH(bool, atStartUp);
    Workspace ws;
    ws.writeIni(kBaseIni);
    {
        TPagesDlg dlg;
        edit(dlg, "editHostFTPInet")->setText("ftp.b.ru");
        // KillAt makes the named step throw Killed; OKBtnClick is called directly so the exception
        // reaches the test, and KillAt(nullptr) disarms it.
        pelmartest::KillAt(step.constData());
        QVERIFY_THROWS_EXCEPTION(pelmartest::Killed, dlg.OKBtnClick());
        pelmartest::KillAt(nullptr);
    }
    // The INI file already holds the new value, yet no control file exists.
    QCOMPARE(iniValue("FTPInet", "Host"), QString("ftp.b.ru"));
    QCOMPARE(controlFiles(ws, "Ini"), QStringList());

    // The lines of the file when there is exactly one control file, otherwise the list of names,
    // so a wrong count shows which files there are.
    const auto recorded = [&ws] {
        const QStringList files = controlFiles(ws, "Ini");
        return files.size() == 1 ? fileLines(ws, "Ini/" + files.first()) : files;
    };
    if (atStartUp) {
        // At start-up the leftover backup is compared with the INI file, the change is recorded
        // and the backup removed.
        RecordPendingSettingsChanges();
        QVERIFY(!QFile::exists(ws.file("pelmar.~in")));
    } else {
        TPagesDlg dlg;
        // Opening the dialog records the change first, then makes its new backup from the INI file
        // as it is now.
        QCOMPARE(ws.readBytes("pelmar.~in"), ws.readBytes("Pelmar.ini"));
    }
    QCOMPARE(recorded(), QStringList({"[FTPInet]", "Host=ftp.b.ru"}));
    // No file named pelmar.~ok is left after the recovery.
    QVERIFY(!QFile::exists(ws.file("pelmar.~ok")));

    // Recorded once: a later start finds nothing left to record.
    RecordPendingSettingsChanges();
    QCOMPARE(controlFiles(ws, "Ini").size(), 1);
}

// The backup copy cannot be written when the dialog opens: the user is
// told at once, and OK records the changes against the INI file as the
// dialog read it.
void TestPagesDlg::unwritableBackupStillRecorded_data()
{
    QTest::addColumn<QString>("blocker"); // what stands in the copy's place
    QTest::addColumn<QString>("reason");
    QTest::newRow("the disk is full") << "full" << ": недостаточно места на диске";
    // A folder at the copy's name blocks it with no reason text in the message.
    QTest::newRow("a folder of the copy's name") << "folder" << "";
}

void TestPagesDlg::unwritableBackupStillRecorded()
{
    QFETCH(QString, blocker);
    QFETCH(QString, reason);
    Workspace ws;
    ws.writeIni(kBaseIni);
    if (blocker == "folder")
        ws.mkdir("pelmar.~in");
    // Clears boxes shown before, so only the ones from the opening are counted.
    msgbox::TakeShown();
    std::unique_ptr<TPagesDlg> opened;
    {
        // the disk takes a few bytes, while the dialog opens
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit lasts only for this block, so only the dialog's opening runs under it.
        pelmartest::FileSizeLimit full(blocker == "full" ? 16 : 0);
        // Built through a unique_ptr so the dialog outlives the block and its size limit.
        opened = std::make_unique<TPagesDlg>();
    }
    TPagesDlg& dlg = *opened;
    const QStringList shown = pelmartest::shownTexts();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith("Невозможно записать файл ./pelmar.~in" + reason), qPrintable(shown[0]));
    QVERIFY2(shown[0].endsWith("если сохранение будет прервано, они не будут записаны."), qPrintable(shown[0]));

    edit(dlg, "editHostFTPInet")->setText("ftp.b.ru");
    clickOk(dlg);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // OK shows nothing more, although no backup was written at opening.
    QCOMPARE(pelmartest::shownTexts(), QStringList());
    QCOMPARE(iniValue("FTPInet", "Host"), QString("ftp.b.ru"));
    const QStringList files = controlFiles(ws, "Ini");
    QCOMPARE(files.size(), 1);
    // The record holds only the Host change, compared with the INI file as the dialog read it.
    QCOMPARE(fileLines(ws, "Ini/" + files.first()), QStringList({"[FTPInet]", "Host=ftp.b.ru"}));
    QVERIFY(!QFile::exists(ws.file("pelmar.~ok")));
    // The blocking folder is left in place; in the disk-full case no folder exists there.
    QCOMPARE(QFileInfo(ws.file("pelmar.~in")).isDir(), blocker == "folder");
}

void TestPagesDlg::passwordsInTheControlFile()
{
    Workspace ws;
    QStringList lines = kBaseIni;
    // A scrambled FTP password inserted right after the Host line of FTPInet.
    lines.insert(lines.indexOf("Host=ftp.a.ru") + 1, "Password=" + ScramblePassword("старый"));
    ws.writeIni(lines + QStringList{"[Pass]", "Admin=" + ScramblePassword("прежний")});
    // the buyer keeps the settings to himself, and so the file of changes
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Owner-only, the permissions the control file is expected to carry at the end.
    QVERIFY(QFile::setPermissions(ws.file("Pelmar.ini"), ownerOnly));
    // A retyped identical password: the stored text changes, nothing is recorded.
    {
        TPagesDlg dlg;
        edit(dlg, "editPassFTPInet")->setText("старый");
        const QString before = iniValue("FTPInet", "Password");
        clickOk(dlg);
        // Retyping the same word writes a different scrambled text, yet no control file follows,
        // so the password is compared by its word.
        QVERIFY(iniValue("FTPInet", "Password") != before);
        QCOMPARE(controlFiles(ws, "Ini"), QStringList());
    }
    // A new password on a single site, and a new administrator password
    // set while the dialog is open: all recorded.
    dialogs::QueueHandler("TNewPasswordDlg", [](QDialog* d) {
        auto* dlg = static_cast<TNewPasswordDlg*>(d);
        dlg->Password->setText("админ");
        dlg->Confirm->setText("админ");
        return int(QDialog::Accepted);
    });
    TPagesDlg dlg;
    // The administrator password is changed while the settings dialog is open, before OK.
    control<QPushButton>(dlg, "btnChangePassA")->click();
    // Ticking Common makes OK give FTPModem the Internet section's values.
    control<QCheckBox>(dlg, "cbCommonFTP")->setChecked(true);
    edit(dlg, "editPassFTPInet")->setText("новый");
    clickOk(dlg);
    const QStringList files = controlFiles(ws, "Ini");
    QCOMPARE(files.size(), 1);
    const QString password = iniValue("FTPInet", "Password");
    QCOMPARE(UnscramblePassword(password), QString("новый"));
    const QString control = "Ini/" + files.first();
    // The record holds the same scrambled text as the INI file, for both FTP sections.
    QCOMPARE(iniValue("FTPInet", "Password", control), password);
    QCOMPARE(iniValue("FTPModem", "Password", control), password);
    QCOMPARE(iniValue("FTPInet", "Common", control), QString("1"));
    QCOMPARE(UnscramblePassword(iniValue("Pass", "Admin", control)), QString("админ"));
    // The control file has the INI file's owner-only permissions.
    QCOMPARE(QFile::permissions(ws.file(control)) & 0x7077, ownerOnly);
}

void TestPagesDlg::okAllOrNothing_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("field"); // given a character Windows-1251 cannot hold, past the input check
    QTest::newRow("read-only INI file") << true << QString();
    QTest::newRow("a field of a late tab") << false << "editLetterLocalArcDir";
    QTest::newRow("a client cell") << false << "StringGrid1";
}

void TestPagesDlg::okAllOrNothing()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, field);
    Workspace ws;
    ws.writeIni(kBaseIni);
    const QByteArray before = ws.readBytes("Pelmar.ini");
    TPagesDlg dlg;
    dlg.show();
    edit(dlg, "editHostFTPInet")->setText("ftp.changed");
    // Set as text, past the key filter that unstorableInputRefused checks, and with a character
    // outside Windows-1251.
    if (field == "StringGrid1")
        grid(dlg, field)->SetCells(4, 2, "ул. Мира, 3−5");
    else if (!field.isEmpty())
        edit(dlg, field)->setText(".\\Архив×\\");
    if (readOnly)
        QFile::setPermissions(ws.file("Pelmar.ini"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    clickOk(dlg);
    // The error is shown, nothing is written, and the dialog stays open
    // with what was typed.
    const QList<msgbox::Shown> shownBoxes = msgbox::TakeShown();
    // One error box with OK and the error icon, naming the INI file.
    QCOMPARE(shownBoxes.size(), 1);
    QCOMPARE(shownBoxes[0].flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
    QVERIFY(shownBoxes[0].text.contains("Pelmar.ini"));
    // Nothing was written: not the valid change to Host, and not the other fields either.
    QCOMPARE(ws.readBytes("Pelmar.ini"), before);
    QVERIFY(dlg.isVisible());
    QCOMPARE(shown(dlg, "editHostFTPInet"), QString("ftp.changed"));
    // The backup stays and no control file exists, as before OK.
    QVERIFY(QFile::exists(ws.file("pelmar.~in")));
    QCOMPARE(controlFiles(ws, "Ini"), QStringList());

    // Once the cause is gone, the same OK saves everything.
    QFile::setPermissions(ws.file("Pelmar.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (field == "StringGrid1")
        grid(dlg, field)->SetCells(4, 2, "ул. Мира, 3-5");
    else if (!field.isEmpty())
        edit(dlg, field)->setText(".\\Архив\\");
    clickOk(dlg);
    // The same dialog, still open, now saves everything with no box shown.
    QVERIFY(msgbox::TakeShown().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(iniValue("FTPInet", "Host"), QString("ftp.changed"));
    QCOMPARE(controlFiles(ws, "Ini").size(), 1);
}

void TestPagesDlg::unstorableInputRefused_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("refused"); // characters the field does not take
    QTest::newRow("an address line") << "Edit12" << "−×";
    QTest::newRow("a folder") << "editDirIzvArc" << "−×";
    QTest::newRow("the e-mail text") << "Memo1" << "−×";
    QTest::newRow("a client cell") << "StringGrid1" << "−×";
    // it would split the stored record
    QTest::newRow("a client cell, the field separator") << "StringGrid1" << ";";
    QTest::newRow("the contract code, the field separator") << "editContract" << ";";
}

void TestPagesDlg::unstorableInputRefused()
{
    QFETCH(QString, control);
    QFETCH(QString, refused);
    Workspace ws;
    ws.writeIni({"[Client]", "1=5;А;"});
    TPagesDlg dlg;
    dlg.show();
    // The widget that receives the keys and a way to read back its text.
    QWidget* target = nullptr;
    std::function<QString()> text;
    if (control == "StringGrid1") {
        // The alias column can be typed while the grids are locked.
        TStringGrid* g = grid(dlg, control);
        // Row 1, column 1 opens a cell editor even while the grids are locked.
        g->SetCurrent(1, 1);
        auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
        QVERIFY(editor);
        editor->clear();
        target = editor;
        text = [editor] { return editor->text(); };
    } else if (auto* memo = dlg.findChild<QPlainTextEdit*>(control)) {
        target = memo;
        text = [memo] { return memo->toPlainText(); };
    } else {
        QLineEdit* e = edit(dlg, control);
        e->clear();
        target = e;
        text = [e] { return e->text(); };
    }
    // Each refusal gives its sign.
    const int signs = RefusalsSignalled();
    // Types Д, the first refused character, м, the last one and 1; for a single refused character
    // both ends are the same, as with the semicolon.
    for (const QChar ch : "Д" + refused.left(1) + "м" + refused.right(1) + "1")
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    // Only the three storable characters arrive, and each refused one counts once.
    QCOMPARE(text(), QString("Дм1"));
    QCOMPARE(RefusalsSignalled() - signs, 2);
    // A paste that holds such a character is refused whole.
    QApplication::clipboard()->setText("ок" + refused);
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text(), QString("Дм1"));
    // The paste adds nothing to the text and counts as one refusal.
    QCOMPARE(RefusalsSignalled() - signs, 3);
}

// ---- handlers ------------------------------------------------------------------

void TestPagesDlg::passwordButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::newRow("administrator") << "btnChangePassA" << true << "Секрет1" << "Admin" << "Новый пароль администратора";
    QTest::newRow("operator") << "btnChangePassU" << true << "оп" << "User" << "Новый пароль оператора";
    QTest::newRow("administrator, emptied") << "btnChangePassA" << true << "" << "Admin"
                                            << "Новый пароль администратора";
    QTest::newRow("cancel") << "btnChangePassU" << false << "оп" << "User" << "Новый пароль оператора";
}

void TestPagesDlg::passwordButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, caption);
    Workspace ws;
    ws.writeIni({"[Pass]", "Other=1"});
    QString seenCaption;
    // Captures the test's variables by reference; the queued handler runs inside the button click
    // below.
    dialogs::QueueHandler("TNewPasswordDlg", [&](QDialog* d) {
        auto* dlg = static_cast<TNewPasswordDlg*>(d);
        seenCaption = dlg->windowTitle();
        dlg->Password->setText(typed);
        dlg->Confirm->setText(typed);
        return int(accepted ? QDialog::Accepted : QDialog::Rejected);
    });
    TPagesDlg dlg;
    control<QPushButton>(dlg, button)->click();
    // Written at once: a Cancel of the settings dialog keeps it.
    control<QPushButton>(dlg, "CancelBtn")->click();
    QCOMPARE(seenCaption, caption);
    const QString value = iniValue("Pass", key);
    // After a cancelled password dialog the key is absent; the other key keeps the section in the
    // file.
    if (!accepted) {
        QCOMPARE(value, kAbsent);
        return;
    }
    // An emptied password is still written scrambled, and it decodes to the empty text.
    QVERIFY2(isScrambled(value), qPrintable(value));
    QCOMPARE(UnscramblePassword(value), typed);
}

void TestPagesDlg::deleteClientRow_data()
{
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("emptyFirst");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("caption");
    // The expected codes of rows 1 to 29 after the double-click.
    QTest::addColumn<QStringList>("codes"); // rows 1 to 29 after
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("unlocked");
    // Always 29 entries, empty where a code is 0 or the list is shorter; codes({1, 3}) gives 1, 3
    // and 27 empty codes.
    auto codes = [](QList<int> list) {
        QStringList out;
        for (int i = 0; i < 29; ++i)
            out << (i < list.size() && list[i] ? QString::number(list[i]) : QString());
        return out;
    };
    QList<int> all, without5;
    for (int i = 1; i <= 29; ++i) {
        all << i;
        if (i != 5)
            without5 << i;
    }
    QTest::newRow("row 5 of 29: the rows below move up") << 29 << 5 << false << msgbox::IDYES << "Клиент 5"
                                                         << codes(without5) << 2 << false;
    QTest::newRow("No") << 29 << 5 << false << msgbox::IDNO << "Клиент 5" << codes(all) << 2 << false;
    QTest::newRow("the last filled row") << 3 << 3 << false << msgbox::IDYES << "Клиент 3" << codes({1, 2}) << 2
                                         << false;
    // The caption is the row's alias, empty for an emptied row, and the rows below still move up.
    QTest::newRow("an empty row: empty caption, the rows below still move up")
        << 3 << 2 << true << msgbox::IDYES << "" << codes({1, 3}) << 2 << false;
    // The first click opens the cell editor under the second one.
    QTest::newRow("the alias cell while locked") << 29 << 5 << false << msgbox::IDYES << "Клиент 5"
                                                 << codes(without5) << 1 << false;
    QTest::newRow("a code cell unlocked") << 29 << 5 << false << msgbox::IDYES << "Клиент 5" << codes(without5) << 0
                                          << true;
}

void TestPagesDlg::deleteClientRow()
{
    QFETCH(int, filled);
    QFETCH(int, row);
    QFETCH(bool, emptyFirst);
    QFETCH(int, answer);
    QFETCH(QString, caption);
    QFETCH(QStringList, codes);
    QFETCH(int, col);
    QFETCH(bool, unlocked);
    Workspace ws;
    QStringList lines{"[Client]"};
    for (int i = 1; i <= filled; ++i)
        lines << QString("%1=%1;Клиент %1;Фирма;;;;").arg(i);
    ws.writeIni(lines);
    TPagesDlg dlg;
    dlg.show();
    TStringGrid* g = grid(dlg, "StringGrid1");
    // Empties all six cells of the row before it is deleted.
    if (emptyFirst)
        for (int c = 0; c < 6; ++c)
            g->SetCells(c, row, QString());
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Shift+F4 in the buyer grid unlocks the grids, as gridUnlock shows.
    if (unlocked)
        QTest::keyClick(grid(dlg, "StringGridBuyer"), Qt::Key_F4, Qt::ShiftModifier);
    // Grid row N is table item row N-1, since the title row is not an item row.
    QTableWidgetItem* cell = g->item(row - 1, col);
    // Scrolls the cell into view, because rows near the end of 29 can lie below the visible area.
    g->scrollToItem(cell);
    // The answer the next message box will return.
    msgbox::SetNextAnswer(answer);
    const QPoint at = g->visualItemRect(cell).center();
    // The first click selects the cell, and on an editable cell opens its editor.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    // The second click goes to whatever lies under the mouse by then.
    QWidget* under = g->viewport()->childAt(at);
    if (!under)
        under = g->viewport();
    // Coordinates are mapped into whatever widget is now under the point, so the double-click
    // lands there.
    QTest::mouseDClick(under, Qt::LeftButton, {}, under->mapFrom(g->viewport(), at));
    const QList<msgbox::Shown> asked = msgbox::TakeShown();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, msgbox::Kind::Application);
    QCOMPARE(asked[0].text, QString("Удалить запись ?"));
    QCOMPARE(asked[0].caption, caption);
    // Yes and No buttons, with No as the default.
    QCOMPARE(asked[0].flags, msgbox::MB_YESNO | msgbox::MB_DEFBUTTON2);
    QStringList after;
    for (int r = 1; r <= 29; ++r)
        after << g->Cells(0, r);
    QCOMPARE(after, codes);
    // A moved row moves whole; the emptied last row is empty whole.
    if (answer == msgbox::IDYES && filled == 29)
        QCOMPARE(gridRow(g, 5), QString("6|Клиент 6|Фирма|||"));
    // Row 29 keeps its client only when the deletion was declined; otherwise the last row is
    // emptied.
    QCOMPARE(gridRow(g, 29), filled == 29 && answer == msgbox::IDNO ? QString("29|Клиент 29|Фирма|||")
                                                                     : QString("|||||"));
    // Nothing reaches the file before OK.
    QCOMPARE(iniValue("Client", QString::number(filled)), QString("%1;Клиент %1;Фирма;;;;").arg(filled));
}

void TestPagesDlg::gridUnlock_data()
{
    QTest::addColumn<QString>("typedIn");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("unlocked");
    // Only F4 with Shift, Control allowed too, in the buyer grid unlocks, and then all three grids
    // are expected to be unlocked.
    QTest::newRow("Shift+F4 in the buyer grid") << "StringGridBuyer" << int(Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+Shift+F4 in the buyer grid")
        << "StringGridBuyer" << int(Qt::ShiftModifier | Qt::ControlModifier) << true;
    QTest::newRow("F4 alone in the buyer grid") << "StringGridBuyer" << int(Qt::NoModifier) << false;
    QTest::newRow("Shift+F4 in the clients grid") << "StringGrid1" << int(Qt::ShiftModifier) << false;
    QTest::newRow("Shift+F4 in the sender grid") << "StringGridCustomer" << int(Qt::ShiftModifier) << false;
}

void TestPagesDlg::gridUnlock()
{
    QFETCH(QString, typedIn);
    QFETCH(int, modifiers);
    QFETCH(bool, unlocked);
    Workspace ws;
    ws.writeIni({"[Client]", "Buyer=42;Аптека;", "Customer=43;Склад;", "1=5;Клиент;"});
    TPagesDlg dlg;
    dlg.show();
    // The key goes to the grid named by the row.
    QTest::keyClick(grid(dlg, typedIn), Qt::Key_F4, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(dlg.GridsUnlocked(), unlocked);
    // Type a code into each grid's first cell.
    for (const char* name : {"StringGridBuyer", "StringGridCustomer", "StringGrid1"}) {
        TStringGrid* g = grid(dlg, name);
        QCOMPARE(g->Editing(), unlocked);
        // A move away from the code cell and back, so arriving on it is a change of cell.
        g->SetCurrent(2, 1);
        g->SetCurrent(0, 1);
        // An open editor takes the keys; otherwise they go to the grid itself.
        QWidget* target = g->EditorOpen() ? g->indexWidget(g->currentIndex()) : static_cast<QWidget*>(g);
        QTest::keyClick(target, Qt::Key_End);
        // End and 7 add a digit at the end; the move to column 1 afterwards leaves the cell and
        // ends the edit.
        QTest::keyClick(target, Qt::Key_7);
        g->SetCurrent(1, 1);
        const QString before = QString(name) == "StringGridBuyer" ? "42" : QString(name) == "StringGrid1" ? "5" : "43";
        // The code cell gains the 7 only when the grids are unlocked; locked, the typed keys
        // change nothing.
        QCOMPARE(g->Cells(0, 1), unlocked ? before + "7" : before);
    }
}

void TestPagesDlg::aliasColumnWhileLocked()
{
    Workspace ws;
    ws.writeIni({"[Client]", "1=5;Клиент;Фирма;"});
    TPagesDlg dlg;
    dlg.show();
    TStringGrid* g = grid(dlg, "StringGrid1");
    // The alias column opens its editor although the grids are locked.
    g->SetCurrent(1, 1);
    QVERIFY(g->Editing());
    QVERIFY(g->EditorOpen());
    auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
    QVERIFY(editor);
    editor->setText("Новый");
    // Leaving the cell closes the editor and keeps its text in the cell.
    g->SetCurrent(2, 1);
    QVERIFY(!g->Editing());
    QVERIFY(!g->EditorOpen());
    QCOMPARE(g->Cells(1, 1), QString("Новый"));
    // A key in the locked firm column changes nothing.
    QTest::keyClick(g, Qt::Key_X);
    QCOMPARE(g->Cells(2, 1), QString("Фирма"));
    clickOk(dlg);
    // OK writes the edited alias with the other fields as they were.
    QCOMPARE(iniValue("Client", "1"), QString("5;Новый;Фирма;;;;"));
}

void TestPagesDlg::okByMnemonicKeepsTheCellBeingTyped()
{
    Workspace ws;
    ws.writeIni({"[Client]", "1=5;Клиент;Фирма;"});
    TPagesDlg dlg;
    dlg.show();
    // The dialog must be the active window for the Alt mnemonic to reach the OK button.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    TStringGrid* g = grid(dlg, "StringGrid1");
    g->SetCurrent(1, 1);
    auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
    QVERIFY(editor);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End);
    // Text still in the cell editor, not yet taken into the cell.
    QTest::keyClicks(editor, "X");
    // Alt+В, the mnemonic of "&Ввод": the editor keeps the focus.
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key(0x0412), QString("в"), Qt::AltModifier);
    // The dialog may close after the event has been handled, so the check waits for it.
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The text typed into the open editor is in the saved alias.
    QCOMPARE(iniValue("Client", "1"), QString("5;КлиентX;Фирма;;;;"));
}

void TestPagesDlg::consigneeChoice()
{
    Workspace ws;
    ws.writeIni({"[Client]", "1=5;Клиент;"});
    TPagesDlg dlg;
    // An alias changed in the grid but not saved.
    grid(dlg, "StringGrid1")->SetCells(1, 1, "Не сохранено");
    QString seen;
    dialogs::QueueHandler("TSel6CustDlg", [&seen](QDialog* d) {
        seen = d->findChild<QTableWidget*>("gridClient")->item(0, 1)->text();
        return int(QDialog::Accepted);
    });
    control<QPushButton>(dlg, "btnSel6Cust")->click();
    // The choice dialog ran exactly once and no other dialog ran.
    QCOMPARE(dialogs::Executed(), QStringList{"TSel6CustDlg"});
    // The choice reads the file, not the unsaved rows.
    QCOMPARE(seen, QString("Клиент"));
}

void TestPagesDlg::commonSiteBox()
{
    Workspace ws;
    ws.writeIni({"[FTPModem]", "Host=ftp.b.ru", "Port=2121", "User=ub", "Password=" + ScramblePassword("pb"),
                 "DirRoot=" + ScramblePassword("/b/")});
    TPagesDlg dlg;
    edit(dlg, "editHostFTPInet")->setText("ftp.a.ru");
    edit(dlg, "editPassFTPInet")->setText("pa");
    edit(dlg, "editDirRootFTPInet")->setText("/a/");
    control<QCheckBox>(dlg, "cbPassiveFTPInet")->setChecked(true);
    // A user name typed into the modem field before Common is ticked.
    edit(dlg, "editUserFTPModem")->setText("typed");
    const QStringList modem{"editHostFTPModem", "editPortFTPModem", "editUserFTPModem", "editPassFTPModem",
                            "cbPassiveFTPModem", "editDirRootFTPModem"};
    auto modemShown = [&] {
        QStringList out;
        for (const QString& name : modem)
            out << shown(dlg, name);
        return out;
    };
    auto modemEnabled = [&] {
        int enabled = 0;
        for (const QString& name : modem)
            enabled += control<QWidget>(dlg, name)->isEnabled();
        return enabled;
    };
    // A click, so the box's handler runs as it does for the user.
    control<QCheckBox>(dlg, "cbCommonFTP")->click();
    // The modem fields show the Internet ones: the typed host, password, folder and passive box,
    // and the defaults 21 and anonymous for the port and user that were not typed.
    QCOMPARE(modemShown(), QStringList({"ftp.a.ru", "21", "anonymous", "pa", "1", "/a/"}));
    QCOMPARE(modemEnabled(), 0);
    // Unticked: the stored modem values again, not what was typed before.
    control<QCheckBox>(dlg, "cbCommonFTP")->click();
    // The stored modem values come back, the typed user name is lost, and passive shows 0 since it
    // is not stored.
    QCOMPARE(modemShown(), QStringList({"ftp.b.ru", "2121", "ub", "pb", "0", "/b/"}));
    QCOMPARE(modemEnabled(), 6);
}

void TestPagesDlg::revealAndMask()
{
    Workspace ws;
    TPagesDlg dlg;
    const QStringList masked{"editProxyPass", "editPassDialup", "editPassFTPInet", "editDirRootFTPInet",
                             "editPassFTPModem", "editDirRootFTPModem"};
    auto modes = [&] {
        QList<int> out;
        for (const QString& name : masked)
            out << edit(dlg, name)->echoMode();
        return out;
    };
    // Six entries, one for each masked field.
    const QList<int> hidden(6, QLineEdit::Password);
    const QList<int> visible(6, QLineEdit::Normal);
    QCOMPARE(modes(), hidden);
    // Ctrl+F3 in any one masked field reveals all six.
    QTest::keyClick(edit(dlg, "editPassDialup"), Qt::Key_F3, Qt::ControlModifier);
    QCOMPARE(modes(), visible);
    // F4 in a field that is not masked leaves them revealed.
    QTest::keyClick(edit(dlg, "editProxyHost"), Qt::Key_F4);
    QCOMPARE(modes(), visible);
    // F4 in a masked field masks all six again.
    QTest::keyClick(edit(dlg, "editDirRootFTPModem"), Qt::Key_F4);
    QCOMPARE(modes(), hidden);
}

void TestPagesDlg::fontButton_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("initialSize");
    QTest::addColumn<bool>("initialBold");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("style"); // b bold, i italic, u underline, s strike-out
    QTest::addColumn<QString>("fontBold");
    // Defaults are size 8 and not bold; as the rows stand, FontBold is 1 for bold and for bold
    // italic, and 0 for plain, bold underlined and bold struck out.
    QTest::newRow("defaults; bold italic chosen") << QStringList{} << 8 << false << true << "bi" << "1";
    QTest::newRow("stored bold; bold underlined chosen")
        << QStringList{"FontName=DejaVu Sans", "FontSize=14", "FontBold=1"} << 14 << true << true << "bu" << "0";
    QTest::newRow("bold struck out") << QStringList{} << 8 << false << true << "bs" << "0";
    QTest::newRow("plain") << QStringList{"FontName=DejaVu Sans", "FontBold=1"} << 8 << true << true << "" << "0";
    QTest::newRow("bold") << QStringList{} << 8 << false << true << "b" << "1";
    // A cancelled font dialog writes nothing to the Grid section.
    QTest::newRow("cancel") << QStringList{"FontSize=10"} << 10 << false << false << "b" << kAbsent;
}

void TestPagesDlg::fontButton()
{
    QFETCH(QStringList, stored);
    QFETCH(int, initialSize);
    QFETCH(bool, initialBold);
    QFETCH(bool, accepted);
    QFETCH(QString, style);
    QFETCH(QString, fontBold);
    Workspace ws;
    ws.writeIni(QStringList{"[Grid]"} + stored);
    QFont initial;
    // Records the font the dialog was given, then picks a 12-point font with the row's style.
    dialogs::QueueHandler("QFontDialog", [&](QDialog* d) {
        auto* fd = static_cast<QFontDialog*>(d);
        initial = fd->currentFont();
        QFont f("DejaVu Sans", 12);
        f.setBold(style.contains('b'));
        f.setItalic(style.contains('i'));
        f.setUnderline(style.contains('u'));
        f.setStrikeOut(style.contains('s'));
        fd->setCurrentFont(f);
        return int(accepted ? QDialog::Accepted : QDialog::Rejected);
    });
    TPagesDlg dlg;
    control<QPushButton>(dlg, "btnFont")->click();
    // Cancel of the settings dialog after the font was chosen, so the font keys come only from a
    // write made at once.
    control<QPushButton>(dlg, "CancelBtn")->click();
    QCOMPARE(initial.pointSize(), initialSize);
    QCOMPARE(initial.bold(), initialBold);
    // nothing stored asks for italic
    QVERIFY2(!initial.italic(), qPrintable(initial.toString()));
    QCOMPARE(iniValue("Grid", "FontBold"), fontBold);
    if (accepted) {
        QCOMPARE(iniValue("Grid", "FontName"), QString("DejaVu Sans"));
        // The chosen name and size are written whenever the font dialog is accepted.
        QCOMPARE(iniValue("Grid", "FontSize"), QString("12"));
    } else {
        QCOMPARE(iniValue("Grid", "FontName"), kAbsent);
    }
}

void TestPagesDlg::dialupEntry_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code"); // -1: what this system's phonebook answers
    QTest::addColumn<QString>("message");
    // The message carries the system's code after the text.
    const QString noPhonebook = "Не удается открыть файл телефонной книги. (ошибка : 621)";
    QTest::newRow("create: the phonebook cannot be opened") << "btnCreateEntry" << 621 << noPhonebook;
    QTest::newRow("edit: the phonebook cannot be opened") << "btnEditEntry" << 621 << noPhonebook;
    QTest::newRow("edit: the entry is missing") << "btnEditEntry" << -1
                                                << "Соединение Zerengal отсутствует (ошибка : 259)";
    QTest::newRow("create: a code without a text") << "btnCreateEntry" << 259
                                                   << "Fail to get error string (ошибка : 259)";
    QTest::newRow("create: done") << "btnCreateEntry" << 0 << "";
    QTest::newRow("create: the new entry is the one the modem exchange dials") << "btnCreateEntry" << -1 << "";
    QTest::newRow("edit: done") << "btnEditEntry" << 0 << "";
}

void TestPagesDlg::dialupEntry()
{
    QFETCH(QString, button);
    QFETCH(int, code);
    QFETCH(QString, message);
    Workspace ws;
    TPagesDlg dlg;
    // Queues the code the entry dialog returns; with -1 nothing is queued and the system's own
    // answer is used.
    if (code >= 0)
        QueueRasDialogResult(code);
    // Each entry dialog gets a device and is closed with OK.
    dialogs::SetHandler("TRasEntryDlg", [](QDialog* d) {
        auto* entry = static_cast<TRasEntryDlg*>(d);
        entry->SetDevice("/dev/ttyUSB0");
        entry->OKBtnClick();
        return entry->result();
    });
    control<QPushButton>(dlg, button)->click();
    const QList<msgbox::Shown> boxes = msgbox::TakeShown();
    // A message is expected only where the row names one.
    QCOMPARE(boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(boxes[0].text, message);
    // A created entry stores the chosen device in the phonebook, in a section named after the
    // entry.
    if (button == "btnCreateEntry" && code < 0)
        QCOMPARE(iniValue("Zerengal", "Device", CRasClient::PhonebookPath()), QString("/dev/ttyUSB0"));
}

void TestPagesDlg::markupKeyFilter_data()
{
    QTest::addColumn<QString>("typed"); // "<" stands for backspace
    QTest::addColumn<QString>("text");
    // Only digits pass the key filter.
    QTest::newRow("letters dropped") << "1a2б" << "12";
    QTest::newRow("comma and point dropped") << "12,5.0" << "1250";
    QTest::newRow("minus and blank dropped") << "- 5" << "5";
    // Backspace removes the last digit as usual.
    QTest::newRow("backspace works") << "34<7" << "37";
}

void TestPagesDlg::markupKeyFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    Workspace ws;
    TPagesDlg dlg;
    QLineEdit* e = edit(dlg, "editPercRozn");
    e->clear();
    // Each character is sent as its own key, with "<" meaning backspace.
    for (const QChar ch : typed) {
        if (ch == '<')
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QCOMPARE(e->text(), text);
    // Pasted text is taken as it is; OK cuts it.
    e->insert("12,5");
    QCOMPARE(e->text(), text + "12,5");
}

void TestPagesDlg::settingsCommand_data()
{
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("menusReapplied");
    // The administrator password opens the dialog; only OK applies the changed menu setting.
    QTest::newRow("administrator, OK") << "adm" << int(QDialog::Accepted) << true << true;
    QTest::newRow("administrator, Cancel") << "adm" << int(QDialog::Rejected) << true << false;
    // A wrong password keeps the dialog from opening at all.
    QTest::newRow("login refused") << "wrong" << int(QDialog::Accepted) << false << false;
}

void TestPagesDlg::settingsCommand()
{
    QFETCH(QString, typedPassword);
    QFETCH(int, answer);
    QFETCH(bool, opened);
    QFETCH(bool, menusReapplied);
    Workspace ws;
    // The administrator password is stored scrambled, and the link menu is shown at start.
    ws.writeIni({"[Update]", "MainDir=" + ProgramFolder(), "[Client]", "Buyer=77;Аптека;", "[Pass]",
                 "Admin=" + ScramblePassword("adm"), "[Connect]", "In=1", "Out=1", "ShowLinkMenu=1"});
    // Each password prompt gets the row's text and is accepted.
    dialogs::SetHandler("TPasswordDlg", [&typedPassword](QDialog* d) {
        static_cast<TPasswordDlg*>(d)->Password->setText(typedPassword);
        return int(QDialog::Accepted);
    });
    TMainForm form;
    bool admin = false;
    dialogs::QueueHandler("TPagesDlg", [&](QDialog* d) {
        auto* dlg = static_cast<TPagesDlg*>(d);
        // The global PagesDlg points to the open dialog, and tab 12, the last of the thirteen in
        // window(), is visible only to the administrator.
        admin = PagesDlg == dlg && dlg->findChild<QTabWidget*>("PageControl1")->isTabVisible(12);
        // Unticks the link menu box before OK or Cancel.
        dlg->findChild<QCheckBox*>("cbShowLinkMenu")->setChecked(false);
        if (answer == QDialog::Accepted)
            dlg->findChild<QPushButton*>("OKBtn")->click();
        return answer;
    });
    // The modem item is visible before the settings are opened.
    QVERIFY(form.NewStockModemItem->isVisible());
    form.SettingItem->trigger();
    QCOMPARE(dialogs::Executed().contains("TPagesDlg"), opened);
    QCOMPARE(admin, opened);
    // The global is cleared again once the command ends.
    QCOMPARE(PagesDlg, static_cast<TPagesDlg*>(nullptr));
    // With only the chosen channels shown, the modem items go.
    QCOMPARE(form.NewStockModemItem->isVisible(), !menusReapplied);
    // The unticked box reaches the file only through OK.
    QCOMPARE(iniValue("Connect", "ShowLinkMenu"), menusReapplied ? QString("0") : QString("1"));
}

PELMAR_TEST_MAIN(TestPagesDlg)
#include "tst_pagesdlg.moc"
