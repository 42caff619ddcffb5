#pragma once
// Pieces of the job grids that the exchange dialogs share: the marks of a
// done and a failed job, and a delegate that hands each painted cell to the
// dialog's own drawing after the standard painting, as a grid's draw-cell
// event does.

#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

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
