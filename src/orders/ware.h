#pragma once
// One ware of the supplier's price list, with the prices computed for the
// buyer and the quantities that the consignees order.
//
// The texts of the nineteen fields stay as the file holds them, in
// Windows-1251, where they are in their line: a ware read by a price list
// (TPriceList) refers to the list's bytes and, like every record of a list,
// lives as long as its list; a ware built from a line of its own keeps that
// line. The accessors give the texts as QString, each cut to its width in
// characters. The price texts are made from the price values when asked
// for, in the form the last price computation chose.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

// The six ordered quantities of a ware, one per consignee, as typed; empty
// when nothing is ordered. Most wares are never ordered, so the texts are
// only kept once one is set.
class TQuantities {
public:
    static constexpr int Count = 6;

    TQuantities() = default;
    TQuantities(const TQuantities& other);
    TQuantities& operator=(const TQuantities& other);
    TQuantities(TQuantities&&) noexcept = default;
    TQuantities& operator=(TQuantities&&) noexcept = default;

    // The quantity of consignee k + 1 (k = 0..5).
    const QString& operator[](int k) const { return m_texts ? m_texts[k] : empty()[k]; }
    void Set(int k, const QString& text);
    void Clear() { m_texts.reset(); }
    // Whether any of the six holds text.
    bool Any() const { return m_texts && anyText(); }

    const QString* begin() const { return m_texts ? m_texts.get() : empty(); }
    const QString* end() const { return begin() + Count; }

private:
    static const QString* empty();
    bool anyText() const;
    std::unique_ptr<QString[]> m_texts;
};

class TWare {
public:
    // The fields of a ware line, in file order.
    enum Field {
        fName, fParty, fSeries, fGroupCod, fMaker, fDateBefore, fEdIzm, fInPack, fStockQnt, fGosPrc,
        fBasePrc, fField12, fNDS, fGNFlag, fNewFlag, fWarCod, fDollarFlag, fBeforeFlag, fDopInfo,
        FieldCount
    };
    // Maximum characters of each field.
    static constexpr int Width[FieldCount] = {79, 9, 29, 9, 49, 29, 8, 11, 11, 11,
                                              11, 11, 5, 1, 11, 15, 3, 1, 127};
    // Number of consignee quantities.
    static constexpr int QntCount = TQuantities::Count;

    // How the price texts are written: "%4.2lf" with no suffix (dollar prices
    // converted into roubles), "%4.2lf р." (rouble ware), "%6.4lf $" (dollar
    // ware, not converted).
    enum class PriceForm : unsigned char { Plain, Rouble, Dollar };

    TWare() = default;
    // Builds a ware from a line of the price list (Windows-1251 bytes without
    // the line end): the fields are cut off the line, the base price and the
    // dollar flag are read, a dollar price is converted into roubles when
    // dollarToRubl is set, and the prices are computed.
    TWare(QByteArrayView line, int maxDays, double KA, double KB1, int days, double KC, double Fin,
          double percRozn, double dollarRate, bool dollarToRubl);
    // The same for a line already decoded.
    TWare(const QString& line, int maxDays, double KA, double KB1, int days, double KC, double Fin,
          double percRozn, double dollarRate, bool dollarToRubl);
    // The same for a line of a price list's bytes, which the ware refers to
    // instead of copying: they must live as long as the ware.
    static TWare InList(const char* line, qsizetype size, int maxDays, double KA, double KB1, int days,
                        double KC, double Fin, double percRozn, double dollarRate, bool dollarToRubl);

    // Recomputes the prices from BasePrcVal (no new dollar conversion).
    void CalcPrices(int maxDays, int days, double KA, double KB1, double KC, double Fin, double percRozn,
                    bool dollarToRubl);

    // A field as text, and as the file's bytes.
    QString Text(Field f) const;
    QByteArrayView Raw(Field f) const;
    bool IsEmpty(Field f) const { return Raw(f).isEmpty(); }
    char FirstChar(Field f) const;

    QString Name() const { return Text(fName); }
    QString Party() const { return Text(fParty); }
    QString Series() const { return Text(fSeries); }
    QString GroupCod() const { return Text(fGroupCod); }
    QString Maker() const { return Text(fMaker); }
    QString DateBefore() const { return Text(fDateBefore); }
    QString EdIzm() const { return Text(fEdIzm); }
    QString InPack() const { return Text(fInPack); }
    QString StockQnt() const { return Text(fStockQnt); }
    QString GosPrc() const { return Text(fGosPrc); }
    QString BasePrc() const { return Text(fBasePrc); }
    QString Field12() const { return Text(fField12); }
    QString NDS() const { return Text(fNDS); }
    QString GNFlag() const { return Text(fGNFlag); }
    QString NewFlag() const { return Text(fNewFlag); }
    QString WarCod() const { return Text(fWarCod); }
    QString DollarFlag() const { return Text(fDollarFlag); }
    QString BeforeFlag() const { return Text(fBeforeFlag); }
    QString DopInfo() const { return Text(fDopInfo); }

    // The price texts.
    QString PrcRozn() const { return FormatPrice(PrcRoznVal); }  // retail, with the markup
    QString PrcFact() const { return FormatPrice(PrcFactVal); }  // "по факту"
    QString PrcOtsr() const { return FormatPrice(PrcOtsrVal); }  // "при отсрочке"
    QString PrcOrder() const { return FormatPrice(PrcOrderVal); } // order price, current deferral
    QString PrcNoNDS() const { return FormatPrice(PrcNoNDSVal); } // order price without VAT
    // A value written as this ware's prices are.
    QString FormatPrice(double value) const { return FormatPrice(value, m_form); }
    PriceForm Form() const { return m_form; }
    static QString FormatPrice(double value, PriceForm form);
    // "%4.2lf" (decimals 2) or "%6.4lf" (decimals 4) as the C library prints them.
    static QString FormatFixed(double value, int decimals);

    // Ordered quantity of consignee 1..6 (index 0..5).
    TQuantities Qnt;
    bool HasQnt() const { return Qnt.Any(); }

    double PrcOrderVal = 0.0;
    double BasePrcVal = 0.0; // in roubles after the dollar conversion
    double PrcNoNDSVal = 0.0;
    double PrcFactVal = 0.0;
    double PrcOtsrVal = 0.0;
    double PrcRoznVal = 0.0;
    int Dollar = 0;          // the number of DollarFlag; not 0 = dollar ware

private:
    void build(int maxDays, double KA, double KB1, int days, double KC, double Fin, double percRozn,
               double dollarRate, bool dollarToRubl);
    void parse();

    // The ware's line: its own, or the price list's bytes (not copied).
    QByteArray m_line;
    // Where each field starts in the line; the entry after a field is where
    // the next one starts (after its ";"), or the line's end when the field
    // ran to the end of the line.
    quint16 m_start[FieldCount + 1] = {};
    PriceForm m_form = PriceForm::Rouble;
};

// A retail price: a price with a markup in percent, (100 + markup) x price
// x 0.01, not rounded.
double RetailPrice(double price, double markup);
// A price of the ware in roubles: for a dollar ware whose prices stay in
// dollars (dollarToRubl off) the dollar rate times the price, to kopecks.
double RoublePrice(const TWare& ware, double price, double dollarRate, bool dollarToRubl);
