/*
 * Runs the two spreadsheet exports on the TPrcExcel and TOrdExcel helpers in one fixed order. Each
 * starts the application, opens the template under the output name and opens the text file into
 * FFile. It then fills the workbook, closes the text file, saves and shows the result.
 */
#include "docs/excelexport.h"

#include "docs/ordexcel.h"
#include "docs/prcexcel.h"

void ExportPriceList(const QString& inFile, const QString& templateFile, const QString& output,
                     QStatusBar* statusLine, TTeller& teller, const QString& iniPath)
{
    TPrcExcel excel(statusLine, teller, iniPath);
    excel.StartExcel(false);
    excel.OpenWorkbook(templateFile, output, 1);
    excel.FFile = excel.OpenTextFile(inFile, QStringLiteral("rt"));
    excel.Export();
    excel.CloseTextFile(excel.FFile);
    excel.SaveWorkbook(output);
    excel.SetVisible(true);
}

void ExportOrder(const QString& inFile, const QString& templateFile, const QString& output, int consignees,
                 QStatusBar* statusLine, TTeller& teller, const QString& iniPath)
{
    TOrdExcel excel(statusLine, teller, iniPath);
    excel.StartExcel(false);
    excel.OpenWorkbook(templateFile, output, 1);
    excel.FFile = excel.OpenTextFile(inFile, QStringLiteral("rt"));
    // The order is written into the first sheet, which is selected before Fill runs.
    excel.SelectSheet(1);
    excel.Fill(consignees);
    excel.CloseTextFile(excel.FFile);
    excel.SaveWorkbook(output);
    excel.SetVisible(true);
}
