/*
 * Builds the order-file report for one file and opens its preview.
 */
#include "docs/orderfileprint.h"

#include "docs/repcustfile.h"

#include <QWidget>

void PrintOrderFile(QWidget* owner, const QString& path)
{
    TQuickReportCustFile report(owner);
    report.FFileName = path;
    report.Preview();
}
