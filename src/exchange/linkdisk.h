#pragma once
// The diskette and folder exchange dialog: carries out a job list where the
// supplier's side is a diskette or a shared folder reachable as a path.
// Sending copies local files into the job's remote folder; receiving copies
// files from the remote folder into the local folder and unpacks received
// archives. Every job runs when the user presses the copy button; the dialog
// then reports the count and closes with OK. Cancel is possible only before
// the run.

#include "exchange/linkdialog.h"

class QLabel;

namespace nofollow {
class Folder;
}

namespace Ui {
class TLinkDisk;
}

class TLinkDisk : public TLinkDialog {
    Q_OBJECT
public:
    explicit TLinkDisk(QWidget* owner = nullptr);
    ~TLinkDisk() override;

    // The caller's job list (SetJobs, ExecWithJobs); the dialog neither
    // creates nor deletes jobs.
    QLabel* labelFile = nullptr;

    void FormCreate();
    void FormActivate() override;
    void btnStartClick() override;
    void btnCancelClick() override;
    void StringGrid1DblClick();
    void FormDestroy();

    int JobRowCount() const { return FJobCount; }
    int CopiedCount() const { return FCopied; }
    int ExpectedCount() const { return FExpected; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int FillJobGrid() override;
    void ShowCellFile();
    void runSend(TLoadFiles* job);
    void runReceive(TLoadFiles* job);
    void copyFailed(TLoadFiles* job, int errorCode, const QString& file, const QString& folder);
    // The link in the supplier's folder that stopped a copy: on the way to
    // either file, or the file itself.
    static QString linkOnTheWay(const QString& source, const QString& target);
    void folderFailed(TLoadFiles* job, const nofollow::Folder& folder);

    Ui::TLinkDisk* ui;
    int FCopied = 0;
    int FExpected = 0;
    // Links met in the supplier's folder: skipped, named at the end.
    QStringList FSkippedLinks;
    // Why each file that failed to go did not: named at the end.
    QStringList FNotSent;
};
