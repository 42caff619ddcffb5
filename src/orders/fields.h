#pragma once
// Splitting of the program's ";"-separated texts, the half-up rounding of
// money and the number scans that read prices, quantities and flags.

#include <QString>
#include <QStringView>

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

// The C library's "%lf" scan in the C locale, whatever the process locale:
// leading white space skipped, the longest numeric prefix taken (point as
// decimal separator, optional exponent); 0 without one. Hexadecimal forms,
// infinities and values out of range also give 0.
double ScanDouble(QStringView text);
double ScanDouble(const char* data, qsizetype size);
// The same, telling whether a number was read.
bool TryScanDouble(QStringView text, double& value);

// A quantity as an order holds it: digits with at most one decimal point,
// at most kQuantityWidth characters.
inline constexpr int kQuantityWidth = 11;
// What a text read from elsewhere (an order file) orders, in that form: its
// leading number, white space and a "+" before it skipped and what follows
// dropped ("4x" gives "4", "2,5" gives "2", as "%lf" reads them), an exponent
// written out ("1e3" gives "1000"); empty when the text begins with no number
// or with a negative one, which orders nothing.
QString QuantityNumber(QStringView text);
// Whether a text being typed is such a quantity, or its start ("", ".").
bool IsQuantityText(QStringView text);

// The C library's "%d" scan: leading white space skipped, optional sign,
// digits; 0 without them.
int ScanInt(QStringView text);
int ScanInt(const char* data, qsizetype size);
// The same, telling whether a number was read.
bool TryScanInt(QStringView text, int& value);
