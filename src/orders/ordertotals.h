#pragma once
// The totals of the order that the order form holds in its wares' quantities,
// worked out from the wares and the form's settings alone.

#include "orders/ware.h"

#include <span>

struct TOrderTotals {
    double Order = 0.0;  // the order sum
    double Retail = 0.0; // the retail sum

    // Whether the order counts as empty: its sum shown to the kopeck is 0
    // (so wares that cost nothing, or quantities that cancel out, leave the
    // order empty).
    bool Empty() const;
};

// Which order price the totals take: the value, or the text the grid shows
// read back as a number.
enum class TTotalsPrice { Value, Text };

// The sums over all the wares at a markup in percent. Each ware's order price
// is taken in roubles (RoublePrice); its retail price per unit is rounded to
// kopecks. Every one of the six quantities that reads as a number counts, a
// negative one too; the sums are not rounded.
TOrderTotals OrderTotals(std::span<const TWare> wares, int markup, double dollarRate, bool dollarToRubl,
                         TTotalsPrice price = TTotalsPrice::Value);
