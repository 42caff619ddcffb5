// The settings dialog: its window and the loading of every tab.

#include "pagesdlg.h"

#include "settings/branding.h"
#include "settings/inikeys.h"
#include "app/mainform.h"
#include "settings/scrambler.h"
#include "orders/client.h"
#include "platform/colorbox.h"
#include "platform/exceptions.h"
#include "platform/writeerrors.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/radiogroup.h"
#include "platform/stringgrid.h"
#include "platform/tabrows.h"
#include "platform/textfile.h"
#include "platform/cp1251validator.h"
#include "settings/supplierfolders.h"
#include "settings/workspacefiles.h"
#include "ui_pagesdlg.h"

#include <QFile>
#include <cerrno>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>

TPagesDlg* PagesDlg = nullptr;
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

// Copies the INI file to the backup copy; `read` receives the INI file as
// read. A failure when there was nothing to copy (nothing to tell: the INI
// file itself could not be read), or with the notice of why the copy could
// not be written.
TOutcome makeBackup(QByteArray& read)
{
    QFile ini(LocalIniPath());
    if (!ini.open(QIODevice::ReadOnly))
        return TOutcome::Failure();
    const QByteArray bytes = ini.readAll();
    if (ini.error() != QFileDevice::NoError)
        return TOutcome::Failure();
    read = bytes;
    // The copy holds what the INI file holds, the scrambled passwords among
    // it: no one may read it who may not read the INI file.
    if (!TakePermissionsOf(IniBackupPath, IniPath)) {
        const int err = errno;
        const int refusal = WriteRefusal(LocalIniBackupPath());
        return TNotice::Simple(LocalIniBackupPath(), WriteErrorText(LocalIniBackupPath(), refusal ? refusal : err));
    }
    return SafeWriteFile(IniBackupPath, bytes);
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
        // A supplier's folder that would take in the workspace is not
        // saved; settings that could not be saved stay in the dialog, as
        // typed.
        if (!supplierFoldersFit())
            return;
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
    if (RunCommand(RecordPendingSettingsChanges)) {
        const TOutcome backup = makeBackup(FIniAsRead);
        FBackupMade = backup.Ok();
        // Without the copy an OK is recorded against the INI file as read
        // now; should the program be stopped while it saves, the changes
        // would not be recorded, and the user learns so before changing
        // anything.
        FHaveIniAsRead = !backup.Notices().isEmpty();
        if (FHaveIniAsRead)
            msgbox::Application(backup.Text()
                                    + QStringLiteral(".\r\nИзменения настроек будут записаны для поставщика только "
                                                     "при успешном сохранении: если сохранение будет прервано, "
                                                     "они не будут записаны."),
                                QStringLiteral("Предупреждение"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
    } else {
        FBackupMade = QFile::exists(LocalIniBackupPath());
    }

    // 2., 3. The file is read once for all the tabs.
    TIniFile ini(IniPath);
    TIniBatch snapshot(ini);
    const bool admin = MainForm && MainForm->FAdmin;
    ui->PageControl1->setTabVisible(ui->PageControl1->indexOf(ui->TabSheetAdmin), admin);

    // 4., 5. Every tab from its keys.
    for (const TSettingBinding& binding : bindings())
        if (binding.load)
            binding.load(ini);

    // 7. The dial-up entry.
    ui->EditEntry->setText(DialupEntryName);
    ui->btnEditEntry->setToolTip(ui->btnEditEntry->toolTip() + DialupEntryName + QLatin1Char('\''));
    ui->btnCreateEntry->setToolTip(QStringLiteral("Создание соединения '") + DialupEntryName
                                   + QStringLiteral("'. Вам нужно : 1) ввести название соединения : ")
                                   + DialupEntryName + QStringLiteral(", 2) ввести номер телефона"));
}

void TPagesDlg::loadModemColumn(const TIniFile& ini)
{
    for (const TSettingBinding& binding : modemBindings())
        binding.load(ini);
}

void TPagesDlg::showMailBody(const QString& body)
{
    ui->Memo1->clear();
    if (!body.isEmpty())
        ui->Memo1->setPlainText(body);
}

void TPagesDlg::loadClientGrids(const TIniFile& ini)
{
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
    const QString buyer = inikeys::Read(ini, inikeys::ClientBuyer);
    if (!buyer.isEmpty())
        splitClient(ui->StringGridBuyer, 1, buyer);
    const QString customer = ReadCustomer(ini, inikeys::OrEmpty(inikeys::ClientCustomer));
    if (!customer.isEmpty())
        splitClient(ui->StringGridCustomer, 1, customer);
    for (TStringGrid* grid : {ui->StringGrid1, ui->StringGridBuyer, ui->StringGridCustomer})
        WidenColumnsToTexts(grid);
}

bool TPagesDlg::supplierFoldersFit()
{
    // every section's folder of the folder road, as its tab shows it
    for (QLineEdit* edit : {ui->Edit15, ui->Edit16, ui->EditDocsDisk, ui->editUpdateDisk, ui->editDiskDirIni}) {
        const QString folder = edit->text();
        // an empty one names none
        if (folder.isEmpty() || !HoldsWorkspace(AbsoluteLocalPath(folder)))
            continue;
        for (QWidget* w = edit->parentWidget(); w; w = w->parentWidget())
            if (const int tab = ui->PageControl1->indexOf(w); tab >= 0)
                ui->PageControl1->setCurrentIndex(tab);
        edit->setFocus();
        edit->selectAll();
        msgbox::Application(QStringLiteral("Папка «%1» не годится для обмена: %2. Укажите отдельную папку.")
                                .arg(folder, HoldsWorkspaceText()),
                            QStringLiteral("Настройки"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
        return false;
    }
    return true;
}
