#pragma once
// One item line of an order file read back: name, ware code, batch, price and
// quantity, each ended by ";" (the last one may lack it), each field cut to
// the width its reader keeps.

#include <QString>

#include "orders/fields.h"

template <int NameW, int WarCodW, int PartyW, int PrcW, int QntW>
class TOrderLine {
public:
    static constexpr int NameWidth = NameW;
    static constexpr int WarCodWidth = WarCodW;
    static constexpr int PartyWidth = PartyW;
    static constexpr int PrcWidth = PrcW;
    static constexpr int QntWidth = QntW;

    TOrderLine() = default;
    explicit TOrderLine(QString line)
    {
        Name = NextField(line, NameWidth);
        WarCod = NextField(line, WarCodWidth);
        Party = NextField(line, PartyWidth);
        Prc = NextField(line, PrcWidth);
        Qnt = NextField(line, QntWidth);
    }

    QString Name;
    QString WarCod;
    QString Party;
    QString Prc;
    QString Qnt;
};
