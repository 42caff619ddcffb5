/*
 * Builds and drives the FTP exchange dialog's window. The constructor draws the grid and button
 * images in code, wires the FTP component's signals and both timers to the handlers, and then
 * reads the settings in FormCreate. FormActivate fills nothing itself: it goes on only when
 * ActivateJobGrid succeeds, then prepares the dial-up with FUseModem and arms the automatic start.
 * In the grid, a click toggles a job's tick unless the job is locked, and the remark column shows
 * the remote action and the job status. Most component events only change the status text.
 * RunLinkFtp creates the dialog, runs it over the caller's jobs, copies out the results and
 * deletes it.
 */
#include "linkftp.h"

#include "exchange/jobgrid.h"
#include "exchange/loadfiles.h"
#include "exchange/winehttp.h"
#include "platform/diallibrary.h"
#include "platform/dialogs.h"
#include "platform/ftpclient.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "settings/inikeys.h"
#include "settings/shell.h"
#include "settings/workspacefiles.h"

#include "ui_linkftp.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTimer>

namespace {

// The tick column is first and the remark column fifth; these indexes must match the order of the
// cells and widths that FillJobGrid builds.
constexpr int kTickColumn = 0;
constexpr int kRemarkColumn = 4;
// All marks are 16x16. The status mark in the remark column starts this width plus 2 pixels in,
// after the slot for the action mark.
constexpr int kImageSize = 16;

// The pixmap is transparent, so only what each painter draws shows over the cell.
QPixmap blankImage()
{
    QPixmap pm(kImageSize, kImageSize);
    pm.fill(Qt::transparent);
    return pm;
}

// A box with an arrow going into it: the file moves into the archive folder.
QPixmap archiveMark()
{
    QPixmap pm = blankImage();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 80, 20), 1.2));
    p.setBrush(QColor(235, 200, 120));
    p.drawRect(QRectF(1.5, 8.5, 13, 6));
    QPen arrow(QColor(0, 70, 170), 2);
    arrow.setCapStyle(Qt::RoundCap);
    p.setPen(arrow);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 9));
    p.drawLine(QPointF(5, 6.5), QPointF(8, 9.5));
    p.drawLine(QPointF(11, 6.5), QPointF(8, 9.5));
    return pm;
}

// A waste bin: the file is deleted.
QPixmap deleteMark()
{
    QPixmap pm = blankImage();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1.2));
    p.setBrush(QColor(200, 200, 200));
    QPainterPath bin;
    bin.moveTo(3.5, 4.5);
    bin.lineTo(12.5, 4.5);
    bin.lineTo(11.5, 14.5);
    bin.lineTo(4.5, 14.5);
    bin.closeSubpath();
    p.drawPath(bin);
    p.drawLine(QPointF(2, 3), QPointF(14, 3));
    p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
    p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 12.5));
    p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
    return pm;
}

// A check box as the style draws it; a locked one is drawn disabled.
QPixmap checkMark(const QWidget* widget, bool checked, bool enabled)
{
    QPixmap pm = blankImage();
    QPainter p(&pm);
    QStyleOptionButton opt;
    opt.initFrom(widget);
    const QStyle* style = widget->style();
    // The style's indicator size is capped at 16 and centred; a 13-pixel indicator starts at (16 -
    // 13) / 2 = 1 on each axis.
    const int w = qMin(kImageSize, style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, widget));
    const int h = qMin(kImageSize, style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, widget));
    opt.rect = QRect((kImageSize - w) / 2, (kImageSize - h) / 2, w, h);
    // A locked job's mark gets no State_Enabled and takes the Disabled colour group, so it looks
    // greyed.
    opt.state = (checked ? QStyle::State_On : QStyle::State_Off) | QStyle::State_Active;
    if (enabled)
        opt.state |= QStyle::State_Enabled;
    else
        opt.palette.setCurrentColorGroup(QPalette::Disabled);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, widget);
    return pm;
}

} // namespace

TLinkFTP::TLinkFTP(QWidget* owner) : TLinkDialog(owner, 1, kRemarkColumn), ui(new Ui::TLinkFTP)
{
    ui->setupUi(this);
    SetUpJobDialog(ui);
    Label1 = ui->Label1;
    Label2 = ui->Label2;
    ListBox1 = ui->ListBox1;
    LocalTxt = ui->LocalTxt;
    btnClose = ui->btnClose;

    ImageList1 << archiveMark() << deleteMark();
    // The order is ticked, unticked, ticked-and-locked; FormCreate reads them by indexes 0, 1 and
    // 2.
    ImageList2 = {checkMark(JobGrid(), true, true), checkMark(JobGrid(), false, true),
                  checkMark(JobGrid(), true, false)};
    StartButton()->setIcon(ImageList1[0]);
    CancelButton()->setIcon(ImageList1[1]);
    btnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // Timer1, the dial-up poll, starts at the end of the constructor and runs for the dialog's
    // whole life. Timer2 starts only in FormActivate with FAutoStart.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

    // The component: port 21, no parsed listings, active transfers until the
    // settings say otherwise.
    NMFTP1 = new FtpClient(this);
    NMFTP1->Port = 21;
    NMFTP1->ParseList = false;
    NMFTP1->Passive = false;
    connect(NMFTP1, &FtpClient::connected, this, [this] { NMFTP1Connect(); });
    connect(NMFTP1, &FtpClient::connectionFailed, this, [this] { NMFTP1ConnectionFailed(); });
    connect(NMFTP1, &FtpClient::disconnected, this, [this] { NMFTP1Disconnect(); });
    connect(NMFTP1, &FtpClient::hostResolved, this, [this] { NMFTP1HostResolved(); });
    // The signal passes a pointer to the flag, and the handler writes to it through a reference.
    connect(NMFTP1, &FtpClient::invalidHost, this, [this](bool* handled) { NMFTP1InvalidHost(*handled); });
    connect(NMFTP1, &FtpClient::listItem, this, [this](const QString& line) { NMFTP1ListItem(line); });
    connect(NMFTP1, &FtpClient::packetReceived, this, [this](qint64 n, qint64 t) { NMFTP1PacketRecvd(n, t); });
    connect(NMFTP1, &FtpClient::packetSent, this, [this](qint64 n, qint64 t) { NMFTP1PacketSent(n, t); });
    connect(NMFTP1, &FtpClient::status, this, [this](const QString& text) { NMFTP1Status(text); });
    connect(NMFTP1, &FtpClient::transactionStart, this, [this] { NMFTP1TransactionStart(); });
    connect(NMFTP1, &FtpClient::transactionStop, this, [this] { NMFTP1TransactionStop(); });
    connect(NMFTP1, &FtpClient::success, this, [this](int command) { NMFTP1Success(command); });
    connect(NMFTP1, &FtpClient::failure, this, [this](bool* handled, int command) { NMFTP1Failure(*handled, command); });

    // The close button goes through reject, the same overridden path that Cancel takes.
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(JobGrid(), &QTableWidget::cellClicked, this, [this](int row, int col) { StringGrid1Click(row, col); });

    // FormCreate runs after the image lists and the component exist, because it copies marks out
    // of those lists.
    FormCreate();
    Timer1->start();
}

TLinkFTP::~TLinkFTP()
{
    FormDestroy();
    delete ui;
}

void TLinkFTP::FormCreate()
{
    TIniFile ini(IniPath);
    FUseWinInet = inikeys::Read(ini, inikeys::ConnectWinInet);
    FAutoStart = inikeys::Read(ini, inikeys::ConnectAutoStart);
    FCheckRemote = inikeys::Read(ini, inikeys::OrderCheckRemote);
    // FMyFTP exists only with the WinInet setting, so any use of it must test it first, as
    // FormDestroy does.
    if (FUseWinInet)
        FMyFTP = std::make_unique<TMyFTP>(Memo());
    FDoneCount = 0;
    FExpected = 0;
    FFirstActivate = true;
    TakeStatusMarks();
    // QList::value returns an empty pixmap for an index that is out of range, so a missing mark
    // draws nothing instead of failing.
    FArchiveMark = ImageList1.value(2);
    FDeleteMark = ImageList1.value(3);
    FTickedMark = ImageList2.value(0);
    FUntickedMark = ImageList2.value(1);
    FLockedMark = ImageList2.value(2);
}

void TLinkFTP::FormDestroy()
{
    // The dial-up is released before the session closes. The destructor calls FormDestroy before
    // ui is deleted.
    ReleaseDialup();
    if (FMyFTP) {
        FMyFTP->CloseConnection();
        FMyFTP->CloseSession();
    }
    FMyFTP.reset();
    ReleaseStatusMarks();
    FArchiveMark = FDeleteMark = QPixmap();
    FTickedMark = FUntickedMark = FLockedMark = QPixmap();
}

void TLinkFTP::FormActivate()
{
    if (!ActivateJobGrid())
        return;
    // A dial-up is prepared only when the caller asked for the modem; automatic start follows
    // either way.
    if (FUseModem)
        PrepareDialup();
    if (FAutoStart)
        Timer2->start();
}

void TLinkFTP::Timer2Timer()
{
    // The timer is stopped first so that it fires once. The component's calls wait in a local
    // event loop, and a timer still running would fire again inside it.
    Timer2->stop();
    btnStartClick();
}

int TLinkFTP::FillJobGrid()
{
    // the tick column comes first; the job stays with it. The operation and
    // remark columns are a few pixels wider than the layout's 122 and 34:
    // "получение прайс-листа" and "Прим." need them in this desktop's fonts.
    const int masked =
        FillJobRows(QStringList{QString()} + JobGridHeaders(), {18, 128, 240, 140, 36}, [](TLoadFiles* job) {
            return QStringList{QString(), job->Title} + JobSourceAndTarget(job, QStringLiteral("/")) +
                   QStringList{QString()};
        });

    const QString captions[] = {QStringLiteral("Отправка файлов на FTP-сервер"),
                                QStringLiteral("Получение файлов с FTP-сервера"),
                                QStringLiteral("Обмен файлами с FTP-сервером")};
    FDirection = JobListDirection(Jobs() ? *Jobs() : QList<TLoadFiles*>());
    // The caption is indexed by FDirection: 0 only sends, 1 only receives, 2 both or none.
    setWindowTitle(captions[FDirection]);
    // With 5 rows of which 2 are masked, 3 transfers are expected.
    FExpected = FJobCount - masked;
    if (FJobCount == 0)
        ShowInformation(QStringLiteral("Нет файлов для ") + QStringLiteral("обмена"));
    return FJobCount;
}

void TLinkFTP::StringGrid1DrawCell(QPainter* painter, int col, int row, const QRect& rect)
{
    if (FJobCount == 0)
        return;
    const TLoadFiles* job = JobAt(row);
    if (!job)
        return;
    // The status mark is drawn after the action slot whether or not an action mark is drawn, so
    // the statuses line up down the column.
    if (col == kRemarkColumn) {
        const int top = rect.top() + 1;
        // A RemoteAction of 2 archives the remote file and 1 deletes it; any other value draws no
        // action mark.
        if (job->RemoteAction == 2)
            painter->drawPixmap(rect.left(), top, FArchiveMark);
        else if (job->RemoteAction == 1)
            painter->drawPixmap(rect.left(), top, FDeleteMark);
        DrawJobStatus(painter, rect.left() + kImageSize + 2, top, job->Status, FDoneMark, FFailedMark);
    } else if (col == kTickColumn) {
        // Unticked wins over locked, so a disabled locked job shows as unticked.
        const QPixmap& mark = !job->Enabled ? FUntickedMark : job->Locked ? FLockedMark : FTickedMark;
        painter->drawPixmap(rect.left() + 1, rect.top() + 1, mark);
    }
}

void TLinkFTP::StringGrid1Click(int row, int col)
{
    TLoadFiles* job = JobAt(row);
    if (col != kTickColumn || !job)
        return;
    // A locked job keeps its tick, but the start button is still recomputed below.
    if (!job->Locked) {
        job->Enabled = !job->Enabled;
        // Only this cell is repainted, because the mark is painted from the job's state and not
        // from the item.
        if (QTableWidgetItem* it = JobGrid()->item(row, kTickColumn))
            JobGrid()->viewport()->update(JobGrid()->visualItemRect(it));
    }
    int ticked = 0;
    for (int r = 0; r < FJobCount; ++r)
        if (JobAt(r)->Enabled)
            ++ticked;
    // a second run never starts inside the one under way
    StartButton()->setEnabled(ticked > 0 && !FRunning);
}

// ---- events of the FTP component ---------------------------------------------

void TLinkFTP::NMFTP1Connect()
{
    ShowConnected();
}

void TLinkFTP::NMFTP1ConnectionFailed()
{
    ShowConnectionFailed();
}

void TLinkFTP::NMFTP1Disconnect()
{
    ShowDisconnected();
}

void TLinkFTP::NMFTP1HostResolved()
{
    ShowHostResolved();
}

void TLinkFTP::NMFTP1InvalidHost(bool& Handled)
{
    QString host = NMFTP1->Host;
    // With the outside dialer (type 2) the user is asked to confirm the address; otherwise the
    // user is asked for another one. Only an accepted input replaces the host and sets Handled; a
    // cancel leaves Handled as it was.
    const bool confirm = FDialType == 2;
    if (dialogs::InputQuery(confirm ? QStringLiteral("Подтвердите") : QStringLiteral("Неверный адрес"),
                            confirm ? QStringLiteral("Адрес удаленного FTP-сервера")
                                    : QStringLiteral("Пожалуйста, введите другой адрес"),
                            host)) {
        NMFTP1->Host = host;
        Handled = true;
    }
}

void TLinkFTP::NMFTP1ListItem(const QString& line)
{
    // Lines are never listed while a size listing is under way. The mask filter keeps the text
    // before the first '*': "price*.zip" keeps lines containing "price". A mask with no '*' makes
    // left(-1) return the whole mask, so the line must contain it all.
    if (FSizeListing || !IsPlainFileName(line))
        return;
    if (!FReceiveMask.isEmpty() && !line.contains(FReceiveMask.left(FReceiveMask.indexOf(QLatin1Char('*')))))
        return;
    ListBox1->addItem(line);
}

void TLinkFTP::NMFTP1PacketRecvd(qint64 bytes, qint64 total)
{
    // A total of 0 means the size is unknown, so only the received count is shown.
    setStatusText(total != 0 ? QStringLiteral("%1 байт из %2 получено").arg(bytes).arg(total)
                             : QStringLiteral("%1 байт получено").arg(bytes));
}

void TLinkFTP::NMFTP1PacketSent(qint64 bytes, qint64 total)
{
    setStatusText(total != 0 ? QStringLiteral("%1 байт из %2 послано").arg(bytes).arg(total)
                             : QStringLiteral("%1 байт послано").arg(bytes));
}

void TLinkFTP::NMFTP1Status(const QString& text)
{
    setStatusText(text);
}

void TLinkFTP::NMFTP1TransactionStart()
{
    setStatusText(QStringLiteral("Начало операции с данными."));
}

void TLinkFTP::NMFTP1TransactionStop()
{
    setStatusText(QStringLiteral("Операция с данными завершена."));
}

// ---- the exchange commands' entry ---------------------------------------------

LinkFtpResult RunLinkFtp(QList<TLoadFiles*>& jobs, bool useModem)
{
    // FUseModem is set before ExecWithJobs because activation reads it. The dialog is deleted here
    // once its results are copied, so the caller never holds it.
    auto* dlg = new TLinkFTP(ShellWindow());
    dlg->FUseModem = useModem;
    LinkFtpResult out;
    out.modalResult = dlg->ExecWithJobs(jobs);
    out.jobCount = dlg->JobCount();
    out.lastOk = dlg->FLastOk;
    delete dlg;
    return out;
}
