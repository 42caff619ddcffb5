#pragma once
// The order-file report: one saved order file printed for the order archive.

#include "docs/repfile.h"

class TQuickReportCustFile : public TFileReport {
    Q_OBJECT
public:
    explicit TQuickReportCustFile(QObject* owner = nullptr);

protected:
    // Header line 6 of an order file is "number;date".
    void ReadNumberLine(const QString& text, QString& number, QString& date) const override;
};
