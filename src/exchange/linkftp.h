#pragma once
// The FTP exchange dialog: works a list of transfer jobs through against the
// supplier's FTP server. It uploads orders, letters and settings files and
// downloads the price list, documents, news, settings and program updates,
// unpacks what it received and applies each job's remote and local actions.
//
// Two roads lead to the server: the FTP component (FtpClient), whose calls
// wait in a local event loop so that the window stays alive and Cancel stops
// a transfer in flight, and, with [Connect] WinInet 1, the direct session
// TMyFTP, whose calls block. Both report to the same success and failure
// handlers with the component's command codes.
//
// The run ends with OK when every planned transfer succeeded or when the
// last row's transfer failed; a run that ends otherwise leaves the dialog
// open until the user cancels or closes it (Cancel).

#include "exchange/linkdialog.h"

#include <atomic>
#include <memory>

class DialLibrary;
class FtpClient;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class TMyFTP;

namespace Ui {
class TLinkFTP;
}

class TLinkFTP : public TLinkDialog {
    Q_OBJECT
public:
    explicit TLinkFTP(QWidget* owner = nullptr);
    ~TLinkFTP() override;

    // --- set by the caller before the dialog is shown ---
    // The job-list builder's answer: connect with [FTPModem] and dial up.
    bool FUseModem = false;
    // The caller's job list (SetJobs, ExecWithJobs); the dialog neither
    // creates nor deletes jobs.

    // --- read by the caller afterwards ---
    // JobCount(): the job rows.
    bool FLastOk = false; // the last transfer succeeded

    // --- controls (the grid, the memo, the status line and the start and
    // cancel buttons are the base's) ---
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLineEdit* LocalTxt = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* Timer1 = nullptr; // dial-up poll
    QTimer* Timer2 = nullptr; // automatic start
    // 0 job done, 1 job failed, 2 the remote file goes into the remote
    // archive folder, 3 the remote file is deleted.
    QList<QPixmap> ImageList1;
    // 0 ticked, 1 unticked, 2 ticked and locked.
    QList<QPixmap> ImageList2;
    FtpClient* NMFTP1 = nullptr;

    // --- settings, fixed at creation or at connecting ---
    bool FUseWinInet = false;
    bool FAutoStart = false;
    bool FCheckRemote = false;
    std::unique_ptr<TMyFTP> FMyFTP; // with FUseWinInet only
    QString FRootDir;
    QString FFallbackDir;

    // --- form handlers ---
    void FormCreate();
    void FormActivate() override;
    void FormDestroy();
    void btnStartClick() override;
    void btnCancelClick() override;
    void Timer2Timer();
    // A click on a cell of the grid (rows count from 0, as the jobs do).
    void StringGrid1Click(int row, int col);
    void StringGrid1DrawCell(QPainter* painter, int col, int row, const QRect& rect) override;

    // --- handlers of the FTP component (the direct road calls the last two) ---
    void NMFTP1Connect();
    void NMFTP1ConnectionFailed();
    void NMFTP1Disconnect();
    void NMFTP1HostResolved();
    void NMFTP1InvalidHost(bool& Handled);
    void NMFTP1ListItem(const QString& line);
    void NMFTP1PacketRecvd(qint64 bytes, qint64 total);
    void NMFTP1PacketSent(qint64 bytes, qint64 total);
    void NMFTP1Status(const QString& text);
    void NMFTP1TransactionStart();
    void NMFTP1TransactionStop();
    void NMFTP1Success(int command);
    void NMFTP1Failure(bool& Handled, int command);

    // --- own operations ---
    int FillJobGrid() override;
    void ConnectToServer();
    void RunJobs();
    // The absolute remote path of a folder below the remote root.
    QString MakeRemotePath(const QString& folder) const;
    static QString RemotePath(const QString& root, const QString& folder);
    void ChangeRemoteDir(const QString& folder);

    // --- modem dial-up (linkftp_dialup.cpp) ---
    // Loads the dial library and reads [Dialup]; run by the first activation
    // with FUseModem.
    void PrepareDialup();
    // Dials; true when the FTP connection may follow at once.
    bool Dial();
    // Ends a dial-up connection the program made.
    void HangUp();
    // The 500 ms poll that turns a reported connection into the run and a
    // busy line into a new dial.
    void Timer1Timer();
    // Hangs up, detaches the dial callback from the dialog and unloads the
    // dial library; run when the dialog is destroyed.
    void ReleaseDialup();
    // What the dial callback reported, on the GUI thread: the state's text
    // for the log and a status text (either may be empty).
    void DialStateReported(const QString& text, const QString& status, int serial);

    int FDialType = 0;     // 0 no dialling, 2 outside dialer, 3 dial library
    QString FEntryName;    // the phonebook entry dialled
    QString FPhone;        // the number dialled
    QString FDialUser;     // the dial-up user
    QString FDialPassword; // the dial-up password, unscrambled
    QString FDialDomain;   // the dial-up logon domain
    std::unique_ptr<DialLibrary> FDialLib;
    // Written by the dial callback, which may run on a thread of the dial
    // library; cleared by the poll before it acts.
    std::atomic<int> FConnected{0};
    std::atomic<int> FBusy{0};
    std::atomic<int> FAttempt{1}; // the dial attempt shown in the status
    // Counts the dials hung up: a text posted for an earlier dial is dropped.
    std::atomic<int> FDialSerial{0};

    // 0 none yet, 1 OK, 2 Cancel.
    int ModalResult() const { return FModalResult; }
    int ExpectedCount() const { return FExpected; }
    int DoneCount() const { return FDoneCount; }

public slots:
    void reject() override;

private:
    void setModalResult(int result);
    bool connectedToServer() const;
    void closeConnection();
    void runSendRow(TLoadFiles* job);
    void runReceiveRow(TLoadFiles* job);
    // Whether the file `name` of the current receive row may be fetched:
    // not when a file of this run took its place here (see PlaceFree).
    bool placeFree(const QString& name);
    void download(const QString& remoteName, const QString& localFile);
    // The check of an uploaded order and the local action of the sent
    // file; false when either failed, the server's copy then removed.
    // A copy that could not be removed leaves the file sent.
    bool finishSendRow();
    // Deletes the uploaded file on the server; false when it stays there.
    bool removeSentFile();
    void checkOrderSize();
    void showOrderSize();
    // The Part's warning of an order the server holds in another size;
    // with copyLeft, the copy could not be removed.
    void warnOrderNotSent(bool copyLeft);
    // Tells what the upload under way left at the server, where that is
    // more than its failure.
    void tellUploadOutcome();
    // Keeps for the next sends what the server showed of itself.
    void rememberServer();
    // The last command got nothing for the stall time, or no connection.
    bool serverUnreachable() const;
    // The reason of the last command's failure.
    QString lastReason() const;
    // The line is down: the rows from `from` on are not tried, and the run
    // ends naming what was not sent or received.
    void abandonRun(int from);
    void markRunRow();
    int rowStatus() const;
    void noteNotReceived();
    void endFailedRun();
    bool cancelled() const { return FModalResult == 2; }

    Ui::TLinkFTP* ui;
    int FModalResult = 0;
    bool FInFallback = false;
    // The last folder change reached the folder or the shared fallback.
    bool FDirOk = true;
    int FRunRow = 0; // the grid row of the transfer under way
    // The row under way: its transfers still to come after the current one,
    // and whether one of its transfers failed (the row is then failed
    // whatever came after).
    int FRowPending = 0;
    bool FRowFailed = false;

    // run state
    int FDirection = 2; // 0 only sends, 1 only receives, 2 both or none
    int FRemaining = 0;
    int FExpected = 0;
    int FDoneCount = 0;
    int FListCount = 0;
    int FListTotal = 0;
    bool FIsReceive = false;
    bool FIsOrder = false;
    int FRemoteAction = 0;
    QString FRemoteName;
    QString FLocalDir;  // the receive row's folder and the file under way,
    QString FLocalFile; // in this machine's form
    QString FRemoteArcDir;
    QString FReceiveMask;
    bool FSizeListing = false;
    QString FSendLocalFile;  // the file of the send row under way
    QString FSendName;       // its name on the server
    QString FOrderLocalFile; // the order file of the send row, in this machine's form
    QString FOrderName;
    qint64 FOrderLocalSize = -1;
    qint64 FOrderRemoteSize = -1; // -1: the server told no size
    bool FOrderCheckFailed = false; // the server could not be asked
    bool FUploading = false;        // an upload and its handlers run
    bool FSendUnsure = false;       // whether the file reached the server is not known
    // The server and account as connected to, and whether they are known
    // to refuse renaming.
    QString FServerHost;
    int FServerPort = 21;
    QString FServerUser;
    bool FRenameRefusalKept = false;
    // The run stopped because the server went silent; the files of send
    // rows it did not send then.
    bool FLineDown = false;
    QStringList FNotSent;

    QPixmap FArchiveMark, FDeleteMark;
    QPixmap FTickedMark, FUntickedMark, FLockedMark;
};

// What the exchange commands read from an FTP exchange.
struct LinkFtpResult {
    int modalResult = 2; // 1 OK, 2 Cancel
    int jobCount = 0;    // the dialog's job rows
    bool lastOk = false; // its last transfer succeeded
};

// Shows the FTP exchange dialog over the caller's jobs (owned by the main
// form, modal) and returns its results; the jobs stay the caller's.
LinkFtpResult RunLinkFtp(QList<TLoadFiles*>& jobs, bool useModem);
