// The save of an order for six consignees (the order form's "Сохранить"
// without the comment question) beside writing the same bytes the plain
// durable way: each file into a temporary name, pushed to the disk, renamed
// into place, and the folder pushed to the disk once. Then the first save of
// a new order, which chooses its numbers and makes its files, in a workspace
// with --sent sent orders (of other senders, so that the same numbers are
// taken) beside the same save in a workspace with none.
//
//   pelmar-bench-ordersave [--consignees 6] [--items 40] [--wares 5000] [--repeat 31] [--sent 50000]
//
// The runs alternate save and reference; each save rewrites the order's
// files. Prints name=value lines: times in milliseconds as min, median and
// p90; the ratio save / reference pair by pair; the INI file's reads per
// save; for the new order, the ratio of the save with sent orders to the
// save without, pair by pair.

#include "orders/orderbook.h"
#include "orders/pricelist.h"
#include "benchstats.h"
#include "platform/cp1251.h"
#include "platform/inifile.h"
#include "settings/workspacefiles.h"
#include "pricegen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Spread {
    double min, median, p90;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const auto at = [&v](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))]; };
    return {v.front(), at(0.5), at(0.9)};
}

void print(const char* name, const std::vector<double>& v, const char* format = "%.2f")
{
    const Spread s = spread(v);
    std::printf("%s_min=", name);
    std::printf(format, s.min);
    std::printf("\n%s_median=", name);
    std::printf(format, s.median);
    std::printf("\n%s_p90=", name);
    std::printf(format, s.p90);
    std::printf("\n");
}

// A buyer's INI file as the program leaves it: the sections of the settings
// dialog, thirty clients, six consignees chosen, the pricing settings.
QStringList programIni(int consignees)
{
    const QStringList sections{"Connect", "Proxy", "FTPInet", "FTPModem", "Dialup", "Mail", "PriceList", "Docs",
                               "Otkaz", "Izves", "Ini", "Help", "Color", "Letter", "ColWidths", "Grid", "List"};
    QStringList lines;
    for (const QString& s : sections) {
        lines << QStringLiteral("[%1]").arg(s);
        for (int k = 0; k < 12; ++k)
            lines << QStringLiteral("Key%1=значение %1").arg(k);
    }
    lines << "[Setting]" << "KA=0.05" << "KB1=0.001" << "KB2=30" << "KC=0.01" << "Fin=0.02" << "ChangeOtsr=1"
          << "PercRozn=25" << "DollarMult=0.01" << "Custom=1";
    lines << "[Order]" << "LocalOrdDir=.\\Ord\\" << "LocalOrdArcDir=.\\OrdArc\\";
    lines << "[Update]" << "Version=4107";
    lines << "[Client]" << QStringLiteral("Buyer=42;Аптека;ООО Аптека;123-45-67;ул. Ленина, 1;7800000000;")
          << QStringLiteral("Customer=42;Аптека;;;;;") << QStringLiteral("Contract=Д-15");
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("%1=%2;Клиент %1;ООО Клиент %1;123-45-%1;ул. Садовая, %1;78000000%1;").arg(i).arg(100 + i);
    lines << "[SelClient]";
    for (int k = 1; k <= consignees; ++k)
        lines << QStringLiteral("P%1=%2").arg(k).arg(100 + 31 - k) << QStringLiteral("E%1=%2").arg(k).arg(100 + k);
    return lines;
}

// The reference: the files written to temporary names, each pushed to the
// disk and renamed into place, then the folder pushed to the disk.
double writeSyncRename(const QString& folder, const std::vector<QByteArray>& files)
{
    QElapsedTimer t;
    t.start();
    for (size_t i = 0; i < files.size(); ++i) {
        const QByteArray target = QFile::encodeName(folder + QStringLiteral("/file%1.txt").arg(i));
        const QByteArray temp = target + ".tmp";
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, files[i].constData(), size_t(files[i].size())) != files[i].size() || ::fsync(fd) != 0
            || ::close(fd) != 0 || ::rename(temp.constData(), target.constData()) != 0) {
            std::fprintf(stderr, "reference write failed\n");
            std::exit(1);
        }
    }
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) {
        std::fprintf(stderr, "reference folder sync failed\n");
        std::exit(1);
    }
    ::close(dir);
    return ms(t);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int consignees = 6, items = 40, wareCount = 5000, repeat = 31, sent = 50000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int value = args[i + 1].toInt();
        if (args[i] == QLatin1String("--consignees"))
            consignees = qBound(1, value, 6);
        else if (args[i] == QLatin1String("--items"))
            items = qMax(1, value);
        else if (args[i] == QLatin1String("--wares"))
            wareCount = qMax(items, value);
        else if (args[i] == QLatin1String("--repeat"))
            repeat = qMax(1, value);
        else if (args[i] == QLatin1String("--sent"))
            sent = qMax(0, value);
    }

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QDir().mkdir(QStringLiteral("Ord"));
    QDir().mkdir(QStringLiteral("OrdArc"));
    QDir().mkdir(QStringLiteral("Reference"));
    writeFile(QStringLiteral("Pelmar.ini"), programIni(consignees));

    PriceGenOptions o;
    o.count = wareCount;
    o.date = QStringLiteral("14.12.26");
    QByteArray priceList;
    cp1251::encode(GeneratePriceList(o), priceList);
    TPriceList wares;
    wares.LoadBytes(priceList, ReadPricing(IniPath));
    // each consignee orders `items` wares spread over the list
    for (int k = 0; k < consignees; ++k)
        for (int i = 0; i < items; ++i)
            wares.Ware((k * 7 + i * (wares.Count() / items)) % wares.Count()).Qnt.Set(k, QString::number(1 + i % 5));

    // every consignee orders on each save: nothing is asked
    struct : TSaveQuestions {
        bool RemoveEmptied(int, const QString&, const QString&) override { return false; }
        bool Comment(const QString&, QString&) override { return false; }
    } questions;
    TOrderBook book;
    QStringList codes;
    for (int k = 1; k <= consignees; ++k)
        codes << QString::number(100 + 31 - k);
    book.SetConsignees(codes);
    book.Open(0, false);
    // the first save takes the numbers and makes the files; the runs replace them
    if (book.Save(wares, 30, wares.DollarRate(), false, questions, false).Written != consignees) {
        std::fprintf(stderr, "the first save failed\n");
        return 1;
    }
    std::vector<QByteArray> bytes;
    for (const QString& name : QDir(QStringLiteral("Ord")).entryList(QDir::Files)) {
        QFile f(QStringLiteral("Ord/") + name);
        f.open(QIODevice::ReadOnly);
        bytes.push_back(f.readAll());
    }
    qint64 written = 0;
    for (const QByteArray& b : bytes)
        written += b.size();
    writeSyncRename(QStringLiteral("Reference"), bytes);

    std::vector<double> saves, references, ratios, reads;
    QElapsedTimer t;
    for (int i = 0; i < repeat; ++i) {
        const qint64 before = IniFileReads();
        t.start();
        if (book.Save(wares, 30, wares.DollarRate(), false, questions, false).Written != consignees) {
            std::fprintf(stderr, "a save failed\n");
            return 1;
        }
        saves.push_back(ms(t));
        reads.push_back(double(IniFileReads() - before));
        references.push_back(writeSyncRename(QStringLiteral("Reference"), bytes));
        ratios.push_back(saves.back() / references.back());
    }

    std::printf("consignees=%d\n", consignees);
    std::printf("files=%zu\n", bytes.size());
    std::printf("bytes=%lld\n", static_cast<long long>(written));
    std::printf("wares=%d\n", wares.Count());
    print("ini_reads_per_save", reads, "%.0f");
    print("save_ms", saves);
    print("write_sync_rename_ms", references);
    print("ratio", ratios);
    std::fflush(stdout);

    // The first save of a new order: with `sent` sent orders of other
    // senders and with none, the same numbers taken in both. Each run opens
    // a new order, saves it, and removes its files afterwards.
    const QString none = dir.filePath(QStringLiteral("none"));
    const QString full = dir.filePath(QStringLiteral("full"));
    for (const QString& ws : {none, full}) {
        QDir(ws).mkpath(QStringLiteral("Ord"));
        QDir(ws).mkpath(QStringLiteral("OrdArc"));
        writeFile(ws + QStringLiteral("/Pelmar.ini"), programIni(consignees));
    }
    for (int i = 0; i < sent; ++i)
        writeFile(full + QStringLiteral("/OrdArc/%1z%2.txt")
                             .arg(10000 + i / 999, 5, 10, QLatin1Char('0'))
                             .arg(i % 999 + 1, 3, 10, QLatin1Char('0')),
                  {QStringLiteral("!77;")});
    const auto newSave = [&](const QString& ws) {
        QDir::setCurrent(ws);
        TOrderBook order;
        order.SetConsignees(codes);
        order.Open(0, false);
        QElapsedTimer timer;
        timer.start();
        if (order.Save(wares, 30, wares.DollarRate(), false, questions, false).Written != consignees) {
            std::fprintf(stderr, "a new order's save failed\n");
            std::exit(1);
        }
        const double elapsed = ms(timer);
        QDir folder(ws + QStringLiteral("/Ord"));
        for (const QString& name : folder.entryList(QDir::Files))
            folder.remove(name);
        return elapsed;
    };
    std::vector<double> savesNone, savesFull, newRatios;
    for (int i = 0; i < repeat; ++i) {
        // interleaved, so that the machine's drift falls on both alike
        savesNone.push_back(newSave(none));
        savesFull.push_back(newSave(full));
        newRatios.push_back(savesFull.back() / savesNone.back());
    }
    std::printf("sent_orders=%d\n", sent);
    print("new_save_no_sent_ms", savesNone);
    print("new_save_sent_ms", savesFull);
    print("new_save_ratio", newRatios);
    return 0;
}
