#pragma once
// A realistic price list of pharmacy wares in the "WaresCus.txt" form: the
// header line, product groups interleaved with the wares, 19-field ware
// lines, some of them priced in dollars. Text with "\n" line ends.

#include <QString>

struct PriceGenOptions {
    int count = 300;
    QString date;                              // list date of the header
    QString rate = QStringLiteral("92.4500");  // dollar rate of the header
    unsigned seed = 1;
};

QString GeneratePriceList(const PriceGenOptions& options);
