/*
 * Is the order form: it shows the supplier's price list in a ware grid, where the user types order
 * quantities for up to six consignees, filters and searches the list, and saves, prints, exports
 * or sends the order. The constructor reads the price list on a worker thread, which FormCreate
 * joins before anything uses the list; FormCreate also reads the settings once. Typed quantities
 * go through StringGrid1SetEditText, which checks them against the stock and stores them in
 * FWares, whose totals drive the sum labels. FBook keeps the order numbers and files. The save
 * question and closeOrder's writes run once, at close or destruction.
 */
#include "formstock.h"

#include "settings/branding.h"
#include "settings/inikeys.h"

#include "orders/client.h"
#include "orders/fields.h"
#include "orders/finddialog.h"
#include "orders/orderfile.h"
#include "orders/orderoutputs.h"
#include "orders/stockicons.h"
#include "orders/upcase.h"
#include "platform/cp1251.h"
#include "platform/cp1251validator.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/modalresults.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/receivedfiles.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "platform/tcolor.h"
#include "platform/tempnames.h"
#include "settings/shell.h"
#include "settings/supplierfolders.h"
#include "settings/workspacefiles.h"
#include "ui_formstock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QToolButton>

// The open order form. The destructor clears it only while it still points to that form.
TFormStock* FormStock = nullptr;

namespace {

const QString kCaption = QStringLiteral("Список товаров");
const QString kWaresFile = QStringLiteral("WaresCus.txt");

// The grid's columns have their widths and defaults in [ColWidths].
static_assert(std::size(inikeys::ColWidths) == TWareGridModel::ColCount);
// Sizes from the INI file may be anything: no column is wider, and no grid
// font larger, than a screen can show.
constexpr int kMaxColWidth = 32767;
constexpr int kMaxFontSize = 1638;

// Each column has two title rows. The quantity columns' second row is left to the consignees'
// aliases.
const char* const kHeader0[TWareGridModel::ColCount] = {"Код", "Наименование", "Производитель", "Цена", "Кол-во",
                                                         "Кол-во", "Кол-во", "Кол-во", "Кол-во", "Кол-во", "Кол-во",
                                                         "Цена", "НДС", "Цена", "Прим."};
const char* const kHeader1[TWareGridModel::ColCount] = {"товара", "товара", "", "", "на складе", "", "", "", "", "", "",
                                                         "аптеки", "  %", "без НДС", ""};

// Whether [ColWidths] gives the width of a column, kept from the last order
// window; a column without one shows its title whole.
bool storedWidth(const TIniFile& ini, int col)
{
    // Both must hold: widths are kept at all, and the file has a key for this column.
    return inikeys::Read(ini, inikeys::ColWidthsChange)
           && inikeys::Exists(ini, inikeys::ColWidths[col]);
}

// The letter buttons: object name and letter.
const char* const kLetterButtons[][2] = {
    {"btnA", "А"},  {"btnB", "Б"},  {"btnV", "В"},    {"btnG", "Г"},  {"btnD", "Д"},   {"btnE", "Е"},
    {"btnJ", "Ж"},  {"btnZ", "З"},  {"btnI", "И"},    {"btnK", "К"},  {"btnL", "Л"},   {"btnM", "М"},
    {"btnN", "Н"},  {"btnO", "О"},  {"btnP", "П"},    {"btnR", "Р"},  {"btnS", "С"},   {"btnT", "Т"},
    {"btnU", "У"},  {"btnF", "Ф"},  {"btnH", "Х"},    {"btnC", "Ц"},  {"btnCh", "Ч"},  {"btnSh", "Ш"},
    {"btnSch", "Щ"}, {"btnYe", "Э"}, {"btnYu", "Ю"},  {"btnYa", "Я"},
};

bool isDigit(QChar c)
{
    // Only the ASCII digits 0 to 9, unlike QChar::isDigit, which also accepts digits of other
    // scripts.
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// One of the quantity columns (5 to 10).
bool isQntCol(int col)
{
    return col >= TWareGridModel::FirstQntCol && col <= TWareGridModel::LastQntCol;
}

} // namespace

TFormStock::TFormStock(QWidget* owner) : QWidget(owner), ui(new Ui::TFormStock)
{
    // The price list is read while the window is being built.
    FPricing = ReadPricing(IniPath);
    // FPricing is read first because this thread prices the list with it. The thread writes
    // FWares, FLoaded and FSortedMakers while the window is built, and FormCreate joins it before
    // any of them is read.
    FLoader = std::thread([this] {
        FLoaded = FWares.Load(kWaresFile, FPricing);
        QStringList makers;
        makers.reserve(FWares.Makers().size());
        for (const TMaker& m : FWares.Makers())
            makers << m.Name;
        // Maker names are sorted case-insensitively by Russian collation for the maker combo box;
        // the stable sort keeps list order among names that compare equal.
        QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(makers.begin(), makers.end(),
                         [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        FSortedMakers = makers;
    });
    ui->setupUi(this);
    bindControls();
    // Row 2 is the first ware row, because rows 0 and 1 hold the two title rows.
    FSearchRow = 2;
    // Column 5 is the first quantity column, the default active column.
    FActiveCol = FActiveColPrev = 5;
    FAskSaveDone = false;
    FRestoreFile = false;
    FQntCol = FQntRow = 0;
    FAskQnt = true;
    FAskQntArmed = false;
    FDollarRate = 1.0;
    // The model gets only a pointer here; the list behind it is filled by the thread.
    StringGrid1->Model()->SetPriceList(&FWares);
    QIcon icon = windowIcon();
    if (LoadIconFromIni(icon, IniPath))
        setWindowIcon(icon);

    OpenDialog1.Title = QStringLiteral("Выберите файл с заказом");
    OpenDialog1.Filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    OpenDialog1.DefaultExt = QStringLiteral("*.txt");

    connectHandlers();
    // A failed creation is shown by RunCommand. The form then releases the main menu it may
    // already hold, and FormDestroy skips the save question.
    FCreated = RunCommand([this] { FormCreate(); });
    if (!FCreated)
        holdMainMenu(false);
}

TFormStock::~TFormStock()
{
    // The loader writes members of this object, so it must end before they are destroyed.
    if (FLoader.joinable())
        FLoader.join();
    RunCommand([this] { FormDestroy(); });
    // a form that goes without being closed
    holdMainMenu(false);
    if (FormStock == this)
        FormStock = nullptr;
    delete ui;
}

void TFormStock::bindControls()
{
    StringGrid1 = ui->StringGrid1;
    Panel1 = ui->Panel1;
    Panel2 = ui->Panel2;
    Label13 = ui->Label13;
    labelNum = ui->labelNum;
    btnNew = ui->btnNew;
    btnRestore = ui->btnRestore;
    btnDuble = ui->btnDuble;
    btnSave = ui->btnSave;
    btnPrint = ui->btnPrint;
    btnOrderExcel = ui->btnOrderExcel;
    btnPrintList = ui->btnPrintList;
    btnExcel = ui->btnExcel;
    btnOnlyCustom = ui->btnOnlyCustom;
    btnAllList = ui->btnAllList;
    btnFile = ui->btnFile;
    btnClose = ui->btnClose;
    BitBtnSearch = ui->BitBtnSearch;
    editFind = ui->editFind;
    // Each letter button is found by its object name; the search later takes its letter from the
    // button's text.
    for (const auto& b : kLetterButtons)
        LetterButtons << findChild<QToolButton*>(QString::fromLatin1(b[0]));
    btnShowFilter = ui->btnShowFilter;
    Label15 = ui->Label15;
    editFilter = ui->editFilter;
    comboMaker = ui->comboMaker;
    comboOrAnd = ui->comboOrAnd;
    comboGroup = ui->comboGroup;
    btnClear = ui->btnClear;
    btnShowGN = ui->btnShowGN;
    btnShowNew = ui->btnShowNew;
    btnShowBefore = ui->btnShowBefore;
    Memo1 = ui->Memo1;
    Memo2 = ui->Memo2;
    Memo3 = ui->Memo3;
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    Edit3 = ui->Edit3;
    Edit4 = ui->Edit4;
    Edit5 = ui->Edit5;
    Edit6 = ui->Edit6;
    Edit7 = ui->Edit7;
    Edit8 = ui->Edit8;
    Edit10 = ui->Edit10;
    labelFact = ui->labelFact;
    labelOtsr = ui->labelOtsr;
    labelGosPrc = ui->labelGosPrc;
    labelPrc = ui->labelPrc;
    labelDaysOtsr = ui->labelDaysOtsr;
    spinPercRozn = ui->spinPercRozn;
    spinDaysOtsr = ui->spinDaysOtsr;
    labelCount = ui->labelCount;
    labelSum = ui->labelSum;
    labelSumRozn = ui->labelSumRozn;
    // A child of the form, so it is deleted with it; its signals are connected in connectHandlers.
    FindDialog1 = new TFindDialog(this);

    ImageList1 = stockicons::NoteIcons();
    ImageList2 = stockicons::FilterGlyphs();
    using stockicons::Tool;
    const QList<QPair<QToolButton*, Tool>> tools = {
        {btnNew, Tool::New},           {btnRestore, Tool::Restore}, {btnDuble, Tool::Duble},
        {btnSave, Tool::Save},         {btnPrint, Tool::Print},     {btnOrderExcel, Tool::OrderExcel},
        {btnPrintList, Tool::PrintList}, {btnExcel, Tool::Excel},   {btnClose, Tool::Close},
        {btnClear, Tool::Clear},
    };
    for (const auto& t : tools)
        t.first->setIcon(stockicons::ToolIcon(t.second));
    BitBtnSearch->setIcon(stockicons::ToolIcon(Tool::Search));
    btnShowGN->setIcon(ImageList1[0]);
    btnShowNew->setIcon(ImageList1[1]);
    btnShowBefore->setIcon(ImageList1[2]);
    btnShowFilter->setIcon(ImageList2[1]);
}

void TFormStock::connectHandlers()
{
    // Each handler runs as a command: an escaping error is shown and the
    // window goes on.
    auto on = [this](auto* sender, auto signal, void (TFormStock::*handler)()) {
        // The handler runs inside RunCommand, so an exception is shown and the window goes on.
        connect(sender, signal, this, [this, handler] { RunCommand([&] { (this->*handler)(); }); });
    };
    on(btnNew, &QToolButton::clicked, &TFormStock::btnNewClick);
    connect(btnRestore, &QToolButton::clicked, this, [this] { RunCommand([&] { btnRestoreClick(btnRestore); }); });
    connect(btnDuble, &QToolButton::clicked, this, [this] { RunCommand([&] { btnDubleClick(btnDuble); }); });
    on(btnSave, &QToolButton::clicked, &TFormStock::btnSaveClick);
    on(btnPrint, &QToolButton::clicked, &TFormStock::btnPrintClick);
    on(btnOrderExcel, &QToolButton::clicked, &TFormStock::btnOrderExcelClick);
    on(btnPrintList, &QToolButton::clicked, &TFormStock::btnPrintListClick);
    on(btnExcel, &QToolButton::clicked, &TFormStock::btnExcelClick);
    on(btnOnlyCustom, &QPushButton::clicked, &TFormStock::btnOnlyCustomClick);
    on(btnAllList, &QPushButton::clicked, &TFormStock::btnAllListClick);
    on(btnFile, &QPushButton::clicked, &TFormStock::btnFileClick);
    connect(btnClose, &QToolButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    on(BitBtnSearch, &QPushButton::clicked, &TFormStock::BitBtnSearchClick);
    on(btnShowFilter, &QToolButton::clicked, &TFormStock::btnShowFilterClick);
    on(btnClear, &QToolButton::clicked, &TFormStock::btnClearClick);
    on(btnShowGN, &QToolButton::clicked, &TFormStock::btnShowGNClick);
    on(btnShowNew, &QToolButton::clicked, &TFormStock::btnShowNewClick);
    on(btnShowBefore, &QToolButton::clicked, &TFormStock::btnShowBeforeClick);
    on(comboGroup, &QComboBox::currentIndexChanged, &TFormStock::comboGroupChange);
    on(comboMaker, &QComboBox::currentIndexChanged, &TFormStock::comboMakerChange);
    on(comboOrAnd, &QComboBox::currentIndexChanged, &TFormStock::comboOrAndChange);
    on(editFilter, &QLineEdit::textChanged, &TFormStock::editFilterChange);
    on(editFind, &QLineEdit::textEdited, &TFormStock::editFindChange);
    on(spinPercRozn, &QSpinBox::valueChanged, &TFormStock::spinPercRoznChange);
    on(spinDaysOtsr, &QSpinBox::valueChanged, &TFormStock::spinDaysOtsrChange);
    for (QToolButton* b : LetterButtons)
        connect(b, &QToolButton::clicked, this, [this, b] { RunCommand([&] { FindByFirstLetter(b->text().at(0)); }); });
    connect(FindDialog1, &TFindDialog::find, this, [this] { RunCommand([&] { FindDialog1Find(); }); });
    connect(FindDialog1, &TFindDialog::closed, this, [this] { FindDialog1Close(); });

    connect(StringGrid1, &TWareGrid::cellSelected, this,
            [this](int col, int row) { RunCommand([&] { StringGrid1SelectCell(col, row); }); });
    // Records the cell's text at the start of the edit in FEditText; the text returned through the
    // reference is not used here.
    connect(StringGrid1, &TWareGrid::editStarted, this, [this](int col, int row) {
        QString text;
        StringGrid1GetEditText(col, row, text);
    });
    connect(StringGrid1, &TWareGrid::editTextChanged, this,
            [this](int col, int row, const QString& text) { RunCommand([&] { StringGrid1SetEditText(col, row, text); }); });
    // The grid learns through consumed whether the form handled the key. The handler may also
    // change the character itself, as it does from comma to dot.
    connect(StringGrid1, &TWareGrid::keyChar, this, [this](QChar* ch, bool inEditor, bool* consumed) {
        RunCommand([&] { *consumed = StringGrid1KeyPress(*ch, inEditor); });
    });
    connect(StringGrid1, &TWareGrid::keyReleased, this, [this](int key) { RunCommand([&] { StringGrid1KeyUp(key); }); });
    connect(StringGrid1, &TWareGrid::entered, this, [this] { StringGrid1Enter(); });
    connect(StringGrid1, &TWareGrid::topLeftChanged, this, [this] { StringGrid1TopLeftChanged(); });
    // the setting is made sure of once per paint, not per row
    connect(StringGrid1, &TWareGrid::aboutToPaint, this, [this] { before(); });
    // The expiry marks use FBefore as before() last read it, which is refreshed on each
    // aboutToPaint.
    StringGrid1->SetExpiryTest([this](const TWare& w) { return ::IsExpiring(w, FBefore, QDate::currentDate()); });
}

namespace {
// The order forms that hold the main menu's order items disabled.
int g_formsHoldingMenu = 0;
} // namespace

void TFormStock::holdMainMenu(bool hold)
{
    // A form counts once however often it asks, so the shared count stays equal to the number of
    // forms holding the menu.
    if (hold == FHoldsMenu)
        return;
    FHoldsMenu = hold;
    g_formsHoldingMenu += hold ? 1 : -1;
    // Without a shell there are no commands to switch, but the count is still kept.
    if (!Shell)
        return;
    // disabled while any order form is open
    const bool enabled = g_formsHoldingMenu == 0;
    // Example: with two order forms open the count is 2. Closing one leaves the items disabled;
    // closing the second enables them.
    for (ShellCommand c : {ShellCommand::NewStock, ShellCommand::StockList, ShellCommand::Mail, ShellCommand::Docs})
        Shell->EnableCommand(c, enabled);
}

// ---- opening ------------------------------------------------------------------

void TFormStock::FormCreate()
{
    // However creation ends, the price list is read before it returns.
    struct JoinLoader {
        // A reference to the member thread, so the destructor below joins it on every way out of
        // FormCreate, including an exception.
        std::thread& loader;
        ~JoinLoader()
        {
            // Joins only while the thread is still joinable, so after the explicit join further
            // down it does nothing.
            if (loader.joinable())
                loader.join();
        }
    } join{FLoader};
    holdMainMenu(true);
    FBmpGN = ImageList1.value(0);
    FBmpNew = ImageList1.value(1);
    FBmpBefore = ImageList1.value(2);
    StringGrid1->SetIcons(FBmpGN, FBmpNew, FBmpBefore);

    {
        // The settings as they are now, read once (read only: what the
        // form writes goes to the file at once).
        TIniFile file(IniPath);
        // One snapshot for every read in this block, so all values come from the same state of the
        // file.
        const TIniBatch snapshot(file);
        // Reads go through a const reference, so this block cannot write to the file.
        const TIniFile& ini = file;
        btnFile->setEnabled(true);
        FActiveCol = FActiveColPrev = inikeys::Read(ini, inikeys::SettingColumn);
        // An order handed over by the archive, else the current number.
        const int arc = inikeys::Read(ini, inikeys::SettingCustomArc);
        // (the pricing settings were read when the form was constructed)
        {
            // Signals are blocked so that setting the markup does not run spinPercRoznChange
            // before the list is loaded. A stored value outside the box's range shows its nearest
            // bound, with any fraction dropped.
            const QSignalBlocker block(spinPercRozn);
            // the stored markup may be any number; the box shows what it can
            spinPercRozn->setValue(
                int(qBound<double>(spinPercRozn->minimum(), FPricing.PercRozn, spinPercRozn->maximum())));
        }
        FColorBackground = ColorFromTColor(inikeys::Read(ini, inikeys::ColorBackground));
        FColorFont = ColorFromTColor(inikeys::Read(ini, inikeys::ColorFont));
        StringGrid1->SetColors(FColorBackground, FColorFont);
        FCheckQnt = inikeys::Read(ini, inikeys::OrderCheckQnt);
        FLastConnect = inikeys::Read(ini, inikeys::PriceListLastConnect);
        // A handed-over order gets one consignee; a new order gets the consignees chosen in the
        // settings.
        FBook.SetConsignees(readConsignees(ini, arc != 0));
        // The order's numbers, once its consignees are known.
        const bool increment =
            arc == 0 && inikeys::Read(ini, inikeys::OrderCustomIncrement);
        // The number shown is the one FBook.Open settles on; the counter advances only for a new
        // order with OrderCustomIncrement set.
        labelNum->setText(QString::number(FBook.Open(arc, increment)));
        FDollarToRubl = FPricing.DollarToRubl;
        const bool changeOtsr = inikeys::Read(ini, inikeys::SettingChangeOtsr) != 0;
        FKA = FPricing.KA;
        FKC = FPricing.KC;
        FKB1 = FPricing.KB1;
        FFin = FPricing.Fin;
        FMaxDays = FPricing.MaxDays;
        // The deferral starts at its maximum.
        FDays = FMaxDays;
        setUpDeferral(changeOtsr);
        setUpGrid(ini);
        setUpFilterRow(ini);
    }

    // The price list (read while the window was being built).
    FLoader.join();
    // The list is joined only after the settings are read, so reading the two overlaps. Without a
    // list the form stays open with the plain caption, and the dollar rate stays 1.0.
    if (!FLoaded) {
        msgbox::Simple(QStringLiteral("Невозможно открыть файл ") + kWaresFile);
        setWindowTitle(kCaption);
        return;
    }
    FDollarRate = FWares.DollarRate();
    setWindowTitle(listCaption());
}

void TFormStock::setUpDeferral(bool changeable)
{
    // Without ChangeOtsr the deferral stays at its maximum: the box
    // (hidden) takes no other value.
    {
        const QSignalBlocker block(spinDaysOtsr);
        // With a changeable deferral the range is 0 to the maximum; otherwise it holds the maximum
        // alone.
        spinDaysOtsr->setRange(changeable ? 0 : FMaxDays, FMaxDays);
        spinDaysOtsr->setValue(FMaxDays);
    }
    if (!changeable) {
        // The fact-price and deferred-price fields and the deferral box are hidden when the
        // deferral cannot be changed.
        for (QWidget* w : {static_cast<QWidget*>(labelFact), static_cast<QWidget*>(Edit5),
                           static_cast<QWidget*>(labelOtsr), static_cast<QWidget*>(Edit6),
                           static_cast<QWidget*>(labelDaysOtsr), static_cast<QWidget*>(spinDaysOtsr)})
            w->hide();
        // The remaining rows move up into the freed places. The order matters: each widget takes
        // the old position of one that moves after it, so the state-price row moves before the
        // price row does.
        labelGosPrc->move(labelGosPrc->x(), labelPrc->y());
        Edit7->move(Edit7->x(), Edit8->y());
        labelPrc->move(labelPrc->x(), labelFact->y());
        Edit8->move(Edit8->x(), Edit5->y());
    }
}

void TFormStock::setUpGrid(const TIniFile& ini)
{
    // The columns' widths and the grid's font.
    int widths[TWareGridModel::ColCount];
    // Without ColWidthsChange every column starts at the default width from its key.
    const bool keepWidths = inikeys::Read(ini, inikeys::ColWidthsChange);
    for (int i = 0; i < TWareGridModel::ColCount; ++i)
        widths[i] =
            keepWidths ? qMin(inikeys::Read(ini, inikeys::ColWidths[i]), kMaxColWidth) : inikeys::ColWidths[i].def;
    QFont font(inikeys::Read(ini, inikeys::GridFontName));
    // A size of 0 or less keeps the named font's own size.
    const int fontSize = qMin(inikeys::Read(ini, inikeys::GridFontSize), kMaxFontSize);
    if (fontSize > 0)
        font.setPointSize(fontSize);
    font.setBold(inikeys::Read(ini, inikeys::GridFontBold));
    StringGrid1->setFont(font);
    // The row height is derived from the point size: 10 pt at 96 dpi gives 10 * 96 / 72 + 8 = 21
    // pixels.
    StringGrid1->SetDefaultRowHeight(fontSize * StringGrid1->logicalDpiY() / 72 + 8);
    // The titles.
    TWareGridModel* model = StringGrid1->Model();
    for (int c = 0; c < TWareGridModel::ColCount; ++c) {
        model->SetHeaderCell(c, 0, QString::fromUtf8(kHeader0[c]));
        // The quantity columns' second title row holds the aliases that readConsignees set, so it
        // is not overwritten here.
        if (c < TWareGridModel::FirstQntCol || c > TWareGridModel::LastQntCol)
            model->SetHeaderCell(c, 1, QString::fromUtf8(kHeader1[c]));
    }
    // The price column's second title row shows the currency only when DollarToRubl is set.
    model->SetHeaderCell(3, 1, FDollarToRubl ? QStringLiteral("руб.") : QString());
    // A width the INI file does not give shows the title whole; the
    // consignees' columns, one width for all, their longest alias.
    int qntTitle = 0;
    // All used quantity columns share the width of the longest alias title: aliases 40 and 55
    // pixels wide give each column 55.
    for (int c = TWareGridModel::FirstQntCol; c < TWareGridModel::FirstQntCol + FClientCount; ++c)
        qntTitle = qMax(qntTitle, StringGrid1->TitleWidth(c));
    for (int c = 0; c < TWareGridModel::ColCount; ++c) {
        int width = widths[c];
        if (!storedWidth(ini, c))
            width = qMax(width, isQntCol(c) ? qntTitle : StringGrid1->TitleWidth(c));
        // Quantity columns past the consignee count do not keep the computed width: the last one
        // gets 0 and the others -1. With 2 consignees, columns 7 to 9 get -1 and column 10 gets 0.
        if (isQntCol(c)) {
            const int i = c - TWareGridModel::FirstQntCol;
            if (i >= FClientCount)
                width = c == TWareGridModel::LastQntCol ? 0 : -1;
        }
        StringGrid1->SetColWidth(c, width);
    }
    // With 2 consignees the model's last quantity column is 6.
    model->SetLastQntCol(TWareGridModel::FirstQntCol + FClientCount - 1);
    StringGrid1->SetActiveCol(FActiveCol);
}

void TFormStock::setUpFilterRow(const TIniFile& ini)
{
    const bool groups = inikeys::Read(ini, inikeys::PriceListShowFilterWarGroup);
    comboGroup->setVisible(groups);
    comboOrAnd->setVisible(groups);
    const int icons = inikeys::Read(ini, inikeys::PriceListShowFilterIcon);
    // PriceListShowFilterIcon is a bit set: 1 shows the first icon button, 2 the second and 4 the
    // third, so 5 shows the first and third.
    btnShowGN->setVisible(icons & 1);
    btnShowNew->setVisible(icons & 2);
    btnShowBefore->setVisible(icons & 4);
    // Must follow the visibility settings above, because the group combo is placed only when it is
    // visible.
    placeFilterRow();
}

QString TFormStock::listCaption() const
{
    QString caption = kCaption;
    if (FWares.HasHeader()) {
        caption += QStringLiteral(" от") + FWares.ListDate();
        if (!FLastConnect.isEmpty())
            caption += QStringLiteral(", получен ") + FLastConnect;
    }
    caption += QStringLiteral(" содержит ") + QString::number(FWares.Count()) + QStringLiteral(" наименований");
    return caption;
}

QStringList TFormStock::readConsignees(const TIniFile& ini, bool handedOver)
{
    TWareGridModel* model = StringGrid1->Model();
    FClientCount = 0;
    if (handedOver) {
        // the consignee of the order's file, read next
        FClientCount = 1;
        model->SetHeaderCell(TWareGridModel::FirstQntCol, 1, QString());
        FActiveCol = FActiveColPrev = 5;
        // Returns a single code; the column's alias cell is left empty here.
        return {inikeys::Read(ini, inikeys::SelClientP, 1)};
    }
    QStringList codes;
    const QStringList clients = ReadClientKeys(ini);
    // Up to six slots, stopping at the first empty one: codes in slots 1, 2 and 4 give two
    // consignees.
    for (int k = 1; k <= 6; ++k) {
        const QString code = inikeys::Read(ini, inikeys::SelClientP, k);
        if (code.isEmpty())
            break;
        codes << code;
        QString alias;
        // Takes the alias of the first client whose code matches; a code that matches no client
        // keeps an empty alias.
        for (const QString& value : clients) {
            if (value.isEmpty())
                continue;
            const TClient client(value);
            if (client.Cod == code) {
                alias = client.Alias;
                break;
            }
        }
        model->SetHeaderCell(TWareGridModel::FirstQntCol + FClientCount, 1, alias);
        ++FClientCount;
    }
    // With no consignee chosen, the order sender becomes the only one, and is written to slot 1 so
    // that later forms find it there.
    if (FClientCount == 0) {
        const TClient sender(ReadCustomer(ini, inikeys::OrEmpty(inikeys::ClientCustomer)));
        TIniFile file(ini.FileName());
        inikeys::Write(file, inikeys::SelClientP, 1, sender.Cod);
        model->SetHeaderCell(TWareGridModel::FirstQntCol, 1, sender.Alias);
        FClientCount = 1;
        codes << sender.Cod;
    }
    // Keeps the active column among the used quantity columns: with 3 consignees (columns 5 to 7)
    // a stored 9 becomes 7.
    if (FClientCount + 4 < FActiveCol)
        FActiveCol = FActiveColPrev = FClientCount + 4;
    return codes;
}

void TFormStock::placeFilterRow()
{
    // Lines the filter controls up under the grid's first three columns: the name filter under
    // columns 0 and 1, the maker combo under column 2, and the and/or and group combos after it,
    // up to the clear button.
    const int w0 = StringGrid1->ColWidths(0), w1 = StringGrid1->ColWidths(1), w2 = StringGrid1->ColWidths(2);
    editFilter->resize(w0 + w1 - editFilter->x() - 4, editFilter->height());
    comboMaker->setGeometry(w0 + w1, comboMaker->y(), w2, comboMaker->height());
    if (comboGroup->isVisibleTo(this)) {
        comboOrAnd->move(w0 + w1 + w2 + 2, comboOrAnd->y());
        const int left = comboOrAnd->x() + comboOrAnd->width() + 2;
        comboGroup->setGeometry(left, comboGroup->y(), btnClear->x() - left - 4, comboGroup->height());
    }
}

void TFormStock::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
    RunCommand([this] { FormShow(); });
}

void TFormStock::FormShow()
{
    // Filling the combos emits their change signals, and FFilling keeps those handlers from
    // refiltering.
    FFilling = true;
    comboGroup->clear();
    // Each item's data is its index into the group list; -1 marks the all-groups item.
    comboGroup->addItem(QStringLiteral("<Все товарные группы>"), -1);
    for (int i = 0; i < FWares.Groups().size(); ++i)
        comboGroup->addItem(FWares.Groups()[i].Name, i);
    comboMaker->clear();
    comboMaker->addItem(QStringLiteral("<Все производители>"));
    comboMaker->addItems(FSortedMakers); // in alphabetical order
    comboGroup->setCurrentIndex(0);
    comboMaker->setCurrentIndex(0);
    FFilling = false;
    FillGrid(fmAll);
}

void TFormStock::closeEvent(QCloseEvent* event)
{
    bool closes = false;
    // The close is refused when FormClose throws or declines, as when the user wants the order
    // saved and the save wrote nothing.
    if (!RunCommand([&] { closes = FormClose(); }) || !closes) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TFormStock::FormClose()
{
    if (!AskSaveOrder())
        return false;
    holdMainMenu(false);
    return true;
}

// ---- display, filters and searches ------------------------------------------

int TFormStock::before() const
{
    // the stamp before the read: a change while reading shows next time
    const TIniStamp now = TIniStamp::Of(IniPath);
    // The settings file is read again only when its stamp has changed since the last read.
    if (now != FBeforeRead) {
        TIniFile ini(IniPath);
        FBefore = inikeys::Read(ini, inikeys::PriceListBefore);
        FBeforeRead = now;
    }
    return FBefore;
}

TWareFilter TFormStock::readFilterRow() const
{
    TWareFilter f;
    const int group = comboGroup->currentIndex();
    if (group > 0) {
        // The item's data is checked against the current group list; an index out of range gives
        // group code 0.
        const int index = comboGroup->currentData().toInt();
        f.GroupSet = true;
        f.GroupCode = index >= 0 && index < FWares.Groups().size() ? ScanInt(FWares.Groups()[index].GroupCod) : 0;
    }
    if (comboMaker->currentIndex() > 0) {
        f.MakerSet = true;
        f.Maker = comboMaker->currentText();
    }
    // Index 1 of the and/or combo joins the conditions with "and".
    f.JoinAnd = comboOrAnd->currentIndex() == 1;
    f.Name = editFilter->text();
    f.GN = btnShowGN->isChecked();
    f.New = btnShowNew->isChecked();
    f.Expiring = btnShowBefore->isChecked();
    // The expiry threshold is read only while that button is checked.
    f.Before = f.Expiring ? before() : 0;
    f.Today = QDate::currentDate();
    return f;
}

void TFormStock::FillGrid(int mode)
{
    // Every fill starts later searches from the first ware row again.
    FSearchRow = 2;
    // The full list and the ordered-only list reset every filter control. FFilling is restored to
    // its old value rather than cleared, so a caller that is already filling stays so.
    if (mode == fmAll || mode == fmOrdered) {
        const bool wasFilling = FFilling;
        FFilling = true;
        comboGroup->setCurrentIndex(0);
        comboMaker->setCurrentIndex(0);
        btnShowGN->setChecked(false);
        btnShowNew->setChecked(false);
        btnShowBefore->setChecked(false);
        editFilter->clear();
        FFilling = wasFilling;
    }
    // Only the filtered mode reads the filter row; the other modes pass an empty filter.
    const TWareFilter filter = mode == fmFiltered ? readFilterRow() : TWareFilter();
    // FBefore is refreshed before the rows are chosen, because the expiry filter and marks use it.
    before();
    StringGrid1->Model()->SetRows(SelectWares(FWares, mode, filter));
    // The two title rows are not wares: a grid of 12 rows shows 10.
    const int shown = StringGrid1->RowCount() - TWareGridModel::FixedRows;
    ShowWareInfo(shown > 0 ? 2 : -1);
    labelCount->setText(QString::number(shown));
    // When there are wares, the cursor starts on the name column of the first ware row.
    if (shown > 0)
        StringGrid1->SetCurrentCell(1, 2);
}

void TFormStock::FillGridWait(int mode)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FillGrid(mode);
    // The retail column is refilled for the new rows.
    FillRetailColumn(3);
    QApplication::restoreOverrideCursor();
}

void TFormStock::btnAllListClick()
{
    FillGridWait(fmAll);
}

void TFormStock::btnOnlyCustomClick()
{
    FillGridWait(fmOrdered);
}

void TFormStock::btnShowGNClick()
{
    FillGridWait(fmFiltered);
}

void TFormStock::btnShowNewClick()
{
    FillGridWait(fmFiltered);
}

void TFormStock::btnShowBeforeClick()
{
    FillGridWait(fmFiltered);
}

void TFormStock::comboGroupChange()
{
    if (!FFilling)
        FillGridWait(fmFiltered);
}

void TFormStock::comboMakerChange()
{
    if (!FFilling)
        FillGridWait(fmFiltered);
}

void TFormStock::comboOrAndChange()
{
    if (!FFilling)
        FillGridWait(fmFiltered);
}

void TFormStock::editFilterChange()
{
    if (!FFilling)
        FillGridWait(fmFiltered);
}

void TFormStock::btnClearClick()
{
    // Clearing emits textChanged; FFilling keeps editFilterChange from filtering on the empty text
    // before the full list is shown.
    FFilling = true;
    editFilter->clear();
    FFilling = false;
    btnAllListClick();
}

void TFormStock::btnShowFilterClick()
{
    FFilterRowShown = !FFilterRowShown;
    // Hiding the row also shows the full list, which resets every filter, so no hidden filter
    // stays in effect.
    if (!FFilterRowShown) {
        Panel1->setFixedHeight(70);
        btnShowFilter->setIcon(ImageList2.value(0));
        btnShowFilter->setToolTip(QStringLiteral("Показать панель фильтров"));
        btnAllListClick();
    } else {
        Panel1->setFixedHeight(103);
        btnShowFilter->setIcon(ImageList2.value(1));
        btnShowFilter->setToolTip(QStringLiteral("Скрыть панель фильтров"));
    }
    StringGrid1->setFocus();
}

bool TFormStock::IsExpiring(const QString& dateText, const QString& flagText)
{
    QByteArray date, flag;
    // Converts both texts to CP1251 bytes, the form the byte-based IsExpiring takes.
    cp1251::encode(dateText, date);
    cp1251::encode(flagText, flag);
    return ::IsExpiring(date, flag, before(), QDate::currentDate());
}

void TFormStock::ShowWareInfo(int row)
{
    // Title rows and -1 have no ware, and every field is cleared for them.
    const TWare* w = row >= 2 ? StringGrid1->WareOfRow(row) : nullptr;
    if (!w) {
        for (QPlainTextEdit* m : {Memo1, Memo2, Memo3})
            m->clear();
        for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit10})
            e->clear();
        return;
    }
    Memo1->setPlainText(w->Name());
    Edit1->setText(w->Party());
    Edit2->setText(w->Series());
    Memo2->setPlainText(w->Maker());
    Memo3->setPlainText(w->DopInfo());
    Edit3->setText(w->DateBefore());
    QPalette pal = Edit3->palette();
    // The date turns red when IsExpiring holds for the ware under the current threshold; otherwise
    // it uses the form's normal text colour.
    pal.setColor(QPalette::Text, ::IsExpiring(*w, before(), QDate::currentDate())
                                     ? QColor(Qt::red)
                                     : palette().color(QPalette::Text));
    Edit3->setPalette(pal);
    Edit4->setText(w->EdIzm());
    Edit5->setText(w->PrcFact());
    Edit6->setText(w->PrcOtsr());
    Edit8->setText(w->PrcOrder());
    Edit7->setText(w->GosPrc());
    Edit10->setText(w->InPack());
}

void TFormStock::BitBtnSearchClick()
{
    // The dialog is modeless; the search itself runs on its find signal.
    FindDialog1->Execute();
}

void TFormStock::FindDialog1Find()
{
    const QString text = FindDialog1->FindText();
    QByteArray key;
    // A text for which upcase::Key gives no key counts as not found.
    const int row = upcase::Key(text, key) ? StringGrid1->Model()->FindContaining(FSearchRow, key) : -1;
    if (row >= 0) {
        // SelectRow moves FSearchRow past the found row, so pressing find again gives the next
        // match.
        SelectRow(row);
        return;
    }
    msgbox::Simple(QStringLiteral("Не удается найти '") + text + QLatin1Char('\''));
    // After a miss the next search starts again from the first ware row.
    FSearchRow = 2;
}

void TFormStock::FindDialog1Close()
{
    // Once the dialog is closed, the next search starts from the top.
    FSearchRow = 2;
}

int TFormStock::searchPrefix()
{
    QByteArray key;
    int row = -1;
    if (upcase::Key(editFind->text(), key))
        row = StringGrid1->Model()->FindPrefix(FSearchRow, key);
    if (row >= 0) {
        SelectRow(row);
        // The start stays on the match itself, not after it: after "ab" matched row 10, typing
        // "abc" searches from row 10 again, so a longer prefix of the same name keeps it.
        FSearchRow = row;
    } else {
        FSearchRow = 2;
    }
    return row;
}

bool TFormStock::StringGrid1KeyPress(QChar& key, bool inEditor)
{
    const int col = StringGrid1->Col();
    const int row = StringGrid1->Row();
    // Digits, comma and dot are quantity input, and a comma is turned into a dot.
    if (isDigit(key) || key == QLatin1Char(',') || key == QLatin1Char('.')) {
        if (key == QLatin1Char(','))
            key = QLatin1Char('.');
        // On the code or name column, a digit starts a quantity in this row's active column, with
        // the digit as its first character.
        if ((col == 0 || col == 1) && row >= 2) {
            // quantity entry starts in the active column
            StringGrid1->SetCurrentCell(FActiveCol, row);
            // The text is set only when an editor exists and the cursor has actually reached the
            // active column.
            if (QLineEdit* e = StringGrid1->Editor(); e && StringGrid1->Col() == FActiveCol) {
                e->setText(QString(key));
                e->deselect();
                e->end(false);
                StringGrid1SetEditText(FActiveCol, row, QString(key));
            }
            return true;
        }
        // On a used quantity column with no editor open, the key opens one and becomes its text.
        if (!inEditor && isQntCol(col) && col < TWareGridModel::FirstQntCol + FClientCount && row >= 2) {
            StringGrid1->ShowEditor();
            if (QLineEdit* e = StringGrid1->Editor()) {
                e->setText(QString(key));
                e->end(false);
                StringGrid1SetEditText(col, row, QString(key));
            }
            return true;
        }
        // Inside the editor the character goes on to the cell.
        return false;
    }
    if (key == QLatin1Char('\r')) {
        // Enter moves down one row, except on a title row or the last row, and is always consumed.
        if (row >= 2 && row < StringGrid1->RowCount() - 1)
            StringGrid1->SetCurrentCell(col, row + 1);
        return true;
    }
    // Esc clears the search and filter texts and is passed on. Clearing editFilter emits
    // textChanged, so the list is refiltered with an empty name.
    if (key.unicode() == 0x1b) {
        editFind->clear();
        editFilter->clear();
        return false;
    }
    // In the quantity editor Backspace edits the quantity.
    if (inEditor && key == QLatin1Char('\b'))
        return false;
    // Any other key extends the search text; Backspace removes the last character and restarts the
    // search from the top.
    QString text = editFind->text();
    if (text.isEmpty())
        text = QString(key);
    else if (key == QLatin1Char('\b')) {
        text.chop(1);
        FSearchRow = 2;
    } else {
        text += key;
    }
    editFind->setText(text);
    if (searchPrefix() >= 0)
        return true;
    // A key that leaves no match is taken back out of the search text.
    text.chop(1);
    editFind->setText(text);
    // In the editor the character then goes on to the cell; one the cell
    // refuses as well (a ";") is signalled there, once.
    if (!inEditor || !cellRefuses(key))
        SignalRefusal();
    // Consumed outside the editor; inside it the key goes on to the cell.
    return !inEditor;
}

bool TFormStock::cellRefuses(QChar key) const
{
    QLineEdit* e = StringGrid1->Editor();
    if (!e || !e->validator())
        return false;
    // Builds the text the editor would hold after the key, replacing any selection: "12" with the
    // cursor at 2 and key ";" gives "12;" with position 3.
    QString text = e->text();
    if (e->hasSelectedText())
        text.remove(e->selectionStart(), e->selectedText().size());
    int pos = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    text.insert(pos, key);
    ++pos;
    // Only Invalid counts as refused; Intermediate text is accepted.
    return e->validator()->validate(text, pos) == QValidator::Invalid;
}

void TFormStock::StringGrid1KeyUp(int key)
{
    if (key == Qt::Key_Delete) {
        const int row = StringGrid1->Row();
        if (row < 2)
            return;
        // Delete clears the quantity in the active column of the current row, whichever column the
        // cursor is in.
        StringGrid1->Model()->SetQntCell(FActiveCol, row, QString());
        StoreRowQuantities(row);
        showTotals();
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        editFind->clear();
    }
}

void TFormStock::StringGrid1Enter()
{
    editFind->clear();
}

void TFormStock::editFindChange()
{
    // textEdited is emitted only for typing and not for setText, so the chop below does not run
    // this handler again.
    if (editFind->text().isEmpty())
        return;
    if (searchPrefix() >= 0)
        return;
    QString text = editFind->text();
    text.chop(1);
    editFind->setText(text);
    editFind->end(false);
    SignalRefusal();
}

void TFormStock::FindByFirstLetter(QChar letter)
{
    editFind->clear();
    QByteArray key;
    if (!upcase::Key(QString(letter), key))
        return;
    // A search that starts at the first ware row covers the whole list in one pass; one that
    // starts further down gets a second pass from the top. From row 40, a letter found only at row
    // 12 is reached in the second pass.
    const int passes = FSearchRow == 2 ? 1 : 2;
    for (int pass = 0; pass < passes; ++pass) {
        const int row = StringGrid1->Model()->FindPrefix(FSearchRow, key);
        if (row >= 0) {
            SelectRow(row);
            return;
        }
        FSearchRow = 2;
    }
}

void TFormStock::SelectRow(int row)
{
    // Puts the cursor on the name column and the row at the top of the view.
    StringGrid1->SetCurrentCell(1, row);
    StringGrid1->SetTopRow(row);
    FSearchRow = row + 1;
    ShowWareInfo(row);
}

// ---- quantities, totals and repricing ---------------------------------------

void TFormStock::StringGrid1SelectCell(int col, int row)
{
    // Only the used quantity columns open the editor.
    if (col >= TWareGridModel::FirstQntCol && col < TWareGridModel::FirstQntCol + FClientCount) {
        StringGrid1->ShowEditor();
        // Selecting the same cell again does not re-arm the stock question; a new cell re-arms it
        // and becomes the recorded cell.
        if (col == FQntCol && row == FQntRow) {
            FAskQnt = false;
        } else {
            FAskQnt = true;
            FQntCol = col;
            FQntRow = row;
        }
    } else {
        StringGrid1->HideEditor();
    }
    ShowWareInfo(row);
    showTotals();
}

void TFormStock::StringGrid1GetEditText(int col, int row, QString& text)
{
    // Kept only for quantity columns. StringGrid1SetEditText uses it to tell an erased quantity
    // from an empty cell that was left empty.
    FEditText = isQntCol(col) ? StringGrid1->Cells(col, row) : QString();
    text = StringGrid1->Cells(col, row);
}

void TFormStock::StringGrid1SetEditText(int col, int row, const QString& text)
{
    // Title rows and columns other than quantities change nothing.
    if (!isQntCol(col) || row < 2)
        return;
    TWareGridModel* model = StringGrid1->Model();
    if (text.isEmpty()) {
        // An erased quantity leaves the ware, also one typed during this
        // edit.
        const TWare* w = StringGrid1->WareOfRow(row);
        const int k = col - TWareGridModel::FirstQntCol;
        // The stored quantity is read from the first ware that shares this ware's key.
        const bool stored = w && !FWares.Ware(FWares.FirstOfKey(FWares.IndexOf(w))).Qnt[k].isEmpty();
        // Nothing is written when the cell was empty at the start of the edit and has no stored
        // quantity, so entering and leaving an empty cell changes nothing.
        if (!FEditText.isEmpty() || stored) {
            model->SetQntCell(col, row, QString());
            StoreRowQuantities(row);
            showTotals();
        }
        return;
    }
    const QChar first = text.at(0);
    // Anything but a digit or dot as the first character is not a quantity.
    if (!isDigit(first) && first != QLatin1Char('.')) {
        // A letter starts a name search; the ware keeps its quantity and the
        // cell shows it again.
        StringGrid1->HideEditor();
        StringGrid1->SetCurrentCell(1, row);
        editFind->clear();
        QChar key = first;
        // The character is handled as a key press outside the editor, starting a search by name.
        StringGrid1KeyPress(key);
        return;
    }
    FActiveCol = col;
    // The retail column is refilled once per change of the active column, not on every keystroke.
    if (FActiveCol != FActiveColPrev) {
        FillRetailColumn(3);
        FActiveColPrev = FActiveCol;
    }
    StringGrid1->SetActiveCol(FActiveCol);

    QString cell = text;
    // FCheckQnt: 2 skips the stock check, 0 warns and clears the cell, 1 asks whether to keep the
    // quantity.
    if (FCheckQnt != 2) {
        // The check starts when the quantity exceeds the value read from the stock column.
        const double q = ScanDouble(text);
        const QString stockText = StringGrid1->Cells(4, row);
        const double stock = ScanDouble(stockText);
        if (q > stock) {
            if (FCheckQnt == 0) {
                msgbox::Application(QStringLiteral("Заказываемое количество : ") + text
                                        + QStringLiteral(" превышает остаток на складе : ") + stockText,
                                    QStringLiteral("Предупреждение"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
                cell.clear();
            } else if (FCheckQnt == 1) {
                // The question is asked once per selected cell. With stock 5, typing "1" passes,
                // "12" asks, and "120" in the same cell is not asked again because FAskQnt is then
                // false. A quantity typed into a cell other than the recorded one is not asked
                // about, but arms the question for the recorded cell's next excess.
                if (col != FQntCol || row != FQntRow) {
                    FAskQnt = false;
                    FAskQntArmed = true;
                } else if (FAskQntArmed) {
                    FAskQnt = true;
                    FAskQntArmed = false;
                }
                if (FAskQnt) {
                    FAskQnt = false;
                    const int answer = msgbox::Application(
                        QStringLiteral("Вы заказали количество : ") + text + QStringLiteral(",\r\nпревышающее остаток на складе : ")
                            + stockText + QStringLiteral("\r\nОставить ?"),
                        QStringLiteral("Предупреждение"), msgbox::MB_OKCANCEL | msgbox::MB_ICONWARNING);
                    // Any answer but OK clears the cell, and the empty value is what gets stored.
                    if (answer != msgbox::IDOK)
                        cell.clear();
                }
            }
        }
    }
    // The grid cell and FWares are updated together, then the sums are shown again.
    model->SetQntCell(col, row, cell);
    StoreRowQuantities(row);
    editFind->clear();
    showTotals();
}

void TFormStock::StringGrid1TopLeftChanged()
{
    if (StringGrid1->Col() == 1)
        StringGrid1->HideEditor();
}

void TFormStock::StoreRowQuantities(int row)
{
    StringGrid1->Model()->StoreRowQuantities(row);
}

TOrderTotals TFormStock::totals(TTotalsPrice price) const
{
    // The totals cover every ware in the list, not only the rows shown.
    return OrderTotals(FWares.Wares(), spinPercRozn->value(), FDollarRate, FDollarToRubl, price);
}

double TFormStock::OrderSum(double& retailSum)
{
    const TOrderTotals sums = totals();
    retailSum = sums.Retail;
    return sums.Order;
}

double TFormStock::RetailSum()
{
    return totals(TTotalsPrice::Text).Retail;
}

void TFormStock::showTotals()
{
    double retail = 0.0;
    const double sum = OrderSum(retail);
    // With DollarToRubl set the suffix is empty; otherwise the rouble sign follows the sum.
    const QString suffix = FDollarToRubl ? QString() : QStringLiteral(" р.");
    labelSum->setText(TWare::FormatFixed(sum, 2) + suffix);
    labelSumRozn->setText(TWare::FormatFixed(retail, 2) + suffix);
}

void TFormStock::FillRetailColumn(int priceCol)
{
    // the form passes the order-price column
    Q_UNUSED(priceCol);
    // The retail prices are set from each row's order price with the markup from the box.
    StringGrid1->Model()->SetRetailFromOrderPrice(spinPercRozn->value(), FDollarToRubl);
}

void TFormStock::RecalcPrices()
{
    // FDays follows the box; it is the deferral saved with the order.
    FDays = spinDaysOtsr->value();
    TPricing p;
    p.MaxDays = FMaxDays;
    p.Days = FDays;
    p.KA = FKA;
    p.KB1 = FKB1;
    p.KC = FKC;
    p.Fin = FFin;
    p.PercRozn = spinPercRozn->value();
    p.DollarToRubl = FDollarToRubl;
    // Repricing changes every ware, so the full list is shown afterwards, which also resets the
    // filters.
    FWares.Reprice(p);
    FillGrid(fmAll);
}

void TFormStock::spinPercRoznChange()
{
    FillRetailColumn(3);
    const QString suffix = FDollarToRubl ? QString() : QStringLiteral(" р.");
    labelSumRozn->setText(TWare::FormatFixed(RetailSum(), 2) + suffix);
}

void TFormStock::spinDaysOtsrChange()
{
    // Before the list is loaded there is nothing to reprice.
    if (!FWares.IsLoaded())
        return;
    // A value above the maximum is pulled back, and the new value's signal brings this handler
    // back to reprice.
    if (spinDaysOtsr->value() > FMaxDays) {
        spinDaysOtsr->setValue(FMaxDays);
        return;
    }
    RecalcPrices();
    FillRetailColumn(3);
    showTotals();
}

// ---- order numbers and order files -------------------------------------------

int TFormStock::NewOrderNumber()
{
    const int next = FBook.NewOrder();
    labelNum->setText(QString::number(next));
    return next;
}

int TFormStock::SaveOrder(bool askComment)
{
    // An order without quantities is not saved, and 0 tells callers that nothing was written.
    if (totals().Empty()) {
        msgbox::Application(QStringLiteral("Заказ пустой !\r\nПожалуйста, заполните заказ."),
                            QStringLiteral("Предупреждение"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
        return 0;
    }
    // Returns what to tell the user, the count of files written and the comment entered.
    const TOrderBook::Saved saved = FBook.Save(FWares, FDays, FDollarRate, FDollarToRubl, *this, askComment);
    msgbox::Show(saved.Result);
    // Only a save that wrote at least one file marks the order saved, so that AskSaveOrder then
    // finds it unchanged.
    if (saved.Written > 0) {
        FComment = saved.Comment;
        FBook.MarkSaved(FWares, FDays);
        // the number the order was saved under
        labelNum->setText(QString::number(FBook.Number()));
    }
    return saved.Written;
}

bool TFormStock::RemoveEmptied(int number, const QString& alias, const QString& fileName)
{
    QString text = QStringLiteral("Заказ № ") + QString::number(number);
    if (!alias.isEmpty())
        text += QStringLiteral(" для ") + alias;
    text += QStringLiteral(" больше не содержит товаров.\r\nУдалить файл этого заказа ") + fileName
            + QStringLiteral(" ?");
    // No is the default button, so Enter keeps the file.
    return msgbox::Application(text, QString(), msgbox::MB_YESNO | msgbox::MB_ICONQUESTION | msgbox::MB_DEFBUTTON2)
           == msgbox::IDYES;
}

bool TFormStock::Comment(const QString& alias, QString& comment)
{
    QString caption = QStringLiteral("Комментарий к заказу");
    if (!alias.isEmpty())
        caption += QStringLiteral(" для ") + alias;
    return dialogs::InputQuery(caption, QStringLiteral("Введите сопроводительный текст :"), comment, true);
}

void TFormStock::ClearOrder()
{
    // Clears both the list's quantities and the grid's cells; clearing only one would leave the
    // other showing or counting the old order.
    for (TWare& w : FWares.Wares())
        w.Qnt.Clear();
    StringGrid1->Model()->ClearQntCells();
    labelSum->setText(QStringLiteral("0.00"));
    labelSumRozn->setText(QStringLiteral("0.00"));
    FComment.clear();
}

bool TFormStock::AskSaveOrder()
{
    // The question is asked at most once: closeOrder sets FAskSaveDone, so the destructor's call
    // after a close does nothing.
    if (FAskSaveDone)
        return true;
    // An order saved or read back as it stands is not asked about. One that
    // the user wants saved but that could not be is not given up: the window
    // stays open with it.
    if (!totals().Empty() && FBook.Changed(FWares, FDays)
        && msgbox::Application(QStringLiteral("Сохранить текущий заказ ?"), QString(),
                               msgbox::MB_YESNO | msgbox::MB_ICONQUESTION)
               == msgbox::IDYES
        && SaveOrder(true) == 0)
        return false;
    // Reached when the order is empty or unchanged, when the user says No, or when the save wrote
    // files.
    closeOrder();
    return true;
}

void TFormStock::closeOrder()
{
    FAskSaveDone = true;
    // The closing's keys reach the INI file together or not at all.
    TIniFile ini(IniPath);
    TIniBatch batch(ini);
    FBook.Close(ini);
    inikeys::Write(ini, inikeys::SettingColumn, FActiveCol);
    if (inikeys::Read(ini, inikeys::ColWidthsChange)) {
        for (int c = 0; c < TWareGridModel::ColCount; ++c) {
            // All quantity columns share one width, so each is written with the first quantity
            // column's width.
            const int width = StringGrid1->ColWidths(isQntCol(c) ? TWareGridModel::FirstQntCol : c);
            inikeys::Write(ini, inikeys::ColWidths[c], width);
        }
    }
    batch.Commit();
}

void TFormStock::btnSaveClick()
{
    SaveOrder(true);
}

void TFormStock::btnNewClick()
{
    // The full list comes first, so no filter hides wares of the new order.
    btnAllListClick();
    ClearOrder();
    NewOrderNumber();
}

void TFormStock::FormDestroy()
{
    // A form whose creation failed has no order to ask about.
    if (!FCreated)
        return;
    // the window goes whatever the answer
    if (!AskSaveOrder())
        closeOrder();
}

// ---- reopening and duplicating ---------------------------------------------

void TFormStock::btnRestoreClick(QObject* sender)
{
    Q_UNUSED(sender);
    reopen(false);
}

void TFormStock::btnDubleClick(QObject* sender)
{
    Q_UNUSED(sender);
    reopen(true);
}

void TFormStock::reopen(bool duplicate)
{
    OpenDialog1.InitialDir = orderfile::OrderDialogFolder();
    // A restore with FRestoreFile set reuses the last chosen file without the dialog; a duplicate
    // always asks for a file.
    if ((duplicate || !FRestoreFile) && !OpenDialog1.Execute(this))
        return;
    TOrderBook::ReadBack order;
    // A failed read is reported and leaves the form's order as it was.
    const TOutcome read = FBook.Read(OpenDialog1.FileName, !duplicate, FRestoreFile, order);
    if (!read.Ok()) {
        msgbox::Show(read);
        return;
    }
    // The numbers and files first: when the INI file refuses them the form
    // keeps its order as it was, and its next save writes only that.
    if (duplicate)
        NewOrderNumber();
    // The numbers and files are taken before the quantities; see the comment above.
    FBook.TakeFiles(order);
    // The current quantities are cleared before the file's are taken in.
    ClearOrder();
    msgbox::Show(FBook.Take(order, FWares));
    labelNum->setText(QString::number(FBook.Number()));
    const TOrderBook::File& chosen = order.Files[order.Chosen];
    // A form that takes the file's consignee heads its column with him; the
    // other columns keep theirs, which are the consignees their files are for.
    if (order.Adopt && chosen.HasConsignee) {
        constexpr int col = TWareGridModel::FirstQntCol;
        StringGrid1->Model()->SetHeaderCell(col, 1, TClient(chosen.Consignee).Alias);
        // A width the settings do not keep is widened to show the new alias whole.
        if (!storedWidth(TIniFile(IniPath), col))
            StringGrid1->SetColWidth(col, qMax(StringGrid1->ColWidths(col), StringGrid1->TitleWidth(col)));
    }
    // A days text that is not a number gives 0.
    if (chosen.HasDays)
        spinDaysOtsr->setValue(StrToIntDef(chosen.Days, 0));
    FComment = chosen.Comment;
    FillGrid(fmAll);
    showTotals();
    // A restored order matches its file, so it is marked saved; a duplicate, under its new number,
    // still counts as unsaved.
    if (!duplicate)
        FBook.MarkSaved(FWares, FDays);
}

// ---- printing, sending and export ---------------------------------------------


void TFormStock::btnPrintClick()
{
    // The report reads the grid: every ordered ware must be in it.
    FillGrid(fmAll);
    // Printing saves without asking for a comment, and nothing is printed when nothing was saved.
    if (SaveOrder(false) == 0)
        return;
    if (const auto& print = OrderOutputs().PrintOrder)
        print(this);
}

void TFormStock::btnFileClick()
{
    if (SaveOrder(true) == 0)
        return;
    int out;
    {
        TIniFile ini(IniPath);
        // ConnectOut 0 sends by mail; any other value sends through the shell with that value.
        out = inikeys::Read(ini, inikeys::ConnectOut);
    }
    // The order is done with only once it reached the supplier: a dialog that
    // ends with OK after a failed or skipped upload leaves the form as it is,
    // its files in the order folder, so that it can be sent again.
    bool sent;
    if (out == 0) {
        sent = OrderOutputs().MailOrders && OrderOutputs().MailOrders();
    } else {
        QStringList unsent;
        // Every file must go: an OK with files left unsent counts as not sent.
        sent = Shell && Shell->SendOrders(out, &unsent) == mrOk && unsent.isEmpty();
    }
    if (!sent)
        return;
    // A sent order is finished: it gets a new number, the full list and an empty order.
    NewOrderNumber();
    btnAllListClick();
    ClearOrder();
}

void TFormStock::btnPrintListClick()
{
    if (const auto& print = OrderOutputs().PrintPriceList)
        print(this, QStringLiteral("WaresCus.txt"));
}
void TFormStock::btnExcelClick()
{
    QString folder, templateFile;
    {
        TIniFile ini(IniPath);
        folder = inikeys::ReadLocalFolder(ini, inikeys::PriceListLocalDir).Text();
        templateFile = inikeys::ReadLocalPath(ini, inikeys::PriceListPriceXLT).Text();
    }
    // The price list file in the price-list folder. The output is named after the template with
    // ".xls", in the same folder: template "price.xlt" gives "price.xls".
    const QString input = folder + QStringLiteral("WaresCus.txt");
    const QString output = folder + ChangeFileExt(ExtractFileName(templateFile), QStringLiteral(".xls"));
    if (const auto& exportList = OrderOutputs().ExportPriceList)
        exportList(input, templateFile, output, Shell ? Shell->StatusBar() : nullptr, msgbox::Teller(), IniPath);
}

// The intermediate file is made new under a name of its own beside the
// file the INI file names, read by the export and deleted again: the export
// writes over no file it did not make. The name comes from the INI file,
// which the supplier's settings files can set (there only as a plain name):
// a relative one is taken against the current folder as long as it stays in
// the workspace and out of the supplier's folders (otherwise only its file
// name counts), and it is never one of the program's own files, nor the
// price list or the common settings file of the working folder.
QString TFormStock::IntermediateFileName(const QString& stored)
{
    QString path = ToLocal(StoredPath(stored)).Text();
    bool keepFolder = StaysInWorkspace(stored);
    if (keepFolder && !ExtractFilePath(path).isEmpty()) {
        const QString folder = AbsoluteLocalPath(ExtractFilePath(path));
        TIniFile ini(IniPath);
        for (const QString& supplier : SupplierFolders(ini))
            keepFolder = keepFolder && !IsWithinFolder(folder, AbsoluteLocalPath(supplier));
    }
    if (!keepFolder)
        path = ExtractFileName(path);
    const QString name = ExtractFileName(path);
    // A name with folder parts, or one of the program's own files, is never used.
    bool ours = !IsPlainFileName(name) || received::IsProgramFile(path);
    // The settings, price-list and common settings names are refused only in the working folder
    // itself.
    if (QFileInfo(AbsoluteLocalPath(path)).path() == AbsoluteLocalPath(QString()))
        for (const QString& o : {ExtractFileName(IniPath), QStringLiteral("WaresCus.txt"), QStringLiteral("common.ini")})
            ours = ours || name.compare(o, Qt::CaseInsensitive) == 0;
    // Example: a stored "WaresCus.txt" in the working folder gives "Order.txt". A stored path
    // inside the workspace and outside every supplier folder keeps its folder; otherwise only its
    // file name is kept.
    return ours ? QStringLiteral("Order.txt") : path;
}

void TFormStock::btnOrderExcelClick()
{
    QStatusBar* status = Shell ? Shell->StatusBar() : nullptr;
    if (status)
        status->showMessage(QStringLiteral("Выполняется экспорт заказа в Excel ..."));
    // Every filter is reset before the export, as before printing.
    FillGrid(fmAll);
    QString inFile, templateFile, folder;
    {
        TIniFile ini(IniPath);
        inFile = IntermediateFileName(
            inikeys::Read(ini, inikeys::OrderInFile));
        templateFile = inikeys::ReadLocalPath(ini, inikeys::OrderOrderXLT).Text();
        folder = inikeys::ReadLocalFolder(ini, inikeys::PriceListLocalDir).Text();
    }
    const QString output = folder + ChangeFileExt(ExtractFileName(templateFile), QStringLiteral(".xls"));
    // Without a template file nothing is written or exported.
    if (templateFile.isEmpty() || !FileExists(templateFile)) {
        msgbox::Simple(QStringLiteral("Ошибка при открытии файла шаблона Excel"));
    } else {
        // the export proper reads the intermediate file just made (without
        // one, it reports the missing input); only that file goes again
        const QString made = WriteOrderForExcel(inFile);
        if (const auto& exportOrder = OrderOutputs().ExportOrder)
            exportOrder(made, templateFile, output, FClientCount, Shell ? Shell->StatusBar() : nullptr,
                        msgbox::Teller(), IniPath);
        // An empty name means the write failed and no file was made.
        if (!made.isEmpty())
            QFile::remove(made);
    }
    if (status)
        status->clearMessage();
}

QString TFormStock::WriteOrderForExcel(const QString& fileName)
{
    QString text;
    {
        TIniFile ini(IniPath);
        const TIniBatch snapshot(ini);
        const TClient buyer(inikeys::Read(ini, inikeys::ClientBuyer));
        // The header line is "!" and the order number, then the date, buyer name, address and
        // phone, each followed by ";".
        text = QLatin1Char('!') + labelNum->text() + QLatin1Char(';') + DateToStr(QDate::currentDate())
               + QLatin1Char(';') + buyer.Name + QLatin1Char(';') + buyer.Address + QLatin1Char(';') + buyer.Phone
               + QLatin1Char(';');
        // every slot, whatever the consignee count; each column is headed
        // by the consignee it holds in this form, whatever choice was made
        // since for the next order form
        for (int k = 1; k <= TWare::QntCount; ++k) {
            // Slots are numbered from 0 in FBook, from 1 in this loop.
            const QString code = FBook.Consignee(k - 1);
            QString alias;
            if (!code.isEmpty()) {
                TClient client;
                client.LoadByCode(ini, code);
                alias = TClient(client.IniLine).Alias;
            }
            text += alias + QLatin1Char(';');
        }
        text += QLatin1Char('\n');
    }
    int line = 0;
    for (const TWare& w : FWares.Wares()) {
        if (!w.HasQnt())
            continue;
        double total = 0.0;
        for (const QString& q : w.Qnt) {
            double value;
            // Quantities that do not parse add nothing to the total.
            if (TryScanDouble(q, value))
                total += value;
        }
        // A ware whose quantities do not add up to more than 0 is left out.
        if (!(total > 0))
            continue;
        const double unit = RoublePrice(w, w.PrcOrderVal, FDollarRate, FDollarToRubl);
        text += QString::number(++line) + QLatin1Char(';') + w.Name() + QLatin1Char(';') + w.Maker()
                + QLatin1Char(';') + w.PrcOrder() + QLatin1Char(';');
        for (const QString& q : w.Qnt)
            text += q + QLatin1Char(';');
        // The line sum is the unit price times the total: quantities "2", "" and "3" at 10.5 give
        // 5 * 10.5 = "52.50".
        text += TWare::FormatFixed(unit * total, 2) + QLatin1Char(';') + QLatin1Char('\n');
    }
    // a file of its own, made new: an existing file of the name stays as it is
    const QFileInfo named(NativePath(fileName));
    // Created beside the named file under a name of its own. Auto-removal is off, so the file
    // outlives this function and the caller deletes it after the export.
    QTemporaryFile made(TempTemplate(named.path(), named.fileName()));
    made.setAutoRemove(false);
    const QByteArray bytes = orderfile::FileBytes(text);
    // A short write or a failed flush counts as failure: the partial file is removed and an empty
    // name is returned.
    if (!made.open() || made.write(bytes) != bytes.size() || !made.flush()) {
        if (!made.fileName().isEmpty())
            made.remove();
        msgbox::Simple(QStringLiteral("Невозможно открыть файл ") + fileName);
        return QString();
    }
    made.close();
    return made.fileName();
}
