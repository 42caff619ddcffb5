/*
 * Fits the shared file report to order files: a portrait design of five columns and a number line
 * split into number and date.
 */
#include "repcustfile.h"

namespace {

// The five columns run edge to edge over 680 units: 36 + 364 + 70 + 100 + 110.
TFileReport::Design design()
{
    // A4 portrait: 180 mm between the margins.
    return {QPageLayout::Portrait,
            QMarginsF(20, 10, 10, 10),
            QStringLiteral("Заказ № "),
            QStringLiteral("Получатель извещения :"),
            255,
            {{QStringLiteral("№ п/п"), 0, 36},
             {QStringLiteral("Наименование товара"), 36, 364},
             {QStringLiteral("Кол-во"), 400, 70},
             {QStringLiteral("Цена"), 470, 100},
             {QStringLiteral("Сумма"), 570, 110}}};
}

} // namespace

TQuickReportCustFile::TQuickReportCustFile(QObject* owner) : TFileReport(owner, design()) {}

// The text is split at the first ";". For example, "17;x" gives number "17" and date "x". Without
// a ";" the whole text is the number and the date is empty.
void TQuickReportCustFile::ReadNumberLine(const QString& text, QString& number, QString& date) const
{
    const qsizetype semi = text.indexOf(QLatin1Char(';'));
    number = semi < 0 ? text : text.left(semi);
    date = semi < 0 ? QString() : text.mid(semi + 1);
}
