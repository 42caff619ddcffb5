#pragma once
// One item line of an order file read back: name, code, batch, price and
// quantity, each ended by ";" (the last one may lack it).

#include <QString>

class TCustWare {
public:
    static constexpr int NameWidth = 79;
    static constexpr int WarCodWidth = 15;
    static constexpr int PartyWidth = 11;
    static constexpr int PrcWidth = 11;
    static constexpr int QntWidth = 11;

    TCustWare() = default;
    explicit TCustWare(QString line);

    QString Name;
    QString WarCod;
    QString Party;
    QString Prc;
    QString Qnt;
};
