/*
 * Builds the bands and labels that the order reports share and fills them with supplier, client
 * and buyer data. The Add functions create bands on a TBandReport and return the new labels
 * through reference parameters. The caller keeps those pointers and later passes them to
 * ShowSupplier and ShowClient, so the bands must exist before the labels are filled. Every
 * position is worked out from the report's page width, so one layout fits any page size.
 */
#include "orderreportparts.h"

#include "orders/client.h"
#include "platform/bandreport.h"
#include "platform/inifile.h"
#include "settings/branding.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"

TReportBand* AddSupplierHeader(TBandReport& report, TReportLabel*& labelFirm, TReportLabel*& labelPhone)
{
    const double w = report.PageWidth();
    // Height 26 holds the 18-high text row at the top and the 4-high line that starts at 18.
    TReportBand* band = report.CreateBand(TBandType::PageHeader, 26);
    band->EditFont().Size = 9;
    band->AddLabel(QStringLiteral("QRLabel1"), {0, 0, 90, kReportLineHeight}, QStringLiteral("Поставщик : "));
    // The firm's name runs from 90 to the middle of the page: on a 700-wide page it is 350 - 90 =
    // 260 wide.
    labelFirm = band->AddLabel(QStringLiteral("labelFirm"), {90, 0, w / 2 - 90, kReportLineHeight});
    // The phone block takes the last 280 of the row: the caption spans w - 280 to w - 200 and the
    // value fills the last 200.
    band->AddLabel(QStringLiteral("QRLabel2"), {w - 280, 0, 80, kReportLineHeight}, QStringLiteral("Тел./факс : "));
    labelPhone = band->AddLabel(QStringLiteral("labelPhone"), {w - 200, 0, 200, kReportLineHeight});
    band->AddShape(QStringLiteral("QRShape1"), {0, 18, w, 4}, TReportShape::HorLine);
    return band;
}

void AddNumberAndDate(TReportBand& title, const QString& caption, TReportLabel*& labelCust,
                      TReportLabel*& labelCustNum, TReportSysData*& QRSysData1)
{
    const double w = title.Report()->PageWidth();
    // The caption fills the left half and is aligned right, and the number starts 4 past the
    // middle, so the two meet at the page's centre.
    labelCust = title.AddLabel(QStringLiteral("labelCust"), {0, 4, w / 2, 26}, caption);
    labelCust->Alignment = Qt::AlignRight;
    labelCust->EditFont().Size = 14;
    labelCust->EditFont().Bold = true;
    labelCustNum = title.AddLabel(QStringLiteral("labelCustNum"), {w / 2 + 4, 4, w / 2 - 4, 26});
    labelCustNum->EditFont().Size = 14;
    labelCustNum->EditFont().Bold = true;
    auto* dateCaption =
        title.AddLabel(QStringLiteral("QRLabel3"), {0, 34, w / 2, kReportLineHeight}, QStringLiteral("Дата : "));
    dateCaption->Alignment = Qt::AlignRight;
    QRSysData1 = title.AddSysData(QStringLiteral("QRSysData1"), {w / 2 + 4, 34, w / 2 - 4, kReportLineHeight},
                                  TReportSysData::Date);
}

TReportBand* AddPrintedFooter(TBandReport& report, const QString& lineName)
{
    const double w = report.PageWidth();
    // Height 24 holds the 4-high line at the top and the 16-high texts that start at 6.
    TReportBand* band = report.CreateBand(TBandType::PageFooter, 24);
    band->EditFont().Size = 8;
    band->AddShape(lineName, {0, 0, w, 4}, TReportShape::HorLine);
    band->AddSysData(QStringLiteral("QRSysData2"), {0, 6, w / 2, 16}, TReportSysData::DateTime,
                     QStringLiteral("Напечатано : "));
    // The page number fills the last 150 of the row and is aligned right, so it ends at the page's
    // right edge.
    auto* page = band->AddSysData(QStringLiteral("QRSysData3"), {w - 150, 6, 150, 16}, TReportSysData::PageNumber,
                                  QStringLiteral("Лист "));
    page->Alignment = Qt::AlignRight;
    return band;
}

void ShowSupplier(TReportLabel* labelFirm, TReportLabel* labelPhone)
{
    labelFirm->Caption = FirmTitle();
    labelPhone->Caption = SupportPhone();
}

void ShowClient(const QString& clientLine, TReportLabel* name, TReportLabel* address, TReportLabel* phone)
{
    // TClient parses the client line, and only its name, address and phone are shown.
    const TClient client(clientLine);
    name->Caption = client.Name;
    address->Caption = client.Address;
    phone->Caption = client.Phone;
}

QString BuyerLine()
{
    // The INI file is opened on each call, so the value returned is the one stored at that moment.
    TIniFile ini(IniPath);
    return inikeys::Read(ini, inikeys::ClientBuyer);
}
