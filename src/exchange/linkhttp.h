#pragma once
// The Web exchange dialog: receives files from the supplier's Web server.
// Each job becomes one HTTP GET of its Web folder followed by its file name;
// jobs whose file name is a mask cannot be fetched that way and are dropped.
// The GET goes through the HTTP component, or, with [Connect] WinInet set,
// through the direct road (HttpDownloadFile), which blocks the window while
// it runs. Both go through the proxy of the local network when [Proxy] sets
// one. A received ".zip" or ".rar" archive is unpacked into the job's folder.
//
// A run ends with a summary and OK; Cancel (or closing the window) stops the
// run and closes with Cancel. Either way the receive log is shown on closing.

#include "exchange/linkdialog.h"

#include <QString>

class HttpClient;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace Ui {
class TLinkHTTP;
}

class TLinkHTTP : public TLinkDialog {
    Q_OBJECT
public:
    explicit TLinkHTTP(QWidget* owner = nullptr);
    ~TLinkHTTP() override;

    // The caller's job list (SetJobs, ExecWithJobs). The dialog takes masked
    // jobs out of it and deletes them; the caller deletes the others.
    // Memo(): the direct road's log, or the component's header file name.

    QLabel* Label2 = nullptr;
    QLineEdit* LocalTxt = nullptr;
    QPushButton* BitBtn3 = nullptr;
    // Starts the run by itself with [Connect] AutoStart.
    QTimer* Timer2 = nullptr;
    HttpClient* NMHTTP1 = nullptr;

    int FTotal = 0;      // answers expected
    int FRemaining = 0;  // rows not yet started
    int FDoneCount = 0;  // files received
    int FFailCount = 0;  // files not received
    int FUnpackFailed = 0; // archives received but not unpacked
    bool FLastOk = false;
    bool FUseWinInet = false;
    bool FAutoStart = false;
    QString FRemoteFile;
    QString FLocalDir;  // the job's folder and the file under way, in this
    QString FLocalFile; // machine's form
    QString FUrl;
    // One line per file, each ended by a line feed.
    QString FReceiveLog;

    void FormCreate();
    void FormActivate() override;
    // Shows the receive log; runs once, when the dialog closes.
    void FormClose();
    void FormDestroy();
    void btnStartClick() override;
    void btnCancelClick() override;
    void Timer2Timer();

    void NMHTTP1Connect();
    void NMHTTP1ConnectionFailed();
    void NMHTTP1Disconnect();
    void NMHTTP1Failure(int cmd);
    void NMHTTP1HostResolved();
    void NMHTTP1InvalidHost(bool* handled);
    void NMHTTP1PacketRecvd(qint64 bytes, qint64 total);
    void NMHTTP1Status(const QString& text);
    void NMHTTP1Success(int cmd);

public slots:
    void done(int result) override;
    void reject() override;

private:
    int FillJobGrid() override;
    void RunJobs();
    void completionTest();

    Ui::TLinkHTTP* ui;
    bool FCancelled = false;
    bool FClosed = false;
    int FCurrentRow = -1;
};

// The Web dialog for a receive: created with the main form as owner, shown
// modally with the caller's jobs. 1 when its run ended (OK), 2 when it was
// cancelled or closed.
int RunLinkHttp(QList<TLoadFiles*>& jobs);
