#include "fields.h"

#include <cmath>
#include <cstdlib>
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

double RoundToPower(int d, double x)
{
    const long double p = std::pow(10.0L, static_cast<long double>(d));
    const long double q = static_cast<long double>(x) / p + 0.5L;
    const double n = std::floor(static_cast<double>(q));
    if (d < 0) {
        // division by an exact power of ten gives the double nearest to n * 10^d
        const double divisor = static_cast<double>(std::pow(10.0L, static_cast<long double>(-d)));
        return n / divisor;
    }
    return static_cast<double>(static_cast<long double>(n) * p);
}

double ScanDouble(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const char* s = bytes.constData();
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f')
        ++s;
    // strtod in the C locale accepts the same prefix as the "%lf" scan for
    // ordinary numbers; hexadecimal and special words are not price texts.
    if ((s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) || ((s[0] == '+' || s[0] == '-') && s[1] == '0'
                                                          && (s[2] == 'x' || s[2] == 'X'))) {
        return (s[0] == '-') ? -0.0 : 0.0;
    }
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s)
        return 0.0;
    if (std::isinf(v) || std::isnan(v))
        return 0.0;
    return v;
}

int ScanInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool neg = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        neg = text.at(i) == QLatin1Char('-');
        ++i;
    }
    long long v = 0;
    bool any = false;
    for (; i < n && text.at(i).unicode() >= u'0' && text.at(i).unicode() <= u'9'; ++i) {
        any = true;
        v = v * 10 + (text.at(i).unicode() - u'0');
        if (v > std::numeric_limits<unsigned int>::max())
            v = std::numeric_limits<unsigned int>::max();
    }
    if (!any)
        return 0;
    return static_cast<int>(neg ? -v : v);
}
