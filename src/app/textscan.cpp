/*
 * Reads integers one field at a time. scanInt skips blanks and tabs, takes an optional sign and
 * then digits. ScanSeparatedInts calls it for each field and, from the second field on, requires
 * the separator to sit right where the previous number ended.
 */
#include "textscan.h"

#include <limits>

namespace {

bool scanInt(const QString& text, qsizetype& pos, int& value)
{
    qsizetype i = pos;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    const qsizetype first = i;
    long long v = 0;
    while (i < text.size() && text.at(i).unicode() >= u'0' && text.at(i).unicode() <= u'9') {
        // Clamping at the int maximum keeps a long run of digits from overflowing, and negating
        // the clamped value still fits in an int: "-99999999999" reads as -2147483647.
        v = qMin<long long>(v * 10 + (text.at(i).unicode() - u'0'), std::numeric_limits<int>::max());
        ++i;
    }
    // Blanks or a sign with no digit after them fail the field, and pos is left where the field
    // began.
    if (i == first)
        return false;
    value = static_cast<int>(negative ? -v : v);
    pos = i;
    return true;
}

} // namespace

int ScanSeparatedInts(const QString& text, QChar separator, int* values, int count)
{
    qsizetype pos = 0;
    for (int n = 0; n < count; ++n) {
        if (n > 0) {
            if (pos >= text.size() || text.at(pos) != separator)
                return n;
            ++pos;
        }
        if (!scanInt(text, pos, values[n]))
            return n;
    }
    return count;
}
