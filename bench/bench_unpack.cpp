// Unpacking a ZIP of many members into a folder, against unzip followed by a
// sync of each extracted file and of the folder.
//
//   pelmar-bench-unpack [members=200] [runs=21]
//
// Prints name=value lines: times in milliseconds (min / median / p90 of
// interleaved runs), the ratio of each run pair, and the syncs of one unpack.

#include "platform/archives.h"
#include "platform/filechange.h"
#include "benchstats.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

void fsyncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

double unzipAndSync(const QString& archive, const QString& dest)
{
    QElapsedTimer t;
    t.start();
    QDir().mkpath(dest);
    if (QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), archive,
                                                    QStringLiteral("-d"), dest})
        != 0)
        std::exit(1);
    QDirIterator it(dest, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        fsyncPath(it.next(), O_RDONLY);
    fsyncPath(dest, O_RDONLY | O_DIRECTORY);
    return double(t.nsecsElapsed()) / 1e6;
}

double unpack(const QString& archive, const QString& dest)
{
    QElapsedTimer t;
    t.start();
    QDir().mkpath(dest);
    if (archives::UnpackZip(archive, dest).result != archives::Result::Ok)
        std::exit(2);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int members = argc > 1 ? std::atoi(argv[1]) : 200;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    QTemporaryDir scratch;
    const QString src = scratch.filePath("src");
    QDir().mkpath(src);
    QStringList names;
    for (int i = 0; i < members; ++i) {
        const QString name = QStringLiteral("doc%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        QFile f(src + "/" + name);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray(2048 + (i * 97) % 8192, char('a' + i % 26)));
        names << name;
    }
    const QString archive = scratch.filePath("docs.zip");
    QProcess zip;
    zip.setWorkingDirectory(src);
    zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), archive} + names);
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
        return 1;

    std::vector<double> ours, reference, ratio;
    for (int r = 0; r < runs; ++r) {
        const QString a = scratch.filePath(QStringLiteral("a%1").arg(r));
        const QString b = scratch.filePath(QStringLiteral("b%1").arg(r));
        filechange::testing::ResetCounts();
        const double o = unpack(archive, a);
        const int syncs = filechange::testing::Syncs();
        const double u = unzipAndSync(archive, b);
        ours.push_back(o);
        reference.push_back(u);
        ratio.push_back(o / u);
        if (r == 0)
            std::printf("members=%d\nsyncs_per_unpack=%d\n", members, syncs);
        QDir(a).removeRecursively();
        QDir(b).removeRecursively();
    }
    printStats("unpack_ms", ours);
    printStats("unzip_fsync_ms", reference);
    printStats("ratio", ratio);
    return 0;
}
