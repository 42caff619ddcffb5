// The start-up's work on the workspace's folders (the sweep of what a killed
// run left) with N sent orders in the archive folder, against the same start
// with an empty archive plus one plain readdir pass over the archive folder.
//
//   pelmar-bench-startup [N=50000] [runs=15]
//
// Prints name=value lines: times in milliseconds (min / median / p90 of
// interleaved runs) and the ratio start(N) / (start(0) + readdir(N)) for
// each run pair, with the folder reads of one start.

#include "app/workspacesweep.h"
#include "platform/filechange.h"
#include "settings/workspacefiles.h"
#include "benchstats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <vector>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::exit(1);
}

// A workspace with the usual folders and n sent orders.
void makeWorkspace(const QString& dir, int n)
{
    QDir d(dir);
    for (const char* sub : {"Ord", "OrdArc", "Doc", "DocArc", "Let", "LetArc", "Otk", "Izv", "IzvArc", "update", "Ini"})
        d.mkpath(QLatin1String(sub));
    writeFile(d.filePath("Pelmar.ini"), "[Order]\r\nLocalOrdDir=.\\Ord\\\r\nLocalOrdArcDir=.\\OrdArc\\\r\n"
                                        "[PriceList]\r\nLocalDir=.\\\r\n");
    for (int i = 0; i < n; ++i)
        writeFile(d.filePath(QStringLiteral("OrdArc/%1z%2.txt")
                                 .arg(10000 + i / 999, 5, 10, QLatin1Char('0'))
                                 .arg(i % 999 + 1, 3, 10, QLatin1Char('0'))),
                  "!77;\r\n");
}

double startMs(const QString& dir)
{
    QDir::setCurrent(dir);
    QElapsedTimer t;
    t.start();
    SweepWorkspace(IniPath);
    return double(t.nsecsElapsed()) / 1e6;
}

double readdirMs(const QString& dir)
{
    QElapsedTimer t;
    t.start();
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    long names = 0;
    while (d && ::readdir(d))
        ++names;
    if (d)
        ::closedir(d);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return names >= 0 ? ms : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    QTemporaryDir scratch;
    const QString empty = scratch.filePath("empty");
    const QString full = scratch.filePath("full");
    makeWorkspace(empty, 0);
    makeWorkspace(full, n);

    std::vector<double> startEmpty, startFull, plain, ratio;
    for (int r = 0; r < runs; ++r) {
        // interleaved, so that the machine's drift falls on all alike
        const double e = startMs(empty);
        filechange::testing::ResetCounts();
        const double f = startMs(full);
        const int listings = filechange::testing::Listings();
        const double p = readdirMs(full + "/OrdArc");
        startEmpty.push_back(e);
        startFull.push_back(f);
        plain.push_back(p);
        ratio.push_back(f / (e + p));
        if (r == 0)
            std::printf("orders=%d\nfolder_reads_per_start=%d\n", n, listings);
    }
    printStats("start_empty_ms", startEmpty);
    printStats("start_full_ms", startFull);
    printStats("readdir_ms", plain);
    printStats("ratio", ratio);
    return 0;
}
