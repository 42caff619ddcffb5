#pragma once
// The consolidated order: the order open in the order form printed as one
// table for all its consignees, with a quantity column for each of them, the
// row sums in roubles and the order's total. The report reads the form's
// grid as it stands, so the form shows all wares before it prints.

#include "platform/bandreport.h"

class TFormStock;

class TQuickReportCust : public TBandReport {
    Q_OBJECT
public:
    // The order form is the owner and the report's source.
    explicit TQuickReportCust(TFormStock* owner);
    ~TQuickReportCust() override;

    TReportBand* PageHeaderBand1 = nullptr;
    TReportBand* TitleBand1 = nullptr;
    TReportBand* ColumnHeaderBand1 = nullptr;
    TReportBand* DetailBand1 = nullptr;
    TReportBand* SummaryBand1 = nullptr;
    TReportBand* PageFooterBand1 = nullptr;

    TReportLabel* labelFirm = nullptr;
    TReportLabel* labelPhone = nullptr;
    TReportLabel* labelCust = nullptr;
    TReportLabel* labelCustNum = nullptr;
    TReportSysData* QRSysData1 = nullptr;
    TReportLabel* labelFirm2 = nullptr;
    TReportLabel* labelAddress2 = nullptr;
    TReportLabel* labelPhone2 = nullptr;
    TReportLabel* labelInfo = nullptr;
    TReportMemo* memoFirms = nullptr;

    TReportShape* shapeHdrCommon = nullptr;
    TReportLabel* labPsevCommon = nullptr;
    TReportShape* shapeHdr[6] = {};
    TReportLabel* labPsev[6] = {};
    TReportShape* shapeHdrSum = nullptr;
    TReportLabel* labHdrSum = nullptr;

    TReportLabel* labelNum = nullptr;
    TReportLabel* labelWare = nullptr;
    TReportLabel* labelPrc = nullptr;
    TReportShape* shapeTbl[6] = {};
    TReportLabel* labelQnt[6] = {};
    TReportShape* shapeTblSum = nullptr;
    TReportLabel* labelSum = nullptr;

    TReportShape* shapeLine = nullptr;
    TReportLabel* labelFootTotal = nullptr;
    TReportShape* shapeFootTotal = nullptr;
    TReportLabel* labelTotal = nullptr;

    // ---- handlers ------------------------------------------------------------
    // Start values, the supplier, the buyer, the order number and the legend
    // of the consignees.
    void QuickReport1BeforePrint(bool& printReport);
    // The next grid row into the detail labels.
    void QuickReport1NeedData(bool& moreData);
    // Hides the columns of absent consignees, puts the sum column after the
    // last one, prints the row when it orders something; the next grid row.
    void DetailBand1BeforePrint(bool& printBand);
    // The column titles to match.
    void ColumnHeaderBand1BeforePrint(bool& printBand);
    // The total under the sum column.
    void SummaryBand1BeforePrint(bool& printBand);
    void labelTotalPrint(QString& value);
    void labelInfoPrint(QString& value);

private:
    // The bands, in their order. Labels and shapes without a name of their
    // own are numbered in turn across the bands; captionNo and shapeNo are
    // the next numbers.
    // Title: number and date, the buyer, the comment, the consignees.
    void addTitle(int& captionNo);
    // Column header: the ware columns, the common title of the quantities
    // above one title per consignee, the sum.
    void addColumnHeader(int& captionNo, int& shapeNo);
    // Detail: one framed cell per column; a long name wraps and the row
    // grows with it.
    void addDetail(int& shapeNo);
    // Summary: a line under the table and the total under the sums.
    void addSummary();

    TFormStock* FForm;
    int FGridRow = 2;
    int FLineNo = 1;
    double FTotal = 0.0;
    // The quantities of the row just read, added up.
    double FRowQnt = 0.0;
};
