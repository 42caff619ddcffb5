#pragma once
// The order window: the supplier's price list in a grid in which the buyer
// types, for each ware, what each of up to six consignees orders; with the
// ware panel, filters and searches, totals, repricing by markup and deferral
// days, and the order's number, files, reopening and duplicating.
//
// The window is thin: the price list, the grid's rows and cells, the
// filters and the order with its files and numbers are classes of their own
// (pricelist.h, waregridmodel.h, warefilter.h, orderbook.h).

#include "orders/orderbook.h"
#include "orders/ordertotals.h"
#include "orders/pricelist.h"
#include "orders/warefilter.h"
#include "orders/waregrid.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <thread>

class QComboBox;
class TIniFile;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TFindDialog;

namespace Ui {
class TFormStock;
}

class TFormStock;
// The order form in use.
extern TFormStock* FormStock;

class TFormStock : public QWidget, private TSaveQuestions {
    Q_OBJECT
public:
    explicit TFormStock(QWidget* owner = nullptr);
    ~TFormStock() override;

    // ---- members other windows use ------------------------------------------
    TWareGrid* StringGrid1 = nullptr;
    int FClientCount = 1;          // consignees, 1 to 6
    double FDollarRate = 1.0;      // dollar rate in use
    bool FDollarToRubl = false;    // dollar prices shown in roubles
    QString FComment;              // comment of the last saved or opened order
    dialogs::TOpenDialog OpenDialog1;
    bool FRestoreFile = false;     // reopen OpenDialog1.FileName without asking
    // Whether the form was made whole; one whose making failed (the error
    // was shown) holds no order and is not to be shown.
    bool Created() const { return FCreated; }

    // ---- controls --------------------------------------------------------------
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* labelNum = nullptr;
    QToolButton* btnNew = nullptr;
    QToolButton* btnRestore = nullptr;
    QToolButton* btnDuble = nullptr;
    QToolButton* btnSave = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnOrderExcel = nullptr;
    QToolButton* btnPrintList = nullptr;
    QToolButton* btnExcel = nullptr;
    QPushButton* btnOnlyCustom = nullptr;
    QPushButton* btnAllList = nullptr;
    QPushButton* btnFile = nullptr;
    QToolButton* btnClose = nullptr;
    QPushButton* BitBtnSearch = nullptr;
    QLineEdit* editFind = nullptr;
    QList<QToolButton*> LetterButtons; // btnA ... btnYa
    QToolButton* btnShowFilter = nullptr;
    QLabel* Label15 = nullptr;
    QLineEdit* editFilter = nullptr;
    QComboBox* comboMaker = nullptr;
    QComboBox* comboOrAnd = nullptr;
    QComboBox* comboGroup = nullptr;
    QToolButton* btnClear = nullptr;
    QToolButton* btnShowGN = nullptr;
    QToolButton* btnShowNew = nullptr;
    QToolButton* btnShowBefore = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QLabel* labelFact = nullptr;
    QLabel* labelOtsr = nullptr;
    QLabel* labelGosPrc = nullptr;
    QLabel* labelPrc = nullptr;
    QLabel* labelDaysOtsr = nullptr;
    QSpinBox* spinPercRozn = nullptr;
    QSpinBox* spinDaysOtsr = nullptr;
    QLabel* labelCount = nullptr;
    QLabel* labelSum = nullptr;
    QLabel* labelSumRozn = nullptr;
    TFindDialog* FindDialog1 = nullptr;
    QList<QPixmap> ImageList1; // icons of the notes column
    QList<QPixmap> ImageList2; // glyphs of btnShowFilter

    // ---- the price list and state, read by other windows and tests ------------
    TPriceList& Wares() { return FWares; }
    int ActiveCol() const { return FActiveCol; }
    int SearchRow() const { return FSearchRow; }
    int Days() const { return FDays; }
    int MaxDays() const { return FMaxDays; }

    // ---- opening and closing ---------------------------------------------------
    void FormCreate();
    void FormShow();
    // False when the window is to stay open.
    bool FormClose();
    void FormDestroy();

    // ---- display, filters and searches -------------------------------------------
    void FillGrid(int mode);
    void FillGridWait(int mode);
    void btnAllListClick();
    void btnOnlyCustomClick();
    void btnShowGNClick();
    void btnShowNewClick();
    void btnShowBeforeClick();
    void comboGroupChange();
    void comboMakerChange();
    void comboOrAndChange();
    void editFilterChange();
    void btnClearClick();
    void btnShowFilterClick();
    bool IsExpiring(const QString& dateText, const QString& flagText);
    void ShowWareInfo(int row);
    void BitBtnSearchClick();
    void FindDialog1Find();
    void FindDialog1Close();
    // A character typed in the grid, or in its cell editor (a "," may become
    // "."); true when used up.
    bool StringGrid1KeyPress(QChar& key, bool inEditor = false);
    void StringGrid1KeyUp(int key);
    void StringGrid1Enter();
    void editFindChange();
    void FindByFirstLetter(QChar letter);
    void SelectRow(int row);

    // ---- quantities, totals and repricing ---------------------------------------
    void StringGrid1SelectCell(int col, int row);
    void StringGrid1GetEditText(int col, int row, QString& text);
    void StringGrid1SetEditText(int col, int row, const QString& text);
    void StringGrid1TopLeftChanged();
    void StoreRowQuantities(int row);
    double OrderSum(double& retailSum);
    double RetailSum();
    void FillRetailColumn(int priceCol);
    void RecalcPrices();
    void spinPercRoznChange();
    void spinDaysOtsrChange();

    // ---- order numbers and order files ------------------------------------------
    int NewOrderNumber();
    int SaveOrder(bool askComment);
    void ClearOrder();
    // The close-time question, once per form. False when the user wants the
    // order saved and it could not be.
    bool AskSaveOrder();
    void btnSaveClick();
    void btnNewClick();

    // ---- reopening and duplicating ---------------------------------------------
    void btnRestoreClick(QObject* sender);
    void btnDubleClick(QObject* sender);

    // ---- printing, sending and export -------------------------------------------
    void btnPrintClick();
    // Saves the order and sends it by the [Connect] Out channel; once it has
    // reached the supplier the form takes a new number and an empty order.
    void btnFileClick();
    void btnPrintListClick();
    void btnExcelClick();
    void btnOrderExcelClick();
    // The name of the intermediate order file from [Order] InFile: the
    // intermediate file is made beside it, under a name of its own.
    static QString IntermediateFileName(const QString& stored);
    // Writes the intermediate order file that the order export reads: a
    // header line (number, date, the buyer, six consignee aliases) and one
    // line per ordered ware, every field ended by ";". The file is made new
    // in the folder of the name, under a temporary name of the program's
    // with the name in it; a file of the name itself is never written.
    // Returns the file made, or an empty text when it could not be made
    // (the user is told).
    QString WriteOrderForExcel(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The save's questions, asked in message boxes.
    bool RemoveEmptied(int number, const QString& alias, const QString& fileName) override;
    bool Comment(const QString& alias, QString& comment) override;
    void bindControls();
    void connectHandlers();
    // The main menu's items that open order forms and send orders stay
    // disabled while any order form holds them.
    void holdMainMenu(bool hold);
    // The order's numbers are given up and the window's settings kept.
    void closeOrder();
    // The consignees' codes, slot 1 first.
    QStringList readConsignees(const TIniFile& ini, bool handedOver);
    // The deferral box, and the price boxes that go with it; a deferral
    // that cannot be changed hides them.
    void setUpDeferral(bool changeable);
    // The grid's columns, titles and font as the settings give them.
    void setUpGrid(const TIniFile& ini);
    // Which filters the filter row shows.
    void setUpFilterRow(const TIniFile& ini);
    void placeFilterRow();
    // The window's title: the price list's date, when it was received and
    // how many wares it holds.
    QString listCaption() const;
    void showTotals();
    // The order's totals at the markup of spinPercRozn.
    TOrderTotals totals(TTotalsPrice price = TTotalsPrice::Value) const;
    TWareFilter readFilterRow() const;
    // [PriceList] Before, which the expiry test uses at every fill, paint
    // and ware shown: read when the window starts and again only once the
    // settings file has changed.
    int before() const;
    // The prefix search of editFind from FSearchRow; the row found or -1.
    int searchPrefix();
    // Whether the open quantity editor refuses the key typed into it.
    bool cellRefuses(QChar key) const;
    void reopen(bool duplicate);

    Ui::TFormStock* ui;
    TPriceList FWares;
    TOrderBook FBook;          // the order's files and numbers
    int FSearchRow = 2;
    int FActiveCol = 5;
    int FActiveColPrev = 5;
    bool FAskSaveDone = false;
    QString FEditText;
    QPixmap FBmpGN, FBmpNew, FBmpBefore;
    int FCheckQnt = 0;
    int FQntCol = 0;
    int FQntRow = 0;
    bool FAskQnt = true;
    bool FAskQntArmed = false;
    QColor FColorBackground;
    QColor FColorFont;
    double FKA = 0.0, FKB1 = 0.0, FKC = 0.0, FFin = 0.0;
    int FMaxDays = 0;
    int FDays = 0;
    TPricing FPricing;          // the pricing settings read at creation
    std::thread FLoader;        // reads the price list during creation
    bool FLoaded = false;       // the price list could be read
    QStringList FSortedMakers;  // the makers in alphabetical order
    QString FLastConnect;
    bool FFilling = false;
    bool FFilterRowShown = true; // the top panel shows the filter row
    bool FShown = false;
    bool FCreated = false;
    bool FHoldsMenu = false;
    mutable int FBefore = 0;
    mutable TIniStamp FBeforeRead; // the settings file when FBefore was read
};
