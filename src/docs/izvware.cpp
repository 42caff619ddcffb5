/*
 * Splits one item line into twenty fields by calling NextField in the line's field order. Each
 * call consumes the next field from rest and cuts it to the record's width, so swapping two calls
 * swaps the fields read.
 */
#include "izvware.h"

#include "orders/fields.h"

TIzvWare::TIzvWare(const QString& line)
{
    QString rest = line;
    Name = NextField(rest, NameWidth);
    Code = NextField(rest, CodeWidth);
    Batch = NextField(rest, BatchWidth);
    Price = NextField(rest, PriceWidth);
    Qnt = NextField(rest, QntWidth);
    Series = NextField(rest, SeriesWidth);
    DateBefore = NextField(rest, DateBeforeWidth);
    Maker = NextField(rest, MakerWidth);
    Country = NextField(rest, CountryWidth);
    GTD = NextField(rest, GTDWidth);
    Sertif = NextField(rest, SertifWidth);
    SertifBefore = NextField(rest, SertifBeforeWidth);
    Pack = NextField(rest, PackWidth);
    PackM3 = NextField(rest, PackM3Width);
    PackKG = NextField(rest, PackKGWidth);
    PercND = NextField(rest, PercNDWidth);
    ReestrPrc = NextField(rest, ReestrPrcWidth);
    ReestrDate = NextField(rest, ReestrDateWidth);
    ReestrNum = NextField(rest, ReestrNumWidth);
    DopInfo = NextField(rest, DopInfoWidth);
}
