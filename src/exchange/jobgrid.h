#pragma once
// Pieces of the job grids that the exchange dialogs share: the marks of a
// done and a failed job, a delegate that hands each painted cell to the
// dialog's own drawing after the standard painting, as a grid's draw-cell
// event does, and the routines that fill, show and repaint the job rows.
// Each dialog keeps its own columns, texts and order of steps.

#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class QStatusBar;
class QTableWidget;
class TLoadFiles;

// The status mark of a job: a green tick when done, a red cross when failed.
QPixmap JobStatusMark(bool done);

class DrawCellDelegate : public QStyledItemDelegate {
public:
    using DrawCell = std::function<void(QPainter* painter, int col, int row, const QRect& rect)>;
    DrawCellDelegate(QObject* parent, DrawCell drawCell);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    DrawCell m_drawCell;
};

// The headers of the columns a job row shows: "Операция", "Источник",
// "Приёмник", "Прим.".
QStringList JobGridHeaders();

// The columns of a job grid (headers and widths) and its rows, 18 pixels high.
void SetJobGridColumns(QTableWidget* grid, const QStringList& headers, const QList<int>& widths);

// Fills a grid row with texts from column 0 on; the row keeps its job with
// column 0.
void SetJobRow(QTableWidget* grid, int row, TLoadFiles* job, const QStringList& texts);

// The job kept with a row (rows count from 0), or null; rowCount is the
// dialog's number of job rows.
TLoadFiles* JobOfRow(const QTableWidget* grid, int row, int rowCount);

// The source and the target cell of a job row: the local file and the remote
// folder of a send; the remote folder, remoteSeparator and the remote file,
// and the local folder of a receive.
QStringList JobSourceAndTarget(const TLoadFiles* job, const QString& remoteSeparator = QString());

// Whether the file of a job is a mask: LocalFile of a send, RemoteFile of a
// receive.
bool IsMaskedJob(const TLoadFiles* job);

// The direction of a job list: 0 only sends, 1 only receives, 2 both or no
// job at all.
int JobListDirection(const QList<TLoadFiles*>& jobs);

// Repaints one cell at once: a run keeps the event loop busy.
void RepaintGridCell(QTableWidget* grid, int row, int col);

// Selects a job row at column col, scrolls it into view and repaints its
// status cell.
void ShowGridRow(QTableWidget* grid, int row, int col, int statusColumn);

// Shows a status text and paints it at once: a run keeps the event loop busy.
void ShowStatusNow(QStatusBar* bar, const QString& text);

// Draws a job's status at (left, top): the done mark for Status 1, the failed
// mark for Status 2, nothing for a pending job.
void DrawJobStatus(QPainter* painter, int left, int top, int status, const QPixmap& doneMark,
                   const QPixmap& failedMark);

// The line that names the files a receive did not bring, for the closing
// message: "Не получены файлы : " and the names, separated by commas.
QString NotReceivedText(const QStringList& names);
