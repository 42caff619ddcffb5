#pragma once
// The diskette and folder exchange dialog: carries out a job list where the
// supplier's side is a diskette or a shared folder reachable as a path.
// Sending copies local files into the job's remote folder; receiving copies
// files from the remote folder into the local folder and unpacks received
// archives. Every job runs when the user presses the copy button; the dialog
// then reports the count and closes with OK. Cancel is possible only before
// the run.

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QStringList>

class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class TLoadFiles;

namespace Ui {
class TLinkDisk;
}

class TLinkDisk : public QDialog {
    Q_OBJECT
public:
    explicit TLinkDisk(QWidget* owner = nullptr);
    ~TLinkDisk() override;

    // The caller's job list; the dialog neither creates nor deletes jobs.
    QList<TLoadFiles*>* FJobs = nullptr;

    QLabel* Label3 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QLabel* labelFile = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnCancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    // Image 0 marks a done job, image 1 a failed one.
    QList<QPixmap> ImageList1;

    void FormCreate();
    void FormActivate();
    void btnStartClick();
    void btnCancelClick();
    void StringGrid1DrawCell(QPainter* painter, int col, int row, const QRect& rect);
    void StringGrid1DblClick();
    void FormDestroy();

    // The job shown in a grid row (rows count from 0), or null.
    TLoadFiles* JobAt(int row) const;
    int JobRowCount() const { return FRowCount; }
    int CopiedCount() const { return FCopied; }
    int ExpectedCount() const { return FExpected; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    int FillJobGrid();
    void ShowJobRow(int row);
    void ShowCellFile();
    void setStatusText(const QString& text);
    void runSend(TLoadFiles* job);
    void runReceive(TLoadFiles* job);
    void copyFailed(TLoadFiles* job, int errorCode);

    Ui::TLinkDisk* ui;
    bool FFirstActivate = true;
    bool FRunning = false;
    int FRowCount = 0;
    QPixmap FDoneMark;
    QPixmap FFailedMark;
    int FCopied = 0;
    int FExpected = 0;
    QStringList FNotReceived; // files of receive rows that did not come
};
