/*
 * Builds TIzv summaries from notice files and orders them. The constructor scans the seven header
 * lines and takes order, number and date from the sixth when it starts with "!". It then counts
 * the item lines and keeps the text of the last "!" line as Sum. IzvCompare chains the date, order
 * and number comparisons, each returning a negative value when a sorts first.
 */
#include "izv.h"

#include "orders/fields.h"
#include "platform/outcome.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

#include <QDate>

namespace {

// Lines are read whole.
constexpr int kLineRoom = 1 << 28;
constexpr int kHeaderLines = 7;

QString cut(const QString& text, int width)
{
    return text.left(width);
}

int compareNumbers(const QString& a, const QString& b)
{
    const int x = ScanInt(a);
    const int y = ScanInt(b);
    if (x == y)
        return 0;
    // The larger number sorts first: "12" against "7" gives -1, so 12 goes ahead of 7.
    return x > y ? -1 : 1;
}

} // namespace

TIzv::TIzv(const QString& path, bool archived, TTeller& teller) : Path(path)
{
    SetArchived(archived);
    TextReader reader;
    if (!reader.Open(path)) {
        teller.Tell(TNotice::Simple(path, QStringLiteral("Невозможно открыть файл ") + path));
        return;
    }
    QString line;
    // A file shorter than the header stops the loop early; header lines other than the sixth are
    // ignored whatever they hold.
    for (int i = 1; i <= kHeaderLines && reader.ReadLine(line, kLineRoom); ++i) {
        if (i != 6 || !line.startsWith(QLatin1Char('!')))
            continue;
        QString rest = line.mid(1);
        Order = NextField(rest, OrderWidth);
        QString skipped;
        NextField(skipped, rest);
        Number = NextField(rest, NumberWidth);
        Date = NextField(rest, DateWidth);
    }
    int items = 0;
    while (reader.ReadLine(line, kLineRoom)) {
        // Each "!" line overwrites Sum, so the last one wins. "." lines are comments, and every
        // other line, an empty one too, counts as an item.
        if (line.startsWith(QLatin1Char('!')))
            Sum = cut(line.mid(1), SumWidth);
        else if (!line.startsWith(QLatin1Char('.')))
            ++items;
    }
    // The count is cut to CountWidth characters, so 123456 items would show as "12345".
    Count = cut(QString::number(items), CountWidth);
}

void TIzv::SetArchived(bool archived)
{
    State = archived ? stRead : stNew;
    StateText = archived ? QStringLiteral("прочитано") : QStringLiteral("новое");
}

int IzvCompare(const TIzv* a, const TIzv* b)
{
    QDate da;
    QDate db;
    const bool va = TryStrToDate(a->Date, da);
    const bool vb = TryStrToDate(b->Date, db);
    if (va != vb)
        return va ? -1 : 1;
    if (va && da != db)
        return da > db ? -1 : 1;
    return IzvCompareByOrder(a, b);
}

int IzvCompareByOrder(const TIzv* a, const TIzv* b)
{
    const int c = compareNumbers(a->Order, b->Order);
    return c != 0 ? c : IzvCompareByNumber(a, b);
}

int IzvCompareByNumber(const TIzv* a, const TIzv* b)
{
    return compareNumbers(a->Number, b->Number);
}
