#pragma once
// One order line or refusal line as the order archive reads it: name, ware
// code, batch, price and quantity, the five ";" fields of an item line, each
// cut to the width the archive keeps.

#include <QString>

class TCusWare {
public:
    static constexpr int NameWidth = 127;
    static constexpr int WarCodWidth = 15;
    static constexpr int PartyWidth = 9;
    static constexpr int PrcWidth = 15;
    static constexpr int QntWidth = 9;

    TCusWare() = default;
    explicit TCusWare(QString line);

    QString Name;
    QString WarCod;
    QString Party;
    QString Prc;
    QString Qnt;
};
