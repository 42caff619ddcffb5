#pragma once
// The two spreadsheet exports as the order form's commands run them: start
// or attach the spreadsheet application without showing it, open the
// template and save it at once as the output, read the input text file into
// the workbook, save it again and show the application with the workbook.
// Failures are told to the teller of the window that runs the export, as
// they happen.

#include <QString>

class QStatusBar;
class TTeller;

// The price list (inFile, "WaresCus.txt") into a copy of the price-list
// template saved as output; the status line counts the wares done.
void ExportPriceList(const QString& inFile, const QString& templateFile, const QString& output,
                     QStatusBar* statusLine, TTeller& teller, const QString& iniPath);

// The intermediate order file into a copy of the order template saved as
// output, keeping the quantity columns of the first `consignees` consignees.
void ExportOrder(const QString& inFile, const QString& templateFile, const QString& output, int consignees,
                 QStatusBar* statusLine, TTeller& teller, const QString& iniPath);
