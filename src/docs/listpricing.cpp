/*
 * Keeps the pricing values read by ReadListPricing, which must run first. TakeHeader updates the
 * dollar rate from a price list's header, and PricedWare passes every value to TWare for one line.
 */
#include "docs/listpricing.h"

#include "orders/pricelist.h"

void TListPricing::ReadListPricing(const QString& iniPath)
{
    const TPricing pricing = ReadPricing(iniPath);
    FKA = pricing.KA;
    FKC = pricing.KC;
    FKB1 = pricing.KB1;
    FFin = pricing.Fin;
    FMaxDays = pricing.MaxDays;
    FDays = pricing.Days;
    // The retail percentage is fixed at 30, and the rate stays 1.0 until a header is taken.
    FRetailPerc = 30;
    FDollarRate = 1.0;
    // The flag is kept as 1.0 or 0.0 and turned back into a bool in PricedWare.
    FDollarToRubl = pricing.DollarToRubl ? 1.0 : 0.0;
    FDollarMult = pricing.DollarMult;
}

void TListPricing::TakeHeader(const QString& line)
{
    FDollarRate = ParsePriceListHeader(line, FDollarMult).DollarRate;
}

TWare TListPricing::PricedWare(const QString& line) const
{
    return TWare(line, FMaxDays, FKA, FKB1, FDays, FKC, FFin, FRetailPerc, FDollarRate, FDollarToRubl != 0);
}
