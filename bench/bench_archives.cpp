// The order archive and the notices archive on long files from the supplier:
// an order of n lines beside a refusal file of n lines, and a notice of n
// lines (5 000 to 40 000, so that the growth shows).
//
//   pelmar-bench-archives
//
// Prints name=value lines; times in milliseconds, the best of three runs.

#include "docs/formizvarchive.h"
#include "orders/formarchive.h"
#include "platform/cp1251.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Seven header lines, then n item lines made from the pattern (%1 the line's
// number).
void writeLines(const QString& name, int n, const QString& pattern)
{
    QStringList lines{"!77;Аптека", "!", "!", "!", "!", "!123;01.02.2024;45;01.02.2024", "!"};
    for (int i = 0; i < n; ++i)
        lines << pattern.arg(i);
    QByteArray bytes;
    QFile out(name);
    if (!cp1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), bytes)
        || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        std::exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        return 1;
    for (const char* folder : {"Ord", "OrdArc", "Otk", "Izv", "IzvArc"})
        QDir().mkpath(QString::fromLatin1(folder));
    QFile ini(QStringLiteral("Pelmar.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[Client]\r\nCustomer=77;x\r\n[Order]\r\nLocalOrdDir=.\\Ord\\\r\nLocalOrdArcDir=.\\OrdArc\\\r\n"
              "[Otkaz]\r\nLocalDir=.\\Otk\\\r\n[Izves]\r\nLocalDir=.\\Izv\\\r\nLocalArcDir=.\\IzvArc\\\r\n");
    ini.close();

    for (int n : {5000, 10000, 20000, 40000}) {
        // every second order line has a refusal, none of them first in the file
        writeLines(QStringLiteral("OrdArc/00077z001.txt"), n, QStringLiteral("Ware %1;%1;P;12.50;3"));
        writeLines(QStringLiteral("Otk/00077z001.otk"), n, QStringLiteral("Ware;%1;P;12.50;1"));
        writeLines(QStringLiteral("Izv/00077001.txt"), n,
                   QStringLiteral("Ware %1;%1;P;12.50;3;S1;01.01.2027;Maker;Country;1/2;C1;01.01.2026;10;0.02;5;98.5;"
                                  "11.20;01.02.2023;123/45;info"));
        double orders = 1e300, notices = 1e300;
        for (int r = 0; r < 3; ++r) {
            QElapsedTimer t;
            t.start();
            {
                TFormArchive form;
                form.LoadOrders();
                form.ShowOrderLines(QStringLiteral("OrdArc/00077z001.txt"));
            }
            orders = qMin(orders, ms(t));
            t.restart();
            {
                TFormIzvArchive form;
                form.ShowIzvLines(QStringLiteral("Izv/00077001.txt"));
            }
            notices = qMin(notices, ms(t));
        }
        std::printf("lines=%d order_with_refusals_ms=%.1f notice_ms=%.1f\n", n, orders, notices);
    }
    return 0;
}
