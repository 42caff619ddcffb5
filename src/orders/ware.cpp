#include "ware.h"

#include "orders/fields.h"
#include "platform/cp1251.h"

#include <charconv>
#include <cstring>

namespace {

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

} // namespace

TWare::TWare(QByteArrayView line, int maxDays, double KA, double KB1, int days, double KC, double Fin,
             double percRozn, double dollarRate, bool dollarToRubl)
{
    parse(line.data(), line.size());
    const QByteArrayView base = Raw(fBasePrc);
    BasePrcVal = ScanDouble(base.data(), base.size());
    const QByteArrayView flag = Raw(fDollarFlag);
    Dollar = ScanInt(flag.data(), flag.size());
    const QByteArrayView vat = Raw(fNDS);
    m_vat = ScanDouble(vat.data(), vat.size());
    if (dollarToRubl && Dollar != 0) {
        const double rubles = dollarRate * BasePrcVal;
        BasePrcVal = RoundToPower(-2, rubles);
    }
    CalcPrices(maxDays, days, KA, KB1, KC, Fin, percRozn, dollarToRubl);
}

TWare::TWare(const QString& line, int maxDays, double KA, double KB1, int days, double KC, double Fin,
             double percRozn, double dollarRate, bool dollarToRubl)
    : TWare(QByteArrayView(toBytes(line)), maxDays, KA, KB1, days, KC, Fin, percRozn, dollarRate,
            dollarToRubl)
{
}

void TWare::parse(const char* p, qsizetype n)
{
    // NextField on the bytes: a field ended by ";" loses its trailing blanks,
    // the last one without ";" keeps them; then each is cut to its width.
    m_text.resize(qMin<qsizetype>(n, 512));
    char* out = m_text.data();
    int used = 0;
    qsizetype pos = 0;
    for (int f = 0; f < FieldCount; ++f) {
        qsizetype len = 0;
        const char* start = p + pos;
        if (pos < n) {
            const void* semi = std::memchr(start, ';', size_t(n - pos));
            if (semi) {
                const qsizetype full = static_cast<const char*>(semi) - start;
                len = qMin<qsizetype>(full, kFieldRoom);
                while (len > 0 && start[len - 1] == ' ')
                    --len;
                pos += full + 1;
            } else {
                len = qMin<qsizetype>(n - pos, kFieldRoom);
                pos = n;
            }
        }
        len = qMin<qsizetype>(len, Width[f]);
        if (len > 0) {
            std::memcpy(out + used, start, size_t(len));
            used += int(len);
        }
        m_end[f] = static_cast<unsigned short>(used);
    }
    m_text.truncate(used);
    m_text.squeeze();
}

QString TWare::Text(Field f) const
{
    const QByteArrayView raw = Raw(f);
    return cp1251::decode(raw.data(), raw.size());
}

void TWare::CalcPrices(int maxDays, int days, double KA, double KB1, double KC, double Fin, double percRozn,
                       bool dollarToRubl)
{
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
    // Every product is stored as a double before it is rounded, and every
    // rounded value before the next product.
    double k = one + KC;
    double prod = k * base;
    double r = RoundToPower(d, prod);
    prod = r * fin;
    PrcFactVal = RoundToPower(d, prod);

    k = maxDays * KB1 + one;
    k = k + KC;
    prod = k * base;
    r = RoundToPower(d, prod);
    prod = r * fin;
    PrcOtsrVal = RoundToPower(d, prod);

    k = days * KB1 + one;
    k = k + KC;
    prod = k * base;
    r = RoundToPower(d, prod);
    prod = r * fin;
    PrcOrderVal = RoundToPower(d, prod);

    PrcRoznVal = (100 + percRozn) * PrcOrderVal * 0.01;
    PrcNoNDSVal = PrcOrderVal * 100 / (100 + m_vat);
}

bool TWare::HasQnt() const
{
    for (const QString& q : Qnt)
        if (!q.isEmpty())
            return true;
    return false;
}

QString TWare::FormatFixed(double value, int decimals)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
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
