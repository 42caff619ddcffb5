#pragma once
// The notice-file report: one notice of the supplier printed for the notices
// archive, with the series, expiry date and percentage of the standard of
// each ware.

#include "docs/repfile.h"

class TQuickReportIzvFile : public TFileReport {
    Q_OBJECT
public:
    explicit TQuickReportIzvFile(QObject* owner = nullptr);

    TReportLabel* labelSeries = nullptr;
    TReportLabel* labelBefore = nullptr;
    TReportLabel* labelPercND = nullptr;

protected:
    // Header line 6 of a notice is "order;…;number;date".
    void ReadNumberLine(const QString& text, QString& number, QString& date) const override;
    void SetOwnColumns(QString& rest) override;
    void ClearOwnColumns() override;
};
