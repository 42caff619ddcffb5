// The INI store under its two heaviest writers: the merge of a settings file
// from the supplier into the program's INI file (1 000 to 10 000 keys, so
// that the growth shows), and one OK of the settings dialog on a full INI
// file, with its control file of changed settings.
//
//   pelmar-bench-inifile [--runs 5]
//
// Prints name=value lines; times in milliseconds, the best of the runs.

#include "app/pagesdlg.h"
#include "app/settingsfiles.h"
#include "benchstats.h"
#include "platform/cp1251.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// A buyer's INI file as the program leaves it: every section of the
// settings dialog, 29 clients and the order form's widths.
const QStringList kSections{"Setting", "Connect", "Proxy",  "FTPInet", "FTPModem",  "Dialup", "Mail",
                            "PriceList", "Order", "Docs",  "Otkaz",   "Izves",     "Update", "Ini",
                            "Help",    "Color",   "Letter", "ColWidths", "Grid",    "List"};

QStringList programIni()
{
    QStringList lines;
    for (const QString& s : kSections) {
        lines << QStringLiteral("[%1]").arg(s);
        for (int k = 0; k < 12; ++k)
            lines << QStringLiteral("Key%1=значение %1").arg(k);
    }
    lines << QStringLiteral("[Client]") << QStringLiteral("Buyer=42;Аптека;ООО Аптека;123-45-67;ул. Ленина, 1;7800000000;")
          << QStringLiteral("Customer=42;Аптека;;;;;");
    for (int i = 1; i <= 29; ++i)
        lines << QStringLiteral("%1=%1;Клиент %1;ООО Клиент %1;;;;").arg(i);
    return lines;
}

// A settings file of n keys over 40 sections: 20 of the program's own
// sections, where a few keys replace existing ones, and 20 new ones; values
// in quotes, as the supplier may write them.
QStringList settingsFile(int n, const QStringList& programSections)
{
    QStringList lines;
    const int sections = 40;
    const int perSection = n / sections;
    for (int s = 0; s < sections; ++s) {
        lines << (s < programSections.size() ? QStringLiteral("[%1]").arg(programSections[s])
                                             : QStringLiteral("[New%1]").arg(s));
        for (int k = 0; k < perSection; ++k)
            lines << (k < 12 && k % 3 == 0 ? QStringLiteral("Key%1=новое %2").arg(k).arg(s)
                                           : QStringLiteral("K%1_%2=\" значение %2 \"").arg(s).arg(k));
    }
    return lines;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--runs"))
            runs = qMax(1, args[i + 1].toInt());

    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path())) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }

    // The merge, for growing files.
    const QStringList ini = programIni();
    for (int n : {1000, 2000, 4000, 8000, 10000}) {
        const QStringList settings = settingsFile(n, kSections);
        double best = 1e300;
        int merged = 0;
        for (int r = 0; r < runs; ++r) {
            writeFile(QStringLiteral("Pelmar.ini"), ini);
            writeFile(QStringLiteral("common.ini"), settings);
            QElapsedTimer t;
            t.start();
            merged = ApplySettingsFile(QStringLiteral("common.ini"), nullptr);
            best = qMin(best, ms(t));
        }
        std::printf("merge_keys=%d merge_ms=%.1f\n", merged, best);
    }

    // One OK of the settings dialog, control file included.
    double openBest = 1e300, okBest = 1e300;
    for (int r = 0; r < runs; ++r) {
        writeFile(QStringLiteral("Pelmar.ini"), ini);
        QElapsedTimer t;
        t.start();
        TPagesDlg dlg;
        openBest = qMin(openBest, ms(t));
        dlg.findChild<QLineEdit*>(QStringLiteral("Edit8"))->setText(QStringLiteral("smtp.changed%1").arg(r));
        t.restart();
        dlg.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
        okBest = qMin(okBest, ms(t));
    }
    std::printf("settings_open_ms=%.1f\n", openBest);
    std::printf("settings_ok_ms=%.1f\n", okBest);
    return 0;
}
