// The order form's two reports on a large price list, with the order form
// open on it as in the program: the price-list print (building its pages,
// opening the preview and painting the first page, a jump to the middle
// page, paging on, the peak memory) and the consolidated order of an order
// over a few hundred wares of that list.
//
//   pelmar-bench-reports [--count 100000] [--pdf] [--qt-preview]
//
// --pdf also prints the whole price list to a PDF file; --qt-preview also
// shows the same pages in Qt's own print preview, which records every page
// before it shows one, for comparison. Prints name=value lines; times in
// milliseconds, memory in megabytes.

#include "docs/repcust.h"
#include "docs/warecopy.h"
#include "orders/formstock.h"
#include "platform/cp1251.h"
#include "platform/reportpreview.h"
#include "pricegen.h"
#include "platform/fonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double statusMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

void writeFile(const QString& name, const QString& text)
{
    QByteArray bytes;
    cp1251::encode(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")), bytes);
    QFile out(name);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fonts::SetUp();
    int count = 100000;
    bool pdf = false;
    bool qtPreview = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--count") && i + 1 < args.size())
            count = args[++i].toInt();
        else if (args[i] == QLatin1String("--pdf"))
            pdf = true;
        else if (args[i] == QLatin1String("--qt-preview"))
            qtPreview = true;
    }

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    writeFile(QStringLiteral("Pelmar.ini"),
              QStringLiteral("[Client]\nBuyer=77;Аптека;ООО Аптека;;;;\nCustomer=123;Склад;;;;;\n"
                             "1=11;Первая;;;;;\n2=22;Вторая;;;;;\n[SelClient]\nP1=11\nP2=22\n"
                             "[Setting]\nKA=0.05\nKB1=0.001\nKB2=30\nKC=0.01\nFin=0.02\nPercRozn=25\n"
                             "DollarMult=0.01\nCustom=20\n[List]\nR11=Аптечный склад\nR21=Тел. 123-45-67\n"
                             "R31=Лицензия № 1234\nFirm=ООО Зеренгал-Фарм\n"));
    PriceGenOptions o;
    o.count = count;
    o.date = QStringLiteral("14.12.26");
    writeFile(QStringLiteral("WaresCus.txt"), GeneratePriceList(o));

    // The program with the order form open on the list.
    QMainWindow frame;
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    frame.resize(1280, 960);
    frame.show();
    auto* form = new TFormStock(&frame);
    FormStock = form;
    area->addSubWindow(form)->show();
    QCoreApplication::processEvents();
    std::printf("wares=%d\nrss_form_mb=%.1f\n", count, statusMb("VmRSS:"));

    // ---- the price list --------------------------------------------------------
    QElapsedTimer t;
    {
        // the rows alone: reading and pricing the list line by line
        TqrWareCopy rows(form);
        rows.FFileName = QStringLiteral("WaresCus.txt");
        t.start();
        bool more = true;
        rows.QuickRepBeforePrint(more);
        while (more)
            rows.QuickRepNeedData(more);
        std::printf("rows_ms=%.0f\n", ms(t));
    }
    {
        TqrWareCopy report(form);
        report.FFileName = QStringLiteral("WaresCus.txt");
        t.start();
        report.Prepare();
        const double prepare = ms(t);
        QPrinter printer(QPrinter::HighResolution);
        report.SetUpPrinter(printer);
        TReportPreview preview(report, printer, form);
        preview.resize(1200, 900);
        preview.show();
        QCoreApplication::processEvents();
        preview.View()->viewport()->repaint();
        const double open = ms(t);
        t.start();
        preview.View()->ShowPage(report.PageCount() / 2);
        preview.View()->viewport()->repaint();
        const double jump = ms(t);
        const int steps = 20;
        t.start();
        for (int i = 1; i <= steps; ++i) {
            preview.View()->ShowPage(report.PageCount() / 2 + i);
            preview.View()->viewport()->repaint();
        }
        const double step = ms(t) / steps;
        std::printf("pages=%d\nprepare_ms=%.0f\npreview_open_ms=%.0f\npage_jump_ms=%.1f\npage_step_ms=%.1f\n"
                    "peak_rss_mb=%.1f\n",
                    report.PageCount(), prepare, open, jump, step, statusMb("VmHWM:"));
        std::fflush(stdout);

        if (pdf) {
            QPrinter file(QPrinter::HighResolution);
            report.SetUpPrinter(file);
            file.setOutputFormat(QPrinter::PdfFormat);
            file.setOutputFileName(dir.filePath(QStringLiteral("list.pdf")));
            t.start();
            report.PrintTo(file);
            std::printf("pdf_ms=%.0f\npdf_mb=%.1f\npeak_rss_after_pdf_mb=%.1f\n", ms(t),
                        QFile(dir.filePath(QStringLiteral("list.pdf"))).size() / 1048576.0, statusMb("VmHWM:"));
            std::fflush(stdout);
        }
        if (qtPreview) {
            QPrintPreviewWidget widget(&printer);
            QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) { report.PrintTo(*p); });
            t.start();
            widget.updatePreview();
            std::printf("qt_preview_ms=%.0f\nqt_preview_pages=%d\npeak_rss_after_qt_preview_mb=%.1f\n", ms(t),
                        widget.pageCount(), statusMb("VmHWM:"));
            std::fflush(stdout);
        }
        report.QuickRepAfterPreview();
    }

    // ---- the consolidated order: every 250th ware for two consignees ----------------
    auto& wares = form->Wares();
    for (int i = 0; i < wares.Count(); i += 250)
        wares.Ware(i).Qnt.Set(i % 2, QStringLiteral("2"));
    form->FillGrid(0);
    {
        TQuickReportCust report(form);
        t.start();
        report.Prepare();
        std::printf("order_rows=%d\norder_pages=%d\norder_prepare_ms=%.0f\n", (wares.Count() + 249) / 250,
                    report.PageCount(), ms(t));
    }
    for (TWare& w : wares.Wares())
        w.Qnt.Clear();
    form->FillGrid(0);
    return 0;
}
