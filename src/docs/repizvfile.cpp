/*
 * Sets up the shared file report for supplier notices: a landscape design with three columns of
 * its own, how the notice's number line is read, and which item-line fields fill those columns.
 */
#include "repizvfile.h"

#include "orders/fields.h"

namespace {

// The columns run edge to edge, and the last one ends at 930 + 98 = 1028. Only the first 1023
// characters of a line are read.
TFileReport::Design design()
{
    // A4 landscape: 272 mm between the margins.
    return {QPageLayout::Landscape,
            QMarginsF(15, 10, 10, 10),
            QStringLiteral("Извещение № "),
            QStringLiteral("Грузополучатель :"),
            1023,
            {{QStringLiteral("№ п/п"), 0, 36},
             {QStringLiteral("Наименование товара"), 36, 384},
             {QStringLiteral("Кол-во"), 420, 60},
             {QStringLiteral("Цена"), 480, 100},
             {QStringLiteral("Сумма"), 580, 110},
             {QStringLiteral("Серия"), 690, 140},
             {QStringLiteral("Срок годн."), 830, 100},
             {QStringLiteral("% от НД"), 930, 98}}};
}

} // namespace

// Indices 5 to 7 are this report's own entries in design(), which come after the five shared
// columns.
TQuickReportIzvFile::TQuickReportIzvFile(QObject* owner) : TFileReport(owner, design())
{
    labelSeries = AddDetailLabel(QStringLiteral("labelSeries"), 5, Qt::AlignLeft);
    labelBefore = AddDetailLabel(QStringLiteral("labelBefore"), 6, Qt::AlignHCenter);
    labelPercND = AddDetailLabel(QStringLiteral("labelPercND"), 7, Qt::AlignRight);
}

// The first two fields are read and dropped. The third field is the number and the fourth is the
// date.
void TQuickReportIzvFile::ReadNumberLine(const QString& text, QString& number, QString& date) const
{
    QString rest = text;
    QString field;
    NextField(field, rest);
    NextField(field, rest);
    NextField(number, rest);
    NextField(date, rest);
}

// rest begins at field six. The one variable field is reused, so after the skipping loop the last
// read leaves field 16 in it.
void TQuickReportIzvFile::SetOwnColumns(QString& rest)
{
    // Fields 6 and 7, then 16: the eight between are passed over.
    QString series;
    QString before;
    NextField(series, rest);
    NextField(before, rest);
    QString field;
    for (int i = 8; i <= 15; ++i)
        NextField(field, rest);
    NextField(field, rest);
    labelSeries->Caption = series;
    labelBefore->Caption = before;
    labelPercND->Caption = field;
}

void TQuickReportIzvFile::ClearOwnColumns()
{
    labelSeries->Caption.clear();
    labelBefore->Caption.clear();
    labelPercND->Caption.clear();
}
