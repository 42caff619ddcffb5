/*
 * A window that lists the customer's notices from the folder of new notices and the archive
 * folder, and shows the lines of the selected notice. FIzvList owns every TIzv and FLines every
 * TIzvWare. Grid rows keep raw pointers to them in the first cell's user data, so whenever objects
 * are freed, the grid pointing at them is cleared or refilled before its rows are read again. The
 * buttons filter, print, delete, move a notice between the two folders or open the line card, each
 * through RunCommand. While the window is open, the shell's archive command is disabled.
 */
#include "formizvarchive.h"

#include "docs/formizvdetail.h"
#include "docs/izv.h"
#include "docs/izvware.h"
#include "docs/repizvfile.h"
#include "platform/filehelpers.h"
#include "orders/client.h"
#include "orders/fields.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/stringgrid.h"
#include "platform/textfile.h"
#include "settings/branding.h"
#include "settings/inikeys.h"
#include "settings/shell.h"
#include "settings/workspacefiles.h"
#include "ui_formizvarchive.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>
#include <memory>

// Points at the open archive window. It is set in the constructor and cleared in the destructor
// only if it still points at that window.
TFormIzvArchive* FormIzvArchive = nullptr;

namespace {

// Lines are read whole.
constexpr int kLineRoom = 1 << 28;

enum { colOrder, colNumber, colDate, colSum, colCount, colState };

struct Folders {
    LocalPath news;
    LocalPath archive;
};

// The folder of new notices and the archive folder, each with its final
// separator.
Folders readFolders()
{
    TIniFile ini(IniPath);
    return {inikeys::ReadLocalFolder(ini, inikeys::IzvesLocalDir),
            inikeys::ReadLocalFolder(ini, inikeys::IzvesLocalArcDir)};
}

// The object slot of a row: the record kept in its first cell.
void setObject(TStringGrid* grid, int row, const void* record)
{
    // Grid rows count from 1 below the title while table items start at 0, hence row - 1. A row
    // with no first cell gets an empty one so the pointer has a place to live.
    QTableWidgetItem* cell = grid->item(row - 1, 0);
    if (!cell) {
        grid->SetCells(0, row, QString());
        cell = grid->item(row - 1, 0);
    }
    cell->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
}

template <class T>
T* objectAt(const TStringGrid* grid, int row)
{
    // Row 0 is the title and rows past the end hold nothing, so both give null. A cell holding
    // text but no stored pointer reads as 0 and also gives null.
    if (row < 1 || row >= grid->RowCount())
        return nullptr;
    const QTableWidgetItem* cell = grid->item(row - 1, 0);
    return cell ? reinterpret_cast<T*>(cell->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// Empties a grid down to its title row and one empty row.
void clearToOneRow(TStringGrid* grid)
{
    // Going down to 1 drops every data row, and going back to 2 adds one empty row.
    grid->SetRowCount(1);
    grid->SetRowCount(2);
}

int askMove(const TIzv* izv, const char* format)
{
    const QString text = QString::asprintf(format, qUtf8Printable(izv->Number), qUtf8Printable(izv->Date));
    return msgbox::Application(text, QString(), msgbox::MB_OKCANCEL | msgbox::MB_ICONQUESTION);
}

} // namespace

TFormIzvArchive::TFormIzvArchive(QWidget* owner) : QWidget(owner), ui(new Ui::TFormIzvArchive)
{
    ui->setupUi(this);
    Panel1 = ui->Panel1;
    Panel2 = ui->Panel2;
    btnAll = ui->btnAll;
    btnSend = ui->btnSend;
    btnCur = ui->btnCur;
    btnPrint = ui->btnPrint;
    btnDelete = ui->btnDelete;
    btnEdit = ui->btnEdit;
    btnClose = ui->btnClose;
    StringGridCus = ui->StringGridCus;
    StringGrid1 = ui->StringGrid1;

    QStyle* st = style();
    btnAll->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    btnSend->setIcon(st->standardIcon(QStyle::SP_DialogApplyButton));
    btnCur->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    btnPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    btnDelete->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    btnEdit->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    btnClose->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));

    StringGrid1->setColumnCount(5);
    QIcon icon = windowIcon();
    if (LoadIconFromIni(icon, IniPath))
        setWindowIcon(icon);

    // Wraps a member handler so each button runs it through RunCommand; only the close button is
    // connected directly.
    auto command = [this](void (TFormIzvArchive::*handler)()) {
        return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
    };
    connect(btnAll, &QToolButton::clicked, this, command(&TFormIzvArchive::btnAllClick));
    connect(btnSend, &QToolButton::clicked, this, command(&TFormIzvArchive::btnSendClick));
    connect(btnCur, &QToolButton::clicked, this, command(&TFormIzvArchive::btnCurClick));
    connect(btnPrint, &QPushButton::clicked, this, command(&TFormIzvArchive::btnPrintClick));
    connect(btnDelete, &QPushButton::clicked, this, command(&TFormIzvArchive::btnDeleteClick));
    connect(btnEdit, &QPushButton::clicked, this, command(&TFormIzvArchive::btnEditClick));
    connect(btnClose, &QPushButton::clicked, this, &TFormIzvArchive::closeWindow);
    connect(StringGridCus, &TStringGrid::selectCell, this,
            [this](int col, int row) { RunCommand([&] { StringGridCusSelectCell(col, row); }); });
    connect(StringGridCus, &QTableWidget::cellDoubleClicked, this, command(&TFormIzvArchive::StringGridCusDblClick));
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, command(&TFormIzvArchive::StringGrid1DblClick));

    FormIzvArchive = this;
    FormCreate();
}

TFormIzvArchive::~TFormIzvArchive()
{
    FormClose();
    FormDestroy();
    if (FormIzvArchive == this)
        FormIzvArchive = nullptr;
    delete ui;
}

void TFormIzvArchive::FormCreate()
{
    // Records that this window disabled the command, so FormClose enables it again only in that
    // case and only once.
    if (Shell) {
        FHoldsMenuItem = true;
        Shell->EnableCommand(ShellCommand::IzvArchive, false);
    }
    if (Shell)
        Shell->DistributeDocs();
    const Folders folders = readFolders();

    const int listWidths[] = {35, 38, 50, 60, 48, 60};
    for (int c = 0; c < 6; ++c)
        StringGridCus->setColumnWidth(c, listWidths[c]);
    const int lineWidths[] = {180, 92, 84, 55, 42};
    for (int c = 0; c < 5; ++c)
        StringGrid1->setColumnWidth(c, lineWidths[c]);
    Panel2->setFixedWidth(315);

    // The archive is scanned before the new notices, and the stable sort keeps that order among
    // notices that IzvCompare ranks equal.
    ScanIzvDir(folders.archive, true);
    ScanIzvDir(folders.news, false);
    std::stable_sort(FIzvList.begin(), FIzvList.end(),
                     [](const TIzv* a, const TIzv* b) { return IzvCompare(a, b) < 0; });
}

void TFormIzvArchive::FormShow()
{
    FillIzvGrid(0);
}

void TFormIzvArchive::FormClose()
{
    if (FHoldsMenuItem && Shell)
        Shell->EnableCommand(ShellCommand::IzvArchive, true);
    FHoldsMenuItem = false;
}

void TFormIzvArchive::FormDestroy()
{
    qDeleteAll(FIzvList);
    FIzvList.clear();
    qDeleteAll(FLines);
    FLines.clear();
}

void TFormIzvArchive::ScanIzvDir(const LocalPath& folder, bool archived)
{
    // Files are matched by the customer code written in five digits followed by anything: customer
    // 42 gives the mask 00042*.*.
    const int customer = LenientCustomerCode(ReadCustomer(TIniFile(IniPath)));
    const QString mask = QString::asprintf("%05d*.*", customer);
    const QStringList names = ListFiles(folder, mask);
    // Each file becomes a TIzv owned by FIzvList, freed in FormDestroy or btnDeleteClick. The
    // archived flag records which folder it came from.
    for (const QString& name : names)
        FIzvList.append(new TIzv(folder.Text() + name, archived, msgbox::Teller()));
}

void TFormIzvArchive::FillIzvGrid(int filter)
{
    // Signals stay blocked while rows are rewritten, so no selection handler runs on a half-built
    // list.
    StringGridCus->blockSignals(true);
    StringGridCus->setCurrentCell(-1, -1);
    clearToOneRow(StringGridCus);
    int row = 0;
    for (TIzv* izv : std::as_const(FIzvList)) {
        // Filter 1 keeps only read notices, filter 2 only new ones, and any other value keeps all
        // of them.
        if ((filter == 1 && izv->State != TIzv::stRead) || (filter == 2 && izv->State != TIzv::stNew))
            continue;
        ++row;
        if (row >= StringGridCus->RowCount())
            StringGridCus->SetRowCount(row + 1);
        StringGridCus->SetCells(colOrder, row, izv->Order);
        StringGridCus->SetCells(colNumber, row, izv->Number);
        StringGridCus->SetCells(colDate, row, izv->Date);
        StringGridCus->SetCells(colSum, row, izv->Sum);
        StringGridCus->SetCells(colCount, row, izv->Count);
        StringGridCus->SetCells(colState, row, izv->StateText);
        setObject(StringGridCus, row, izv);
    }
    StringGridCus->blockSignals(false);
    if (row > 0) {
        // The first notice is selected and its lines shown.
        StringGridCus->SetCurrent(0, 1);
        return;
    }
    // No notice matched, so only the title row remains. The line grid and FLines are emptied as
    // well, since no notice is selected.
    StringGridCus->SetRowCount(1);
    clearToOneRow(StringGrid1);
    qDeleteAll(FLines);
    FLines.clear();
}

void TFormIzvArchive::ShowIzvLines(const QString& path)
{
    // The grid is cleared before FLines is freed, so no row keeps a pointer to a deleted ware.
    clearToOneRow(StringGrid1);
    qDeleteAll(FLines);
    FLines.clear();
    TextReader reader;
    if (!reader.Open(path)) {
        msgbox::Simple(QStringLiteral("Невозможно открыть файл ") + path);
        return;
    }
    QString line;
    int row = 0;
    while (reader.ReadLine(line, kLineRoom)) {
        if (line.startsWith(QLatin1Char('!')) || line.startsWith(QLatin1Char('.')))
            continue;
        auto* ware = new TIzvWare(line);
        FLines.append(ware);
        ++row;
        if (row >= StringGrid1->RowCount())
            StringGrid1->SetRowCount(row + 1);
        StringGrid1->SetCells(0, row, ware->Name);
        StringGrid1->SetCells(1, row, ware->Maker);
        StringGrid1->SetCells(2, row, ware->Series);
        StringGrid1->SetCells(3, row, ware->Price);
        StringGrid1->SetCells(4, row, ware->Qnt);
        setObject(StringGrid1, row, ware);
    }
    // a ware name longer than its column widens it
    WidenColumnsToTexts(StringGrid1);
    StringGrid1->SetCurrent(0, 1);
}

bool TFormIzvArchive::MoveIzv(TIzv* izv)
{
    const Folders folders = readFolders();
    // A read notice goes back to the new notices and any other state goes to the archive. The
    // direction is chosen from the state before the move.
    const bool toArchive = izv->State != TIzv::stRead;
    const QString target = (toArchive ? folders.archive : folders.news).Text();
    if (!CopyFileTo(izv->Path, target, true)) {
        msgbox::Application(QStringLiteral("Невозможно перенести файл ") + izv->Path + QStringLiteral(" в папку ") + target,
                            QStringLiteral("Ошибка"), msgbox::MB_OK | msgbox::MB_ICONERROR);
        return false;
    }
    // The state and the path change only after a successful copy, and the path keeps its file name
    // under the target folder.
    izv->SetArchived(toArchive);
    izv->Path = target + ExtractFileName(izv->Path);
    // The state cell is rewritten only while the selected row still shows this notice. Other rows
    // keep their old text until the list is refilled.
    const int row = StringGridCus->Row();
    if (IzvAt(row) == izv)
        StringGridCus->SetCells(colState, row, izv->StateText);
    return true;
}

void TFormIzvArchive::btnAllClick()
{
    FillIzvGrid(0);
}

void TFormIzvArchive::btnSendClick()
{
    FillIzvGrid(1);
}

void TFormIzvArchive::btnCurClick()
{
    FillIzvGrid(2);
}

void TFormIzvArchive::btnPrintClick()
{
    TIzv* izv = selectedIzv();
    if (!izv)
        return;
    {
        // The report lives in its own block, so it is destroyed before the question about moving
        // appears.
        TQuickReportIzvFile report(this);
        report.FFileName = izv->Path;
        report.Preview();
    }
    if (izv->State == TIzv::stNew && askMove(izv, "Перенести извещение %s от %s в архив ?") == msgbox::IDOK)
        MoveIzv(izv);
}

void TFormIzvArchive::btnDeleteClick()
{
    TIzv* izv = selectedIzv();
    if (!izv)
        return;
    // The selected row and the top visible row are taken before the list is refilled, so the view
    // can be restored afterwards.
    const int row = StringGridCus->Row();
    const int top = StringGridCus->rowAt(0);
    // A file that is already gone counts as deleted.
    if (!DeleteOneFile(izv->Path) && QFileInfo::exists(izv->Path)) {
        msgbox::Application(QStringLiteral("Невозможно удалить файл ") + izv->Path, QStringLiteral("Ошибка"),
                            msgbox::MB_OK | msgbox::MB_ICONERROR);
        return;
    }
    // The notice is freed just before the refill. Nothing reads the grid's rows in between, even
    // though they still point at it.
    FIzvList.removeOne(izv);
    delete izv;
    // The refill shows all notices whatever filter was on, then scrolls back to the old top row if
    // it still exists.
    FillIzvGrid(0);
    if (top >= 0 && top < StringGridCus->rowCount())
        StringGridCus->scrollTo(StringGridCus->model()->index(top, 0), QAbstractItemView::PositionAtTop);
    // The row above the deleted one is selected, or row 1 when the first row was deleted. For
    // example, deleting row 5 selects row 4 if the refilled list reaches it.
    const int select = qMax(1, row - 1);
    if (select < StringGridCus->RowCount())
        StringGridCus->SetCurrent(0, select);
}

void TFormIzvArchive::btnEditClick()
{
    if (!WareAt(StringGrid1->Row()))
        return;
    // The card is a window of the application, not of the archive.
    auto card = std::make_unique<TFormIzvDetail>(nullptr);
    // FormIzvDetail points at the card only while it runs modally, and is cleared before the card
    // is destroyed when the function returns.
    FormIzvDetail = card.get();
    dialogs::ExecModal(card.get());
    FormIzvDetail = nullptr;
}

void TFormIzvArchive::StringGrid1DblClick()
{
    btnEditClick();
}

void TFormIzvArchive::StringGridCusSelectCell(int, int row)
{
    if (TIzv* izv = IzvAt(row))
        ShowIzvLines(izv->Path);
}

void TFormIzvArchive::StringGridCusDblClick()
{
    TIzv* izv = selectedIzv();
    if (!izv)
        return;
    // The question names the folder the notice will go to, matching the direction MoveIzv chooses
    // from the same state.
    const char* format = izv->State == TIzv::stRead ? "Перенести извещение %s от %s в папку новых извещений ?"
                                                     : "Перенести извещение %s от %s в архив ?";
    if (askMove(izv, format) == msgbox::IDOK)
        MoveIzv(izv);
}

TIzv* TFormIzvArchive::IzvAt(int row) const
{
    return objectAt<TIzv>(StringGridCus, row);
}

TIzvWare* TFormIzvArchive::WareAt(int row) const
{
    return objectAt<TIzvWare>(StringGrid1, row);
}

TIzv* TFormIzvArchive::selectedIzv() const
{
    return IzvAt(StringGridCus->Row());
}

void TFormIzvArchive::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs only on the first show, so showing the window again does not refill the list.
    if (!FShown) {
        FShown = true;
        RunCommand([this] { FormShow(); });
    }
}

void TFormIzvArchive::closeEvent(QCloseEvent* event)
{
    // FormClose also runs from the destructor, and FHoldsMenuItem makes the second call do
    // nothing.
    FormClose();
    QWidget::closeEvent(event);
}

void TFormIzvArchive::closeWindow()
{
    // Inside an MDI area the sub-window is closed so its frame goes too; otherwise the widget
    // closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}
