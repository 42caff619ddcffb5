/*
 * Fills the archive record of one order file from its header and item lines. CustomCompare orders
 * such records by date and falls back to CustomCompareByNumber.
 */
#include "custom.h"

#include "orders/fields.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace {

// Lines are read whole, however long: a long client record in the header
// must not shift the line count.
constexpr int kWholeLine = 1 << 28;
constexpr int kHeaderLines = 7;
constexpr int kDateLine = 6;

char16_t asciiLower(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
}

} // namespace

TCustom::TCustom(const QString& path, int state) : FileName(path), State(state)
{
    // Characters 7 to 9 of the name; a shorter name gives a shorter or empty number.
    Num = ExtractFileName(path).mid(6, NumWidth);
    StateText = state == stSent ? QStringLiteral("отправлен") : QStringLiteral("подготовлен");
}

bool TCustom::ReadFile()
{
    TextReader reader;
    if (!reader.Open(FileName))
        return false;
    QString line;
    for (int k = 1; k <= kHeaderLines && reader.ReadLine(line, kWholeLine); ++k) {
        if (k == kDateLine && line.startsWith(QLatin1Char('!'))) {
            QString field;
            // The first call drops the "!" field, the second takes the date.
            NextField(field, line);
            NextField(field, line);
            Date = field.left(DateWidth);
        }
    }
    int count = 0;
    while (reader.ReadLine(line, kWholeLine)) {
        // Each later "!" line overwrites the total, so the last one counts; "." lines are neither
        // totals nor items.
        if (line.startsWith(QLatin1Char('!')))
            Sum = line.mid(1, SumWidth);
        else if (!line.startsWith(QLatin1Char('.')))
            ++count;
    }
    PosCount = QString::number(count);
    return true;
}

int CustomCompareByNumber(const TCustom& a, const TCustom& b)
{
    const qsizetype n = qMin(a.Num.size(), b.Num.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = asciiLower(a.Num.at(i));
        const char16_t cb = asciiLower(b.Num.at(i));
        if (ca != cb)
            return ca > cb ? -1 : 1;
    }
    if (a.Num.size() == b.Num.size())
        return 0;
    // When all shared characters are equal, the longer number comes first: "123" before "12".
    return a.Num.size() > b.Num.size() ? -1 : 1;
}

int CustomCompare(const TCustom& a, const TCustom& b)
{
    QDate da, db;
    const bool okA = TryStrToDate(a.Date, da);
    const bool okB = TryStrToDate(b.Date, db);
    if (okA != okB)
        return okA ? -1 : 1;
    if (okA && da != db)
        return da > db ? -1 : 1;
    return CustomCompareByNumber(a, b);
}
