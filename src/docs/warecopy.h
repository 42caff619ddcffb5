#pragma once
// The price-list print: every ware of the supplier's price list with its
// maker, the price without deferral, the price at the longest deferral, the
// pack quantity and the expiry date, under a title block whose firm title,
// logo, fonts and twelve header texts come from the [List] section of the
// INI file.
//
// A whole price list runs to well over a thousand pages, so the report keeps
// none of them: it goes back to the line a page starts with whenever the
// page is painted.

#include "docs/listpricing.h"
#include "platform/bandreport.h"
#include "platform/textfile.h"

#include <QString>

class TqrWareCopy : public TBandReport, private TListPricing {
    Q_OBJECT
public:
    explicit TqrWareCopy(QObject* owner = nullptr);
    ~TqrWareCopy() override;

    // Path of the price-list file, set by the caller before the preview.
    QString FFileName;

    TReportBand* TitleBand1 = nullptr;
    TReportBand* PageHeaderBand1 = nullptr;
    TReportBand* ColumnHeaderBand1 = nullptr;
    TReportBand* DetailBand1 = nullptr;
    TReportBand* PageFooterBand1 = nullptr;

    TReportImage* Image1 = nullptr;
    TReportLabel* FirmTitleLabel = nullptr;
    // HeadLabel[i][j] is HeadLabel(i+1)(j+1): three frames of four lines.
    TReportLabel* HeadLabel[3][4] = {};
    TReportLabel* labelTitleDoc = nullptr;
    TReportLabel* labelPageHeader = nullptr;

    TReportLabel* labelNum = nullptr;
    TReportLabel* labelWare = nullptr;
    TReportLabel* labelMaker = nullptr;
    TReportLabel* labelPrcFact = nullptr;
    TReportLabel* labelPrcProlong = nullptr;
    TReportLabel* labelInPack = nullptr;
    TReportLabel* labelBefore = nullptr;

    // ---- handlers ------------------------------------------------------------
    // Opens the file, applies the [List] look, reads the pricing settings
    // and the firm of the page header; a file that cannot be opened prints
    // nothing.
    void QuickRepBeforePrint(bool& printReport);
    // Fonts, firm title, logo and header texts of [List].
    void ApplyListSettings();
    // The next ware line into the detail labels.
    void QuickRepNeedData(bool& moreData);
    // The page header prints once a ware row has been produced.
    void PageHeaderBand1BeforePrint(bool& printBand);
    void QuickRepAfterPreview();

private:
    // The next line cut at its line end; false at the end of the file and
    // for a line that ends the data (empty, or beginning with 0x01).
    bool readLine(QString& line);

    int FLineNo = 1;
    TextReader FFile;
    bool FFileOpen = false;
};
