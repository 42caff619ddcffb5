#pragma once
// What the exchange dialogs of the folder, FTP and Web channels have in
// common: the caller's job list, the job grid with a status mark per row,
// the status line, the start and cancel buttons, the first activation that
// fills the grid, the texts of a transfer component's connection events and
// the closing messages. Each dialog keeps its own form, columns, texts of
// its run and the order of its steps.

#include "platform/outcome.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QPainter;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class LocalPath;
class TLoadFiles;

class TLinkDialog : public QDialog {
    Q_OBJECT
public:
    // The caller's job list, as ExecWithJobs takes it.
    void SetJobs(QList<TLoadFiles*>* jobs) { FJobs = jobs; }

    // The controls that every exchange form has: the job grid, the memo of
    // the run's messages, the status line and the start and cancel buttons.
    QTableWidget* JobGrid() const { return FJobGrid; }
    QPlainTextEdit* Memo() const { return FMemo; }
    QStatusBar* StatusBar() const { return FStatusBar; }
    QPushButton* StartButton() const { return FStartButton; }
    QPushButton* CancelButton() const { return FCancelButton; }

    // The job rows.
    int JobCount() const { return FJobCount; }

    virtual void FormActivate() = 0;
    virtual void btnStartClick() = 0;
    virtual void btnCancelClick() = 0;
    // Draws a job's status mark in the status column, 8 pixels right of the
    // cell's left edge and 1 below its top.
    virtual void StringGrid1DrawCell(QPainter* painter, int col, int row, const QRect& rect);

    // The job shown in a grid row (rows count from 0), or null.
    TLoadFiles* JobAt(int row) const;
    // Selects a job row, scrolls it into view and redraws its status cell.
    void ShowJobRow(int row);
    bool Running() const { return FRunning; }

    // Shows the dialog modally over the caller's jobs: 1 when its run ended
    // (OK), 2 when it was cancelled or closed.
    int ExecWithJobs(QList<TLoadFiles*>& jobs);

protected:
    // titleColumn is the column of a job's title, statusColumn the one of its
    // status mark.
    TLinkDialog(QWidget* owner, int titleColumn, int statusColumn);
    ~TLinkDialog() override;

    // Takes the controls that every exchange form has from the form's
    // generated class, and sets up the grid's drawing, the dialog border and
    // the start and cancel buttons' handlers.
    template <class Form>
    void SetUpJobDialog(Form* form)
    {
        FJobGrid = form->StringGrid1;
        FMemo = form->Memo1;
        FStatusBar = form->StatusBar1;
        FStartButton = form->btnStart;
        FCancelButton = form->btnCancel;
        SetUpJobDialog();
    }

    // The caller's job list; null before ExecWithJobs or SetJobs.
    QList<TLoadFiles*>* Jobs() const { return FJobs; }

    virtual int FillJobGrid() = 0;
    // The first activation: clears FFirstActivate and fills the grid; with
    // no job rows it disables the start button. True when job rows were
    // filled now.
    bool ActivateJobGrid();
    // Sets the grid's columns and fills a row per job of the list, in order,
    // with the texts that rowTexts gives; FJobCount becomes the number of
    // rows. Returns the number of jobs whose file is a mask.
    int FillJobRows(const QStringList& headers, const QList<int>& widths,
                    const std::function<QStringList(TLoadFiles*)>& rowTexts);

    void redrawStatusCell(int row);
    // Shows a status text and paints it at once: a run keeps the event loop
    // busy.
    void setStatusText(const QString& text);

    // The status marks taken from the dialog's images, and released.
    void TakeStatusMarks();
    void ReleaseStatusMarks();

    // A run starts: the status text and the memo are emptied, the start
    // button disabled and the cancel button enabled.
    void ShowRunStarting();
    // The run is over: the start and cancel buttons disabled.
    void ShowRunEnded();

    // The texts of a transfer component's events: connected (the cancel
    // button enabled), connection failed, disconnected (the cancel button
    // enabled), host resolved.
    void ShowConnected();
    void ShowConnectionFailed();
    void ShowDisconnected();
    void ShowHostResolved();

    // Before a receive, the job's local action on what lies in LocalDir: 2
    // moves it into LocalArcDir, 1 deletes it. A file that could not be
    // moved or deleted is named at the end of the run with its reason.
    void ClearLocalFolder(const TLoadFiles* job);

    // Whether a file received as `name` into the folder may take its place
    // there: not when a file of this run took it already (letter case
    // ignored, as on Windows). Such a file stays where it came from; it is
    // named, with the file that took its place, among those not received,
    // and the failure's notice says so.
    TOutcome PlaceFree(const QString& folder, const QString& name);
    // The file received as `name` took its place in the folder.
    void PlaceTaken(const QString& folder, const QString& name);

    // How a received file went through UnpackReceived.
    enum class TUnpacked {
        Whole,  // unpacked (or no archive)
        Partly, // unpacked, but members were left out: they are named
                // among the files not received
        Not,    // not unpacked: the user was told why
    };
    // Unpacks a received file that is a ".zip" or ".rar" archive into the
    // folder, on a thread of its own while the window shows how far it is;
    // members whose place a file of this run took are left out. A failure
    // is shown in its box.
    // A file that was not unpacked comes back with the reason the window's
    // own lines name it with, as the box the user was shown gives it.
    struct TUnpacking {
        TUnpacked How = TUnpacked::Whole;
        QString Why;
    };
    TUnpacking UnpackReceived(const LocalPath& file, const LocalPath& folder);
    // Stops a long work under way (the user cancels the run).
    void StopLongWork() { FStopLongWork = true; }

    // A message with the caption "Информация" and the information icon.
    static void ShowInformation(const QString& text);
    // The closing message of a run, followed by the files it did not
    // receive.
    void ShowRunEnd(QString text);

    int FJobCount = 0; // job rows
    bool FFirstActivate = true;
    bool FRunning = false;
    QPixmap FDoneMark;
    QPixmap FFailedMark;
    // Files that receive rows listed and that did not come.
    QStringList FNotReceived;
    // Lines naming the files of the local folders that a receive's local
    // action could not move or delete, with their reasons.
    QStringList FNotCleared;

    void showEvent(QShowEvent* e) override;

private:
    void SetUpJobDialog();

    QList<TLoadFiles*>* FJobs = nullptr;
    QTableWidget* FJobGrid = nullptr;
    QPlainTextEdit* FMemo = nullptr;
    QStatusBar* FStatusBar = nullptr;
    QPushButton* FStartButton = nullptr;
    QPushButton* FCancelButton = nullptr;
    // Image 0 marks a done job, image 1 a failed one.
    QList<QPixmap> FStatusImages;
    std::atomic<bool> FStopLongWork{false};
    int FTitleColumn;
    int FStatusColumn;
    // The places this run's received files took.
    struct ReceivedPlaces;
    std::unique_ptr<ReceivedPlaces> FReceived;
};
