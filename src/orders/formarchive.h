#pragma once
// The order archive: the order sender's order files from the sent-orders
// folder and the order folder, newest first; for the selected order its
// lines with the quantities the supplier refused. From here an order is
// printed, opened for editing in a new order form, or deleted together with
// its refusal file. The window reloads both folders each time it becomes
// active, so that orders saved, sent or deleted elsewhere show.

#include "orders/custom.h"
#include "platform/paths.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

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
    // Reads both folders anew and sorts the records: the settings once, each
    // folder (the refusal files' too) in one pass.
    void LoadOrders();
    // Shows the records that pass the filter and selects the first.
    void FillOrderGrid(int filter);
    // Shows the lines of an order file with their refused quantities.
    void ShowOrderLines(const QString& fileName);
    // The refusal file of an order file: its name with ".otk" in the refusal
    // folder.
    static QString RefusalFileName(const QString& fileName);
    // The sender's files of one folder and their refusal files, as the
    // settings give them.
    struct Folders;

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
    // Adds a record for every file of the folder whose name begins with the
    // order sender's five-digit code.
    void scanOrderDir(const LocalPath& folder, int state, const Folders& folders);
    // The refusal file of an order file that can be read: as the last load
    // found the refusal folder, else as it is now; empty when there is none.
    QString readableRefusal(const QString& fileName) const;

    Ui::TFormArchive* ui;
    std::vector<std::unique_ptr<TCustom>> FCustomList;
    QList<TCustom*> FRows; // the record of each data row of the order list
    // The refusal folder and its files' names (letter-case-free form -> the
    // name on disk) as the last load read them.
    std::optional<LocalPath> FRefusalFolder;
    QHash<QString, QString> FRefusalNames;
    int FFilter = fiAll;
    bool FFilling = false;
    bool FShown = false;
};

// The order archive while it is open.
extern TFormArchive* FormArchive;
