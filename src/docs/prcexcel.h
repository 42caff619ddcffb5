#pragma once
// The price-list export: the whole price list "WaresCus.txt" into a
// price-list template workbook, a few header cells and one table row per
// ware, the columns chosen in the INI file's [Column] section.

#include "docs/listpricing.h"
#include "docs/pzexcel.h"

class TPrcExcel : public TPZExcel, public TListPricing {
public:
    TPrcExcel(QStatusBar* statusBar, TTeller& teller, const QString& iniPath);
    ~TPrcExcel();

    // Writes the price list into the open workbook.
    void Export();
    // The counting pass: the header text after its "!" (at most 39
    // characters) and the number of ware lines; the file is rewound after.
    int ReadHeader(QString& header);

    std::unique_ptr<TTextFile> FFile; // the price-list file, opened by the caller
    QString FIniPath;
    QString FDollarText;
};
