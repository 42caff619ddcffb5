#pragma once
// The order archive: the order sender's order files from the sent-orders
// folder and the order folder, newest first; for the selected order its
// lines with the quantities the supplier refused. From here an order is
// printed, opened for editing in a new order form, or deleted together with
// its refusal file. The window reloads both folders each time it becomes
// active, so that orders saved, sent or deleted elsewhere show.

#include "orders/custom.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class LocalPath;
class QFrame;
class QPushButton;
class QToolButton;
class TStringGrid;

namespace Ui {
class TFormArchive;
}

class TFormArchive : public QWidget {
    Q_OBJECT
public:
    // Which orders the list shows.
    enum Filter { fiAll = 0, fiSent = 1, fiPrepared = 2 };

    explicit TFormArchive(QWidget* owner = nullptr);
    ~TFormArchive() override;

    // ---- controls --------------------------------------------------------------
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    TStringGrid* StringGridCus = nullptr; // the orders
    TStringGrid* StringGrid1 = nullptr;   // the lines of the selected order
    QToolButton* btnAll = nullptr;
    QToolButton* btnSend = nullptr;
    QToolButton* btnCur = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;

    // ---- handlers --------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    void FormDestroy();
    void btnAllClick();
    void btnSendClick();
    void btnCurClick();
    void StringGridCusSelectCell(int col, int row);
    void btnPrintClick();
    void btnEditClick();
    void btnDeleteClick();

    // ---- the lists ---------------------------------------------------------------
    // Reads both folders anew and sorts the records.
    void LoadOrders();
    // Adds a record for every file of the folder whose name begins with the
    // order sender's five-digit code.
    void ScanOrderDir(const LocalPath& folder, int state);
    // Shows the records that pass the filter and selects the first.
    void FillOrderGrid(int filter);
    // Shows the lines of an order file with their refused quantities.
    void ShowOrderLines(const QString& fileName);
    // The refusal file of an order file: its name with ".otk" in the refusal
    // folder.
    static QString RefusalFileName(const QString& fileName);

    // ---- state, read by tests ------------------------------------------------------
    int FilterInUse() const { return FFilter; }
    const std::vector<std::unique_ptr<TCustom>>& CustomList() const { return FCustomList; }
    // The record of a row of the order list; nullptr for a row without one.
    TCustom* RowCustom(int row) const;
    // The record of the selected row; nullptr when no order is selected.
    TCustom* SelectedCustom() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void bindControls();
    void connectHandlers();
    void resetLineGrid();

    Ui::TFormArchive* ui;
    std::vector<std::unique_ptr<TCustom>> FCustomList;
    QList<TCustom*> FRows; // the record of each data row of the order list
    int FFilter = fiAll;
    bool FFilling = false;
    bool FShown = false;
};

// The order archive while it is open.
extern TFormArchive* FormArchive;
