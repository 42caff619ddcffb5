#pragma once
// What a band report paints: its pages painted on a recording device whose
// pixels are layout units (96 dots per inch), so that tests read the texts,
// frames, lines and pictures that land on a page and where they land.

#include <QFont>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class TBandReport;

namespace pelmartest {

struct PaintedText {
    QPointF pos; // the start of the baseline
    QString text;
    QFont font;
};

struct PaintedPage {
    QList<PaintedText> texts;
    QList<QRectF> frames;
    QList<QLineF> lines;
    QList<QRectF> pictures;

    QStringList textList() const;
    // The first text that starts with a prefix; nullptr when none does.
    const PaintedText* find(const QString& prefix) const;
    // The texts whose baselines lie within a unit of y, left to right, without
    // their outer blanks.
    QStringList row(double y) const;
    // The texts whose baselines lie within a unit of y, each in the column
    // it starts in (columns given by their left edges), without their outer
    // blanks; an empty column gives an empty text.
    QStringList cells(double y, const QList<double>& lefts) const;
    // The table rows of a page: the cells of every row whose first column
    // holds a running number, joined with "|".
    QStringList tableRows(const QList<double>& lefts) const;
};

// Paints one page of a prepared report.
PaintedPage paintPage(const TBandReport& report, int page);

// The detail rows of each page of a prepared report, told apart by the
// frames of the detail band, and whether every page but the last is full:
// it has no room left above its footer for one more row as tall as its
// last one. Row counts then follow from the fonts, whichever are installed.
struct DetailRows {
    QList<int> perPage;
    bool full = true;
};
DetailRows detailRows(const TBandReport& report);

} // namespace pelmartest
