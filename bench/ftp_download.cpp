// Downloads a 20 MB archive from a loopback FTP server through the exchange
// dialog's FTP component, through the dialog itself (one receive job, as a
// run drives the component: connect, folder, download, status texts,
// disconnect), with the curl command line and with curl's library (one
// handle: login, the transfer, QUIT); uploads the same file through the
// component and through curl's library. Prints min, median and 90th
// percentile of each as name=value lines, and the component's ratios to
// curl's library at the 90th percentile.
//
//   ftp_download [runs]

#include "exchange/linkftp.h"
#include "exchange/loadfiles.h"
#include "platform/ftpclient.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "settings/scrambler.h"
#include "servers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Sorts a copy and takes the middle value; with an even count it averages the two middle ones, so
// 10, 20, 30, 40 gives 25.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Sorts a copy and picks the index p·(n−1) rounded up. With 30 runs and p = 0.9, 26.1 rounds up to
// index 27, the 28th smallest; p = 0 gives the least value. It expects at least one timing.
double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const qsizetype i = std::min(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.999999));
    return v[i];
}

void print(const char* name, const QString& value)
{
    std::printf("%s=%s\n", name, qPrintable(value));
}

// Prints three lines per series, each with one decimal: the name with the suffix _min_ms,
// _median_ms or _p90_ms.
void printTimes(const QString& name, const QList<double>& ms)
{
    print(qPrintable(name + QStringLiteral("_min_ms")), QString::number(percentile(ms, 0), 'f', 1));
    print(qPrintable(name + QStringLiteral("_median_ms")), QString::number(median(ms), 'f', 1));
    print(qPrintable(name + QStringLiteral("_p90_ms")), QString::number(percentile(ms, 0.9), 'f', 1));
}

// curl's write callback. It returns the bytes fwrite took, so a short write hands curl fewer bytes
// than it gave and the transfer ends with an error.
size_t toFile(char* data, size_t size, size_t count, void* user)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(user)) * size;
}

// curl's read callback for uploads. A return of 0 at end of file tells curl the upload is
// complete.
size_t fromFile(char* data, size_t size, size_t count, void* user)
{
    return std::fread(data, size, count, static_cast<FILE*>(user)) * size;
}

// One transfer by curl's library as a plain program would do it: a handle
// of its own, the URL, binary transfer, passive mode. With sync a download
// is on the disk before it counts, as the program keeps its files.
bool curlLibrary(const QString& url, const QString& credentials, const QString& file, bool upload, bool sync = false)
{
    FILE* f = std::fopen(QFile::encodeName(file).constData(), upload ? "rb" : "wb");
    if (!f)
        return false;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_USERPWD, credentials.toUtf8().constData());
    // One CWD to the whole folder, then the transfer. The command line is told the same with
    // --ftp-method singlecwd, so both curl runs talk to the server alike.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 128L * 1024);
    // An empty proxy string keeps curl from using a proxy named in the environment, so the
    // loopback server is reached directly.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    if (upload) {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, fromFile);
        curl_easy_setopt(c, CURLOPT_READDATA, f);
    } else {
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, toFile);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
    }
    // The handle is freed before any flush, so only the synced variant pays for writing to the
    // disk.
    CURLcode code = curl_easy_perform(c);
    curl_easy_cleanup(c);
    // The data is flushed from stdio, then fdatasync waits until the kernel has written it. Either
    // failure is turned into a write error, so the run counts as failed.
    if (sync && (std::fflush(f) != 0 || ::fdatasync(fileno(f)) != 0))
        code = CURLE_WRITE_ERROR;
    // A failing fclose also fails the transfer, as buffered bytes may be lost there.
    const bool closed = std::fclose(f) == 0;
    return code == CURLE_OK && closed;
}

} // namespace

int main(int argc, char* argv[])
{
    // Without a display the dialog can still be built on the offscreen platform, unless the caller
    // already chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // the dialog's closing message is answered, not shown
    msgbox::SetTestMode(true);
    // At least one run, so every timing list has an entry before the figures are taken. A
    // non-number argument gives 0 and is raised to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    // 20 MiB, 20971520 bytes; every transfer is checked against this size.
    const qint64 size = 20 * 1024 * 1024;

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("price"));
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // The fixed seed serves the same bytes on each bench run. fillRange writes size/4 32-bit
        // words, which covers the buffer exactly.
        QRandomGenerator gen(20);
        gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        // the dialog unpacks what it receives: its copy has a name that is
        // not an archive's, so that only the transfer is timed
        for (const char* name : {"price/wares.rar", "price/wares.dat"}) {
            QFile f(root.filePath(QString::fromLatin1(name)));
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size) {
                std::fprintf(stderr, "cannot write the archive\n");
                return 1;
            }
        }
    }
    // The server serves root, so price and up are folders on it.
    pelmartest::FtpServer server;
    pelmartest::FtpServer::Options options;
    options.root = root.path();
    if (!server.start(options)) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    // Without curl the command-line series cannot be timed, so the bench stops before any run.
    const QString curl = ResolveProgram(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::fprintf(stderr, "curl is not installed\n");
        return 1;
    }

    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("wares.rar"));
    // %2F is an encoded slash, so the path starts at the server's root rather than the login
    // folder. arg fills only %1, the port.
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/%2Fprice/wares.rar").arg(server.port());
    const QString credentials = options.user + QLatin1Char(':') + options.password;

    // The dialog reads its settings from the INI file of the current folder.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    {
        // Writes the [FTPInet] section for the loopback server, with the password scrambled, CR LF
        // line ends and Latin-1 bytes. A failed write stops the bench.
        QFile ini(QStringLiteral("Pelmar.ini"));
        if (!ini.open(QIODevice::WriteOnly)
            || ini.write(QStringLiteral("[FTPInet]\r\nHost=127.0.0.1\r\nPort=%1\r\nUser=%2\r\nPassword=%3\r\n"
                                        "Passive=1\r\n")
                             .arg(server.port())
                             .arg(options.user, ScramblePassword(options.password))
                             .toLatin1())
                < 0) {
            std::fprintf(stderr, "cannot write the INI file\n");
            return 1;
        }
    }

    // One list per series. timed appends before it checks, so each call adds one timing, failed or
    // not.
    QList<double> curlMs, componentMs, dialogMs, libDownMs, libSyncedMs, libUpMs, componentUpMs;
    const QString upUrl = QStringLiteral("ftp://127.0.0.1:%1/%2Fup/wares.rar").arg(server.port());
    QDir(root.path()).mkpath(QStringLiteral("up"));
    const QString source = root.filePath(QStringLiteral("price/wares.dat"));
    // One timed transfer: `produced` is removed first and must then be there
    // with the source's size; `failed` says what went wrong when not.
    auto timed = [&](const QString& produced, QList<double>& ms, const std::function<bool(QString& failed)>& run) {
        // Removing the file first keeps one left by an earlier run from passing the size check.
        QFile::remove(produced);
        QElapsedTimer clock;
        clock.start();
        QString failed;
        const bool ok = run(failed);
        ms << clock.nsecsElapsed() / 1e6;
        // The time is already stored when a transfer fails. The false return ends the whole bench.
        if (!ok || QFileInfo(produced).size() != size) {
            std::fprintf(stderr, "%s\n", qPrintable(failed));
            return false;
        }
        return true;
    };
    const QString uploaded = root.filePath(QStringLiteral("up/wares.rar"));
    // The component's transfer in a folder of the server.
    auto component = [&](const QString& folder, const std::function<bool(FtpClient&)>& transfer, QString& failed) {
        // A new client for each transfer, so connecting and logging in are timed every time.
        FtpClient client;
        client.Host = QStringLiteral("127.0.0.1");
        client.Port = server.port();
        client.UserID = options.user;
        client.Password = options.password;
        client.Passive = true;
        // A failed connect skips the folder change and the transfer. Disconnect runs in every
        // case.
        const bool ok = client.Connect() && client.ChangeDir(folder) && transfer(client);
        client.Disconnect();
        // The client's last error is appended to the prefix the caller set, so the printed line
        // says what failed.
        failed += client.LastError();
        return ok;
    };
    auto runLibDown = [&] {
        return timed(target, libDownMs, [&](QString& failed) {
            failed = QStringLiteral("curl's library failed to download");
            return curlLibrary(url, credentials, target, false);
        });
    };
    auto runLibSynced = [&] {
        return timed(target, libSyncedMs, [&](QString& failed) {
            failed = QStringLiteral("curl's library failed to download");
            return curlLibrary(url, credentials, target, false, true);
        });
    };
    auto runLibUp = [&] {
        return timed(uploaded, libUpMs, [&](QString& failed) {
            failed = QStringLiteral("curl's library failed to upload");
            return curlLibrary(upUrl, credentials, source, true);
        });
    };
    auto runComponentUp = [&] {
        return timed(uploaded, componentUpMs, [&](QString& failed) {
            failed = QStringLiteral("component failed to upload: ");
            return component(QStringLiteral("/up"),
                             [&](FtpClient& c) { return c.Upload(source, QStringLiteral("wares.rar")); }, failed);
        });
    };
    auto runCurl = [&] {
        return timed(target, curlMs, [&](QString& failed) {
            // Silent but showing errors (-s -S), with the same login and folder method as the
            // library, writing to target, with a limit of 120000 ms. The output becomes the error
            // text on failure.
            const RunResult r = RunAndWait(curl, {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-u"),
                                                  credentials, QStringLiteral("--ftp-method"),
                                                  QStringLiteral("singlecwd"), url, QStringLiteral("-o"), target},
                                           QString(), 120000);
            failed = QStringLiteral("curl failed: ") + QString::fromLocal8Bit(r.output);
            // Success needs the process to finish within the limit and exit with 0.
            return r.finished && r.exitCode == 0;
        });
    };
    auto runComponent = [&] {
        return timed(target, componentMs, [&](QString& failed) {
            failed = QStringLiteral("component failed: ");
            return component(QStringLiteral("/price"),
                             [&](FtpClient& c) { return c.Download(QStringLiteral("wares.rar"), target); }, failed);
        });
    };
    const QString dialogTarget = out.filePath(QStringLiteral("wares.dat"));
    auto runDialog = [&]() -> bool {
        // Like timed, but kept apart: the result is the job's Status, and the file produced is
        // wares.dat.
        QFile::remove(dialogTarget);
        QElapsedTimer clock;
        clock.start();
        auto* job = new TLoadFiles(1, QStringLiteral("price"), QStringLiteral("wares.dat"), LocalPath(out.path()),
                                   QString(), QString(), LocalPath(), 0, 0, false);
        QList<TLoadFiles*> jobs{job};
        int status = 0;
        {
            // The dialog lives in this block, so its destruction is inside the timed span. The
            // job's Status is read before the dialog goes.
            TLinkFTP dialog;
            dialog.SetJobs(&jobs);
            dialog.FormActivate();
            dialog.btnStartClick();
            status = job->Status;
        }
        dialogMs << clock.nsecsElapsed() / 1e6;
        // The job is freed only after its Status was read and the time stored.
        delete job;
        msgbox::TakeShown();
        // Only Status 1 together with the full size counts as a download.
        if (status != 1 || QFileInfo(dialogTarget).size() != size) {
            std::fprintf(stderr, "the dialog's download failed\n");
            return false;
        }
        return true;
    };
    // Turn about, so that none always follows another's disk writes.
    for (int i = 0; i < runs; ++i) {
        bool ok = false;
        // The three orders put each download method first in turn: runs 0, 1 and 2 start with the
        // command line, the component and the dialog.
        switch (i % 3) {
        case 0: ok = runCurl() && runComponent() && runDialog(); break;
        case 1: ok = runComponent() && runDialog() && runCurl(); break;
        default: ok = runDialog() && runCurl() && runComponent(); break;
        }
        // The library and upload series run in one order on even runs and reversed on odd ones.
        // The first failure exits with 1 and prints no figures.
        ok = ok
            && (i % 2 ? runLibDown() && runLibSynced() && runLibUp() && runComponentUp()
                      : runComponentUp() && runLibUp() && runLibSynced() && runLibDown());
        if (!ok)
            return 1;
    }

    const double c = median(curlMs), m = median(componentMs), d = median(dialogMs);
    // MB/s is 20 / (ms / 1000), so a median of 200 ms gives 100.0.
    const double mb = double(size) / (1024 * 1024);
    print("file_bytes", QString::number(size));
    print("runs", QString::number(runs));
    print("curl_ms", QString::number(c, 'f', 1));
    print("component_ms", QString::number(m, 'f', 1));
    print("dialog_ms", QString::number(d, 'f', 1));
    print("curl_mb_per_s", QString::number(mb / (c / 1000), 'f', 1));
    print("component_mb_per_s", QString::number(mb / (m / 1000), 'f', 1));
    print("dialog_mb_per_s", QString::number(mb / (d / 1000), 'f', 1));
    // A ratio above 1 means the component was slower than the curl command line at the median.
    print("ratio", QString::number(m / c, 'f', 3));
    print("dialog_ratio", QString::number(d / c, 'f', 3));
    printTimes(QStringLiteral("curl_library_down"), libDownMs);
    printTimes(QStringLiteral("curl_library_down_synced"), libSyncedMs);
    printTimes(QStringLiteral("component_down"), componentMs);
    printTimes(QStringLiteral("dialog_down"), dialogMs);
    printTimes(QStringLiteral("curl_library_up"), libUpMs);
    printTimes(QStringLiteral("component_up"), componentUpMs);
    // At the 90th percentile, each transfer is set against curl's library in the same direction.
    const double downP90 = percentile(componentMs, 0.9) / percentile(libDownMs, 0.9);
    const double dialogP90 = percentile(dialogMs, 0.9) / percentile(libDownMs, 0.9);
    const double upP90 = percentile(componentUpMs, 0.9) / percentile(libUpMs, 0.9);
    // the component keeps what it received on the disk before it counts
    const double downSyncedP90 = percentile(componentMs, 0.9) / percentile(libSyncedMs, 0.9);
    print("down_p90_ratio_to_library", QString::number(downP90, 'f', 3));
    print("down_p90_ratio_to_library_synced", QString::number(downSyncedP90, 'f', 3));
    print("dialog_down_p90_ratio_to_library", QString::number(dialogP90, 'f', 3));
    print("up_p90_ratio_to_library", QString::number(upP90, 'f', 3));
    print("target_p90_ratio", QStringLiteral("1.1"));
    // Only the synced download ratio and the upload ratio decide the verdict. 1.1 allows up to 10
    // % more time than the library.
    print("within_target", downSyncedP90 <= 1.1 && upP90 <= 1.1 ? QStringLiteral("yes") : QStringLiteral("no"));
    return 0;
}
