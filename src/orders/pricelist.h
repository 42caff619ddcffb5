#pragma once
// The supplier's price list "WaresCus.txt" in memory: the header (list date
// and dollar rate), the wares in file order with their prices, the product
// groups and the distinct makers.
//
// The file is Windows-1251 text read line by line with room for 510
// characters: a longer line comes in pieces of 510 characters, each taken as
// a line of its own; a DOS end-of-file byte 0x1A ends the list. The first
// line is the header; a line beginning with "." is a product group; every
// other line, an empty one too, is a ware.

#include "orders/maker.h"
#include "orders/ware.h"
#include "orders/wargroup.h"
#include "platform/filesnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <span>
#include <vector>

// The buyer's pricing settings the wares are priced with.
struct TPricing {
    int MaxDays = 0;       // [Setting] KB2
    int Days = 0;          // current deferral days
    double KA = 0.0;
    double KB1 = 0.0;
    double KC = 0.0;
    double Fin = 0.0;
    double PercRozn = 0.0; // retail markup in percent
    double DollarMult = 0.0;
    bool DollarToRubl = false;
};

// The buyer's pricing settings, [Setting] of the INI file iniPath, at the
// longest deferral (Days = MaxDays): KA, KC, KB1, Fin and DollarMult read as
// "%lf" (0 when unreadable), MaxDays = KB2, DollarToRubl when not 0; the
// markup PercRozn is meant to be a whole number: a fraction is taken with
// either decimal separator, an empty text or anything else counts as 0.
TPricing ReadPricing(const QString& iniPath);

// The price list's header line: field 1 the list date, field 2 the list's
// dollar rate. A leading "!" marks the header and is read as a blank.
struct TPriceListHeader {
    QString ListDate;
    // The dollar rate in use: field 2 read as "%lf" (1 when unreadable) times
    // 1 + DollarMult, brought to 4 decimals.
    double DollarRate = 1.0;
};
TPriceListHeader ParsePriceListHeader(QString line, double dollarMult);

class TPriceList {
public:
    static constexpr int LineRoom = 510;

    TPriceList() = default;
    ~TPriceList();
    TPriceList(const TPriceList&) = delete;
    TPriceList& operator=(const TPriceList&) = delete;

    // Reads a price-list file (the name may differ in letter case). False
    // when it cannot be opened: the list then stays unloaded and empty.
    bool Load(const QString& fileName, const TPricing& pricing);
    // Reads a price list from its bytes.
    void LoadBytes(const QByteArray& bytes, const TPricing& pricing);
    void Clear();

    // Whether a price list was read (an empty file counts).
    bool IsLoaded() const { return m_loaded; }
    // Whether the file had a first line.
    bool HasHeader() const { return m_hasHeader; }
    // Field 1 of the header, shown unchanged (a leading "!" read as a blank).
    const QString& ListDate() const { return m_listDate; }
    // The dollar rate in use: the list's rate times 1 + DollarMult, to 4 places.
    double DollarRate() const { return m_dollarRate; }

    int Count() const { return m_count; }
    TWare& Ware(int index) { return m_wares[index]; }
    const TWare& Ware(int index) const { return m_wares[index]; }
    // All wares in file order.
    std::span<TWare> Wares() { return {m_wares, size_t(m_count)}; }
    std::span<const TWare> Wares() const { return {m_wares, size_t(m_count)}; }
    int IndexOf(const TWare* ware) const { return int(ware - m_wares); }

    const QList<TWarGroup>& Groups() const { return m_groups; }
    const QList<TMaker>& Makers() const { return m_makers; }

    // Recomputes every ware's prices.
    void Reprice(const TPricing& pricing);

    // The first ware in file order with the same name, code and batch.
    int FirstOfKey(int index);
    // The wares with this code, in file order.
    QList<int> WaresWithCode(const QString& code);

    // Calls f for each line of the bytes as the price list reads them
    // (pieces of at most room characters, line ends removed).
    static void ForEachLine(const char* data, qsizetype size, int room,
                            const std::function<void(const char*, qsizetype)>& f);

private:
    void load(const TPricing& pricing);
    void buildKeyIndex();
    void freeWares();

    bool m_loaded = false;
    bool m_hasHeader = false;
    QString m_listDate;
    double m_dollarRate = 1.0;
    TFileSnapshot m_bytes;    // the file's bytes, which the wares refer to
    TWare* m_wares = nullptr; // m_count wares in one block
    int m_count = 0;
    QList<TWarGroup> m_groups;
    QList<TMaker> m_makers;
    std::vector<int> m_firstOfKey; // built on first use
    QHash<QByteArray, QList<int>> m_byCode;
};
