/*
 * Converts integers and dates to and from text by fixed rules, and keeps the date and time formats
 * in a single FormatSettingsData shared by the whole process. TryStrToInt does the parsing for
 * StrToIntDef and StrToInt, which differ only in what they do on failure. FormatDateTime expands
 * format letters, and DateToStr, TimeToStr and DateTimeToStr feed it the formats from the
 * settings. TryStrToDate reads dates back with the same order and separator, so a change made
 * through FormatSettings() affects writing and reading alike.
 */
#include "sysutils.h"

#include "exceptions.h"

#include <climits>

bool TryStrToInt(const QString& text, int& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only leading blanks are skipped, not tabs; blanks after the digits make the text fail.
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    // The sign comes before any hexadecimal prefix, as in "-$10" for -16.
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    // A lone "0" is decimal zero, because the "0x" test needs a character after the 0.
    if (i < n && text.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // An empty text, or a sign or prefix with no digits after it, fails.
    if (i >= n)
        return false;
    quint64 acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        acc = acc * (hex ? 16 : 10) + digit;
        // The limit is checked after every digit, so acc never overflows quint64. The decimal
        // limit is INT_MAX + 1 so that "-2147483648" gets through here and is range-checked below.
        if (acc > (hex ? quint64(0xFFFFFFFFu) : quint64(INT_MAX) + 1))
            return false;
    }
    qint64 v;
    if (hex) {
        // The 32 bits are read as a signed value: "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 1.
        v = qint64(qint32(quint32(acc)));
        if (negative)
            v = -v;
    } else {
        v = negative ? -qint64(acc) : qint64(acc);
        // "2147483648" reaches this check and fails here, while "-2147483648" passes.
        if (v > INT_MAX || v < INT_MIN)
            return false;
    }
    value = int(v);
    return true;
}

int StrToIntDef(const QString& text, int def)
{
    int v;
    return TryStrToInt(text, v) ? v : def;
}

int StrToInt(const QString& text)
{
    int v;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' - недопустимое целое значение").arg(text));
    return v;
}

QString IntToStr(int value)
{
    return QString::number(value);
}

FormatSettingsData& FormatSettings()
{
    // Made on the first call and shared by every caller; each function below reads it on every
    // call, so a change takes effect at once.
    static FormatSettingsData settings;
    return settings;
}

void ResetFormatSettings()
{
    // Assigns in place, so references already taken from FormatSettings() stay valid.
    FormatSettings() = FormatSettingsData();
}

namespace {

// Indexed by month - 1, and the day tables by QDate::dayOfWeek() - 1, which counts Monday as 1.
const char* const kShortMonths[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                    "июл", "авг", "сен", "окт", "ноя", "дек"};
const char* const kLongMonths[] = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                                   "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
const char* const kShortDays[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
const char* const kLongDays[] = {"понедельник", "вторник", "среда", "четверг",
                                 "пятница", "суббота", "воскресенье"};

// Length of the run of the letter at i with case ignored, so "Dd" counts as 2; the result is at
// least 1.
int runLength(const QString& f, qsizetype i)
{
    const QChar c = f.at(i).toLower();
    int k = 0;
    while (i + k < f.size() && f.at(i + k).toLower() == c)
        ++k;
    return k;
}

} // namespace

QString FormatDateTime(const QString& format, const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const auto& fs = FormatSettings();
    QString out;
    // Set by an hour so that a following m or mm means minutes. Separators, quoted text and
    // unknown characters in between do not clear it, so "h:mm" writes minutes.
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Text between a pair of the same quote mark is copied as it stands; an unclosed quote
            // runs to the end of the format.
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // '/' and ':' stand for the separators held in the settings; other punctuation, such as
        // the dots of the default date format, is copied unchanged by the last branch.
        if (c == QLatin1Char('/')) {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        const int k = runLength(format, i);
        // dd gives a two-digit day, ddd the short weekday name, and dddd or any longer run the
        // long name.
        if (lc == QLatin1Char('d')) {
            if (k == 1) out += QString::number(d.day());
            else if (k == 2) out += QString::asprintf("%02d", d.day());
            else if (k == 3) out += QString::fromUtf8(kShortDays[d.dayOfWeek() - 1]);
            else out += QString::fromUtf8(kLongDays[d.dayOfWeek() - 1]);
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            // mmm or mmmm right after an hour still give a month name.
            if (afterHour && k <= 2) {
                out += k == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
            } else if (k == 1) {
                out += QString::number(d.month());
            } else if (k == 2) {
                out += QString::asprintf("%02d", d.month());
            } else if (k == 3) {
                out += QString::fromUtf8(kShortMonths[d.month() - 1]);
            } else {
                out += QString::fromUtf8(kLongMonths[d.month() - 1]);
            }
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            // y or yy gives the last two digits of the year; yyy and longer give all four.
            out += k <= 2 ? QString::asprintf("%02d", d.year() % 100) : QString::asprintf("%04d", d.year());
            afterHour = false;
        } else if (lc == QLatin1Char('h')) {
            out += k == 1 ? QString::number(t.hour()) : QString::asprintf("%02d", t.hour());
            afterHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += k == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
            afterHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += k == 1 ? QString::number(t.second()) : QString::asprintf("%02d", t.second());
            afterHour = false;
        } else if (lc == QLatin1Char('z')) {
            // z and zz give milliseconds unpadded; zzz and longer pad them to three digits.
            out += k < 3 ? QString::number(t.msec()) : QString::asprintf("%03d", t.msec());
            afterHour = false;
        } else {
            // A run of any other letter is copied whole.
            out += format.mid(i, k);
        }
        i += k;
    }
    return out;
}

QString DateToStr(const QDate& date)
{
    return FormatDateTime(FormatSettings().ShortDateFormat, QDateTime(date, QTime(0, 0)));
}

QString TimeToStr(const QTime& time)
{
    // The date only completes the QDateTime; what is shown depends only on the format's letters.
    return FormatDateTime(FormatSettings().LongTimeFormat, QDateTime(QDate(1899, 12, 30), time));
}

QString DateTimeToStr(const QDateTime& when)
{
    QString text = DateToStr(when.date());
    // The comparison includes milliseconds, so a time of 00:00:00.001 is still written.
    if (when.time() != QTime(0, 0))
        text += QLatin1Char(' ') + TimeToStr(when.time());
    return text;
}

bool TryStrToDate(const QString& text, QDate& date)
{
    const auto& fs = FormatSettings();
    // order of day, month and year in the format
    QString order;
    // The first d, m and y of the format, in either case, decide the order; a format that lacks
    // one of them falls back to day, month, year.
    for (QChar c : fs.ShortDateFormat) {
        const QChar lc = c.toLower();
        if ((lc == QLatin1Char('d') || lc == QLatin1Char('m') || lc == QLatin1Char('y')) && !order.contains(lc))
            order += lc;
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");

    int nums[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] { while (i < n && text.at(i) == QLatin1Char(' ')) ++i; };
    skipBlanks();
    while (count < 3) {
        if (i >= n || !text.at(i).isDigit())
            return false;
        int v = 0, k = 0;
        // At most 9 digits are read per number, which keeps v within int; a tenth digit is left
        // unread and then fails the end check.
        while (i < n && text.at(i).isDigit() && k < 9) {
            v = v * 10 + text.at(i).digitValue();
            ++i;
            ++k;
        }
        nums[count] = v;
        digits[count] = k;
        ++count;
        skipBlanks();
        // Blanks are allowed on both sides of the separator; a separator with nothing after it
        // fails on the next pass.
        if (i < n && text.at(i) == fs.DateSeparator) {
            ++i;
            skipBlanks();
            continue;
        }
        break;
    }
    skipBlanks();
    // The whole text must be consumed, and at least two numbers must have been found.
    if (i != n || count < 2)
        return false;

    int day = 0, month = 0, year = QDate::currentDate().year();
    bool yearGiven = false;
    // A one- or two-digit year joins the current century, so 24 becomes 2024 while the current
    // year is 20xx; a year written with three or more digits, such as 024, is taken as it stands.
    if (count == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == QLatin1Char('d')) day = nums[k];
            else if (order[k] == QLatin1Char('m')) month = nums[k];
            else { year = nums[k]; yearGiven = true; if (digits[k] <= 2) year += QDate::currentDate().year() / 100 * 100; }
        }
    } else {
        // two numbers: day and month in the format's order, without the year
        const QString dm = QString(order).remove(QLatin1Char('y'));
        // With the default order, "5.3" gives day 5 of month 3 in the current year.
        for (int k = 0; k < 2; ++k) {
            if (dm[k] == QLatin1Char('d')) day = nums[k];
            else month = nums[k];
        }
    }
    Q_UNUSED(yearGiven);
    const QDate d(year, month, day);
    // QDate rejects impossible dates, such as day 31 in month 2 or a month or day of 0.
    if (!d.isValid())
        return false;
    date = d;
    return true;
}
