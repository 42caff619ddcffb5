/*
 * Builds the consignee choice from the INI file: the buyer's clients fill gridClient, and the
 * stored codes of slots 1 to 6 fill the rows of gridSelClient. Double-clicking a client copies its
 * alias and code into the current slot. Double-clicking a slot clears it. OK writes the chosen
 * codes to the INI file, packed from slot 1 upward, together with the "do not show" flag. On the
 * first show, the help area is opened or closed by changing the dialog's fixed height, and that
 * state is saved each time it changes.
 */
#include "sel6custdlg.h"

#include "app/mainform.h"
#include "orders/client.h"
#include "orders/fields.h"
#include "platform/inifile.h"
#include "platform/stringgrid.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"
#include "ui_sel6custdlg.h"

#include <QHeaderView>
#include <QStyle>

TSel6CustDlg* Sel6CustDlg = nullptr;

namespace {

// The buyer's clients as stored, each ended by ";".
QStringList readClients(const TIniFile& ini)
{
    QStringList out;
    // Empty stored values are skipped, so each grid row stands for a real client.
    for (const QString& value : ReadClientKeys(ini))
        if (!value.isEmpty())
            out << CompleteClientValue(value);
    return out;
}

} // namespace

TSel6CustDlg::TSel6CustDlg(QWidget* owner) : QDialog(owner), ui(new Ui::TSel6CustDlg)
{
    ui->setupUi(this);
    gridSelClient = ui->gridSelClient;
    gridClient = ui->gridClient;
    cbWndNotShow = ui->cbWndNotShow;
    btnShowHelp = ui->btnShowHelp;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;
    // Index 0 is the arrow-down glyph and index 1 the arrow-up glyph; btnShowHelpClick picks
    // between them by FHelpHidden.
    ImageList2 = {style()->standardIcon(QStyle::SP_ArrowDown), style()->standardIcon(QStyle::SP_ArrowUp)};
    // The dialog starts at the height with help; FormShow later sets the height the user last
    // chose.
    setFixedSize(width(), kHeightWithHelp);

    // The row and column of the signal are dropped; both handlers work from the grids' current
    // cells instead.
    connect(gridClient, &QTableWidget::cellDoubleClicked, this, [this] { gridClientDblClick(); });
    connect(gridSelClient, &QTableWidget::cellDoubleClicked, this, [this] { gridSelClientDblClick(); });
    connect(btnShowHelp, &QToolButton::clicked, this, &TSel6CustDlg::btnShowHelpClick);
    connect(OKBtn, &QPushButton::clicked, this, &TSel6CustDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
    gridClient->setFocus();
}

TSel6CustDlg::~TSel6CustDlg()
{
    delete ui;
}

// item() returns null for a cell that was never set, so the item is created on first write.
void TSel6CustDlg::setCell(QTableWidget* grid, int row, int col, const QString& text)
{
    if (QTableWidgetItem* item = grid->item(row, col))
        item->setText(text);
    else
        grid->setItem(row, col, new QTableWidgetItem(text));
}

// A cell without an item reads as empty, which OKBtnClick's ScanInt turns into 0, an empty slot.
QString TSel6CustDlg::cell(QTableWidget* grid, int row, int col) const
{
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->text() : QString();
}

void TSel6CustDlg::FormCreate()
{
    TIniFile ini(IniPath);
    const QStringList clients = readClients(ini);

    // The clients: code as a number, alias, name.
    gridClient->setColumnCount(3);
    gridClient->setHorizontalHeaderLabels({QStringLiteral("Код"), QStringLiteral("Псевдоним"),
                                           QStringLiteral("Организация")});
    gridClient->verticalHeader()->hide();
    gridClient->verticalHeader()->setDefaultSectionSize(20);
    gridClient->setColumnWidth(0, 40);
    gridClient->setColumnWidth(1, 80);
    gridClient->setColumnWidth(2, 128);
    gridClient->setRowCount(int(clients.size()));
    for (int r = 0; r < clients.size(); ++r) {
        const TClient client(clients[r]);
        setCell(gridClient, r, 0, QString::number(ScanInt(client.Cod)));
        setCell(gridClient, r, 1, client.Alias);
        setCell(gridClient, r, 2, client.Name);
    }
    // An empty client list gets no current cell, so gridClientDblClick sees row -1 and does
    // nothing.
    if (!clients.isEmpty())
        gridClient->setCurrentCell(0, 0);
    // The names take the room the grid has left.
    WidenColumnsToTexts(gridClient);
    gridClient->horizontalHeader()->setStretchLastSection(true);

    // The slots: a fixed column of numbers, the alias, the hidden code.
    gridSelClient->setColumnCount(3);
    gridSelClient->setRowCount(kSlots);
    gridSelClient->setHorizontalHeaderLabels({QStringLiteral("Заказ п/п"), QStringLiteral("Получатель накладной"),
                                              QString()});
    gridSelClient->verticalHeader()->hide();
    gridSelClient->verticalHeader()->setDefaultSectionSize(20);
    gridSelClient->setColumnWidth(0, 57);
    gridSelClient->setColumnWidth(1, 200);
    gridSelClient->hideColumn(2);
    for (int r = 0; r < kSlots; ++r) {
        // The eight leading spaces push the slot number away from the cell's left edge.
        auto* number = new QTableWidgetItem(QString(8, QLatin1Char(' ')) + QString::number(r + 1));
        // With no flags, the number cell can be neither edited nor selected.
        number->setFlags(Qt::NoItemFlags);
        number->setForeground(palette().brush(QPalette::ButtonText));
        number->setBackground(palette().brush(QPalette::Button));
        gridSelClient->setItem(r, 0, number);
        setCell(gridSelClient, r, 1, QString());
        setCell(gridSelClient, r, 2, QString());
    }
    // Slots are numbered 1 to 6 in the INI file and are rows 0 to 5 in the grid. A stored code
    // that matches no current client leaves its slot empty.
    for (int slot = 1; slot <= kSlots; ++slot) {
        const QString code = inikeys::Read(ini, inikeys::SelClientP, slot);
        if (code.isEmpty())
            continue;
        for (const QString& value : clients) {
            const TClient client(value);
            // Codes are compared as exact text here, but OKBtnClick compares them as numbers.
            if (client.Cod == code) {
                setCell(gridSelClient, slot - 1, 1, client.Alias);
                setCell(gridSelClient, slot - 1, 2, client.Cod);
                break;
            }
        }
    }
    // Starting on the alias column lets the first double-click on the client list fill slot 1.
    gridSelClient->setCurrentCell(0, 1);

    cbWndNotShow->setChecked(inikeys::Read(ini, inikeys::SelClientWndNotShow));
}

void TSel6CustDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FShown makes FormShow run only on the first show, so reopening the dialog does not flip the
    // help area again.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TSel6CustDlg::FormShow()
{
    TIniFile ini(IniPath);
    // The stored "help shown" flag is read into the "hidden" flag on purpose, because the toggle
    // below inverts it. For example, if the stored value is true, FHelpHidden becomes true, the
    // toggle shows the help and writes true again.
    FHelpHidden = inikeys::Read(ini, inikeys::SelClientHelpShow);
    btnShowHelpClick();
}

void TSel6CustDlg::btnShowHelpClick()
{
    if (FHelpHidden) {
        setFixedSize(width(), kHeightWithHelp);
        btnShowHelp->setIcon(ImageList2.at(1));
        btnShowHelp->setToolTip(QStringLiteral("Скрыть справку"));
        FHelpHidden = false;
    } else {
        setFixedSize(width(), kHeightWithoutHelp);
        btnShowHelp->setIcon(ImageList2.at(0));
        btnShowHelp->setToolTip(QStringLiteral("Показать справку"));
        FHelpHidden = true;
    }
    TIniFile ini(IniPath);
    inikeys::Write(ini, inikeys::SelClientHelpShow, !FHelpHidden);
}

void TSel6CustDlg::gridClientDblClick()
{
    const int from = gridClient->currentRow();
    const int row = gridSelClient->currentRow();
    const int col = gridSelClient->currentColumn();
    // Column 0 holds the fixed slot numbers and column 2 is hidden, so in practice col is 1.
    if (from < 0 || row < 0 || col < 1)
        return;
    setCell(gridSelClient, row, col, cell(gridClient, from, 1));
    // The code is the numeric text from gridClient's column 0, not the stored Cod; OKBtnClick
    // accepts either form because it compares with ScanInt.
    setCell(gridSelClient, row, 2, cell(gridClient, from, 0));
    // The cursor moves down so repeated double-clicks fill slots 1 to 6 in turn; on slot 6 it
    // stays, and further double-clicks overwrite slot 6.
    if (row < kSlots - 1)
        gridSelClient->setCurrentCell(row + 1, col);
}

void TSel6CustDlg::gridSelClientDblClick()
{
    const int row = gridSelClient->currentRow();
    const int col = gridSelClient->currentColumn();
    if (row < 0 || col < 1)
        return;
    setCell(gridSelClient, row, col, QString());
    // Clearing the alias also clears the hidden code, so OKBtnClick sees the slot as empty.
    if (col == 1)
        setCell(gridSelClient, row, 2, QString());
}

void TSel6CustDlg::OKBtnClick()
{
    TIniFile ini(IniPath);
    // The clients are read again from the INI file, so each code is written in its stored form.
    const QStringList clients = readClients(ini);
    int next = 1;
    for (int r = 0; r < kSlots; ++r) {
        const int code = ScanInt(cell(gridSelClient, r, 2));
        // Empty slots are skipped and the rest are packed. For example, with slots 2 and 5 filled,
        // they are written as slots 1 and 2, and slots 3 to 6 are written empty.
        if (code == 0)
            continue;
        for (const QString& value : clients) {
            const TClient client(value);
            // A code that no longer matches any client is dropped and does not use up a slot
            // number.
            if (ScanInt(client.Cod) == code) {
                inikeys::Write(ini, inikeys::SelClientP, next, client.Cod);
                ++next;
                break;
            }
        }
    }
    for (; next <= kSlots; ++next)
        inikeys::Write(ini, inikeys::SelClientP, next, QString());
    inikeys::Write(ini, inikeys::SelClientWndNotShow, cbWndNotShow->isChecked());
    accept();
}
