/*
 * Decides which price-list wares the order grid shows, and whether a ware is expiring. SelectWares
 * returns indexes in price-list order. For fmAll it returns every index, and for fmOrdered the
 * wares whose quantities add up above 0. Any other mode keeps the wares that pass each set part of
 * a TWareFilter. The expiry test reads a ware's raw date and flag fields through a small
 * "%d"-style scanner, which caps every number so no date text can overflow an int.
 */
#include "warefilter.h"

#include "orders/fields.h"
#include "orders/upcase.h"
#include "platform/cp1251.h"

namespace {

// "%d": white space skipped, optional sign, digits.
bool scanNumber(const char*& p, const char* end, int& value)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;
    bool neg = false;
    if (p < end && (*p == '-' || *p == '+')) {
        neg = *p == '-';
        ++p;
    }
    long long v = 0;
    bool any = false;
    while (p < end && *p >= '0' && *p <= '9') {
        // The magnitude is capped at 1000000000, so a long run of digits cannot overflow before
        // the int conversion below.
        v = qMin<long long>(v * 10 + (*p - '0'), 1000000000LL);
        ++p;
        any = true;
    }
    if (!any)
        return false;
    value = int(neg ? -v : v);
    return true;
}

// Reads "%d.%d.%d" or, failing that, "%d.%d"; the count of numbers read.
int scanDate(QByteArrayView text, int nums[3])
{
    const char* p = text.data();
    const char* end = p + text.size();
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        // Each number after the first must follow a '.' directly: "5.6" reads 2 numbers, while "5
        // 6" reads only 1.
        if (i > 0) {
            if (p >= end || *p != '.')
                break;
            ++p;
        }
        if (!scanNumber(p, end, nums[i]))
            break;
        ++count;
    }
    return count;
}

} // namespace

bool IsExpiring(QByteArrayView dateText, QByteArrayView flagText, int before, const QDate& today)
{
    // Any nonzero before switches from the supplier's flag to the date text.
    if (before == 0)
        return !flagText.isEmpty() && flagText.at(0) == '1';
    // The date must start with a digit, so leading space or a sign (which scanNumber would accept)
    // makes it not expiring.
    if (dateText.isEmpty() || dateText.at(0) < '0' || dateText.at(0) > '9')
        return false;
    int nums[3] = {0, 0, 0};
    const int n = scanDate(dateText, nums);
    int day, month, year;
    if (n == 3) {
        day = nums[0];
        month = nums[1];
        year = nums[2];
    } else if (n == 2) {
        day = 1;
        month = nums[0];
        year = nums[1];
    } else {
        return false;
    }
    // With two numbers the day is 1, and a year written as 25 becomes 2025.
    if (year < 2000)
        year += 2000;
    // Months are compared as year*100+month. Take today as month 3 of year Y: a date in month 2 of
    // year Y+1 gives a gap of 99 and is expiring, month 3 gives 100 and is not, and past dates
    // give negative gaps.
    if (!QDate::isValid(year, month, day))
        return false;
    // Years as large as the price list may write them.
    return (qint64(year) * 100 + month) - (qint64(today.year()) * 100 + today.month()) < 100;
}

bool IsExpiring(const TWare& ware, int before, const QDate& today)
{
    return IsExpiring(ware.Raw(TWare::fDateBefore), ware.Raw(TWare::fBeforeFlag), before, today);
}

bool IsOrdered(const TWare& ware)
{
    // Every non-empty quantity is added, so the test is on the total rather than on any single
    // quantity being nonzero.
    double sum = 0.0;
    for (const QString& q : ware.Qnt)
        if (!q.isEmpty())
            sum += ScanDouble(q);
    return sum > 0;
}

QVector<int> SelectWares(const TPriceList& list, int mode, const TWareFilter& filter)
{
    const int count = list.Count();
    QVector<int> rows;
    if (mode == fmAll) {
        rows.resize(count);
        for (int i = 0; i < count; ++i)
            rows[i] = i;
        return rows;
    }
    if (mode == fmOrdered) {
        for (int i = 0; i < count; ++i)
            if (IsOrdered(list.Ware(i)))
                rows.append(i);
        return rows;
    }

    // The name and maker keys are built once, before the loop. A maker that cp1251::encode rejects
    // leaves makerPossible false, so no ware matches on maker, though with "or" the group can
    // still admit wares.
    QByteArray nameKey;
    const bool nameSet = !filter.Name.isEmpty();
    if (nameSet && !upcase::Key(filter.Name, nameKey))
        return rows; // a character no name can hold
    QByteArray makerKey;
    bool makerPossible = true;
    if (filter.MakerSet)
        makerPossible = cp1251::encode(filter.Maker, makerKey);

    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const TWare& w = list.Ware(i);
        bool groupMaker = true;
        if (filter.GroupSet || filter.MakerSet) {
            bool group = false, maker = false;
            if (filter.GroupSet) {
                const QByteArrayView g = w.Raw(TWare::fGroupCod);
                group = ScanInt(g.data(), g.size()) == filter.GroupCode;
            }
            if (filter.MakerSet)
                maker = makerPossible && w.Raw(TWare::fMaker) == QByteArrayView(makerKey);
            // With "and", an unset part counts as passed. With "or", an unset part is false, so
            // with only the group set exactly the group's wares remain.
            if (filter.JoinAnd)
                groupMaker = (!filter.GroupSet || group) && (!filter.MakerSet || maker);
            else
                groupMaker = group || maker;
        }
        if (!groupMaker)
            continue;
        // The remaining tests must all pass, and each set flag requires its field's first
        // character to be '1'.
        if (nameSet && !upcase::Contains(w.Raw(TWare::fName), nameKey))
            continue;
        if (filter.GN && w.FirstChar(TWare::fGNFlag) != '1')
            continue;
        if (filter.New && w.FirstChar(TWare::fNewFlag) != '1')
            continue;
        if (filter.Expiring && !IsExpiring(w, filter.Before, filter.Today))
            continue;
        rows.append(i);
    }
    return rows;
}
