/*
 * Carries out what the folder, FTP and Web exchange dialogs share. A derived form hands over its
 * controls through SetUpJobDialog, which connects grid drawing and the two buttons. On the first
 * show, showEvent queues FormActivate; the derived FormActivate calls ActivateJobGrid, which calls
 * FillJobGrid once. During a run, ClearLocalFolder, PlaceFree/PlaceTaken and UnpackReceived write
 * into FNotCleared, FNotReceived and the shared record of received names. ShowRunEnd then adds
 * those lists to the closing message. ExecWithJobs sets the job list before the modal loop starts,
 * so the list is in place when the grid is filled.
 */
#include "exchange/linkdialog.h"

#include "platform/filehelpers.h"
#include "exchange/jobgrid.h"
#include "exchange/loadfiles.h"
#include "platform/archives.h"
#include "platform/background.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/receivedfiles.h"

#include <QApplication>

#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

// Defined here so that the header needs only a forward declaration.
struct TLinkDialog::ReceivedPlaces {
    received::TReceiveNames names;
};

TLinkDialog::TLinkDialog(QWidget* owner, int titleColumn, int statusColumn)
    : QDialog(owner), FTitleColumn(titleColumn), FStatusColumn(statusColumn),
      FReceived(std::make_unique<ReceivedPlaces>())
{
    // Order matters: TakeStatusMarks reads index 0 as the done mark and index 1 as the failed
    // mark.
    FStatusImages = {JobStatusMark(true), JobStatusMark(false)};
}

TLinkDialog::~TLinkDialog() = default;

void TLinkDialog::SetUpJobDialog()
{
    // The delegate sends every cell paint to the virtual StringGrid1DrawCell, so a derived
    // dialog's override takes effect.
    FJobGrid->setItemDelegate(new DrawCellDelegate(
        this, [this](QPainter* p, int col, int row, const QRect& rect) { StringGrid1DrawCell(p, col, row, rect); }));
    dialogs::FixBorder(this);
    connect(FStartButton, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(FCancelButton, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TLinkDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A zero-delay timer runs FormActivate after the show event returns, so the window is already
    // on screen when the grid fills or an information box appears.
    if (FFirstActivate)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
}

bool TLinkDialog::ActivateJobGrid()
{
    if (!FFirstActivate)
        return false;
    // Cleared before FillJobGrid runs, so any later call returns false at once, even if filling
    // finds no jobs.
    FFirstActivate = false;
    if (FillJobGrid() != 0)
        return true;
    FStartButton->setEnabled(false);
    return false;
}

int TLinkDialog::FillJobRows(const QStringList& headers, const QList<int>& widths,
                             const std::function<QStringList(TLoadFiles*)>& rowTexts)
{
    SetJobGridColumns(FJobGrid, headers, widths);
    // With no job list the grid gets zero rows and FJobCount becomes 0.
    const QList<TLoadFiles*> jobs = FJobs ? *FJobs : QList<TLoadFiles*>();
    FJobGrid->setRowCount(int(jobs.size()));
    int masked = 0;
    for (int row = 0; row < int(jobs.size()); ++row) {
        TLoadFiles* job = jobs.at(row);
        SetJobRow(FJobGrid, row, job, rowTexts(job));
        if (IsMaskedJob(job))
            ++masked;
    }
    // Example: with 3 jobs, one of them a mask, FJobCount becomes 3 and 1 is returned; TLinkDisk
    // then expects 3 - 1 = 2 copies.
    FJobCount = int(jobs.size());
    return masked;
}

TLoadFiles* TLinkDialog::JobAt(int row) const
{
    return JobOfRow(FJobGrid, row, FJobCount);
}

void TLinkDialog::StringGrid1DrawCell(QPainter* painter, int col, int row, const QRect& rect)
{
    // With no job rows nothing is drawn, and only the status column gets a mark.
    if (FJobCount == 0 || col != FStatusColumn)
        return;
    if (const TLoadFiles* job = JobAt(row))
        DrawJobStatus(painter, rect.left() + 8, rect.top() + 1, job->Status, FDoneMark, FFailedMark);
}

void TLinkDialog::ShowJobRow(int row)
{
    ShowGridRow(FJobGrid, row, FTitleColumn, FStatusColumn);
}

void TLinkDialog::redrawStatusCell(int row)
{
    RepaintGridCell(FJobGrid, row, FStatusColumn);
}

void TLinkDialog::setStatusText(const QString& text)
{
    ShowStatusNow(FStatusBar, text);
}

void TLinkDialog::TakeStatusMarks()
{
    // value() gives a null pixmap when an image is missing, so a missing mark draws nothing.
    FDoneMark = FStatusImages.value(0);
    FFailedMark = FStatusImages.value(1);
}

void TLinkDialog::ReleaseStatusMarks()
{
    FDoneMark = QPixmap();
    FFailedMark = QPixmap();
}

void TLinkDialog::ShowRunStarting()
{
    FStatusBar->clearMessage();
    FStartButton->setEnabled(false);
    FCancelButton->setEnabled(true);
    FMemo->clear();
}

void TLinkDialog::ShowRunEnded()
{
    FStartButton->setEnabled(false);
    FCancelButton->setEnabled(false);
}

void TLinkDialog::ShowConnected()
{
    setStatusText(QStringLiteral("Подключение установлено"));
    FCancelButton->setEnabled(true);
}

void TLinkDialog::ShowConnectionFailed()
{
    setStatusText(QStringLiteral("Подключение не может быть установлено"));
}

void TLinkDialog::ShowDisconnected()
{
    setStatusText(QStringLiteral("Отключение"));
    FCancelButton->setEnabled(true);
}

void TLinkDialog::ShowHostResolved()
{
    setStatusText(QStringLiteral("Удаленный адрес разрешен"));
}

void TLinkDialog::ClearLocalFolder(const TLoadFiles* job)
{
    QStringList failed;
    // Every file in LocalDir is handled ("*"); the names that failed are collected into a single
    // line for the end of the run.
    if (job->LocalAction == 2) {
        CopyFilesByMask(job->LocalDir, job->LocalArcDir, QStringLiteral("*"), true, &failed);
        if (!failed.isEmpty())
            FNotCleared << QStringLiteral("Не перенесены в папку %1 : %2")
                               .arg(job->LocalArcDir.Text(), failed.join(QStringLiteral(", ")));
    } else if (job->LocalAction == 1) {
        DeleteFilesByMask(job->LocalDir, QStringLiteral("*"), &failed);
        if (!failed.isEmpty())
            FNotCleared << QStringLiteral("Не удалены из папки %1 : %2")
                               .arg(job->LocalDir.Text(), failed.join(QStringLiteral(", ")));
    }
}

TOutcome TLinkDialog::PlaceFree(const QString& folder, const QString& name)
{
    // TakenBy gives the name of the file that already took this place, or an empty string when the
    // place is free; an empty outcome means success.
    const QString first = FReceived->names.TakenBy(folder, name);
    if (first.isEmpty())
        return {};
    const QString reason = QStringLiteral("совпадает по имени с уже полученным файлом %1").arg(first);
    FNotReceived << QStringLiteral("%1 (%2)").arg(name, reason);
    return TNotice::Simple(name, QStringLiteral("Файл %1 не получен: %2.").arg(name, reason));
}

void TLinkDialog::PlaceTaken(const QString& folder, const QString& name)
{
    FReceived->names.Take(folder, name);
}

namespace {

// How far an unpack is, as the thread that unpacks tells it and the
// window's thread shows it.
class UnpackProgress : public archives::Progress {
public:
    // Keeps a reference to the dialog's stop flag, which must outlive the unpack. The counters are
    // atomic because the unpacking thread writes them while the window's thread reads them.
    explicit UnpackProgress(const std::atomic<bool>& stop) : m_stop(stop) {}
    void Unpacked(qint64 done, qint64 total) override
    {
        m_done = done;
        m_total = total;
    }
    bool Cancelled() const override { return m_stop; }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }

private:
    const std::atomic<bool>& m_stop;
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
};

// The reason a notice gives after the file it names: "... <file>: <reason>."
QString reasonOf(const TNotice& notice)
{
    // Example: for File "a.zip" and Text "X a.zip: damaged." this returns "damaged". When the head
    // is not found, the whole text is returned without its final dot.
    const QString head = notice.File + QStringLiteral(": ");
    const qsizetype at = notice.Text.indexOf(head);
    QString reason = at < 0 ? notice.Text : notice.Text.mid(at + head.size());
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

} // namespace

TLinkDialog::TUnpacking TLinkDialog::UnpackReceived(const LocalPath& file, const LocalPath& folder)
{
    const QString ext = ExtractFileExt(file.Text()).toUpper();
    // The extension is compared in upper case, so "a.Zip" is unpacked too. Any other file comes
    // back as Whole with no reason.
    if (ext != QLatin1String(".ZIP") && ext != QLatin1String(".RAR"))
        return {TUnpacked::Whole, {}};
    UnpackProgress progress(FStopLongWork);
    TUnpackRun run;
    run.Names = &FReceived->names;
    run.Progress = &progress;
    TOutcome outcome;
    const QString name = ExtractFileName(file.Text());
    archives::EnsureUtf8Names();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    setStatusText(QStringLiteral("Распаковка файла %1 ...").arg(name));
    // Starting at -1 lets the first report with a known total show; after that the status line
    // changes only when the done count moves.
    qint64 shown = -1;
    RunAside([&] { outcome = UnpackArchive(file, folder, &run); },
             [&] {
                 if (progress.done() == shown || progress.total() <= 0)
                     return;
                 shown = progress.done();
                 setStatusText(
                     QStringLiteral("Распаковка файла %1 : %2 из %3").arg(name).arg(shown).arg(progress.total()));
             });
    QApplication::restoreOverrideCursor();
    // Left-out members are added to the list before the box is shown, whether or not the unpack
    // succeeded.
    FNotReceived << run.LeftOut;
    msgbox::Show(outcome);
    // The reason comes from the first notice if there is one; otherwise it is "распаковка
    // прервана" when the stop flag was set, else empty.
    if (!outcome.Ok())
        return {TUnpacked::Not, !outcome.Notices().isEmpty() ? reasonOf(outcome.Notices().first())
                                : progress.Cancelled()       ? QStringLiteral("распаковка прервана")
                                                             : QString()};
    return {run.LeftOut.isEmpty() ? TUnpacked::Whole : TUnpacked::Partly, {}};
}

void TLinkDialog::ShowInformation(const QString& text)
{
    msgbox::Application(text, QStringLiteral("Информация"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
}

void TLinkDialog::ShowRunEnd(QString text)
{
    // The not-received summary comes first, then each not-cleared line, each on its own
    // CRLF-separated line.
    if (!FNotReceived.isEmpty())
        text += QStringLiteral("\r\n") + NotReceivedText(FNotReceived);
    for (const QString& line : std::as_const(FNotCleared))
        text += QStringLiteral("\r\n") + line;
    ShowInformation(text);
}

int TLinkDialog::ExecWithJobs(QList<TLoadFiles*>& jobs)
{
    FJobs = &jobs;
    // Only a pointer to the caller's list is stored, so the list must stay alive while the dialog
    // runs; Accepted maps to 1 and anything else to 2.
    return dialogs::ExecModal(this) == QDialog::Accepted ? 1 : 2;
}
