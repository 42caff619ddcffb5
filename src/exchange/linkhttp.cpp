/*
 * Receives files over HTTP for the rows of a job grid, one GET per row. Start runs the rows in
 * order and fetches each URL either through the HttpClient component, whose signals the
 * constructor wires to the NMHTTP1 handlers, or through HttpDownloadFile, as the INI's WinInet
 * setting chooses. Both roads end in NMHTTP1Success or NMHTTP1Failure. These unpack the file and
 * bump one of three counters, then call completionTest, which shows the summary once the last row
 * has run and the counters add up to FTotal. Closing through done() shows the collected receive
 * log once.
 */
#include "exchange/linkhttp.h"
#include "settings/inikeys.h"

#include "platform/filehelpers.h"
#include "exchange/jobgrid.h"
#include "exchange/loadfiles.h"
#include "exchange/winehttp.h"
#include "platform/curlsession.h"
#include "platform/dialogs.h"
#include "platform/httpclient.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "settings/scrambler.h"
#include "settings/shell.h"
#include "settings/workspacefiles.h"

#include "ui_linkhttp.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace {

constexpr int kStatusColumn = 3;

} // namespace

// The status column is index 3, the fourth grid column, whose text FillJobGrid leaves empty so it
// can carry the row's status mark.
TLinkHTTP::TLinkHTTP(QWidget* owner) : TLinkDialog(owner, 0, kStatusColumn), ui(new Ui::TLinkHTTP)
{
    ui->setupUi(this);
    SetUpJobDialog(ui);
    Label2 = ui->Label2;
    LocalTxt = ui->LocalTxt;
    BitBtn3 = ui->BitBtn3;

    Timer2 = new QTimer(this);
    // The timer only delays the automatic start; Timer2Timer stops it first, so it fires once per
    // start.
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

    NMHTTP1 = new HttpClient(this);
    NMHTTP1->Body = QStringLiteral("Default.htm");
    NMHTTP1->Header = QStringLiteral("Head.txt");
    connect(NMHTTP1, &HttpClient::connected, this, [this] { NMHTTP1Connect(); });
    connect(NMHTTP1, &HttpClient::connectionFailed, this, [this] { NMHTTP1ConnectionFailed(); });
    connect(NMHTTP1, &HttpClient::disconnected, this, [this] { NMHTTP1Disconnect(); });
    connect(NMHTTP1, &HttpClient::failure, this, [this](int cmd) { NMHTTP1Failure(cmd); });
    connect(NMHTTP1, &HttpClient::hostResolved, this, [this] { NMHTTP1HostResolved(); });
    // The handler gets a pointer to the component's flag and sets it only when the user supplies
    // another host.
    connect(NMHTTP1, &HttpClient::invalidHost, this, [this](bool* handled) { NMHTTP1InvalidHost(handled); });
    connect(NMHTTP1, &HttpClient::packetReceived, this, [this](qint64 n, qint64 total) { NMHTTP1PacketRecvd(n, total); });
    connect(NMHTTP1, &HttpClient::status, this, [this](const QString& text) { NMHTTP1Status(text); });
    connect(NMHTTP1, &HttpClient::success, this, [this](int cmd) { NMHTTP1Success(cmd); });

    // The close button goes through reject, which turns a close during a run into Cancel.
    connect(BitBtn3, &QPushButton::clicked, this, &TLinkHTTP::reject);

    // centred on the desktop
    dialogs::CentreOnDesktop(this);

    // FormCreate runs after setupUi and the component setup, so its INI reads and status marks
    // find the widgets in place.
    FormCreate();
}

TLinkHTTP::~TLinkHTTP()
{
    FormDestroy();
    delete ui;
}

void TLinkHTTP::FormCreate()
{
    TIniFile ini(IniPath);
    FUseWinInet = inikeys::Read(ini, inikeys::ConnectWinInet);
    FAutoStart = inikeys::Read(ini, inikeys::ConnectAutoStart);
    FFailCount = 0;
    FUnpackFailed = 0;
    FDoneCount = 0;
    FTotal = 0;
    FFirstActivate = true;
    TakeStatusMarks();
}

void TLinkHTTP::FormDestroy()
{
    ReleaseStatusMarks();
}

void TLinkHTTP::FormActivate()
{
    // Autostart needs both a true result from ActivateJobGrid and the INI flag; the start is
    // deferred through the timer rather than called from activation.
    if (ActivateJobGrid() && FAutoStart)
        Timer2->start();
}

void TLinkHTTP::Timer2Timer()
{
    Timer2->stop();
    btnStartClick();
}

int TLinkHTTP::FillJobGrid()
{
    if (Jobs()) {
        // The index advances only for a kept job, so removing one does not skip the job that
        // slides into its place: masks at 0 and 1 are both removed at index 0.
        for (qsizetype i = 0; i < Jobs()->size();) {
            TLoadFiles* job = Jobs()->at(i);
            if (job->RemoteFile.contains(QLatin1Char('*'))) {
                // A mask cannot be fetched by GET. The job leaves the
                // caller's list, so it is deleted here.
                Jobs()->removeAt(i);
                delete job;
                continue;
            }
            ++i;
            // The trailing slash lets FUrl be formed by plain concatenation: a folder "d" and the
            // file "a.zip" give "d/a.zip", not "da.zip".
            if (!job->RemoteDir.isEmpty() && !job->RemoteDir.endsWith(QLatin1Char('/')))
                job->RemoteDir += QLatin1Char('/');
        }
    }
    // "Прим." needs the remark column a few pixels wider than the layout's 34
    // in this desktop's fonts
    FillJobRows(JobGridHeaders(), {140, 240, 140, 36}, [](TLoadFiles* job) {
        return QStringList{job->Title, job->RemoteDir + job->RemoteFile, job->LocalDir.Text(), QString()};
    });
    // FTotal stays fixed at the grid's row count; completionTest compares the three counters
    // against it.
    FTotal = FJobCount;
    // With no rows left, the component is disconnected and the user is told; the caller gets 0.
    if (FJobCount == 0) {
        if (NMHTTP1->Connected())
            NMHTTP1->Disconnect();
        ShowInformation(QStringLiteral("Нет файлов для получения"));
    }
    return FJobCount;
}

void TLinkHTTP::btnStartClick()
{
    ShowRunStarting();
    FReceiveLog.clear();
    RunJobs();
}

void TLinkHTTP::RunJobs()
{
    setStatusText(QStringLiteral("Инициализация ..."));
    // These proxy credentials reach only HttpDownloadFile; the component takes all its proxy
    // settings from PreconfiguredProxy.
    QString user, password;
    {
        TIniFile ini(IniPath);
        user = inikeys::Read(ini, inikeys::ProxyUser);
        password = UnscramblePassword(inikeys::Read(ini, inikeys::ProxyPassword));
    }
    // The component goes the same way as the direct road: through the proxy
    // of the local network when there is one, else the desktop's.
    const ProxySettings proxy = PreconfiguredProxy();
    NMHTTP1->Proxy = proxy.host;
    NMHTTP1->ProxyPort = proxy.port;
    NMHTTP1->ProxyUser = proxy.user;
    NMHTTP1->ProxyPassword = proxy.password;
    NMHTTP1->ProxyFromEnvironment = proxy.fromEnvironment;

    // Get can return after the dialog is gone; the guard stops the loop before it touches any
    // member.
    QPointer<TLinkHTTP> self(this);
    FRunning = true;
    FCancelled = false;
    FRemaining = FJobCount;
    for (int row = 0; row < FJobCount && !FCancelled; ++row) {
        TLoadFiles* job = JobAt(row);
        FCurrentRow = row;
        // FRemaining drops before the row runs, so during the last row it is already 0 and
        // completionTest knows the run is ending.
        --FRemaining;
        FLastOk = false;
        ShowJobRow(row);
        JobGrid()->viewport()->repaint();

        // What lies in the folder before the download.
        ClearLocalFolder(job);

        FRemoteFile = job->RemoteFile;
        FLocalDir = job->LocalDir.Text();
        FUrl = job->RemoteDir + job->RemoteFile;
        // only the file's own name lands in the local folder
        const QString localFile = job->LocalDir.Text() + ExtractFileName(job->RemoteFile);
        LocalTxt->setText(localFile);
        FLocalFile = NativePath(localFile);
        setStatusText(QStringLiteral("Запрашиваем ") + FUrl);

        if (!FUseWinInet) {
            NMHTTP1->Body = FLocalFile;
            NMHTTP1->Get(FUrl);
            if (!self)
                return;
        } else if (HttpDownloadFile(FUrl, FLocalFile, Memo(), user, password)) {
            NMHTTP1Success(HttpClient::cmdGet);
        } else {
            NMHTTP1Failure(HttpClient::cmdGet);
        }
        // Every row gets its mark here; completionTest has already marked the last row before
        // showing the summary.
        job->Status = FLastOk ? 1 : 2;
        redrawStatusCell(row);
    }
    FRunning = false;
}

void TLinkHTTP::NMHTTP1Success(int cmd)
{
    if (cmd != HttpClient::cmdGet) {
        setStatusText(HttpClient::CommandName(cmd) + QStringLiteral(" -- успешно"));
        return;
    }
    ++FDoneCount;
    FLastOk = true;
    setStatusText(QStringLiteral("Операция копирования файла прошла успешно"));
    if (!FUseWinInet)
        Memo()->setPlainText(NMHTTP1->Header);
    // An archive that could not be unpacked counts as not received.
    QPointer<TLinkHTTP> self(this);
    // Unpacking works on local paths and can outlive the dialog, hence the check after it.
    const TUnpacking unpacking = UnpackReceived(LocalPath(FLocalFile), LocalPath(FLocalDir));
    if (!self)
        return;
    // A whole or partial unpack counts as received; only a failed one moves the file from
    // FDoneCount to FUnpackFailed, so the three counters still sum to the files tried.
    if (unpacking.How != TUnpacked::Not) {
        FReceiveLog += QStringLiteral("Файл ") + FRemoteFile + QStringLiteral(" принят\n");
    } else {
        --FDoneCount;
        ++FUnpackFailed;
        FLastOk = false;
        FNotReceived << QStringLiteral("%1 (%2)").arg(ExtractFileName(FLocalFile), unpacking.Why);
        FReceiveLog += QStringLiteral("Файл %1 не распакован: %2\n").arg(FRemoteFile, unpacking.Why);
    }
    completionTest();
}

void TLinkHTTP::NMHTTP1Failure(int cmd)
{
    if (cmd != HttpClient::cmdGet) {
        setStatusText(HttpClient::CommandName(cmd) + QStringLiteral(" -- неудача"));
        return;
    }
    setStatusText(QStringLiteral("Get -- неудача"));
    ++FFailCount;
    FReceiveLog += QStringLiteral("Файл ") + FRemoteFile + QStringLiteral(" не найден\n");
    completionTest();
}

void TLinkHTTP::completionTest()
{
    if (FRemaining == 0) {
        if (TLoadFiles* job = JobAt(FCurrentRow)) {
            job->Status = FLastOk ? 1 : 2;
            redrawStatusCell(FCurrentRow);
        }
    }
    // The summary needs both the last row and enough outcomes: with 3 rows, 2 done and 1 not found
    // give 3 and the summary shows.
    if (FRemaining != 0 || FDoneCount + FFailCount + FUnpackFailed < FTotal)
        return;
    ShowRunEnded();
    // A sum above FTotal only ends the run, with no summary text.
    if (FDoneCount + FFailCount + FUnpackFailed != FTotal)
        return;
    QString text;
    if (FDoneCount > 0)
        text += QStringLiteral("Приём %1 файлов успешно завершен.\r\n").arg(FDoneCount);
    if (FFailCount > 0)
        text += QStringLiteral("Не найдено файлов : %1\r\n").arg(FFailCount);
    if (!FNotReceived.isEmpty())
        text += NotReceivedText(FNotReceived) + QStringLiteral("\r\n");
    text += QStringLiteral("Не забудьте отключиться от Интернета.");
    ShowInformation(text);
    // Accepting goes through the overridden done, which then shows the receive log.
    done(QDialog::Accepted);
}

void TLinkHTTP::btnCancelClick()
{
    CancelButton()->setEnabled(false);
    // The run stops: the transfer in flight (or the unpack) is aborted and
    // no further row starts.
    FCancelled = true;
    StopLongWork();
    if (!FUseWinInet)
        NMHTTP1->Abort();
    StartButton()->setEnabled(true);
    done(QDialog::Rejected);
}

void TLinkHTTP::reject()
{
    // Closing the window during a run cancels it first.
    if (FRunning && !FCancelled) {
        btnCancelClick();
        return;
    }
    QDialog::reject();
}

void TLinkHTTP::done(int result)
{
    QDialog::done(result);
    // FClosed makes the log show only once, even when done runs twice, as with Cancel followed by
    // a close.
    if (!FClosed) {
        FClosed = true;
        FormClose();
    }
}

void TLinkHTTP::FormClose()
{
    if (!FReceiveLog.isEmpty())
        msgbox::Application(FReceiveLog, QStringLiteral("Протокол загрузки"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
}

void TLinkHTTP::NMHTTP1Connect()
{
    ShowConnected();
}

void TLinkHTTP::NMHTTP1ConnectionFailed()
{
    ShowConnectionFailed();
}

void TLinkHTTP::NMHTTP1Disconnect()
{
    ShowDisconnected();
}

void TLinkHTTP::NMHTTP1HostResolved()
{
    ShowHostResolved();
}

void TLinkHTTP::NMHTTP1InvalidHost(bool* handled)
{
    QString host;
    // The query starts with an empty host; if the user cancels it, the flag keeps the value it
    // came with.
    if (dialogs::InputQuery(QStringLiteral("Неверный адрес"), QStringLiteral("Пожалуйста, введите другой адрес"), host)) {
        NMHTTP1->Host = host;
        *handled = true;
    }
}

void TLinkHTTP::NMHTTP1PacketRecvd(qint64 bytes, qint64 total)
{
    setStatusText(QStringLiteral("%1 байт из %2 получено").arg(bytes).arg(total));
}

void TLinkHTTP::NMHTTP1Status(const QString& text)
{
    setStatusText(QStringLiteral("Состояние : ") + text);
}

// The dialog runs with the shell window as owner; the result is whatever ExecWithJobs returns, and
// masked jobs may have been removed from and deleted out of jobs.
int RunLinkHttp(QList<TLoadFiles*>& jobs)
{
    TLinkHTTP dialog(ShellWindow());
    return dialog.ExecWithJobs(jobs);
}
