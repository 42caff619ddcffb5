#pragma once
// The parts that the order reports share: the supplier over every page, the
// order number and date in the title, the buyer, and the footer that tells
// when and which page was printed.

#include <QString>

class TBandReport;
class TReportBand;
class TReportLabel;
class TReportSysData;

// Shared sizes: the height of a one-line text and the width of the captions
// of the title block.
constexpr double kReportLineHeight = 18;
constexpr double kReportCaptionWidth = 200;

// Creates the page header: "Поставщик : " with labelFirm, "Тел./факс : "
// with labelPhone, and a line under them.
TReportBand* AddSupplierHeader(TBandReport& report, TReportLabel*& labelFirm, TReportLabel*& labelPhone);

// Puts the title caption (labelCust) and the number (labelCustNum) at the top
// of the title band, and "Дата : " with the date (QRSysData1) under them.
void AddNumberAndDate(TReportBand& title, const QString& caption, TReportLabel*& labelCust,
                      TReportLabel*& labelCustNum, TReportSysData*& QRSysData1);

// Creates the page footer: a line named lineName, when the report was printed
// and the page number.
TReportBand* AddPrintedFooter(TBandReport& report, const QString& lineName);

// The supplier's name and phone into the page header's labels.
void ShowSupplier(TReportLabel* labelFirm, TReportLabel* labelPhone);

// Name, address and phone of a client line into three labels.
void ShowClient(const QString& clientLine, TReportLabel* name, TReportLabel* address, TReportLabel* phone);

// The buyer's line of the INI file.
QString BuyerLine();
