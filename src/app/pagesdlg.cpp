// The settings dialog: its window and the loading of every tab.

#include "pagesdlg.h"

#include "app/branding.h"
#include "app/mainform.h"
#include "app/scrambler.h"
#include "orders/client.h"
#include "platform/colorbox.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/radiogroup.h"
#include "platform/stringgrid.h"
#include "platform/tabrows.h"
#include "platform/textfile.h"
#include "platform/cp1251validator.h"
#include "ui_pagesdlg.h"

#include <QFile>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>

TPagesDlg* PagesDlg = nullptr;
const QString IniBackupPath = QStringLiteral(".\\pelmar.~in");
const QString DialupEntryName = QStringLiteral("Zerengal");

namespace {

constexpr int kClientRows = 30;
const int kColumnWidths[kClientFields] = {35, 70, 100, 75, 200, 80};
const char* const kColumnTitles[kClientFields] = {"Код", "Псевдоним", "Наименование", "Телефон", "Адрес", "ИНН"};

// Puts the fields of a client value into a row, one per column; a value
// without its final ";" gets one.
void splitClient(TStringGrid* grid, int row, const QString& value)
{
    const QStringList fields = StoredClientFields(value);
    for (int c = 0; c < kClientFields; ++c)
        grid->SetCells(c, row, fields.at(c));
}

void prepareGrid(TStringGrid* grid, int rows)
{
    grid->setColumnCount(kClientFields);
    grid->SetRowCount(rows);
    for (int c = 0; c < kClientFields; ++c) {
        grid->SetCells(c, 0, QString::fromUtf8(kColumnTitles[c]));
        grid->setColumnWidth(c, kColumnWidths[c]);
        for (int r = 1; r < rows; ++r)
            grid->SetCells(c, r, QString());
    }
    grid->SetCurrent(0, 1);
}

// Copies the INI file to the backup copy; false when there was nothing to
// copy or the copy could not be written.
bool makeBackup()
{
    QFile ini(NativePath(IniPath));
    if (!ini.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = ini.readAll();
    if (ini.error() != QFileDevice::NoError)
        return false;
    // The copy holds what the INI file holds, the scrambled passwords among
    // it: no one may read it who may not read the INI file.
    return TakePermissionsOf(IniBackupPath, IniPath) && SafeWriteFile(IniBackupPath, bytes);
}

} // namespace

TPagesDlg::TPagesDlg(QWidget* owner) : QDialog(owner), ui(new Ui::TPagesDlg)
{
    ui->setupUi(this);
    FGridsUnlocked = false;

    connect(ui->OKBtn, &QPushButton::clicked, this, [this] {
        // A cell still being typed belongs to what is saved, also when OK
        // comes by its mnemonic and the editor never lost the focus.
        for (TStringGrid* grid : {ui->StringGrid1, ui->StringGridBuyer, ui->StringGridCustomer})
            grid->CommitEditor();
        // Settings that could not be saved stay in the dialog, as typed.
        if (RunCommand([this] { OKBtnClick(); }))
            accept();
    });
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    connect(ui->btnChangePassA, &QPushButton::clicked, this, [this] { RunCommand([this] { btnChangePassAClick(); }); });
    connect(ui->btnChangePassU, &QPushButton::clicked, this, [this] { RunCommand([this] { btnChangePassUClick(); }); });
    connect(ui->btnFont, &QPushButton::clicked, this, [this] { RunCommand([this] { btnFontClick(); }); });
    connect(ui->btnSel6Cust, &QPushButton::clicked, this, &TPagesDlg::btnSel6CustClick);
    connect(ui->btnCreateEntry, &QPushButton::clicked, this, &TPagesDlg::btnCreateEntryClick);
    connect(ui->btnEditEntry, &QPushButton::clicked, this, &TPagesDlg::btnEditEntryClick);
    connect(ui->cbCommonFTP, &QCheckBox::toggled, this, &TPagesDlg::cbCommonFTPClick);
    connect(ui->StringGrid1, &TStringGrid::selectCell, this, &TPagesDlg::StringGrid1SelectCell);
    // Anywhere in the grid, its cell editor included.
    connect(ui->StringGrid1, &TStringGrid::anyDoubleClick, this, &TPagesDlg::StringGrid1DblClick);

    ui->StringGridBuyer->installEventFilter(this);
    ui->editPercRozn->installEventFilter(this);
    for (QLineEdit* edit : maskedEdits())
        edit->installEventFilter(this);
    // Every text is stored in Windows-1251: fields take only what it can
    // hold (the grids' cells do so of themselves). The clients' cells and
    // the order file's header values are fields of ";"-separated records.
    for (TStringGrid* grid : {ui->StringGrid1, ui->StringGridBuyer, ui->StringGridCustomer})
        grid->SetRecordFields(true);
    for (QLineEdit* edit : {ui->editKB1, ui->editKB2, ui->editFin, ui->editDollarMult, ui->editContract})
        edit->setValidator(new Cp1251Validator(edit, true));
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (!edit->validator())
            edit->setValidator(new Cp1251Validator(edit));
    RestrictToCp1251(ui->Memo1);

    FLoaded = RunCommand([this] { FormCreate(); });
    ui->PageControl1->setCurrentIndex(0);
    // The tabs in rows above the pages; the dialog may be made larger, never
    // so small that a tab or a control is cut.
    ui->TabRows->SetPages(ui->PageControl1);
    QLayout* box = layout();
    const int least = box->minimumSize().width();
    setMinimumSize(least, box->totalHeightForWidth(least));
    const int width = qMax(427, least);
    resize(width, qMax(516, box->totalHeightForWidth(width)));
}

TPagesDlg::~TPagesDlg()
{
    if (PagesDlg == this)
        PagesDlg = nullptr;
    delete ui;
}

QList<QLineEdit*> TPagesDlg::maskedEdits() const
{
    return {ui->editProxyPass, ui->editPassDialup, ui->editPassFTPInet,
            ui->editDirRootFTPInet, ui->editPassFTPModem, ui->editDirRootFTPModem};
}

bool TPagesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == ui->StringGridBuyer) {
            StringGridBuyerKeyDown(key->key(), key->modifiers());
        } else if (watched == ui->editPercRozn) {
            // Printable characters only; control keys (backspace, copy and
            // paste, Enter) keep their work.
            const QString text = key->text();
            if (text.size() == 1 && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\b'))
                && !editPercRoznKeyPress(text.at(0)))
                return true;
        } else if (maskedEdits().contains(qobject_cast<QLineEdit*>(watched))) {
            editProxyPassKeyDown(key->key());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPagesDlg::FormCreate()
{
    // 1. The state of the INI file at this opening, for the control file.
    // Changes of an OK that was killed before it recorded them are recorded
    // first; should that fail, its copy stays the one to compare against.
    if (RunCommand(RecordPendingSettingsChanges))
        FBackupMade = makeBackup();
    else
        FBackupMade = QFile::exists(NativePath(IniBackupPath));

    // 2., 3. The file is read once for all the tabs.
    TIniFile ini(IniPath);
    TIniBatch snapshot(ini);
    const bool admin = MainForm && MainForm->FAdmin;
    ui->PageControl1->setTabVisible(ui->PageControl1->indexOf(ui->TabSheetAdmin), admin);

    auto text = [&ini](QLineEdit* edit, const char* section, const char* key, const QString& def) {
        edit->setText(ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), def));
    };
    auto masked = [&ini](QLineEdit* edit, const char* section, const char* key, const QString& def) {
        edit->setText(UnscramblePassword(ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), def)));
    };
    auto ticked = [&ini](QAbstractButton* box, const char* section, const char* key, int def) {
        box->setChecked(ini.ReadInteger(QString::fromLatin1(section), QString::fromLatin1(key), def) != 0);
    };
    auto choice = [&ini](TRadioGroup* group, const char* section, const char* key, int def) {
        group->SetItemIndex(ini.ReadInteger(QString::fromLatin1(section), QString::fromLatin1(key), def));
    };
    const QString none;

    // 4. The administrator tab.
    text(ui->editKB1, "Setting", "KB1", none);
    text(ui->editKB2, "Setting", "KB2", none);
    text(ui->editFin, "Setting", "Fin", none);
    choice(ui->rgChangeOtsr, "Setting", "ChangeOtsr", 0);
    text(ui->editDollarMult, "Setting", "DollarMult", none);
    ticked(ui->cbDollarToRubl, "Setting", "DollarToRubl", 0);
    ui->editPercRozn->setText(QString::number(ini.ReadInteger(QStringLiteral("Setting"), QStringLiteral("PercRozn"), 0)));

    choice(ui->rgInetIn, "Connect", "In", 2);
    choice(ui->rgInetOut, "Connect", "Out", 2);
    ticked(ui->cbShowLinkMenu, "Connect", "ShowLinkMenu", 1);
    ticked(ui->cbAutoStart, "Connect", "AutoStart", 0);

    ticked(ui->cbLANProxyUse, "Proxy", "ProxyUse", 0);
    text(ui->editProxyHost, "Proxy", "Host", none);
    text(ui->editProxyPort, "Proxy", "Port", none);
    text(ui->editProxyUser, "Proxy", "User", none);
    masked(ui->editProxyPass, "Proxy", "Password", none);

    // The Internet column, then the single-site box (its handler copies the
    // column and disables the modem one), then the modem column from the file.
    text(ui->editHostFTPInet, "FTPInet", "Host", DefaultFtpHost());
    text(ui->editPortFTPInet, "FTPInet", "Port", QStringLiteral("21"));
    text(ui->editUserFTPInet, "FTPInet", "User", QStringLiteral("anonymous"));
    masked(ui->editPassFTPInet, "FTPInet", "Password", none);
    ticked(ui->cbPassiveFTPInet, "FTPInet", "Passive", 0);
    masked(ui->editDirRootFTPInet, "FTPInet", "DirRoot", QStringLiteral("/"));
    ticked(ui->cbCommonFTP, "FTPInet", "Common", 0);
    loadModemColumn(ini);

    text(ui->editUserDialup, "Dialup", "User", none);
    masked(ui->editPassDialup, "Dialup", "Password", none);
    text(ui->editDomain, "Dialup", "Domain", none);
    text(ui->EditPhone1, "Dialup", "Phone", none);
    text(ui->EditPhone2, "Dialup", "Phone2", none);
    text(ui->EditPhone3, "Dialup", "Phone3", none);
    ticked(ui->RadioPhone1, "Dialup", "Use1", 1);
    ticked(ui->RadioPhone2, "Dialup", "Use2", 0);
    ticked(ui->RadioPhone3, "Dialup", "Use3", 0);
    choice(ui->rgTonePulse, "Dialup", "Pulse", 1);
    choice(ui->rgTypeDialer, "Dialup", "TypeDialer", 0);
    text(ui->EditTonwell, "Dialup", "Tonwell", QStringLiteral("c:\\Tonwell\\Tonwell.exe"));

    text(ui->Edit8, "Mail", "Host", none);
    text(ui->Edit9, "Mail", "Port", none);
    text(ui->Edit10, "Mail", "User", none);
    text(ui->Edit11, "Mail", "FromName", none);
    text(ui->Edit12, "Mail", "FromAddress", none);
    text(ui->Edit13, "Mail", "ToAddress", none);
    text(ui->Edit14, "Mail", "Subject", none);
    ui->Memo1->clear();
    const QString body = ini.ReadString(QStringLiteral("Mail"), QStringLiteral("Body"), none);
    if (!body.isEmpty())
        ui->Memo1->setPlainText(body);

    text(ui->editFileNamePrc, "PriceList", "FileName", QStringLiteral("wares.rar"));
    text(ui->Edit6, "PriceList", "Web", none);
    text(ui->RemoteDirTxt, "PriceList", "FTPDir", QStringLiteral("private"));
    text(ui->Edit15, "PriceList", "DiskDir", QStringLiteral("a:\\"));
    text(ui->Edit7, "PriceList", "LocalDir", QStringLiteral("c:\\Kestrova\\"));
    text(ui->editPriceXLT, "PriceList", "PriceXLT", QStringLiteral(".\\Report\\priceKvr.xlt"));
    ticked(ui->cbShowFilterWarGroup, "PriceList", "ShowFilterWarGroup", 1);

    text(ui->LocalDirTxt, "Order", "FTPDir", none);
    text(ui->Edit16, "Order", "DiskDir", QStringLiteral("a:\\"));
    text(ui->EditCurCustom, "Order", "LocalOrdDir", QStringLiteral(".\\Ord\\"));
    text(ui->EditSendCustom, "Order", "LocalOrdArcDir", QStringLiteral(".\\OrdArc\\"));
    text(ui->editOrderXLT, "Order", "OrderXLT", QStringLiteral(".\\Report\\order.xlt"));
    ticked(ui->CheckBoxIncrement, "Order", "CustomIncrement", 0);
    ticked(ui->cbShowLast, "Order", "ShowLast", 0);
    choice(ui->rgCheckQnt, "Order", "CheckQnt", 0);

    text(ui->EditDocsInet, "Docs", "WebDir", none);
    text(ui->EditDocsRemote, "Docs", "FTPDir", QStringLiteral("docs"));
    text(ui->EditDocsDisk, "Docs", "DiskDir", QStringLiteral("a:\\"));
    text(ui->EditDocsToday, "Docs", "LocalDocDir", QStringLiteral(".\\Doc\\"));
    text(ui->EditDocsArc, "Docs", "LocalDocArcDir", QStringLiteral(".\\DocArc\\"));
    text(ui->editDirOtkaz, "Otkaz", "LocalDir", QStringLiteral(".\\Otk\\"));
    text(ui->editDirIzves, "Izves", "LocalDir", QStringLiteral(".\\Izv\\"));
    text(ui->editDirIzvArc, "Izves", "LocalArcDir", QStringLiteral(".\\IzvArc\\"));
    text(ui->EditHeight, "Docs", "Height", QStringLiteral("-33"));
    text(ui->EditWidthF, "Docs", "WidthF", QStringLiteral("14"));
    text(ui->EditWidthN, "Docs", "WidthN", QStringLiteral("14"));
    text(ui->EditWidthP, "Docs", "WidthP", QStringLiteral("10"));
    text(ui->EditWinWord, "Docs", "Editor", none);
    ticked(ui->cbLoadDocOnStart, "Docs", "LoadDocOnStart", 0);
    ticked(ui->cbDeleteFromFTP, "Docs", "DeleteFromFTP", 0);
    ticked(ui->cbShowZIPWindow, "Docs", "ShowZIPWindow", 0);

    text(ui->editUpdateWeb, "Update", "Web", none);
    text(ui->editUpdateFTP, "Update", "FTPDir", QStringLiteral("update"));
    text(ui->editUpdateDisk, "Update", "DiskDir", QStringLiteral("a:\\"));
    text(ui->editUpdateLocal, "Update", "LocalDir", QStringLiteral(".\\update\\"));
    text(ui->editUpdateMain, "Update", "MainDir", none);

    text(ui->editFTPDirIni, "Ini", "FTPDir", none);
    text(ui->editDiskDirIni, "Ini", "DiskDir", QStringLiteral("a:\\"));
    text(ui->editLocalDirIni, "Ini", "LocalDir", QStringLiteral(".\\Ini\\"));

    text(ui->EditHelp, "Help", "HelpFile", QStringLiteral("C:\\Program Files\\Microsoft Office\\Office\\Winword Pelmar.doc"));

    ui->ColorBoxBackground->SetSelected(ini.ReadInteger(QStringLiteral("Color"), QStringLiteral("Background"), int(0x80000018u)));
    ui->ColorBoxFont->SetSelected(ini.ReadInteger(QStringLiteral("Color"), QStringLiteral("Font"), 0x8000));

    // 5.
    loadClientGrids(ini);
    text(ui->editContract, "Client", "Contract", none);

    choice(ui->rgLetter, "Letter", "TypeLink", 0);
    text(ui->editEmail1, "Letter", "Email1", none);
    text(ui->editEmail2, "Letter", "Email2", none);
    text(ui->editEmail3, "Letter", "Email3", none);
    text(ui->editLetterFTPDir, "Letter", "FTPDir", none);
    text(ui->editLetterLocalDir, "Letter", "LocalDir", QStringLiteral(".\\Let\\"));
    text(ui->editLetterLocalArcDir, "Letter", "LocalArcDir", QStringLiteral(".\\LetArc\\"));

    ticked(ui->cbColWidthsChange, "ColWidths", "Change", 1);
    ticked(ui->cbShowColumnWarCod, "ColWidths", "1", 0);
    ticked(ui->cbShowColumnPrcNoNDS, "ColWidths", "14", 0);

    // 7. The dial-up entry.
    ui->EditEntry->setText(DialupEntryName);
    ui->btnEditEntry->setToolTip(ui->btnEditEntry->toolTip() + DialupEntryName + QLatin1Char('\''));
    ui->btnCreateEntry->setToolTip(QStringLiteral("Создание соединения '") + DialupEntryName
                                   + QStringLiteral("'. Вам нужно : 1) ввести название соединения : ")
                                   + DialupEntryName + QStringLiteral(", 2) ввести номер телефона"));
}

void TPagesDlg::loadModemColumn(const TIniFile& ini)
{
    const QString s = QStringLiteral("FTPModem");
    ui->editHostFTPModem->setText(ini.ReadString(s, QStringLiteral("Host"), DefaultFtpHost()));
    ui->editPortFTPModem->setText(ini.ReadString(s, QStringLiteral("Port"), QStringLiteral("21")));
    ui->editUserFTPModem->setText(ini.ReadString(s, QStringLiteral("User"), QStringLiteral("anonymous")));
    ui->editPassFTPModem->setText(UnscramblePassword(ini.ReadString(s, QStringLiteral("Password"), QString())));
    ui->cbPassiveFTPModem->setChecked(ini.ReadInteger(s, QStringLiteral("Passive"), 0) != 0);
    ui->editDirRootFTPModem->setText(UnscramblePassword(ini.ReadString(s, QStringLiteral("DirRoot"), QStringLiteral("/"))));
}

void TPagesDlg::loadClientGrids(const TIniFile& ini)
{
    const QString client = QStringLiteral("Client");
    prepareGrid(ui->StringGrid1, kClientRows);
    prepareGrid(ui->StringGridBuyer, 2);
    prepareGrid(ui->StringGridCustomer, 2);
    // Every client in its own row: a gap in the numbers leaves an empty row
    // rather than hiding (and on OK losing) the clients after it.
    const QStringList clients = ReadClientKeys(ini);
    for (int r = 1; r < ui->StringGrid1->RowCount(); ++r) {
        const QString value = clients.value(r - 1);
        if (!value.isEmpty())
            splitClient(ui->StringGrid1, r, value);
    }
    const QString buyer = ini.ReadString(client, QStringLiteral("Buyer"), QString());
    if (!buyer.isEmpty())
        splitClient(ui->StringGridBuyer, 1, buyer);
    const QString customer = ReadCustomer(ini, QString());
    if (!customer.isEmpty())
        splitClient(ui->StringGridCustomer, 1, customer);
    for (TStringGrid* grid : {ui->StringGrid1, ui->StringGridBuyer, ui->StringGridCustomer})
        WidenColumnsToTexts(grid);
}
