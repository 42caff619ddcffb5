#include "fields.h"

#include <charconv>
#include <cmath>
#include <limits>

void NextField(QString& dest, QString& line)
{
    const qsizetype semi = line.indexOf(QLatin1Char(';'));
    if (semi < 0) {
        dest = line.left(kFieldRoom);
        line.clear();
        return;
    }
    qsizetype end = qMin<qsizetype>(semi, kFieldRoom);
    while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
        --end;
    dest = line.left(end);
    line.remove(0, semi + 1);
}

QString NextField(QString& line, int width)
{
    QString field;
    NextField(field, line);
    if (field.size() > width)
        field.truncate(width);
    return field;
}

namespace {

// 10^-k as the nearest extended-precision value; the compiler folds the
// division with correct rounding.
constexpr long double kNegPow10[] = {1.0L,    1.0L / 1e1L, 1.0L / 1e2L, 1.0L / 1e3L,
                                     1.0L / 1e4L, 1.0L / 1e5L, 1.0L / 1e6L, 1.0L / 1e7L,
                                     1.0L / 1e8L};
// 10^k, exact as doubles.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr int kTable = int(std::size(kPow10));

template <class Ch>
inline bool isSpace(Ch c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

template <class Ch>
inline bool isDigit(Ch c)
{
    return c >= '0' && c <= '9';
}

// Copies the characters that can belong to a decimal number (after the
// leading blanks and a "+") into a byte buffer for from_chars.
template <class Ch>
bool scanDouble(const Ch* s, qsizetype n, double& value)
{
    qsizetype i = 0;
    while (i < n && isSpace(s[i]))
        ++i;
    char buf[kFieldRoom + 8];
    int k = 0;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            buf[k++] = '-';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            return false;
    }
    while (i < n && k < kFieldRoom) {
        const Ch c = s[i];
        if (!(isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            break;
        buf[k++] = char(c);
        ++i;
    }
    double v = 0.0;
    const auto r = std::from_chars(buf, buf + k, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr == buf || std::isinf(v) || std::isnan(v))
        return false;
    value = v;
    return true;
}

template <class Ch>
bool scanInt(const Ch* s, qsizetype n, int& value)
{
    qsizetype i = 0;
    while (i < n && isSpace(s[i]))
        ++i;
    bool neg = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    long long v = 0;
    bool any = false;
    for (; i < n && isDigit(s[i]); ++i) {
        any = true;
        v = v * 10 + (s[i] - '0');
        if (v > std::numeric_limits<unsigned int>::max())
            v = std::numeric_limits<unsigned int>::max();
    }
    if (!any)
        return false;
    value = static_cast<int>(neg ? -v : v);
    return true;
}

} // namespace

double RoundToPower(int d, double x)
{
    if (d <= 0 && -d < kTable) {
        // Away from a whole number the quotient formed in doubles floors to
        // the same number as the extended one: their difference is a few
        // units in the 16th digit, far inside this margin. Near one (a tie
        // such as 2.675) the extended procedure decides.
        const double scale = kPow10[-d];
        const double q = x * scale + 0.5;
        const double whole = std::floor(q);
        const double frac = q - whole;
        const double margin = 1e-9 * (std::fabs(q) + 1.0);
        if (std::isfinite(q) && frac > margin && frac < 1.0 - margin)
            return whole / scale;
    }
    long double p;
    if (d <= 0 && -d < kTable)
        p = kNegPow10[-d];
    else
        p = std::pow(10.0L, static_cast<long double>(d));
    const long double q = static_cast<long double>(x) / p + 0.5L;
    const double n = std::floor(static_cast<double>(q));
    // n is a whole number; dividing by an exact power of ten gives the double
    // nearest to n * 10^d
    if (d <= 0 && -d < kTable)
        return n / kPow10[-d];
    if (d > 0 && d < kTable)
        return n * kPow10[d];
    return static_cast<double>(static_cast<long double>(n) * p);
}

double ScanDouble(QStringView text)
{
    double v = 0.0;
    return scanDouble(text.utf16(), text.size(), v) ? v : 0.0;
}

double ScanDouble(const char* data, qsizetype size)
{
    double v = 0.0;
    return scanDouble(data, size, v) ? v : 0.0;
}

bool TryScanDouble(QStringView text, double& value)
{
    return scanDouble(text.utf16(), text.size(), value);
}

int ScanInt(QStringView text)
{
    int v = 0;
    return scanInt(text.utf16(), text.size(), v) ? v : 0;
}

int ScanInt(const char* data, qsizetype size)
{
    int v = 0;
    return scanInt(data, size, v) ? v : 0;
}

bool TryScanInt(QStringView text, int& value)
{
    return scanInt(text.utf16(), text.size(), value);
}

QString QuantityNumber(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isSpace(text[i].unicode()))
        ++i;
    if (i < n && text[i] == QLatin1Char('+'))
        ++i;
    const qsizetype start = i;
    bool digits = false;
    for (; i < n && isDigit(text[i].unicode()); ++i)
        digits = true;
    if (i < n && text[i] == QLatin1Char('.'))
        for (++i; i < n && isDigit(text[i].unicode()); ++i)
            digits = true;
    if (!digits)
        return QString();
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        // an exponent: the amount it makes, written out; nothing when that
        // is no quantity a cell could hold
        double value = 0.0;
        if (!TryScanDouble(text, value) || !(value > 0))
            return QString();
        QString written = QString::number(value, 'f', 6);
        while (written.endsWith(QLatin1Char('0')))
            written.chop(1);
        if (written.endsWith(QLatin1Char('.')))
            written.chop(1);
        return written == QLatin1String("0") || written.size() > kQuantityWidth ? QString() : written;
    }
    return text.mid(start, i - start).toString();
}

bool IsQuantityText(QStringView text)
{
    bool point = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('.') && !point)
            point = true;
        else if (!isDigit(c.unicode()))
            return false;
    }
    return true;
}
