/*
 * Sums the wares' order and retail values over all six quantity slots, without rounding the sums.
 */
#include "ordertotals.h"

#include "orders/fields.h"

bool TOrderTotals::Empty() const
{
    // The sum is compared as shown to the kopeck, so 0.004 counts as empty.
    return ScanDouble(TWare::FormatFixed(Order, 2)) == 0;
}

TOrderTotals OrderTotals(std::span<const TWare> wares, int markup, double dollarRate, bool dollarToRubl,
                         TTotalsPrice price)
{
    TOrderTotals totals;
    for (const TWare& w : wares) {
        if (!w.HasQnt())
            continue;
        const double order = price == TTotalsPrice::Value ? w.PrcOrderVal : ScanDouble(w.PrcOrder());
        const double unit = RoublePrice(w, order, dollarRate, dollarToRubl);
        // Retail is rounded per unit before it is multiplied by the quantity.
        const double unitRetail = RoundToPower(-2, RetailPrice(unit, markup));
        for (const QString& text : w.Qnt) {
            double q;
            if (text.isEmpty() || !TryScanDouble(text, q))
                continue;
            totals.Order += unit * q;
            totals.Retail += unitRetail * q;
        }
    }
    return totals;
}
