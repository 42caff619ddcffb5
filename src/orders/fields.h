#pragma once
// Splitting of the program's ";"-separated texts and the half-up rounding of
// money.

#include <QString>

// Room of the field buffer of the splitter.
inline constexpr int kFieldRoom = 511;

// Cuts the next field off the front of a line: dest receives the text before
// the first ";" with its trailing blanks removed, the line keeps the text
// after that ";". A line without ";" goes whole into dest, trailing blanks
// and all, and the line becomes empty; so a field asked for after the last
// one is empty. Leading blanks stay. At most kFieldRoom characters are kept.
void NextField(QString& dest, QString& line);

// The next field cut to a width in characters.
QString NextField(QString& line, int width);

// x rounded to a multiple of 10^d, halves upwards: floor(x / 10^d + 0.5) * 10^d.
// 10^d, the quotient and the added half are taken in extended precision; the
// sum is rounded to a double and floored; the result is the double nearest to
// that whole number times 10^d. d is -2 for money, -4 for dollar prices.
double RoundToPower(int d, double x);

// The C library's "%lf" scan: leading blanks skipped, the longest numeric
// prefix taken (point as decimal separator); 0 without one.
double ScanDouble(const QString& text);
// The C library's "%d" scan: leading blanks skipped, optional sign, digits;
// 0 without them.
int ScanInt(const QString& text);
