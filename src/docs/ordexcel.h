#pragma once
// The order export: fills an order template workbook from the intermediate
// order file. The template holds the whole layout; its column A marks the row
// above the table row (".Tbl") and the start of the list (".Fields") that
// maps placeholder numbers ("~n" cells) to the file's fields.

#include "docs/pzexcel.h"

#include <QString>
#include <QStringList>

// One order line: eleven slots, each a text of a fixed width and the number
// of the file's field that it takes ([ColumnOrd] "0" to "10").
struct TOrdWare {
    static constexpr int SlotCount = 11;
    // Room of each slot, its terminating zero included.
    static constexpr int Width[SlotCount] = {8, 128, 52, 16, 16, 16, 16, 16, 16, 16, 16};
    static constexpr int PriceSlot = 3;
    static constexpr int AmountSlot = 10;

    QString Text[SlotCount];
    int Field[SlotCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    void Clear();
};

class TOrdExcel : public TPZExcel {
public:
    static constexpr int HeaderCount = 11;

    TOrdExcel(QStatusBar* statusBar, TTeller& teller, const QString& iniPath);
    ~TOrdExcel();

    // Fills sheet 1 of the open workbook from FFile, keeping the quantity
    // columns of the first `keep` consignees.
    void Fill(int keep);
    // Rewinds the file and reads its header line into texts[1..count]
    // (texts has room for count + 1). 0 when read, 1 when there is none.
    int ReadHeader(QString* texts, int count);
    // Reads the next order line. 0 when one was read, 1 at the end.
    int ReadOrderLine(TOrdWare& ware);

    std::unique_ptr<TTextFile> FFile; // the intermediate order file, opened by the caller
    QString FIniPath;
    int FRow = 0;

private:
    // Column letters of the quantity columns of consignee slots 1 to 6.
    QString m_quantityColumns[6];
    TOrdWare m_ware; // field numbers from [ColumnOrd]
    QStringList m_keys;
    QString m_header[HeaderCount + 1];
    int m_columns = 0;

    QString lookUp(const QString& key) const;
    QString tableValue(const QString& text, const TOrdWare& ware) const;
    void fillRow(int row);
    void expandTable(int& row, int& bound);
};
