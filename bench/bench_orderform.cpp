// The order form on a large price list: opening it (reading, pricing, the
// grid ready and painted), one name-filter refill over all wares, the
// ordered wares only ("Заказ"), one repricing by the deferral days, the peak
// memory, and, in the same run, a bare C fgets + split loop over the same
// file as the yardstick for the opening, run right before each opening.
// Then the INI file's reads per paint of the grid and per ware shown. Last,
// an order save and the record of a send with and without the folder syncs
// that keep them through a power cut (the program's switch, which every
// folder sync obeys, those of the save's change of files too).
//
//   pelmar-bench-orderform [--count 100000] [--repeat 5] [--file WaresCus.txt]
//
// Prints name=value lines; times in milliseconds (medians of --repeat runs;
// open_first_ms is the first opening alone, open_min_ms and open_p90_ms the
// spread of the later ones, open_ratio_* the later openings against the
// bare loop run before each, pair by pair), memory in megabytes, the INI
// file's reads per later opening, per paint and per ware shown, and the syncs
// of a save and of a send's record as they reach the disk.

#include "exchange/sendrecord.h"
#include "orders/orderbook.h"
#include "orders/formstock.h"
#include "platform/cp1251.h"
#include "platform/filechange.h"
#include "platform/fonts.h"
#include "platform/nofollow.h"
#include "platform/inifile.h"
#include "pricegen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double p90(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(0.9 * double(v.size() - 1) + 0.5))];
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The yardstick: the C library reading the file line by line into a buffer
// of 511 and splitting each ware line into its 19 fixed-width fields.
double bareLoop(const QString& path, long& lines)
{
    char fields[19][128];
    const int widths[19] = {79, 9, 29, 9, 49, 29, 8, 11, 11, 11, 11, 11, 5, 1, 11, 15, 3, 1, 127};
    QElapsedTimer t;
    t.start();
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "r");
    if (!f)
        return -1;
    char buf[511];
    lines = 0;
    while (std::fgets(buf, sizeof buf, f)) {
        const size_t n = std::strlen(buf);
        if (n && buf[n - 1] == '\n')
            buf[n - 1] = '\0';
        char* p = buf;
        for (int i = 0; i < 19; ++i) {
            char* semi = std::strchr(p, ';');
            size_t len = semi ? size_t(semi - p) : std::strlen(p);
            size_t cut = len;
            if (semi)
                while (cut > 0 && p[cut - 1] == ' ')
                    --cut;
            cut = std::min<size_t>(cut, size_t(widths[i]));
            std::memcpy(fields[i], p, cut);
            fields[i][cut] = '\0';
            p = semi ? semi + 1 : p + len;
        }
        ++lines;
    }
    std::fclose(f);
    // keep the fields alive for the optimiser
    if (fields[0][0] == '\x01')
        std::puts("");
    return ms(t);
}

long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void settle()
{
    QCoreApplication::processEvents();
}

// Notes the first paint of a widget.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    ~TFirstPaint() override { m_widget->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        done = done || e->type() == QEvent::Paint;
        return false;
    }
    bool done = false;

private:
    QWidget* m_widget;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fonts::SetUp();
    int count = 100000;
    int repeat = 5;
    QString file;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--count"))
            count = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--repeat"))
            repeat = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--file"))
            file = QFileInfo(args[i + 1]).absoluteFilePath();
    }

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    {
        QFile ini(QStringLiteral("Pelmar.ini"));
        ini.open(QIODevice::WriteOnly);
        QByteArray text;
        cp1251::encode(QStringLiteral("[Client]\r\nBuyer=77;Аптека;;;;;\r\nCustomer=123;Склад;;;;;\r\n"
                                      "1=11;Первая;;;;;\r\n2=22;Вторая;;;;;\r\n"
                                      "[SelClient]\r\nP1=11\r\nP2=22\r\n"
                                      "[Setting]\r\nKA=0.05\r\nKB1=0.001\r\nKB2=30\r\nKC=0.01\r\nFin=0.02\r\n"
                                      "ChangeOtsr=1\r\nPercRozn=25\r\nDollarMult=0.01\r\n"
                                      "[Order]\r\nCheckQnt=2\r\n"),
                       text);
        ini.write(text);
    }
    if (file.isEmpty()) {
        PriceGenOptions o;
        o.count = count;
        o.date = QStringLiteral("14.12.26");
        QString text = GeneratePriceList(o);
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        QByteArray bytes;
        cp1251::encode(text, bytes);
        QFile out(QStringLiteral("WaresCus.txt"));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    } else {
        QFile::copy(file, QStringLiteral("WaresCus.txt"));
    }
    const QString path = QDir::current().filePath(QStringLiteral("WaresCus.txt"));

    std::vector<double> bare;
    long lines = 0;

    // The program is running: its main window with the MDI area is up and
    // painted before the order form opens into it.
    QMainWindow frame;
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    frame.resize(1280, 960);
    frame.show();
    settle();
    frame.repaint();

    // Opening: the form is created (settings, reading and pricing the
    // price list), shown (groups, makers, the grid filled) and its grid
    // painted once. The first opening also pays for Qt's first use of the
    // form's kinds of widget; later ones start from scratch for the price
    // list as well.
    QElapsedTimer t;
    TFormStock* form = nullptr;
    std::vector<double> opens, openRatios;
    double openFirst = 0.0;
    qint64 iniReads = 0;
    // the first opening and `repeat` later ones, each after its yardstick
    for (int i = 0; i <= repeat; ++i) {
        if (form) {
            delete form->parentWidget();
            form = nullptr;
        }
        bare.push_back(bareLoop(path, lines));
        const qint64 readsBefore = IniFileReads();
        t.start();
        form = new TFormStock(&frame);
        FormStock = form;
        area->addSubWindow(form);
        TFirstPaint painted(form->StringGrid1->viewport());
        form->show();
        // the events of the showing, until the grid has been painted once
        while (!painted.done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double elapsed = ms(t);
        iniReads = IniFileReads() - readsBefore;
        if (i == 0) {
            openFirst = elapsed;
        } else {
            opens.push_back(elapsed);
            openRatios.push_back(elapsed / bare.back());
        }
    }
    const double open = median(opens);

    // the grid painted and wares shown with nothing changed meanwhile
    constexpr int kPaints = 50;
    qint64 readsBefore = IniFileReads();
    for (int i = 0; i < kPaints; ++i)
        form->StringGrid1->viewport()->repaint();
    const double paintReads = double(IniFileReads() - readsBefore) / kPaints;
    readsBefore = IniFileReads();
    for (int i = 0; i < kPaints; ++i)
        form->SelectRow(2 + i);
    const double shownReads = double(IniFileReads() - readsBefore) / kPaints;

    // one name-filter refill over all wares, from the full list each time
    std::vector<double> filter, all, ordered, reprice, paint;
    for (int i = 0; i < repeat; ++i) {
        form->editFilter->blockSignals(true);
        form->editFilter->setText(QStringLiteral("ин"));
        form->editFilter->blockSignals(false);
        t.start();
        form->editFilterChange();
        filter.push_back(ms(t));
        t.start();
        form->StringGrid1->viewport()->repaint();
        paint.push_back(ms(t));
        t.start();
        form->btnAllListClick();
        all.push_back(ms(t));
    }
    // an order over a few hundred wares
    auto& wares = form->Wares();
    for (int i = 0; i < wares.Count(); i += 250)
        wares.Ware(i).Qnt.Set(i % 2, QStringLiteral("2"));
    for (int i = 0; i < repeat; ++i) {
        t.start();
        form->btnOnlyCustomClick();
        ordered.push_back(ms(t));
        form->btnAllListClick();
    }
    for (int i = 0; i < repeat; ++i) {
        t.start();
        form->spinDaysOtsr->setValue(i % 2 ? 30 : 10);
        reprice.push_back(ms(t));
    }
    const long rows = form->StringGrid1->RowCount() - 2;
    const long peak = peakRssKb();

    std::printf("wares=%d\n", wares.Count());
    std::printf("file_mb=%.1f\n", double(QFileInfo(path).size()) / 1048576.0);
    std::printf("bare_loop_ms=%.1f\n", median(bare));
    std::printf("open_first_ms=%.1f\n", openFirst);
    std::printf("open_ms=%.1f\n", open);
    std::printf("open_min_ms=%.1f\n", *std::min_element(opens.begin(), opens.end()));
    std::printf("open_p90_ms=%.1f\n", p90(opens));
    std::printf("open_ini_reads=%lld\n", static_cast<long long>(iniReads));
    std::printf("open_ratio_min=%.2f\n", *std::min_element(openRatios.begin(), openRatios.end()));
    std::printf("open_ratio_median=%.2f\n", median(openRatios));
    std::printf("open_ratio_p90=%.2f\n", p90(openRatios));
    std::printf("open_first_ratio=%.2f\n", openFirst / bare.front());
    std::printf("paint_ini_reads=%.2f\n", paintReads);
    std::printf("ware_shown_ini_reads=%.2f\n", shownReads);
    std::printf("filter_ms=%.1f\n", median(filter));
    std::printf("filter_paint_ms=%.1f\n", median(paint));
    std::printf("all_list_ms=%.1f\n", median(all));
    std::printf("ordered_ms=%.1f\n", median(ordered));
    std::printf("reprice_ms=%.1f\n", median(reprice));
    std::printf("rows_shown=%ld\n", rows);
    std::printf("peak_rss_mb=%.1f\n", double(peak) / 1024.0);
    std::fflush(stdout);

    // The folder syncs that make a save and a send last through a power cut:
    // an order save of the form (its files, then the INI file) and the record
    // of a send written and removed, each timed with those syncs and with
    // them left out, and how many there are.
    // Syncs are counted where they are made: those of a change of several
    // files by the change, the other folder syncs by the recorder, the other
    // file syncs by the one function that makes them.
    QDir().mkpath(QStringLiteral("Ord"));
    std::vector<double> saveSync, saveBare, sendSync, sendBare, saveRatios, sendRatios;
    int recorded = 0;
    nofollow::SetRecorder([&](const QString& line) { recorded += line.startsWith(QLatin1String("sync ")); });
    struct Syncs {
        int folders = 0, files = 0;
    } saveSyncs, sendSyncs;
    const auto counted = [&](const std::function<void()>& work) {
        recorded = 0;
        filechange::testing::ResetCounts();
        work();
        const int folders = filechange::testing::FolderSyncs() + recorded;
        return Syncs{folders, filechange::testing::Syncs() - filechange::testing::FolderSyncs()};
    };
    for (int i = 0; i < repeat * 2; ++i) {
        const bool without = i % 2;
        nofollow::SetFolderSyncs(!without);
        wares.Ware(0).Qnt.Set(0, QString::number(i + 1));
        saveSyncs = counted([&] {
            t.start();
            form->SaveOrder(false);
            (without ? saveBare : saveSync).push_back(ms(t));
        });
        const QStringList orders = orderbook::OrderFilesOfCurrentRange();
        sendSyncs = counted([&] {
            t.start();
            sendrecord::Begin(orders);
            sendrecord::End();
            (without ? sendBare : sendSync).push_back(ms(t));
        });
        if (without) {
            saveRatios.push_back(saveSync.back() / saveBare.back());
            sendRatios.push_back(sendSync.back() / sendBare.back());
        }
    }
    nofollow::SetRecorder({});
    nofollow::SetFolderSyncs(true);
    std::printf("save_ms=%.2f\n", median(saveSync));
    std::printf("save_without_folder_syncs_ms=%.2f\n", median(saveBare));
    std::printf("save_folder_syncs_ratio_median=%.2f\n", median(saveRatios));
    std::printf("save_folder_syncs_ratio_p90=%.2f\n", p90(saveRatios));
    std::printf("save_folder_syncs=%d\n", saveSyncs.folders);
    std::printf("save_file_syncs=%d\n", saveSyncs.files);
    std::printf("send_record_ms=%.2f\n", median(sendSync));
    std::printf("send_record_without_folder_syncs_ms=%.2f\n", median(sendBare));
    std::printf("send_record_folder_syncs_ratio_median=%.2f\n", median(sendRatios));
    std::printf("send_record_folder_syncs_ratio_p90=%.2f\n", p90(sendRatios));
    std::printf("send_record_folder_syncs=%d\n", sendSyncs.folders);
    std::printf("send_record_file_syncs=%d\n", sendSyncs.files);
    std::fflush(stdout);

    // close without the save question
    for (int i = 0; i < wares.Count(); ++i)
        wares.Ware(i).Qnt.Clear();
    form->ClearOrder();
    delete form->parentWidget();
    (void)lines;
    return 0;
}
