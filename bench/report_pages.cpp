// Builds a band report of a price list's size (one detail row of seven
// framed labels per ware) and prints it to a PDF file, and prints the times
// as name=value lines.
//
//   report_pages [rows [prepare]]

#include "platform/bandreport.h"
#include "platform/fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    fonts::SetUp();
    // 100000 rows by default, and at least 1.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

    TBandReport report;
    report.CreateBand(TBandType::PageHeader, 24)->AddLabel("labelPageHeader", {0, 0, 400, 18}, "ООО \"Зеренгал\"");
    report.CreateBand(TBandType::ColumnHeader, 30)->AddLabel("labelCols", {0, 0, 700, 20}, "Наименование товара");
    TReportBand* detail = report.CreateBand(TBandType::Detail, 16);
    detail->EditFont().Size = 8;
    // The seven columns touch: each left edge is the previous left plus its width (0+32=32,
    // 32+244=276, …, 634+81=715).
    const double lefts[] = {0, 32, 276, 416, 500, 584, 634};
    const double widths[] = {32, 244, 140, 84, 84, 50, 81};
    QList<TReportLabel*> labels;
    for (int i = 0; i < 7; ++i) {
        // Each label sits inside its column, 2 in from the left, 4 narrower, 1 down and 14 high in
        // the 16-high band. Column 1 gives x 34 and width 240.
        labels << detail->AddLabel(QString("label%1").arg(i), {lefts[i] + 2, 1, widths[i] - 4, 14});
        labels.last()->AutoSize = false;
        labels.last()->Frame = true;
    }
    report.CreateBand(TBandType::PageFooter, 20)->AddSysData("sysPage", {600, 2, 100, 16}, TReportSysData::PageNumber, "Страница ");
    int next = 0;
    // Prepare calls this once per detail row. It fills the seven shared labels before the band is
    // laid out, and more = false after the last row ends the data.
    report.OnNeedData = [&](bool& more) {
        more = next < rows;
        if (!more)
            return;
        ++next;
        labels[0]->Caption = QString::number(next);
        labels[1]->Caption = QString("Анальгин таб. 500 мг № %1").arg(next);
        labels[2]->Caption = "Фармстандарт-Лексредства";
        // Row 3 gives "1.11 р.", and row 3 of the next column gives "1.23 р.".
        labels[3]->Caption = QString::asprintf("%4.2lf р.", next * 0.37);
        labels[4]->Caption = QString::asprintf("%4.2lf р.", next * 0.41);
        labels[5]->Caption = "10";
        labels[6]->Caption = "01.01.2027";
    };

    QElapsedTimer timer;
    timer.start();
    report.Prepare();
    const qint64 prepareMs = timer.elapsed();

    // With "prepare", only the layout is timed and the page count printed.
    if (argc > 2 && QByteArray(argv[2]) == "prepare") {
        std::printf("rows=%d\npages=%d\nprepare_ms=%lld\n", rows, report.PageCount(), prepareMs);
        return 0;
    }
    // "preview" times the preview widget painting its pages through PrintTo, and counts the pages
    // the widget shows.
    if (argc > 2 && QByteArray(argv[2]) == "preview") {
        QPrinter printer(QPrinter::HighResolution);
        report.SetUpPrinter(printer);
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) { report.PrintTo(*p); });
        timer.restart();
        preview.updatePreview();
        std::printf("rows=%d\npages=%d\nprepare_ms=%lld\npreview_ms=%lld\n", rows, preview.pageCount(), prepareMs,
                    timer.elapsed());
        return 0;
    }
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    report.SetUpPrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("report.pdf"));
    // The PDF time covers PrintTo only, since the layout was timed before.
    timer.restart();
    report.PrintTo(printer);
    const qint64 printMs = timer.elapsed();

    std::printf("rows=%d\npages=%d\nprepare_ms=%lld\npdf_ms=%lld\n", rows, report.PageCount(), prepareMs, printMs);
    return 0;
}
