/*
 * Builds and drives the job grids of the exchange dialogs. SetJobGridColumns lays out the columns,
 * SetJobRow writes a row's texts and stores the job pointer as an integer in column 0, and
 * JobOfRow reads that pointer back. DrawCellDelegate lets a dialog paint over each cell after the
 * standard painting, typically with DrawJobStatus and the pixmaps from JobStatusMark.
 * RepaintGridCell, ShowGridRow and ShowStatusNow paint immediately instead of waiting for the
 * event loop.
 */
#include "exchange/jobgrid.h"

#include "exchange/loadfiles.h"

#include <QHeaderView>
#include <QPainter>
#include <QStatusBar>
#include <QTableWidget>

// Draws on a 16x16 transparent pixmap with a 2.5-pixel round-capped pen. The tick is two strokes
// meeting at (6.5, 12). The cross is two diagonals between (4, 4) and (12, 12).
QPixmap JobStatusMark(bool done)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(done ? QColor(0, 128, 0) : QColor(200, 0, 0), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    if (done) {
        p.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
        p.drawLine(QPointF(6.5, 12), QPointF(13, 4));
    } else {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return pm;
}

DrawCellDelegate::DrawCellDelegate(QObject* parent, DrawCell drawCell)
    : QStyledItemDelegate(parent), m_drawCell(std::move(drawCell))
{
}

void DrawCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The standard painting runs first, so anything the callback draws lies on top of the item's
    // text and selection.
    QStyledItemDelegate::paint(painter, option, index);
    m_drawCell(painter, index.column(), index.row(), option.rect);
}

QStringList JobGridHeaders()
{
    return {QStringLiteral("Операция"), QStringLiteral("Источник"), QStringLiteral("Приёмник"),
            QStringLiteral("Прим.")};
}

void SetJobGridColumns(QTableWidget* grid, const QStringList& headers, const QList<int>& widths)
{
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < int(widths.size()); ++c)
        grid->setColumnWidth(c, widths[c]);
    grid->verticalHeader()->setDefaultSectionSize(18);
    // titles in bold would not fit the widths
    grid->horizontalHeader()->setHighlightSections(false);
}

void SetJobRow(QTableWidget* grid, int row, TLoadFiles* job, const QStringList& texts)
{
    for (int c = 0; c < int(texts.size()); ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        // Only column 0 carries the pointer, as quintptr under Qt::UserRole. The grid holds a bare
        // integer, so the job must stay alive as long as JobOfRow may read it back.
        if (c == 0)
            item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(job)));
        grid->setItem(row, c, item);
    }
}

TLoadFiles* JobOfRow(const QTableWidget* grid, int row, int rowCount)
{
    // A row outside the dialog's own count gives null before the grid is touched. So does a row
    // whose column 0 has no item.
    if (row < 0 || row >= rowCount)
        return nullptr;
    const QTableWidgetItem* it = grid->item(row, 0);
    return it ? reinterpret_cast<TLoadFiles*>(it->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

QStringList JobSourceAndTarget(const TLoadFiles* job, const QString& remoteSeparator)
{
    // Direction 0 is a send. Any other value is shown as a receive, with the remote path joined by
    // remoteSeparator.
    if (job->Direction == 0)
        return {job->LocalFile, job->RemoteDir};
    return {job->RemoteDir + remoteSeparator + job->RemoteFile, job->LocalDir.Text()};
}

bool IsMaskedJob(const TLoadFiles* job)
{
    return job->Direction == 0 ? job->LocalFile.contains(QLatin1Char('*'))
                               : job->RemoteFile.contains(QLatin1Char('*'));
}

int JobListDirection(const QList<TLoadFiles*>& jobs)
{
    bool sends = false;
    bool receives = false;
    for (const TLoadFiles* job : jobs) {
        if (job->Direction == 0)
            sends = true;
        else
            receives = true;
    }
    // For example, two sends and one receive set both flags and give 2. An empty list sets neither
    // and also gives 2.
    if (sends && !receives)
        return 0;
    if (receives && !sends)
        return 1;
    return 2;
}

void RepaintGridCell(QTableWidget* grid, int row, int col)
{
    // A cell with no item is skipped, and only that item's visual rectangle is repainted.
    if (QTableWidgetItem* it = grid->item(row, col))
        grid->viewport()->repaint(grid->visualItemRect(it));
}

void ShowGridRow(QTableWidget* grid, int row, int col, int statusColumn)
{
    grid->setCurrentCell(row, col);
    if (QTableWidgetItem* it = grid->item(row, col))
        grid->scrollToItem(it);
    RepaintGridCell(grid, row, statusColumn);
}

void ShowStatusNow(QStatusBar* bar, const QString& text)
{
    bar->showMessage(text);
    bar->repaint();
}

void DrawJobStatus(QPainter* painter, int left, int top, int status, const QPixmap& doneMark,
                   const QPixmap& failedMark)
{
    // Any other status, such as 0, draws nothing.
    if (status == 1)
        painter->drawPixmap(left, top, doneMark);
    else if (status == 2)
        painter->drawPixmap(left, top, failedMark);
}

QString NotReceivedText(const QStringList& names)
{
    return QStringLiteral("Не получены файлы : ") + names.join(QStringLiteral(", "));
}
