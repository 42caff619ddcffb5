#pragma once
// How the price-list print and the price-list export price the wares: the
// buyer's coefficients at the longest deferral, a retail markup fixed at
// 30 %, and the dollar rate of the list's header.

#include "orders/ware.h"

#include <QString>

class TListPricing {
public:
    // Takes the pricing settings of the INI file; the dollar rate is 1.0
    // until a header gives one.
    void ReadListPricing(const QString& iniPath);
    // The dollar rate of a header line (Windows-1251 decoded, "!" and all).
    void TakeHeader(const QString& line);
    // A ware line priced so.
    TWare PricedWare(const QString& line) const;

    double FKA = 0.0;
    double FKB1 = 0.0;
    double FKC = 0.0;
    double FFin = 0.0;
    double FRetailPerc = 30.0;
    double FDollarRate = 1.0;
    double FDollarToRubl = 0.0; // 1.0 when [Setting] DollarToRubl is not 0
    double FDollarMult = 0.0;
    int FMaxDays = 0;
    int FDays = 0;
};
