#pragma once
// One ware line of a notice file: twenty ";"-separated fields, each cut to
// the width that the record keeps.

#include <QString>

class TIzvWare {
public:
    static constexpr int NameWidth = 127;
    static constexpr int CodeWidth = 15;
    static constexpr int BatchWidth = 9;
    static constexpr int PriceWidth = 15;
    static constexpr int QntWidth = 9;
    static constexpr int SeriesWidth = 29;
    static constexpr int DateBeforeWidth = 29;
    static constexpr int MakerWidth = 49;
    static constexpr int CountryWidth = 19;
    static constexpr int GTDWidth = 31;
    static constexpr int SertifWidth = 31;
    static constexpr int SertifBeforeWidth = 10;
    static constexpr int PackWidth = 11;
    static constexpr int PackM3Width = 11;
    static constexpr int PackKGWidth = 11;
    static constexpr int PercNDWidth = 11;
    static constexpr int ReestrPrcWidth = 11;
    static constexpr int ReestrDateWidth = 10;
    static constexpr int ReestrNumWidth = 31;
    static constexpr int DopInfoWidth = 127;

    // Cuts an item line (without its line end) into the fields; missing
    // fields stay empty.
    explicit TIzvWare(const QString& line);

    QString Name;         // ware name
    QString Code;         // ware code
    QString Batch;        // batch
    QString Price;        // price text; holds "$" for a price in dollars
    QString Qnt;          // quantity
    QString Series;       // series
    QString DateBefore;   // expiry date
    QString Maker;        // maker
    QString Country;      // country
    QString GTD;          // customs declaration number
    QString Sertif;       // certificate
    QString SertifBefore; // certificate valid until
    QString Pack;         // packing
    QString PackM3;       // pack volume, cubic metres
    QString PackKG;       // pack weight, kilograms
    QString PercND;       // percentage of the standard
    QString ReestrPrc;    // state-register price
    QString ReestrDate;   // registration date of the register price
    QString ReestrNum;    // registration number of the register price
    QString DopInfo;      // additional information
};
