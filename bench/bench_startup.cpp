// The program's start-up with N sent orders in the archive folder, from the
// process's start to the main window shown and painted, against the same
// start with an empty archive plus one plain readdir pass over the archive
// folder.
//
//   pelmar-bench-startup [N=50000] [runs=15]
//
// Each start is a process of its own (this program started again with
// --start DIR), which starts as main() does (StartProgram: the translations
// and fonts, the workspace's lock, the sweep of what a killed run left, the
// main window made, with its settings and login, and shown) and runs the
// events until the main window's first paint. The first activation's work
// that follows (the settings files from the supplier, the start-up receive,
// the order form) is not part of the start and is held back.
//
// Prints name=value lines: times in milliseconds (min / median / p90 of
// interleaved runs) and the ratio start(N) / (start(0) + readdir(N)) for
// each run pair, with the folder reads of one start.

#include "app/mainform.h"
#include "app/programstart.h"
#include "platform/filechange.h"
#include "platform/paths.h"
#include "platform/uilanguage.h"
#include "benchstats.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::exit(1);
}

// An enrolled buyer's workspace (the program's folder recorded, no password:
// nothing is asked at the start) with the usual folders and n sent orders.
void makeWorkspace(const QString& dir, int n)
{
    QDir d(dir);
    for (const char* sub : {"Ord", "OrdArc", "Doc", "DocArc", "Let", "LetArc", "Otk", "Izv", "IzvArc", "update", "Ini"})
        d.mkpath(QLatin1String(sub));
    writeFile(d.filePath("Pelmar.ini"), "[Update]\r\nMainDir=" + QFile::encodeName(ProgramFolder())
                                            + "\r\n[Client]\r\nBuyer=77;x;\r\nCustomer=12;\r\n"
                                              "[Order]\r\nLocalOrdDir=.\\Ord\\\r\nLocalOrdArcDir=.\\OrdArc\\\r\n"
                                              "[PriceList]\r\nLocalDir=.\\\r\n");
    for (int i = 0; i < n; ++i)
        writeFile(d.filePath(QStringLiteral("OrdArc/%1z%2.txt")
                                 .arg(10000 + i / 999, 5, 10, QLatin1Char('0'))
                                 .arg(i % 999 + 1, 3, 10, QLatin1Char('0'))),
                  "!77;\r\n");
}

// Holds back the main window's queued calls (its first activation) and
// notes its first paint.
class TFirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != MainForm)
            return false;
        if (e->type() == QEvent::Paint)
            painted = true;
        return !painted && e->type() == QEvent::MetaCall;
    }
};

// One start in the workspace, as main() makes it; prints the folder reads
// and ends the process at once.
int start(int argc, char* argv[], const QString& dir)
{
    if (!QDir::setCurrent(dir))
        return 2;
    uilanguage::PrepareSystemLocale();
    QApplication app(argc, argv);
    filechange::testing::ResetCounts();
    TFirstPaint firstPaint;
    app.installEventFilter(&firstPaint);
    if (!StartProgram(app))
        return 3;
    while (!firstPaint.painted)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%d\n", filechange::testing::Listings());
    std::fflush(stdout);
    ::_exit(0);
}

// A start timed from outside: from the process's start to its end right
// after the first paint.
double startMs(const QString& program, const QString& dir, int* listings)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, {QStringLiteral("--start"), dir});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "a start in %s failed\n", qPrintable(dir));
        std::exit(1);
    }
    const double elapsed = double(t.nsecsElapsed()) / 1e6;
    if (listings)
        *listings = p.readAllStandardOutput().trimmed().toInt();
    return elapsed;
}


} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0)
        return start(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    QTemporaryDir scratch;
    const QString empty = scratch.filePath("empty");
    const QString full = scratch.filePath("full");
    makeWorkspace(empty, 0);
    makeWorkspace(full, n);
    const QString program = QCoreApplication::applicationFilePath();

    std::vector<double> startEmpty, startFull, plain, ratio;
    for (int r = 0; r < runs; ++r) {
        // interleaved, so that the machine's drift falls on all alike
        const double e = startMs(program, empty, nullptr);
        int listings = 0;
        const double f = startMs(program, full, &listings);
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
