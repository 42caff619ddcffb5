// The spreadsheet exports against a LibreOffice of their own, on the demo's
// templates and layout: starting the office, the price-list export of a
// generated price list, and the order export of an order of many lines.
//
//   pelmar-bench-excelexport [--count 20000] [--lines 200]
//
// Prints name=value lines; times in milliseconds, each export once (the
// office keeps its state between runs, so repeats would not be alike).

#include "docs/excelexport.h"
#include "officefixture.h"
#include "platform/cp1251.h"
#include "platform/msgbox.h"
#include "pricegen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Turns each \n into \r\n, then encodes to code page 1251. Returns false when the file cannot be
// opened or fewer bytes are written than were encoded.
bool writeCp1251(const QString& path, const QString& text)
{
    QByteArray bytes;
    cp1251::encode(QString(text).replace(u'\n', QStringLiteral("\r\n")), bytes);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Converts the timer's nanoseconds to fractional milliseconds, so 1 500 000 ns prints as 1.5.
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // In test mode, message boxes are collected and read back by TakeShown at the end. Any message
    // from an export is then reported on stderr and turns the exit code to 1.
    msgbox::SetTestMode(true);
    int count = 20000, lines = 200;
    // Options are read in name/value pairs. A trailing name without a value is ignored, unknown
    // names are skipped, and atoi makes a non-number 0.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--count") == 0)
            count = atoi(argv[i + 1]);
        else if (qstrcmp(argv[i], "--lines") == 0)
            lines = atoi(argv[i + 1]);
    }
    const QString demo = QStringLiteral(PELMAR_SOURCE_DIR "/demo/");
    QTemporaryDir dir;
    QStatusBar status;

    pelmartest::OfficeFixture office;
    QElapsedTimer t;
    // The timer starts before start(), so office_start_ms covers launching the office.
    t.start();
    QString why;
    if (!office.start(&why)) {
        std::fprintf(stderr, "LibreOffice could not be started: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("office_start_ms=%.0f\n", ms(t));

    PriceGenOptions options;
    options.count = count;
    options.date = QStringLiteral("14.12.26");
    writeCp1251(dir.filePath(QStringLiteral("WaresCus.txt")), GeneratePriceList(options));
    // The timer restarts only after the price list is generated and written, so price_export_ms is
    // the export alone.
    t.restart();
    ExportPriceList(dir.filePath(QStringLiteral("WaresCus.txt")), demo + QStringLiteral("Report/priceKvr.xlt"),
                    dir.filePath(QStringLiteral("priceKvr.xls")), &status, msgbox::Teller(), demo + QStringLiteral("Pelmar.ini"));
    std::printf("price_wares=%d\nprice_export_ms=%.0f\nprice_xls_kb=%lld\n", count, ms(t),
                QFileInfo(dir.filePath(QStringLiteral("priceKvr.xls"))).size() / 1024);

    QString order = QStringLiteral("!20;14.12.26;Аптека;ул. Лесная, 1;123-45-67;Первая;Вторая;Третья;;;;\n");
    // Each line varies its numbers with i; for i = 1 the price is 11.50, the quantity 2 and the
    // last field 21.00.
    for (int i = 1; i <= lines; ++i)
        order += QStringLiteral("%1;Ware number %1 with a rather long name, tablets 500 mg N20;Maker %1;%2.50 р.;%3;1;;;;;%4.00;\n")
                     .arg(i)
                     .arg(10 + i % 90)
                     .arg(1 + i % 7)
                     .arg(20 + i);
    writeCp1251(dir.filePath(QStringLiteral("Order.txt")), order);
    t.restart();
    ExportOrder(dir.filePath(QStringLiteral("Order.txt")), demo + QStringLiteral("Report/orderKvr.xlt"),
                dir.filePath(QStringLiteral("orderKvr.xls")), 3, &status, msgbox::Teller(), demo + QStringLiteral("Pelmar.ini"));
    std::printf("order_lines=%d\norder_export_ms=%.0f\n", lines, ms(t));
    const auto shown = msgbox::TakeShown();
    for (const auto& box : shown)
        std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
    // A successful run is one in which neither export raised a message.
    return shown.isEmpty() ? 0 : 1;
}
