// The order archive and the notices archive on long files from the supplier:
// an order of n lines beside a refusal file of n lines, and a notice of n
// lines (5 000 to 40 000, so that the growth shows). Then the order archive
// becoming active with 1 000, 10 000 and 50 000 sent orders (the sender's 50
// among other senders') beside its reference: one plain read of the
// sent-orders folder's names plus filling and drawing the same rows.
//
//   pelmar-bench-archives [runs=15]
//
// Prints name=value lines; times in milliseconds, the best of three runs for
// the long files; for the activation min / median / p90 of interleaved runs
// and the ratio of each run pair.

#include "docs/formizvarchive.h"
#include "orders/formarchive.h"
#include "platform/cp1251.h"
#include "benchstats.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <vector>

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


// A workspace in the scratch folder, which becomes the current one: the
// order sender 77 and the folders of both archives.
void enterWorkspace(const QTemporaryDir& scratch)
{
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        std::exit(1);
    for (const char* folder : {"Ord", "OrdArc", "Otk", "Izv", "IzvArc"})
        QDir().mkpath(QString::fromLatin1(folder));
    QFile ini(QStringLiteral("Pelmar.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        std::exit(1);
    ini.write("[Client]\r\nCustomer=77;x\r\n[Order]\r\nLocalOrdDir=.\\Ord\\\r\nLocalOrdArcDir=.\\OrdArc\\\r\n"
              "[Otkaz]\r\nLocalDir=.\\Otk\\\r\n[Izves]\r\nLocalDir=.\\Izv\\\r\nLocalArcDir=.\\IzvArc\\\r\n");
}

// The order archive becoming active with n sent orders, 50 of them the
// sender's, beside a plain read of the sent orders' names plus filling and
// drawing the rows.
void activation(int n, int runs)
{
    QTemporaryDir scratch;
    enterWorkspace(scratch);
    constexpr int kSender = 50;
    for (int i = 0; i < kSender; ++i) {
        writeLines(QStringLiteral("OrdArc/00077z%1.txt").arg(i + 1, 3, 10, QLatin1Char('0')), 5,
                   QStringLiteral("Ware %1;%1;P;12.50;3"));
        if (i % 5 == 0)
            writeLines(QStringLiteral("Otk/00077z%1.otk").arg(i + 1, 3, 10, QLatin1Char('0')), 1,
                       QStringLiteral("Ware;%1;P;12.50;1"));
    }
    for (int i = 0; i < 5; ++i)
        writeLines(QStringLiteral("Ord/00077z%1.txt").arg(kSender + i + 1, 3, 10, QLatin1Char('0')), 5,
                   QStringLiteral("Ware %1;%1;P;12.50;3"));
    for (int i = 0; i < n - kSender; ++i) {
        QFile f(QStringLiteral("OrdArc/%1z%2.txt")
                    .arg(10000 + i / 999, 5, 10, QLatin1Char('0'))
                    .arg(i % 999 + 1, 3, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write("!77;\r\n") != 6)
            std::exit(1);
    }

    QMainWindow frame;
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    frame.resize(1280, 960);
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame))
        std::exit(1);
    auto* form = new TFormArchive;
    QMdiSubWindow* sub = area->addSubWindow(form);
    form->show();
    QCoreApplication::processEvents();

    std::vector<double> active, reference, ratio;
    for (int r = 0; r < runs; ++r) {
        // interleaved, so that the machine's drift falls on both alike
        QElapsedTimer t;
        t.start();
        form->FormActivate();
        sub->repaint();
        const double a = ms(t);
        const double read = readdirMs(QStringLiteral("OrdArc"));
        t.restart();
        form->FillOrderGrid(form->FilterInUse());
        sub->repaint();
        const double drawn = ms(t);
        active.push_back(a);
        reference.push_back(read + drawn);
        ratio.push_back(a / (read + drawn));
    }
    std::printf("sent_orders=%d\nrows=%zu\n", n, form->CustomList().size());
    printStats("activation_ms", active);
    printStats("readdir_and_rows_ms", reference);
    printStats("activation_ratio", ratio);
    std::fflush(stdout);
    delete sub;
    QDir::setCurrent(QDir::tempPath());
}

// The long order, refusal and notice files.
void longFiles()
{
    QTemporaryDir scratch;
    enterWorkspace(scratch);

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
    std::fflush(stdout);
    QDir::setCurrent(QDir::tempPath());
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    longFiles();
    for (int n : {1000, 10000, 50000})
        activation(n, runs);
    return 0;
}
