/*
 * Fills the order outputs table with report previews, the order-file printout, the spreadsheet
 * exports and the mail dialog, so order code reaches them only through these function slots.
 */
#include "app/orderwindows.h"

#include "docs/excelexport.h"
#include "docs/orderfileprint.h"
#include "docs/repcust.h"
#include "docs/warecopy.h"
#include "exchange/exchangedialogs.h"
#include "orders/orderoutputs.h"

#include <QWidget>

void ConnectOrderWindows()
{
    TOrderOutputs& outputs = OrderOutputs();
    outputs.PrintOrder = [](TFormStock* form) {
        // The report object lives on the stack and is destroyed when the lambda returns.
        TQuickReportCust report(form);
        report.Preview();
    };
    outputs.PrintPriceList = [](QWidget* owner, const QString& fileName) {
        TqrWareCopy report(owner);
        report.FFileName = fileName;
        report.Preview();
    };
    outputs.PrintOrderFile = PrintOrderFile;
    outputs.ExportPriceList = ExportPriceList;
    outputs.ExportOrder = ExportOrder;
    // Mailing counts as done only when the dialog returns mrOk.
    outputs.MailOrders = [] { return RunMailDialog(true) == mrOk; };
}
