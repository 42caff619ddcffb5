#pragma once
// The design that the order-file report and the notice-file report share:
// one printed file with the supplier in the page header, the file's number,
// date, buyer, consignee and comment in the title, one row per item line
// whose sum is above 0, and the total of the file's total line.

#include "platform/bandreport.h"
#include "platform/textfile.h"

#include <QString>
#include <QStringList>

class TFileReport : public TBandReport {
    Q_OBJECT
public:
    // What tells the two reports apart.
    struct Column {
        QString title;
        double left;
        double width;
    };
    struct Design {
        QPageLayout::Orientation orientation;
        QMarginsF margins;
        QString title;            // "Заказ № "
        QString consigneeCaption; // the caption above the consignee
        int longestLine;          // the characters of a line that are read
        QList<Column> columns;    // the five shared columns, then the report's own
    };

    ~TFileReport() override;

    // Path of the file to print, set by the caller before the preview.
    QString FFileName;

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
    TReportLabel* labelFirm3 = nullptr;
    TReportLabel* labelAddress3 = nullptr;
    TReportLabel* labelPhone3 = nullptr;
    TReportLabel* labelInfo = nullptr;
    TReportLabel* labelNum = nullptr;
    TReportLabel* labelWare = nullptr;
    TReportLabel* labelQnt = nullptr;
    TReportLabel* labelPrc = nullptr;
    TReportLabel* labelSum = nullptr;
    TReportLabel* labelTotal = nullptr;

    // ---- handlers ----------------------------------------------------------
    // Opens the file, reads its comment and header, sets the fixed texts, the
    // buyer and the consignee; a file that cannot be opened prints nothing.
    void QuickRepBeforePrint(bool& printReport);
    // The next item line into the detail labels, or the end of the data.
    void QuickRepNeedData(bool& moreData);
    // Prints the detail band for a line that gave a row.
    void DetailBand1BeforePrint(bool& printBand);
    void labelInfoPrint(QString& value);
    void QRSysData1Print(QString& value);
    void labelTotalPrint(QString& value);
    void QuickRepAfterPreview();

protected:
    TFileReport(QObject* owner, const Design& design);

    // The number and the date of header line 6, given the text after its
    // first character.
    virtual void ReadNumberLine(const QString& text, QString& number, QString& date) const = 0;
    // The report's own columns of an item line that gives a row; rest holds
    // the fields after the fifth.
    virtual void SetOwnColumns(QString& rest) { Q_UNUSED(rest); }
    virtual void ClearOwnColumns() {}
    // A detail label in the frame of a column.
    TReportLabel* AddDetailLabel(const QString& name, int column, Qt::Alignment alignment);

private:
    bool readLine(QString& line);

    Design FDesign;
    TextReader FFile;
    bool FFileOpen = false;
    QString FComment;
    int FLineNo = 1;
    double FTotal = 0;
    // The line just read gave a row.
    bool FRowReady = false;
};
