#pragma once
// The notices archive: the notices of the folder of new notices and of the
// archive folder, the lines of the selected notice, filters by state,
// printing, moving a notice between the two folders, deleting, and the
// product card of a line. While it is open the main menu's item that opens
// it is disabled.

#include <QList>
#include <QString>
#include <QWidget>

class LocalPath;
class QFrame;
class QPushButton;
class QToolButton;
class TIzv;
class TIzvWare;
class TStringGrid;

namespace Ui {
class TFormIzvArchive;
}

class TFormIzvArchive : public QWidget {
    Q_OBJECT
public:
    // Builds the list of notices (FormCreate); the list is filled when the
    // window is first shown (FormShow).
    explicit TFormIzvArchive(QWidget* owner = nullptr);
    ~TFormIzvArchive() override;

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QToolButton* btnAll = nullptr;
    QToolButton* btnSend = nullptr;
    QToolButton* btnCur = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnClose = nullptr;
    TStringGrid* StringGridCus = nullptr;
    TStringGrid* StringGrid1 = nullptr;

    // Every notice of both folders, in sorted order; owned by the window.
    QList<TIzv*> FIzvList;
    // The lines of the notice shown; owned by the window.
    QList<TIzvWare*> FLines;

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();

    // Adds the notices of one folder (stored form, ending in a separator).
    void ScanIzvDir(const LocalPath& folder, bool archived);
    // Fills the list: 0 every notice, 1 the read ones, 2 the new ones.
    void FillIzvGrid(int filter);
    void ShowIzvLines(const QString& path);
    // Moves a notice into the other folder; false when the file could not be
    // moved (reported, and the notice stays as it was).
    bool MoveIzv(TIzv* izv);

    void btnAllClick();
    void btnSendClick();
    void btnCurClick();
    void btnPrintClick();
    void btnDeleteClick();
    void btnEditClick();
    void StringGrid1DblClick();
    void StringGridCusSelectCell(int col, int row);
    void StringGridCusDblClick();

    // The records kept in the rows of the two grids (row 1 is the first data
    // row); nullptr for a row without one.
    TIzv* IzvAt(int row) const;
    TIzvWare* WareAt(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void closeWindow();
    // The notice of the list's selected row, or nullptr.
    TIzv* selectedIzv() const;

    Ui::TFormIzvArchive* ui;
    // The notices-archive command was disabled by this window.
    bool FHoldsMenuItem = false;
    bool FShown = false;
};

// The notices archive in use.
extern TFormIzvArchive* FormIzvArchive;
