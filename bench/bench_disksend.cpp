// Sending orders over the folder road as the disk window does it: each order
// copied into the supplier's folder, then moved into the order archive.
// Measured with the supplier's folder opened without following links (as the
// program runs) and as a plain folder, beside the cost of one folder sync and
// the number of folder syncs an order takes.
//
//   pelmar-bench-disksend [orders]      (default 200)
//
// Prints name=value lines; times in milliseconds per order, the best of three
// runs.

#include "platform/filehelpers.h"
#include "platform/nofollow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

void makeOrders(int n)
{
    const QByteArray line = "1;Анальгин таблетки 500 мг №10;2;12,50;\r\n";
    for (int i = 0; i < n; ++i) {
        QFile f(QStringLiteral("Ord/00012z%1.txt").arg(i, 3, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            std::exit(1);
        f.write("!1;01.07.06;Аптека\r\n");
        for (int l = 0; l < 60; ++l)
            f.write(line);
    }
}

// ms per order to send every order of Ord; the folders are emptied after.
double sendAll(int n)
{
    makeOrders(n);
    QElapsedTimer t;
    t.start();
    for (const QString& name : QDir(QStringLiteral("Ord")).entryList(QDir::Files)) {
        if (!CopyOneFile(QStringLiteral("./Ord/") + name, QStringLiteral("./Supplier/Orders/") + name)
            || !MoveOneFile(QStringLiteral("./Ord/") + name, QStringLiteral("./OrdArc/")))
            std::exit(2);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6 / n;
    for (const char* dir : {"Supplier/Orders", "OrdArc"})
        for (const QString& f : QDir(QString::fromLatin1(dir)).entryList(QDir::Files))
            QFile::remove(QString::fromLatin1(dir) + QLatin1Char('/') + f);
    return ms;
}

double best(int n)
{
    double b = 1e9;
    for (int i = 0; i < 3; ++i)
        b = std::min(b, sendAll(n));
    return b;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/.bench-disksend-XXXXXX"));
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        return 1;
    for (const char* folder : {"Ord", "OrdArc", "Supplier/Orders"})
        QDir().mkpath(QString::fromLatin1(folder));

    int syncs = 0;
    nofollow::SetRecorder([&](const QString& line) { syncs += line.startsWith(QLatin1String("sync ")); });
    nofollow::SetGuardedRoots({QStringLiteral("Supplier")});
    sendAll(1);
    const int syncsPerOrder = syncs;
    nofollow::SetRecorder({});

    const double guarded = best(n);
    nofollow::SetGuardedRoots({});
    const double plain = best(n);

    const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 100; ++i)
        ::fsync(fd);
    const double folderSync = double(t.nsecsElapsed()) / 1e6 / 100;
    ::close(fd);

    std::printf("orders=%d\n", n);
    std::printf("send_ms_per_order_supplier_folder_guarded=%.3f\n", guarded);
    std::printf("send_ms_per_order_plain_folder=%.3f\n", plain);
    std::printf("folder_syncs_per_order=%d\n", syncsPerOrder);
    std::printf("folder_sync_ms=%.3f\n", folderSync);
    return 0;
}
