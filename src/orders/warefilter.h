#pragma once
// Which wares the order form's grid shows: all of them, the ordered ones,
// or those that pass the filter row; and the expiry test.

#include "orders/pricelist.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVector>

// Fill modes of the grid.
enum TFillMode { fmAll = 0, fmOrdered = -1, fmFiltered = 99 };

// The filter row as read when the grid is filled; an unset filter takes no
// part.
struct TWareFilter {
    bool GroupSet = false;
    int GroupCode = 0;      // the chosen group's code read as "%d"
    bool MakerSet = false;
    QString Maker;          // compared exactly
    bool JoinAnd = true;    // "и"; false: "или"
    QString Name;           // contained in the name, letter case ignored; empty: unset
    bool GN = false;        // vital drugs only
    bool New = false;       // new arrivals only
    bool Expiring = false;  // expiring wares only
    int Before = 0;         // [PriceList] Before
    QDate Today;
};

// The expiry test. With before 0 the supplier's mark decides (first
// character of the flag "1"); otherwise the date text "day.month.year" or
// "month.year" (a year below 2000 gets 2000 added) is expiring when its
// month is less than twelve months after the current one, past months
// included. An unreadable or impossible date is not expiring.
bool IsExpiring(QByteArrayView dateText, QByteArrayView flagText, int before, const QDate& today);
bool IsExpiring(const TWare& ware, int before, const QDate& today);

// The indexes of the wares that a fill in this mode shows, in price-list order.
QVector<int> SelectWares(const TPriceList& list, int mode, const TWareFilter& filter);

// Whether the six quantities of a ware, read as numbers, add up to more than 0.
bool IsOrdered(const TWare& ware);
