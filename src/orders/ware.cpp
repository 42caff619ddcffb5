/*
 * Cuts a price-list line into field start positions once (parse), then reads the base price and
 * dollar flag and computes the prices (build, CalcPrices). Field texts are not stored: Raw slices
 * them from the line on each access under the field rules. The three ways of building differ only
 * in where m_line comes from: a copy of a byte view, an encoded QString, or fromRawData over a
 * list's bytes. TQuantities allocates its six strings only once one is set.
 */
#include "ware.h"

#include "orders/fields.h"
#include "platform/cp1251.h"

#include <charconv>
#include <cstring>

namespace {

// Field positions are kept in 16 bits; a ware line is at most 510
// characters, far less than this.
constexpr qsizetype kMaxLine = 0xFFFF;

// Used by the QString constructor: one byte per character, so the byte count equals the character
// count.
QByteArray toBytes(const QString& text)
{
    // A character the code page cannot hold cannot come from a price list;
    // it becomes "?" rather than ending the line.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = cp1251::codeOf(text.at(i));
        out[i] = code < 0 ? '?' : char(code);
    }
    return out;
}

// The base price times the coefficient, rounded to 10^d, then times the
// financing factor and rounded again; each product is stored as a double
// before it is rounded.
double roundedPrice(double coefficient, double base, double fin, int d)
{
    // Example with d -2: coefficient 1.2, base 10, fin 1.05 give 12, rounded to 12.00, then 12.6,
    // rounded to 12.60.
    const double prod = coefficient * base;
    const double first = RoundToPower(d, prod);
    const double financed = first * fin;
    return RoundToPower(d, financed);
}

} // namespace

// The view's bytes are copied, at most kMaxLine of them, so every start position fits in 16 bits.
TWare::TWare(QByteArrayView line, int maxDays, double KA, double KB1, int days, double KC, double Fin,
             double percRozn, double dollarRate, bool dollarToRubl)
    : m_line(line.data(), qMin<qsizetype>(line.size(), kMaxLine))
{
    parse();
    build(maxDays, KA, KB1, days, KC, Fin, percRozn, dollarRate, dollarToRubl);
}

TWare::TWare(const QString& line, int maxDays, double KA, double KB1, int days, double KC, double Fin,
             double percRozn, double dollarRate, bool dollarToRubl)
    : m_line(toBytes(line.left(kMaxLine)))
{
    parse();
    build(maxDays, KA, KB1, days, KC, Fin, percRozn, dollarRate, dollarToRubl);
}

TWare TWare::InList(const char* line, qsizetype size, int maxDays, double KA, double KB1, int days, double KC,
                    double Fin, double percRozn, double dollarRate, bool dollarToRubl)
{
    TWare w;
    // fromRawData copies nothing: the list's bytes must outlive this ware and every copy of it.
    w.m_line = QByteArray::fromRawData(line, qMin<qsizetype>(size, kMaxLine));
    w.parse();
    w.build(maxDays, KA, KB1, days, KC, Fin, percRozn, dollarRate, dollarToRubl);
    return w;
}

void TWare::build(int maxDays, double KA, double KB1, int days, double KC, double Fin, double percRozn,
                  double dollarRate, bool dollarToRubl)
{
    const QByteArrayView base = Raw(fBasePrc);
    BasePrcVal = ScanDouble(base.data(), base.size());
    const QByteArrayView flag = Raw(fDollarFlag);
    Dollar = ScanInt(flag.data(), flag.size());
    // The converted, rounded value replaces BasePrcVal; CalcPrices works from BasePrcVal alone, so
    // later recomputations never convert a second time.
    if (dollarToRubl && Dollar != 0) {
        const double rubles = dollarRate * BasePrcVal;
        BasePrcVal = RoundToPower(-2, rubles);
    }
    CalcPrices(maxDays, days, KA, KB1, KC, Fin, percRozn, dollarToRubl);
}

// Once the line's end is reached, every further field starts at n, so Raw returns them empty.
// Example "A;B": field 0 starts at 0, its ";" sets pos 2; field 1 starts at 2 and runs to the end,
// pos 3; fields 2 to 18 and m_start[19] all hold 3.
void TWare::parse()
{
    const char* line = m_line.constData();
    const qsizetype n = m_line.size();
    qsizetype pos = 0;
    for (int f = 0; f < FieldCount; ++f) {
        m_start[f] = quint16(pos);
        if (pos < n) {
            const void* semi = std::memchr(line + pos, ';', size_t(n - pos));
            pos = semi ? static_cast<const char*>(semi) - line + 1 : n;
        }
    }
    m_start[FieldCount] = quint16(pos);
}

QByteArrayView TWare::Raw(Field f) const
{
    // NextField's rules: a field ended by ";" loses its trailing blanks, the
    // last one without ";" keeps them; at most kFieldRoom characters are
    // taken; then the field is cut to its width.
    const char* line = m_line.constData();
    const qsizetype n = m_line.size();
    const qsizetype begin = m_start[f];
    if (begin >= n)
        return QByteArrayView();
    const qsizetype next = m_start[f + 1];
    // The field was ended by ";" when the byte before the next start is one; for the last field of
    // "A;B", next is 3 and line[2] is "B", so its blanks stay.
    const bool ended = next > begin && line[next - 1] == ';';
    qsizetype len;
    if (ended) {
        len = qMin<qsizetype>(next - 1 - begin, kFieldRoom);
        while (len > 0 && line[begin + len - 1] == ' ')
            --len;
    } else {
        len = qMin<qsizetype>(n - begin, kFieldRoom);
    }
    return QByteArrayView(line + begin, qMin<qsizetype>(len, Width[f]));
}

char TWare::FirstChar(Field f) const
{
    const QByteArrayView raw = Raw(f);
    // An empty field gives '\0'.
    return raw.isEmpty() ? '\0' : raw.at(0);
}

QString TWare::Text(Field f) const
{
    const QByteArrayView raw = Raw(f);
    return cp1251::decode(raw.data(), raw.size());
}

void TWare::CalcPrices(int maxDays, int days, double KA, double KB1, double KC, double Fin, double percRozn,
                       bool dollarToRubl)
{
    // Prices round to 10^-2 except for a dollar ware that is not converted, which rounds to 10^-4;
    // with dollarToRubl every ware, rouble wares too, is written Plain.
    int d = -2;
    if (dollarToRubl)
        m_form = PriceForm::Plain;
    else if (Dollar != 0) {
        m_form = PriceForm::Dollar;
        d = -4;
    } else
        m_form = PriceForm::Rouble;

    const double base = BasePrcVal;
    const double one = 1 + KA;
    const double fin = 1 + Fin;
    // The three prices differ in their coefficient only: the factual price
    // has no term for the days of deferment, the others add it first.
    PrcFactVal = roundedPrice(one + KC, base, fin, d);
    // Example: KA 0.1, KC 0.05, KB1 0.01, maxDays 30, days 10 give coefficients 1.15 (factual),
    // 1.45 (deferral) and 1.25 (order).
    PrcOtsrVal = roundedPrice(maxDays * KB1 + one + KC, base, fin, d);
    PrcOrderVal = roundedPrice(days * KB1 + one + KC, base, fin, d);

    // Retail and no-VAT prices derive from the order price and are not rounded; with order price
    // 110 and NDS 10, 110 * 100 / 110 = 100.
    PrcRoznVal = RetailPrice(PrcOrderVal, percRozn);
    const QByteArrayView nds = Raw(fNDS);
    const double vat = ScanDouble(nds.data(), nds.size());
    PrcNoNDSVal = PrcOrderVal * 100 / (100 + vat);
}

// m_texts starts null, so the assignment allocates only when the source holds texts.
TQuantities::TQuantities(const TQuantities& other)
{
    *this = other;
}

TQuantities& TQuantities::operator=(const TQuantities& other)
{
    if (this == &other)
        return *this;
    // A source without texts drops this array; otherwise an existing array is reused and only its
    // strings are overwritten.
    if (!other.m_texts) {
        m_texts.reset();
        return *this;
    }
    if (!m_texts)
        m_texts = std::make_unique<QString[]>(Count);
    for (int k = 0; k < Count; ++k)
        m_texts[k] = other.m_texts[k];
    return *this;
}

void TQuantities::Set(int k, const QString& text)
{
    // An index out of range is ignored; an empty text on a ware without texts allocates nothing.
    if (k < 0 || k >= Count)
        return;
    if (!m_texts) {
        if (text.isEmpty())
            return;
        m_texts = std::make_unique<QString[]>(Count);
    }
    m_texts[k] = text;
}

// Called only through Any, which has checked that m_texts exists; after Set with an empty text the
// array stays, so its strings must be scanned.
bool TQuantities::anyText() const
{
    for (int k = 0; k < Count; ++k)
        if (!m_texts[k].isEmpty())
            return true;
    return false;
}

const QString* TQuantities::empty()
{
    // Six empty strings shared by every TQuantities without texts, so operator[] and begin() can
    // return pointers and references without allocating.
    static const QString none[Count];
    return none;
}

QString TWare::FormatFixed(double value, int decimals)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // A failed conversion leaves len 0, so the result is blanks alone. Valid numbers already reach
    // the width ("0.00", "0.0000"); the left padding, as in printf, fills short texts such as
    // "nan" to " nan".
    qsizetype len = r.ec == std::errc() ? r.ptr - buf : 0;
    const int width = decimals == 4 ? 6 : 4;
    QString out;
    if (len < width)
        out.fill(QLatin1Char(' '), width - len);
    out += QLatin1StringView(buf, len);
    return out;
}

QString TWare::FormatPrice(double value, PriceForm form)
{
    switch (form) {
    case PriceForm::Plain:
        return FormatFixed(value, 2);
    case PriceForm::Rouble:
        return FormatFixed(value, 2) + QStringLiteral(" р.");
    case PriceForm::Dollar:
        return FormatFixed(value, 4) + QStringLiteral(" $");
    }
    return QString();
}

double RetailPrice(double price, double markup)
{
    // Example: price 100 with markup 25 gives 125 * 100 * 0.01 = 125.
    return (100 + markup) * price * 0.01;
}

double RoublePrice(const TWare& ware, double price, double dollarRate, bool dollarToRubl)
{
    // Rouble wares, and every ware once dollars are converted on reading, keep the price;
    // otherwise, e.g. rate 90 and price 1.2345, the product 111.105 is rounded to 10^-2.
    if (ware.Dollar == 0 || dollarToRubl)
        return price;
    const double rubles = dollarRate * price;
    return RoundToPower(-2, rubles);
}
