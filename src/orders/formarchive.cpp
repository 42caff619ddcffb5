/*
 * Lists the order sender's order files from the sent-orders folder and the order folder, and shows
 * the selected order's lines with the quantities refused in its refusal file. LoadOrders reads the
 * settings and both folders into FCustomList and indexes the refusal folder's names. FillOrderGrid
 * then builds FRows, the filtered view that maps grid rows to records. Selecting a row runs
 * ShowOrderLines. Every activation of the window repeats the load, so the records and FRows are
 * always rebuilt together. Print, edit and delete act on the selected record; edit hands the order
 * number to the order form through the settings file.
 */
#include "formarchive.h"

#include "platform/filehelpers.h"
#include "orders/client.h"
#include "orders/cusware.h"
#include "orders/fields.h"
#include "orders/orderfile.h"
#include "orders/orderoutputs.h"
#include "orders/stockicons.h"
#include "platform/exceptions.h"
#include "platform/folderlisting.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/stringgrid.h"
#include "platform/textfile.h"
#include "platform/workspacelock.h"
#include "platform/writeerrors.h"
#include "settings/branding.h"
#include "settings/inikeys.h"
#include "settings/shell.h"
#include "settings/workspacefiles.h"
#include "ui_formarchive.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

// The open archive, or nullptr. The constructor sets it, and the destructor clears it only while
// it still points to that window.
TFormArchive* FormArchive = nullptr;

namespace {

// Lines are read whole, however long.
constexpr int kWholeLine = 1 << 28;

// Columns of the order list and of the line grid.
enum { cuNum, cuDate, cuSum, cuPosCount, cuState, cuColumns };
// The enum values serve both as the grids' column numbers and, through cuColumns and liColumns, as
// their column counts.
enum { liName, liPrc, liQnt, liOtkaz, liColumns };

const QColor kRefused(Qt::red);

// A refusal file that exists but cannot be opened counts as absent in readableRefusal.
bool canOpenForReading(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}

// The refusal file's name of an order file.
QString refusalName(const QString& fileName)
{
    // Only the file name is kept, so the result is relative to whatever folder the caller puts in
    // front: "00042_7.txt" in any folder gives "00042_7.otk".
    return ChangeFileExt(ExtractFileName(fileName), QStringLiteral(".otk"));
}

// Lines that start with "!" or "." are skipped in both order and refusal files; every other line
// is read as one ware line.
bool isHeaderOrComment(const QString& line)
{
    return line.startsWith(QLatin1Char('!')) || line.startsWith(QLatin1Char('.'));
}

// Red text, struck out when asked.
void markRefused(TStringGrid* grid, int col, int row, bool strikeOut)
{
    // Grid row 0 is the title row and is not an item row, so grid row r is item row r - 1. A cell
    // without an item gets one so that its colour can be set.
    QTableWidgetItem* cell = grid->item(row - 1, col);
    if (!cell) {
        cell = new QTableWidgetItem;
        grid->setItem(row - 1, col, cell);
    }
    cell->setForeground(kRefused);
    if (strikeOut) {
        // The grid's own font with strike-out added, so the cell keeps the grid's face and size.
        QFont font = grid->font();
        font.setStrikeOut(true);
        cell->setFont(font);
    }
}

// Glyphs of the three filter buttons: a stack of sheets (all orders), a
// sheet with an arrow (sent) and a sheet with a pencil (prepared).
QIcon filterGlyph(int filter)
{
    // Drawn at run time into a transparent 20 by 20 pixmap. Only the all-orders glyph draws the
    // second sheet behind the first.
    QPixmap pix(20, 20);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    if (filter == TFormArchive::fiAll)
        p.drawRect(6, 1, 11, 14);
    p.drawRect(2, 4, 11, 14);
    p.setPen(QColor(120, 120, 160));
    for (int y = 8; y < 17; y += 3)
        p.drawLine(4, y, 11, y);
    if (filter == TFormArchive::fiSent) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 120, 0));
        p.drawPolygon(QPolygonF({QPointF(9, 9), QPointF(13, 9), QPointF(13, 6), QPointF(19, 11), QPointF(13, 16),
                                 QPointF(13, 13), QPointF(9, 13)}));
    } else if (filter == TFormArchive::fiPrepared) {
        p.setPen(QPen(QColor(160, 100, 0), 3));
        p.drawLine(QPointF(10, 17), QPointF(18, 7));
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.drawLine(QPointF(9, 19), QPointF(10, 17));
    }
    return QIcon(pix);
}

} // namespace

// The constructor builds the form and loads the records through FormCreate. The order grid is
// filled only when the window is first shown.
TFormArchive::TFormArchive(QWidget* owner) : QWidget(owner), ui(new Ui::TFormArchive)
{
    ui->setupUi(this);
    bindControls();
    StringGrid1->setColumnCount(liColumns);
    FCustomList.clear();
    FFilter = fiAll;
    QIcon icon = windowIcon();
    if (LoadIconFromIni(icon, IniPath))
        setWindowIcon(icon);
    connectHandlers();
    // Set before FormCreate runs, so code reached from it can already find the open archive.
    FormArchive = this;
    // RunCommand shows any error from the setup instead of letting it end construction.
    RunCommand([this] { FormCreate(); });
}

TFormArchive::~TFormArchive()
{
    // Re-enables the archive command that FormCreate disabled, also for a window destroyed without
    // a close event.
    if (Shell)
        Shell->EnableCommand(ShellCommand::Archive, true);
    FormDestroy();
    if (FormArchive == this)
        FormArchive = nullptr;
    delete ui;
}

void TFormArchive::bindControls()
{
    Panel1 = ui->Panel1;
    Panel2 = ui->Panel2;
    StringGridCus = ui->StringGridCus;
    StringGrid1 = ui->StringGrid1;
    btnAll = ui->btnAll;
    btnSend = ui->btnSend;
    btnCur = ui->btnCur;
    btnPrint = ui->btnPrint;
    btnEdit = ui->btnEdit;
    btnDelete = ui->btnDelete;
    btnClose = ui->btnClose;
    btnAll->setIcon(filterGlyph(fiAll));
    btnSend->setIcon(filterGlyph(fiSent));
    btnCur->setIcon(filterGlyph(fiPrepared));
    btnPrint->setIcon(stockicons::ToolIcon(stockicons::Tool::Print));
    btnClose->setIcon(stockicons::ToolIcon(stockicons::Tool::Close));
    // Whole rows are selected, so the current row is the order that SelectedCustom returns.
    StringGridCus->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void TFormArchive::connectHandlers()
{
    // a button's command; an escaping exception is shown in the standard box
    const auto command = [this](void (TFormArchive::*handler)()) {
        // Every handler runs inside RunCommand, so an exception is shown and the window stays
        // usable.
        return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
    };
    connect(btnAll, &QToolButton::clicked, this, command(&TFormArchive::btnAllClick));
    connect(btnSend, &QToolButton::clicked, this, command(&TFormArchive::btnSendClick));
    connect(btnCur, &QToolButton::clicked, this, command(&TFormArchive::btnCurClick));
    connect(btnPrint, &QPushButton::clicked, this, command(&TFormArchive::btnPrintClick));
    connect(btnEdit, &QPushButton::clicked, this, command(&TFormArchive::btnEditClick));
    connect(btnDelete, &QPushButton::clicked, this, command(&TFormArchive::btnDeleteClick));
    connect(btnClose, &QPushButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(StringGridCus, &TStringGrid::selectCell, this,
            [this](int col, int row) { RunCommand([&] { StringGridCusSelectCell(col, row); }); });
}

// ---- opening and closing --------------------------------------------------------

void TFormArchive::FormCreate()
{
    if (Shell) {
        // Only one archive at a time: the command stays disabled until FormClose or the destructor
        // enables it again.
        Shell->EnableCommand(ShellCommand::Archive, false);
        // refusal files received into the documents folder go to theirs
        Shell->DistributeDocs();
    }
    StringGridCus->setColumnCount(cuColumns);
    // Two rows: the title row and one empty data row, the fewest the grid ever shows.
    StringGridCus->SetRowCount(2);
    const QString cusTitles[cuColumns] = {QStringLiteral("Номер"), QStringLiteral("Дата"), QStringLiteral("Сумма"),
                                          QStringLiteral("Позиций"), QStringLiteral("Состояние")};
    // the number, date and state columns are a few pixels wider than the
    // layout's 37, 60 and 70: "Номер", a date dd.mm.yyyy and "подготовлен"
    // need them in this desktop's fonts
    const int cusWidths[cuColumns] = {38, 64, 70, 48, 72};
    for (int c = 0; c < cuColumns; ++c) {
        StringGridCus->SetCells(c, 0, cusTitles[c]);
        StringGridCus->setColumnWidth(c, cusWidths[c]);
    }
    StringGrid1->SetRowCount(2);
    const QString lineTitles[liColumns] = {QStringLiteral("Наименование товара"), QStringLiteral("Цена"),
                                           QStringLiteral("Кол-во"), QStringLiteral("Отказ")};
    const int lineWidths[liColumns] = {314, 55, 42, 42};
    for (int c = 0; c < liColumns; ++c) {
        StringGrid1->SetCells(c, 0, lineTitles[c]);
        StringGrid1->setColumnWidth(c, lineWidths[c]);
    }
    // The records are read here; FormShow fills the grid from them.
    LoadOrders();
}

void TFormArchive::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent runs on every show, but the first-show setup below must run only once.
    if (FShown)
        return;
    FShown = true;
    RunCommand([this] { FormShow(); });
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub)
        return;
    sub->showMaximized();
    if (QMdiArea* area = sub->mdiArea()) {
        // Each activation of this subwindow reloads both folders, so orders saved, sent or deleted
        // in other windows show up.
        connect(area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
            if (active == sub)
                RunCommand([this] { FormActivate(); });
        });
        // The subwindow may already be active before this connection exists, and its activation
        // signal has then already fired, so the activation is run here directly.
        if (area->activeSubWindow() == sub)
            RunCommand([this] { FormActivate(); });
    }
}

void TFormArchive::FormShow()
{
    // A window shown for the first time always starts with all orders.
    FFilter = fiAll;
    FillOrderGrid(FFilter);
}

void TFormArchive::FormActivate()
{
    // Keeps the filter the user chose; only the records are read anew.
    LoadOrders();
    FillOrderGrid(FFilter);
}

void TFormArchive::closeEvent(QCloseEvent* event)
{
    // FormClose runs before the base handler. The event is never ignored, so the archive always
    // closes.
    RunCommand([this] { FormClose(); });
    QWidget::closeEvent(event);
}

void TFormArchive::FormClose()
{
    if (Shell)
        Shell->EnableCommand(ShellCommand::Archive, true);
}

void TFormArchive::FormDestroy()
{
    // FRows points into FCustomList, so the two are cleared together.
    FRows.clear();
    FCustomList.clear();
}

// ---- the order list -------------------------------------------------------------

struct TFormArchive::Folders {
    // Sent is the sent-orders folder, Prepared the order folder and Refusals the refusal folder,
    // all as the settings give them.
    LocalPath Sent;
    LocalPath Prepared;
    LocalPath Refusals;
    // the order sender's code as the archive reads it: the number that the
    // value of [Client] Customer begins with, 0 when it does not begin with one
    int Customer = 0;
};

void TFormArchive::LoadOrders()
{
    // FRows holds raw pointers into FCustomList, so it is cleared first and never points to freed
    // records.
    FRows.clear();
    FCustomList.clear();
    Folders folders;
    {
        // The settings file is opened once, in this scope, for all four values.
        TIniFile ini(IniPath);
        const TIniBatch snapshot(ini);
        folders.Sent = orderfile::SentFolder(ini);
        folders.Prepared = orderfile::OrderFolder(ini);
        folders.Refusals = inikeys::ReadLocalFolder(ini, inikeys::OtkazLocalDir);
        folders.Customer = LenientCustomerCode(ReadCustomer(ini));
    }
    // The refusal files, in one pass: those of the sender's orders begin
    // with the sender's code as the orders do. Names that differ only in
    // letter case are one name, the exact one first, else the first in code
    // order.
    FRefusalFolder = folders.Refusals;
    FRefusalNames.clear();
    // The sender's code as five digits with leading zeros: Customer 42 gives "00042", the prefix
    // that its order and refusal file names share.
    const QByteArray code = QString::asprintf("%05d", folders.Customer).toLatin1();
    folderlisting::ForEach(folders.Refusals.Text(), [&](const folderlisting::TEntry& e) {
        // The prefix is compared on the name's raw bytes, and folders are skipped.
        if (!folderlisting::StartsWithAscii(e.Bytes(), code) || e.IsFolder())
            return;
        const QString name = e.Name();
        const QString key = name.toCaseFolded();
        // Example: "00042_1.OTK" and "00042_1.otk" fold to the same key. "O" has a lower code than
        // "o", so the map keeps "00042_1.OTK" whichever name the listing meets first.
        const auto known = FRefusalNames.find(key);
        if (known == FRefusalNames.end())
            FRefusalNames.insert(key, name);
        else if (name < *known)
            *known = name;
    });
    // Sent orders are added before prepared ones, and the stable sort keeps that order among
    // records that CustomCompare finds equal.
    scanOrderDir(folders.Sent, TCustom::stSent, folders);
    scanOrderDir(folders.Prepared, TCustom::stPrepared, folders);
    std::stable_sort(FCustomList.begin(), FCustomList.end(),
                     [](const auto& a, const auto& b) { return CustomCompare(*a, *b) < 0; });
}

void TFormArchive::scanOrderDir(const LocalPath& folder, int state, const Folders& folders)
{
    // The mask "00042*.*" takes every file whose name starts with the code, whatever its
    // extension.
    const QString mask = QString::asprintf("%05d*.*", folders.Customer);
    for (const QString& name : ListFiles(folder, mask)) {
        auto custom = std::make_unique<TCustom>(folder.Text() + name, state);
        // A file that cannot be read is reported and still listed, with whatever ReadFile left in
        // its record.
        if (!custom->ReadFile())
            msgbox::Simple(QStringLiteral("Невозможно открыть файл ") + custom->FileName);
        // HasOtkaz needs a refusal file that also opens for reading.
        custom->HasOtkaz = !readableRefusal(custom->FileName).isEmpty();
        FCustomList.push_back(std::move(custom));
    }
}

QString TFormArchive::readableRefusal(const QString& fileName) const
{
    QString path;
    // After the first LoadOrders the folder and the name index are always set. Before it, the
    // refusal file is looked for through the settings as they are now.
    if (FRefusalFolder) {
        const QString name = refusalName(fileName);
        // the exact name first, as the system finds it
        const QString exact = FRefusalFolder->Text() + name;
        // The exact name wins over the case-folded match; the index gives the name as it is
        // spelled on disk.
        if (QFileInfo(exact).isFile())
            path = exact;
        else if (const auto known = FRefusalNames.constFind(name.toCaseFolded()); known != FRefusalNames.cend())
            path = FRefusalFolder->Text() + *known;
    } else {
        path = FindFileNoCase(RefusalFileName(fileName));
    }
    // A path that was found but cannot be opened counts as no refusal file, and the result is
    // empty.
    return !path.isEmpty() && canOpenForReading(path) ? path : QString();
}

void TFormArchive::FillOrderGrid(int filter)
{
    // Clearing the selection and SetCurrent both emit selectCell. FFilling keeps
    // StringGridCusSelectCell from reading FRows while it is being rebuilt.
    FFilling = true;
    FRows.clear();
    // A record passes when its State equals the filter value, so fiSent and fiPrepared must equal
    // the states the records carry.
    for (const auto& custom : FCustomList)
        if (filter == fiAll || custom->State == filter)
            FRows << custom.get();
    // The current index is dropped first, so SelectedCustom returns nullptr until a row is
    // selected again.
    StringGridCus->setCurrentIndex(QModelIndex());
    StringGridCus->clearContents();
    // Always the title row plus at least one data row: 3 records give 4 rows, and no records give
    // 2.
    StringGridCus->SetRowCount(qMax(2, int(FRows.size()) + 1));
    for (int i = 0; i < FRows.size(); ++i) {
        const TCustom& c = *FRows[i];
        const int row = i + 1;
        StringGridCus->SetCells(cuNum, row, c.Num);
        StringGridCus->SetCells(cuDate, row, c.Date);
        StringGridCus->SetCells(cuSum, row, c.Sum);
        StringGridCus->SetCells(cuPosCount, row, c.PosCount);
        StringGridCus->SetCells(cuState, row, c.StateText);
        // A record with a readable refusal file gets its position count shown red and struck out.
        if (c.HasOtkaz)
            markRefused(StringGridCus, cuPosCount, row, true);
    }
    FFilling = false;
    // An empty list only clears the line grid. Otherwise the first order is selected below while
    // FFilling is already false, so its selectCell shows the lines.
    if (FRows.isEmpty()) {
        resetLineGrid();
        return;
    }
    // the first order is selected and its lines are shown
    StringGridCus->SetCurrent(0, 1);
}

TCustom* TFormArchive::RowCustom(int row) const
{
    // Grid row 1 is FRows[0]. Row 0, the title row, and any row past the records give nullptr:
    // with 3 records row 3 gives FRows[2] and row 4 gives nullptr.
    return row >= 1 && row <= FRows.size() ? FRows[row - 1] : nullptr;
}

TCustom* TFormArchive::SelectedCustom() const
{
    // With no current index, for example after FillOrderGrid cleared it, no order counts as
    // selected even though Row() still returns a number.
    if (!StringGridCus->currentIndex().isValid())
        return nullptr;
    return RowCustom(StringGridCus->Row());
}

void TFormArchive::StringGridCusSelectCell(int col, int row)
{
    Q_UNUSED(col);
    if (FFilling)
        return;
    // The empty data row of an empty list has no record, so nothing is shown for it.
    if (const TCustom* custom = RowCustom(row))
        ShowOrderLines(custom->FileName);
}

void TFormArchive::btnAllClick()
{
    FFilter = fiAll;
    FillOrderGrid(FFilter);
}

void TFormArchive::btnSendClick()
{
    FFilter = fiSent;
    FillOrderGrid(FFilter);
}

void TFormArchive::btnCurClick()
{
    FFilter = fiPrepared;
    FillOrderGrid(FFilter);
}

// ---- the lines of an order ------------------------------------------------------

QString TFormArchive::RefusalFileName(const QString& fileName)
{
    // Reads the settings file on every call and builds only the exact name, with no
    // case-insensitive lookup.
    QString folder;
    {
        TIniFile ini(IniPath);
        folder = inikeys::ReadLocalFolder(ini, inikeys::OtkazLocalDir).Text();
    }
    return folder + ChangeFileExt(ExtractFileName(fileName), QStringLiteral(".otk"));
}

void TFormArchive::resetLineGrid()
{
    StringGrid1->clearContents();
    StringGrid1->SetRowCount(2);
}

void TFormArchive::ShowOrderLines(const QString& fileName)
{
    // The previous order's lines are cleared first, also when the file below cannot be opened.
    resetLineGrid();
    TextReader order;
    if (!order.Open(fileName))
        return;
    std::vector<TCusWare> refusals;
    // The first refusal line of each ware code and batch, so that a long
    // order meets a long refusal file in one pass.
    QHash<QPair<QString, QString>, qsizetype> firstRefusal;
    // The refusal file is read before the order, so that each order line can find its refusal
    // through firstRefusal by ware code and batch.
    TextReader refusal;
    QString line;
    const QString refusalFile = readableRefusal(fileName);
    // Without a readable refusal file every refusal cell stays empty.
    if (!refusalFile.isEmpty() && refusal.Open(refusalFile)) {
        while (refusal.ReadLine(line, kWholeLine))
            if (!isHeaderOrComment(line)) {
                refusals.emplace_back(line);
                const auto key = qMakePair(refusals.back().WarCod, refusals.back().Party);
                // Only the first line for each key is indexed, so a later line with the same ware
                // code and batch is never shown.
                if (!firstRefusal.contains(key))
                    firstRefusal.insert(key, qsizetype(refusals.size()) - 1);
            }
    }
    std::vector<TCusWare> items;
    while (order.ReadLine(line, kWholeLine))
        if (!isHeaderOrComment(line))
            items.emplace_back(line);

    // One grid row per ware line, and at least one data row.
    StringGrid1->SetRowCount(qMax(2, int(items.size()) + 1));
    for (int i = 0; i < int(items.size()); ++i) {
        const TCusWare& item = items[i];
        const int row = i + 1;
        StringGrid1->SetCells(liName, row, item.Name);
        StringGrid1->SetCells(liPrc, row, item.Prc);
        StringGrid1->SetCells(liQnt, row, item.Qnt);
        StringGrid1->SetCells(liOtkaz, row, QString());
        const auto at = firstRefusal.constFind(qMakePair(item.WarCod, item.Party));
        // A refusal line with an empty quantity is no refusal, and the row stays plain.
        if (at == firstRefusal.cend() || refusals[*at].Qnt.isEmpty())
            continue;
        const TCusWare* found = &refusals[*at];
        StringGrid1->SetCells(liOtkaz, row, found->Qnt);
        const double refused = ScanDouble(found->Qnt);
        // The name is struck out only when the whole quantity was refused. Ordered 5 and refused 5
        // strikes it; refused 2 leaves it red only; refused 0 never strikes it.
        markRefused(StringGrid1, liName, row, refused > 0 && refused == ScanDouble(item.Qnt));
        // Price and quantity are always struck out, while the refused quantity is only coloured
        // red.
        markRefused(StringGrid1, liPrc, row, true);
        markRefused(StringGrid1, liQnt, row, true);
        markRefused(StringGrid1, liOtkaz, row, false);
    }
}

// ---- commands -------------------------------------------------------------------

void TFormArchive::btnPrintClick()
{
    // Does nothing when no order is selected or no print handler is set.
    if (const TCustom* custom = SelectedCustom())
        if (const auto& print = OrderOutputs().PrintOrderFile)
            print(this, custom->FileName);
}

void TFormArchive::btnEditClick()
{
    const TCustom* custom = SelectedCustom();
    if (!custom || !Shell)
        return;
    // taken now: the list is rebuilt when this window becomes active again
    const QString number = custom->Num;
    const QString fileName = custom->FileName;
    {
        TIniFile ini(IniPath);
        // The stock form reads this key when it is created, as the number of an order handed over
        // from the archive.
        inikeys::Write(ini, inikeys::AsText(inikeys::SettingCustomArc), number);
    }
    // a new order form, also when one is open; it opens under this number
    // with one consignee and reads the file in
    Shell->OpenOrderForm(fileName);
}

void TFormArchive::btnDeleteClick()
{
    const TCustom* custom = SelectedCustom();
    if (!custom)
        return;
    const QString number = custom->Num;
    const QString fileName = custom->FileName;
    // Kept so that the neighbouring row can be selected after the list is rebuilt.
    const int row = StringGridCus->Row();

    // The order's folder is held while the file goes, as every change of
    // it is: another program's send of this order finishes first.
    const QString folder = ExtractFilePath(NativePath(fileName));
    // A file name without a folder part lies in the current folder, which is locked as ".".
    const workspacelock::TFolderLock lock(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!lock.Held()) {
        msgbox::Simple(QStringLiteral("Невозможно удалить файл %1: %2").arg(fileName, WriteErrorReason(lock.Error())));
        return;
    }
    // The order goes first; its refusal file only once the order is gone.
    if (!DeleteOneFile(fileName) && FileExists(fileName)) {
        msgbox::Simple(QStringLiteral("Невозможно удалить файл ") + fileName);
        return;
    }
    const QString refusalFile = RefusalFileName(fileName);
    // The refusal file is looked for under its exact name only; a missing one is not reported.
    if (!DeleteOneFile(refusalFile) && FileExists(refusalFile))
        msgbox::Simple(QStringLiteral("Невозможно удалить файл ") + refusalFile);

    // The record is removed directly; the folders are not read again.
    const auto found = std::find_if(FCustomList.begin(), FCustomList.end(),
                                    [&](const auto& c) { return c->FileName == fileName; });
    if (found != FCustomList.end())
        FCustomList.erase(found);
    // FillOrderGrid selects row 1, which scrolls to the top, so the old scroll position is saved
    // here and restored afterwards.
    const int scroll = StringGridCus->verticalScrollBar()->value();
    FillOrderGrid(FFilter);
    StringGridCus->verticalScrollBar()->setValue(scroll);
    // The row above the deleted one is selected, kept within the list: deleting row 5 selects row
    // 4, and deleting row 1 of 3 selects row 1.
    if (!FRows.isEmpty())
        StringGridCus->SetCurrent(0, qBound(1, row - 1, int(FRows.size())));
}
