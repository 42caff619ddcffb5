#pragma once
// What the order windows start without owning it: the reports and the
// spreadsheet exports of the documents and the e-mail dialog of the
// exchange. Those live above the orders, so the program fills this table in
// once at start (ConnectOrderWindows); a command whose entry is empty does
// nothing.

#include <QString>
#include <functional>

class QStatusBar;
class QWidget;
class TFormStock;
class TTeller;

struct TOrderOutputs {
    // The consolidated order of the form as its grid stands, previewed.
    std::function<void(TFormStock* form)> PrintOrder;
    // The price-list print of the price-list file, previewed.
    std::function<void(QWidget* owner, const QString& fileName)> PrintPriceList;
    // One saved order file, previewed with the owner's window as parent.
    std::function<void(QWidget* owner, const QString& path)> PrintOrderFile;
    // The price list into a copy of the price-list template.
    std::function<void(const QString& inFile, const QString& templateFile, const QString& output,
                       QStatusBar* statusLine, TTeller& teller, const QString& iniPath)>
        ExportPriceList;
    // The intermediate order file into a copy of the order template, with
    // the quantity columns of the first `consignees` consignees.
    std::function<void(const QString& inFile, const QString& templateFile, const QString& output, int consignees,
                       QStatusBar* statusLine, TTeller& teller, const QString& iniPath)>
        ExportOrder;
    // The e-mail dialog for the orders; true when the message was sent.
    std::function<bool()> MailOrders;
};

// The one table the order windows use.
TOrderOutputs& OrderOutputs();
