#include "app/inikeys.h"
#include "exchange/linkhttp.h"

#include "app/mainform.h"
#include "app/scrambler.h"
#include "exchange/filehelpers.h"
#include "exchange/jobgrid.h"
#include "exchange/loadfiles.h"
#include "exchange/winehttp.h"
#include "platform/curlsession.h"
#include "platform/dialogs.h"
#include "platform/httpclient.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include "ui_linkhttp.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace {

constexpr int kStatusColumn = 3;

} // namespace

TLinkHTTP::TLinkHTTP(QWidget* owner) : QDialog(owner), ui(new Ui::TLinkHTTP)
{
    ui->setupUi(this);
    Label3 = ui->Label3;
    StringGrid1 = ui->StringGrid1;
    Label2 = ui->Label2;
    LocalTxt = ui->LocalTxt;
    Memo1 = ui->Memo1;
    StatusBar1 = ui->StatusBar1;
    btnStart = ui->btnStart;
    btnCancel = ui->btnCancel;
    BitBtn3 = ui->BitBtn3;
    ImageList1 = {JobStatusMark(true), JobStatusMark(false)};
    StringGrid1->setItemDelegate(new DrawCellDelegate(
        this, [this](QPainter* p, int col, int row, const QRect& rect) { StringGrid1DrawCell(p, col, row, rect); }));

    Timer2 = new QTimer(this);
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
    connect(NMHTTP1, &HttpClient::invalidHost, this, [this](bool* handled) { NMHTTP1InvalidHost(handled); });
    connect(NMHTTP1, &HttpClient::packetReceived, this, [this](qint64 n, qint64 total) { NMHTTP1PacketRecvd(n, total); });
    connect(NMHTTP1, &HttpClient::status, this, [this](const QString& text) { NMHTTP1Status(text); });
    connect(NMHTTP1, &HttpClient::success, this, [this](int cmd) { NMHTTP1Success(cmd); });

    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, &TLinkHTTP::reject);

    // A dialog border, centred on the desktop.
    dialogs::FixBorder(this);
    dialogs::CentreOnDesktop(this);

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
    FDoneCount = 0;
    FTotal = 0;
    FFirstActivate = true;
    FDoneMark = ImageList1.value(0);
    FFailedMark = ImageList1.value(1);
}

void TLinkHTTP::FormDestroy()
{
    FDoneMark = QPixmap();
    FFailedMark = QPixmap();
}

void TLinkHTTP::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (FFirstActivate)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TLinkHTTP::FormActivate()
{
    if (!FFirstActivate)
        return;
    FFirstActivate = false;
    if (FillJobGrid() == 0)
        btnStart->setEnabled(false);
    else if (FAutoStart)
        Timer2->start();
}

void TLinkHTTP::Timer2Timer()
{
    Timer2->stop();
    btnStartClick();
}

TLoadFiles* TLinkHTTP::JobAt(int row) const
{
    return JobOfRow(StringGrid1, row, FJobCount);
}

int TLinkHTTP::FillJobGrid()
{
    SetJobGridColumns(StringGrid1, JobGridHeaders(), {140, 240, 140, 36});
    StringGrid1->setRowCount(0);

    if (FJobs) {
        for (qsizetype i = 0; i < FJobs->size();) {
            TLoadFiles* job = FJobs->at(i);
            if (job->RemoteFile.contains(QLatin1Char('*'))) {
                // A mask cannot be fetched by GET. The job leaves the
                // caller's list, so it is deleted here.
                FJobs->removeAt(i);
                delete job;
                continue;
            }
            ++i;
            if (!job->RemoteDir.isEmpty() && !job->RemoteDir.endsWith(QLatin1Char('/')))
                job->RemoteDir += QLatin1Char('/');
            const int row = StringGrid1->rowCount();
            StringGrid1->insertRow(row);
            SetJobRow(StringGrid1, row, job, {job->Title, job->RemoteDir + job->RemoteFile, job->LocalDir, QString()});
        }
    }
    FJobCount = StringGrid1->rowCount();
    FTotal = FJobCount;
    if (FJobCount == 0) {
        if (NMHTTP1->Connected())
            NMHTTP1->Disconnect();
        msgbox::Application(QStringLiteral("Нет файлов для получения"), QStringLiteral("Информация"),
                            msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    }
    return FJobCount;
}

void TLinkHTTP::setStatusText(const QString& text)
{
    ShowStatusNow(StatusBar1, text);
}

void TLinkHTTP::ShowJobRow(int row)
{
    ShowGridRow(StringGrid1, row, 0, kStatusColumn);
}

void TLinkHTTP::btnStartClick()
{
    StatusBar1->clearMessage();
    btnStart->setEnabled(false);
    btnCancel->setEnabled(true);
    Memo1->clear();
    FReceiveLog.clear();
    RunJobs();
}

void TLinkHTTP::RunJobs()
{
    setStatusText(QStringLiteral("Инициализация ..."));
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

    QPointer<TLinkHTTP> self(this);
    FRunning = true;
    FCancelled = false;
    FRemaining = FJobCount;
    for (int row = 0; row < FJobCount && !FCancelled; ++row) {
        TLoadFiles* job = JobAt(row);
        FCurrentRow = row;
        --FRemaining;
        FLastOk = false;
        ShowJobRow(row);
        StringGrid1->viewport()->repaint();

        // What lies in the folder before the download.
        if (job->LocalAction == 2)
            CopyFilesByMask(job->LocalDir, job->LocalArcDir, QStringLiteral("*"), true);
        else if (job->LocalAction == 1)
            DeleteFilesByMask(job->LocalDir, QStringLiteral("*"));

        FRemoteFile = job->RemoteFile;
        FLocalDir = job->LocalDir;
        FUrl = job->RemoteDir + job->RemoteFile;
        // only the file's own name lands in the local folder
        const QString localFile = job->LocalDir + ExtractFileName(job->RemoteFile);
        LocalTxt->setText(localFile);
        setStatusText(QStringLiteral("Запрашиваем ") + FUrl);

        if (!FUseWinInet) {
            NMHTTP1->Body = NativePath(localFile);
            NMHTTP1->Get(FUrl);
            if (!self)
                return;
        } else if (HttpDownloadFile(FUrl, NativePath(localFile), Memo1, user, password)) {
            NMHTTP1Success(HttpClient::cmdGet);
        } else {
            NMHTTP1Failure(HttpClient::cmdGet);
        }
        job->Status = FLastOk ? 1 : 2;
        RepaintGridCell(StringGrid1, row, kStatusColumn);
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
        Memo1->setPlainText(NMHTTP1->Header);
    FReceiveLog += QStringLiteral("Файл ") + FRemoteFile + QStringLiteral(" принят\n");
    UnpackArchive(LocalTxt->text(), FLocalDir);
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
            RepaintGridCell(StringGrid1, FCurrentRow, kStatusColumn);
        }
    }
    if (FRemaining != 0 || FDoneCount + FFailCount < FTotal)
        return;
    btnStart->setEnabled(false);
    btnCancel->setEnabled(false);
    if (FDoneCount + FFailCount != FTotal)
        return;
    QString text;
    if (FDoneCount > 0)
        text += QStringLiteral("Приём %1 файлов успешно завершен.\r\n").arg(FDoneCount);
    if (FFailCount > 0)
        text += QStringLiteral("Не найдено файлов : %1\r\n").arg(FFailCount);
    text += QStringLiteral("Не забудьте отключиться от Интернета.");
    msgbox::Application(text, QStringLiteral("Информация"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    done(QDialog::Accepted);
}

void TLinkHTTP::btnCancelClick()
{
    btnCancel->setEnabled(false);
    // The run stops: the transfer in flight is aborted and no further row
    // starts.
    FCancelled = true;
    if (!FUseWinInet)
        NMHTTP1->Abort();
    btnStart->setEnabled(true);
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

void TLinkHTTP::StringGrid1DrawCell(QPainter* painter, int col, int row, const QRect& rect)
{
    if (FJobCount == 0 || col != kStatusColumn)
        return;
    if (const TLoadFiles* job = JobAt(row))
        DrawJobStatus(painter, rect.left() + 8, rect.top() + 1, job->Status, FDoneMark, FFailedMark);
}

void TLinkHTTP::NMHTTP1Connect()
{
    setStatusText(QStringLiteral("Подключение установлено"));
    btnCancel->setEnabled(true);
}

void TLinkHTTP::NMHTTP1ConnectionFailed()
{
    setStatusText(QStringLiteral("Подключение не может быть установлено"));
}

void TLinkHTTP::NMHTTP1Disconnect()
{
    setStatusText(QStringLiteral("Отключение"));
    btnCancel->setEnabled(true);
}

void TLinkHTTP::NMHTTP1HostResolved()
{
    setStatusText(QStringLiteral("Удаленный адрес разрешен"));
}

void TLinkHTTP::NMHTTP1InvalidHost(bool* handled)
{
    QString host;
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

int RunLinkHttp(QList<TLoadFiles*>& jobs)
{
    TLinkHTTP dialog(MainForm);
    dialog.FJobs = &jobs;
    return dialogs::ExecModal(&dialog) == QDialog::Accepted ? 1 : 2;
}
