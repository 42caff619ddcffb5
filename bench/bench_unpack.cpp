// Unpacking received archives against the archivers of the system, made as
// durable as ours:
//
//  small  a ZIP of 200 members (2-10 KB) against unzip followed by a sync of
//         each extracted file and of the folder;
//  many   a ZIP of 20 000 one-byte members against bsdtar followed by one
//         sync of the file system (syncfs); then one unpack off the
//         window's thread, as the exchange dialogs run it, and the longest
//         the window's thread waited meanwhile;
//  rar    a RAR of one 20 MB member (the shared fixture) against unar alone
//         and against unar followed by a sync of its file and folder.
//
//   pelmar-bench-unpack [--only small|many|rar] [--members N] [--runs N]
//
// --members sets the members of "small" or "many" (with --only), --runs the
// run pairs of each (default 21 for small and rar, 7 for many). Runs are
// interleaved pairs, ours first and second in turn, the disk settled before
// each run; prints name=value lines: times in
// milliseconds (min / median / p90), the ratio of each pair, and the syncs
// of one unpack. bsdtar comes with Debian's libarchive-tools; the RAR is
// looked for in $PELMAR_FIXTURES, else in the shared fixtures folder.

#include "platform/archives.h"
#include "platform/background.h"
#include "platform/filechange.h"
#include "platform/process.h"
#include "benchstats.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void syncEveryFile(const QString& dest)
{
    QDirIterator it(dest, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        fsyncPath(it.next(), O_RDONLY);
    fsyncPath(dest, O_RDONLY | O_DIRECTORY);
}

double elapsedMs(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void run(const QString& program, const QStringList& args)
{
    if (QProcess::execute(program, args) != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
}

double ours(bool zip, const QString& archive, const QString& dest, int* syncs)
{
    QDir().mkpath(dest);
    filechange::testing::ResetCounts();
    QElapsedTimer t;
    t.start();
    const archives::Outcome o = zip ? archives::UnpackZip(archive, dest) : archives::UnpackWithUnar(archive, dest);
    const double ms = elapsedMs(t);
    if (o.result != archives::Result::Ok) {
        std::fprintf(stderr, "unpack failed: %s\n", qPrintable(o.detail));
        std::exit(2);
    }
    *syncs = filechange::testing::Syncs();
    return ms;
}

QString makeZip(const QString& scratch, int members, bool oneByte)
{
    const QString src = scratch + QStringLiteral("/src");
    QDir().mkpath(src);
    QStringList names;
    for (int i = 0; i < members; ++i) {
        const QString name = QStringLiteral("doc%1.txt").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(src + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly))
            std::exit(1);
        f.write(oneByte ? QByteArray(1, char('a' + i % 26)) : QByteArray(2048 + (i * 97) % 8192, char('a' + i % 26)));
        names << name;
    }
    const QString archive = scratch + QStringLiteral("/docs.zip");
    // zip reads the names from its input: no command line of 20 000 names
    QProcess zip;
    zip.setWorkingDirectory(src);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-@"), archive});
    zip.waitForStarted();
    zip.write(names.join(QLatin1Char('\n')).toUtf8() + '\n');
    zip.closeWriteChannel();
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
        std::exit(1);
    QDir(src).removeRecursively();
    return archive;
}

// Writes what is waiting for the disk there, so that neither side of a
// pair pays for the other's leftovers.
void settle(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::syncfs(fd);
    ::close(fd);
}

// Pairs of our unpack and the reference, interleaved, each pair in the
// other order than the one before; `reference` unpacks into its folder and
// returns its time.
template <class Reference> void pairs(const char* ourName, const char* refName, int runs, bool zip,
                                      const QString& archive, const QString& scratch, Reference reference)
{
    std::vector<double> mine, theirs, ratio;
    for (int r = 0; r < runs; ++r) {
        const QString a = scratch + QStringLiteral("/a%1").arg(r);
        const QString b = scratch + QStringLiteral("/b%1").arg(r);
        int syncs = 0;
        double o = 0;
        double u = 0;
        settle(scratch);
        if (r % 2 == 0)
            o = ours(zip, archive, a, &syncs);
        QDir().mkpath(b);
        settle(scratch);
        u = reference(b);
        if (r % 2 == 1) {
            settle(scratch);
            o = ours(zip, archive, a, &syncs);
        }
        mine.push_back(o);
        theirs.push_back(u);
        ratio.push_back(o / u);
        if (r == 0)
            std::printf("%s_syncs=%d\n", ourName, syncs);
        QDir(a).removeRecursively();
        QDir(b).removeRecursively();
    }
    printStats(ourName, mine);
    printStats(refName, theirs);
    printStats((std::string(ourName) + "_ratio").c_str(), ratio);
    std::fflush(stdout);
}

void small(int members, int runs)
{
    QTemporaryDir scratch;
    const QString archive = makeZip(scratch.path(), members, false);
    std::printf("small_members=%d\n", members);
    pairs("small_unpack_ms", "small_unzip_fsync_ms", runs, true, archive, scratch.path(), [&](const QString& dest) {
        QElapsedTimer t;
        t.start();
        run(QStringLiteral("unzip"),
            {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), dest});
        syncEveryFile(dest);
        return elapsedMs(t);
    });
}

// One unpack off the window's thread, as the exchange dialogs run it: the
// longest the window's thread waited between two ticks of a 10 ms timer.
void windowGap(const QString& archive, const QString& dest)
{
    QDir().mkpath(dest);
    QElapsedTimer since;
    double longest = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longest = std::max(longest, elapsedMs(since));
        since.restart();
    });
    since.start();
    timer.start();
    RunAside([&] { archives::UnpackZip(archive, dest); }, {});
    timer.stop();
    longest = std::max(longest, elapsedMs(since));
    std::printf("many_window_longest_wait_ms=%.1f\n", longest);
}

void many(int members, int runs)
{
    if (ResolveProgram(QStringLiteral("bsdtar")).isEmpty()) {
        std::printf("many_skipped=bsdtar is not installed (libarchive-tools)\n");
        return;
    }
    QTemporaryDir scratch;
    const QString archive = makeZip(scratch.path(), members, true);
    std::printf("many_members=%d\n", members);
    pairs("many_unpack_ms", "many_bsdtar_syncfs_ms", runs, true, archive, scratch.path(), [&](const QString& dest) {
        QElapsedTimer t;
        t.start();
        run(QStringLiteral("bsdtar"),
            {QStringLiteral("-x"), QStringLiteral("-f"), archive, QStringLiteral("-C"), dest});
        const int fd = ::open(QFile::encodeName(dest).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::syncfs(fd);
        ::close(fd);
        return elapsedMs(t);
    });
    windowGap(archive, scratch.filePath(QStringLiteral("gap")));
}

void rar(int runs)
{
    const QString env = qEnvironmentVariable("PELMAR_FIXTURES");
    const QString fixture = (env.isEmpty() ? QStringLiteral(PELMAR_FIXTURES_DIR) : env)
                            + QStringLiteral("/rar/rar_multi_lzss_blocks.rar");
    if (!QFile::exists(fixture) || ResolveProgram(QStringLiteral("unar")).isEmpty()) {
        std::printf("rar_skipped=no unar or no fixture %s\n", qPrintable(fixture));
        return;
    }
    QTemporaryDir scratch;
    const QString archive = scratch.filePath(QStringLiteral("WARES.RAR"));
    QFile::copy(fixture, archive);
    const auto unar = [&](const QString& dest) {
        run(QStringLiteral("unar"),
            {QStringLiteral("-f"), QStringLiteral("-D"), QStringLiteral("-q"), QStringLiteral("-o"), dest, archive});
    };
    pairs("rar_unpack_ms", "rar_unar_ms", runs, false, archive, scratch.path(), [&](const QString& dest) {
        QElapsedTimer t;
        t.start();
        unar(dest);
        return elapsedMs(t);
    });
    pairs("rar_unpack_ms", "rar_unar_fsync_ms", runs, false, archive, scratch.path(), [&](const QString& dest) {
        QElapsedTimer t;
        t.start();
        unar(dest);
        syncEveryFile(dest);
        return elapsedMs(t);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString only;
    int members = -1;
    int runs = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--only"))
            only = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--members"))
            members = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
    }
    if (only.isEmpty() || only == QLatin1String("small"))
        small(members > 0 && !only.isEmpty() ? members : 200, runs > 0 ? runs : 21);
    if (only.isEmpty() || only == QLatin1String("many"))
        many(members > 0 && !only.isEmpty() ? members : 20000, runs > 0 ? runs : 7);
    if (only.isEmpty() || only == QLatin1String("rar"))
        rar(runs > 0 ? runs : 21);
    return 0;
}
