#include "exchange/linkdialog.h"

#include "platform/filehelpers.h"
#include "exchange/jobgrid.h"
#include "exchange/loadfiles.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

TLinkDialog::TLinkDialog(QWidget* owner, int titleColumn, int statusColumn)
    : QDialog(owner), FTitleColumn(titleColumn), FStatusColumn(statusColumn)
{
    FStatusImages = {JobStatusMark(true), JobStatusMark(false)};
}

void TLinkDialog::SetUpJobDialog()
{
    FJobGrid->setItemDelegate(new DrawCellDelegate(
        this, [this](QPainter* p, int col, int row, const QRect& rect) { StringGrid1DrawCell(p, col, row, rect); }));
    dialogs::FixBorder(this);
    connect(FStartButton, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(FCancelButton, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TLinkDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (FFirstActivate)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
}

bool TLinkDialog::ActivateJobGrid()
{
    if (!FFirstActivate)
        return false;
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
    const QList<TLoadFiles*> jobs = FJobs ? *FJobs : QList<TLoadFiles*>();
    FJobGrid->setRowCount(int(jobs.size()));
    int masked = 0;
    for (int row = 0; row < int(jobs.size()); ++row) {
        TLoadFiles* job = jobs.at(row);
        SetJobRow(FJobGrid, row, job, rowTexts(job));
        if (IsMaskedJob(job))
            ++masked;
    }
    FJobCount = int(jobs.size());
    return masked;
}

TLoadFiles* TLinkDialog::JobAt(int row) const
{
    return JobOfRow(FJobGrid, row, FJobCount);
}

void TLinkDialog::StringGrid1DrawCell(QPainter* painter, int col, int row, const QRect& rect)
{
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
    if (job->LocalAction == 2)
        CopyFilesByMask(job->LocalDir, job->LocalArcDir, QStringLiteral("*"), true);
    else if (job->LocalAction == 1)
        DeleteFilesByMask(job->LocalDir, QStringLiteral("*"));
}

void TLinkDialog::ShowInformation(const QString& text)
{
    msgbox::Application(text, QStringLiteral("Информация"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
}

void TLinkDialog::ShowRunEnd(QString text)
{
    if (!FNotReceived.isEmpty())
        text += QStringLiteral("\r\n") + NotReceivedText(FNotReceived);
    ShowInformation(text);
}

int TLinkDialog::ExecWithJobs(QList<TLoadFiles*>& jobs)
{
    FJobs = &jobs;
    return dialogs::ExecModal(this) == QDialog::Accepted ? 1 : 2;
}
