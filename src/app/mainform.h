#pragma once
// The main window: an MDI frame whose menu reaches every command. Its
// creation and first activation carry the start-up sequence; its
// destruction starts the updater when a newer version has been announced.

#include "platform/dialogs.h"
#include "settings/shell.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class QAction;
class QIcon;
class QImage;
class QLabel;
class QPainter;
class QStatusBar;
class TIniFile;
class TMdiClient;
class TLoadFiles;

namespace Ui {
class TMainForm;
}

class TMainForm;
// The main form in use.
extern TMainForm* MainForm;

// Takes the workspace (the current folder) for this run. False, the user
// told, when another running program works in it: this run must end. A
// folder that cannot be locked at all (a file system without locks) is
// worked in as before.
bool TakeWorkspace();

// What the user is told when an update brings an updater that this system
// cannot start.
QString UpdaterCannotRunText();

class TMainForm : public QMainWindow, public TShell {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    // ---- members other windows use -------------------------------------
    QStatusBar* StatusLine = nullptr;
    TMdiClient* MdiArea = nullptr;
    dialogs::TOpenDialog OpenDialog1;

    QAction* SettingItem = nullptr;
    QAction* NewStockItem = nullptr;
    QAction* NewStockInternetItem = nullptr;
    QAction* NewStockFTPInetItem = nullptr;
    QAction* NewStockModemItem = nullptr;
    QAction* NewStockDiskItem = nullptr;
    QAction* StockListItem = nullptr;
    QAction* MailItem = nullptr;
    QAction* SendMailItem = nullptr;
    QAction* SendFTPInetItem = nullptr;
    QAction* SendModemItem = nullptr;
    QAction* SendDiskItem = nullptr;
    QAction* DocsItem = nullptr;
    QAction* InetDocsGetItem = nullptr;
    QAction* FTPInetDocsGetItem = nullptr;
    QAction* FTPModemDocsGetItem = nullptr;
    QAction* DiskDocsGetItem = nullptr;
    QAction* DocsShowItem = nullptr;
    QAction* NewsItem = nullptr;
    QAction* SendLetterItem = nullptr;
    QAction* UpdateItem = nullptr;
    QAction* ArchItem = nullptr;
    QAction* ArchiveItem = nullptr;
    QAction* IzvArchiveItem = nullptr;
    QAction* HelpMenu = nullptr;
    QAction* HelpFileItem = nullptr;
    QAction* HelpAboutItem = nullptr;
    QAction* ExitItem = nullptr;

    // The last successful login gave administrator rights.
    bool FAdmin = false;
    // The file that the next news viewer shows.
    QString FNewsFile;

    // Shows a window as a child of the frame.
    void AddMdiChild(QWidget* child);

    // ---- what the subsystems ask of it ---------------------------------------
    QWidget* Window() override;
    QStatusBar* StatusBar() override;
    void EnableCommand(ShellCommand command, bool enabled) override;

    // ---- start-up and the window ----------------------------------------
    void FormCreate();
    void FormActivate();
    void FormPaint(QPainter& painter);
    void FormDestroy();
    void ShowHint(const QString& hint);
    int GetEnrolStage();
    void SetLinkMenu();
    // The program-folder check, writing through the start-up's INI object.
    void CheckMainDir(TIniFile& ini);
    // The kinds that the start-up receive asks for.
    unsigned StartupReceiveKinds() const;

    // ---- login ------------------------------------------------------------
    bool LoginFailed();

    // ---- main-menu commands -------------------------------------------------
    void SettingItemClick();
    void StockListItemClick();
    void HelpFileItemClick();
    void HelpAbout();
    void DocsShowItemClick();
    void NewsItemClick();
    void ArchiveItemClick();
    void IzvArchiveItemClick();
    void ExitItemClick();
    // Creates the order form and, when restoreFile is not empty, reopens that
    // order file in it.
    void OpenOrderForm(const QString& restoreFile) override;

    // ---- enrolment ----------------------------------------------------------
    // Step 1 (firm details); true when its dialog closed with OK.
    bool EnrolStep1();
    // Step 2 (the supplier's codes, the account, the sender's settings file).
    void EnrolStep2();

    // ---- exchange -----------------------------------------------------------
    // Appends the jobs of the kinds on a channel (-1: the configured ones);
    // true when a modem connection is needed.
    bool BuildJobList(QList<TLoadFiles*>& jobs, unsigned kinds, int channel, const QStringList* files);
    void ReceiveFiles(unsigned kinds);
    bool IsFileFresh(const QString& fileName, qint64 oldAge);
    // Sends the orders chosen in the order choice over channel 1, 2 or 3 and
    // returns the modal result of the last dialog shown. unsent, when given,
    // receives the chosen order files that did not reach the supplier: their
    // upload failed, was not done or was taken back (the file could not leave
    // the order folder), or the channel has no dialog. Once the dialog ran,
    // the user is told which orders stayed behind.
    int SendOrders(int channel, QStringList* unsent = nullptr) override;
    void DistributeDocs() override;
    // Start-up: what a killed run left half done in the exchange is
    // completed or told: refusals and notices received but not yet moved
    // into their folders go there, and orders whose send was cut short are
    // named to the user.
    void RecoverInterruptedWork();

    void NewStockInternetItemClick();
    void NewStockFTPInetItemClick();
    void NewStockModemItemClick();
    void NewStockDiskItemClick();
    void SendMailItemClick();
    void SendFTPInetItemClick();
    void SendModemItemClick();
    void SendDiskItemClick();
    void InetDocsGetItemClick();
    void FTPInetDocsGetItemClick();
    void FTPModemDocsGetItemClick();
    void DiskDocsGetItemClick();
    void SendLetterItemClick();
    void UpdateItemClick();

    // ---- state, read by tests ----------------------------------------------
    int EnrolStage() const { return FEnrolStage; }
    bool ShowLastPending() const { return FShowLast; }
    bool LoginWasRefused() const { return FLoginFailed; }
    bool FirstActivationPending() const { return FFirstActivate; }

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void bindMenu();
    void connectCommands();
    void setLinkMenu(const TIniFile& ini);
    // The end of the run, once: the updater (FormDestroy).
    void endRun();
    // After a receive of the update: the updater moved from the update
    // folder into the program folder, and the restart asked for.
    void HandOverUpdater(const QString& updateDir, const QString& mainDir);

    Ui::TMainForm* ui;
    bool FFirstActivate = true;
    bool FLoginFailed = false;
    int FEnrolStage = 0;
    bool FShowLast = false;
    bool FRunEnded = false;
};
