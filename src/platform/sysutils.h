#pragma once
// Number and date conversions with the rules of the class library the
// program's texts were made with: decimal or "$"/"0x" hexadecimal integers,
// the process-wide short date and long time formats.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Integer text: optional blanks, optional sign, then decimal digits, or "$",
// "0x", "0X" and hexadecimal digits (which may fill all 32 bits). Anything
// else, the empty text included, does not convert.
bool TryStrToInt(const QString& text, int& value);
int StrToIntDef(const QString& text, int def);
// Throws EConvertError with the class library's message.
int StrToInt(const QString& text);
QString IntToStr(int value);

// The process-wide formats. They start as the Russian defaults and are
// changed by start-up and enrolment; every date written or read as text
// afterwards follows them.
struct FormatSettingsData {
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString LongTimeFormat = QStringLiteral("h:mm:ss");
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
};
FormatSettingsData& FormatSettings();
void ResetFormatSettings();

// Date/time format letters: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn
// s ss z zzz, "/" the date and ":" the time separator, text in quotes kept;
// "m" right after an hour means minutes.
QString FormatDateTime(const QString& format, const QDateTime& when);
QString DateToStr(const QDate& date);
QString TimeToStr(const QTime& time);
// The date in the short date format, then a blank and the time in the long
// time format; the time is left out when it is exactly midnight.
QString DateTimeToStr(const QDateTime& when);
// Reads a date in the short date format in force: up to three numbers
// separated by the date separator, in the order of the format's letters;
// two numbers take the current year; a one- or two-digit year falls into
// the current century.
bool TryStrToDate(const QString& text, QDate& date);
