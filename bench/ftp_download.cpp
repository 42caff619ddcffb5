// Downloads a 20 MB archive from a loopback FTP server through the exchange
// dialog's FTP component and with the curl command line, a few times each,
// and prints the medians as name=value lines.
//
//   ftp_download [runs]

#include "platform/ftpclient.h"
#include "platform/process.h"
#include "servers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void print(const char* name, const QString& value)
{
    std::printf("%s=%s\n", name, qPrintable(value));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const qint64 size = 20 * 1024 * 1024;

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("price"));
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator gen(20);
        gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        QFile f(root.filePath(QStringLiteral("price/wares.rar")));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size) {
            std::fprintf(stderr, "cannot write the archive\n");
            return 1;
        }
    }
    pelmartest::FtpServer server;
    pelmartest::FtpServer::Options options;
    options.root = root.path();
    if (!server.start(options)) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    const QString curl = ResolveProgram(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::fprintf(stderr, "curl is not installed\n");
        return 1;
    }

    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("wares.rar"));
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/%2Fprice/wares.rar").arg(server.port());
    const QString credentials = options.user + QLatin1Char(':') + options.password;

    QList<double> curlMs, componentMs;
    auto runCurl = [&]() -> bool {
        QFile::remove(target);
        QElapsedTimer clock;
        clock.start();
        const RunResult r = RunAndWait(curl, {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-u"), credentials,
                                              QStringLiteral("--ftp-method"), QStringLiteral("singlecwd"), url,
                                              QStringLiteral("-o"), target},
                                       QString(), 120000);
        curlMs << clock.nsecsElapsed() / 1e6;
        if (!r.finished || r.exitCode != 0 || QFileInfo(target).size() != size) {
            std::fprintf(stderr, "curl failed: %s\n", r.output.constData());
            return false;
        }
        return true;
    };
    auto runComponent = [&]() -> bool {
        QFile::remove(target);
        QElapsedTimer clock;
        clock.start();
        FtpClient client;
        client.Host = QStringLiteral("127.0.0.1");
        client.Port = server.port();
        client.UserID = options.user;
        client.Password = options.password;
        client.Passive = true;
        const bool ok = client.Connect() && client.ChangeDir(QStringLiteral("/price"))
            && client.Download(QStringLiteral("wares.rar"), target);
        client.Disconnect();
        componentMs << clock.nsecsElapsed() / 1e6;
        if (!ok || QFileInfo(target).size() != size) {
            std::fprintf(stderr, "component failed: %s\n", qPrintable(client.LastError()));
            return false;
        }
        return true;
    };
    // Turn about, so that neither always follows the other's disk writes.
    for (int i = 0; i < runs; ++i) {
        const bool ok = i % 2 ? (runComponent() && runCurl()) : (runCurl() && runComponent());
        if (!ok)
            return 1;
    }

    const double c = median(curlMs), m = median(componentMs);
    const double mb = double(size) / (1024 * 1024);
    print("file_bytes", QString::number(size));
    print("runs", QString::number(runs));
    print("curl_ms", QString::number(c, 'f', 1));
    print("component_ms", QString::number(m, 'f', 1));
    print("curl_mb_per_s", QString::number(mb / (c / 1000), 'f', 1));
    print("component_mb_per_s", QString::number(mb / (m / 1000), 'f', 1));
    print("ratio", QString::number(m / c, 'f', 3));
    print("target_ratio", QStringLiteral("1.2"));
    print("within_target", m <= 1.2 * c ? QStringLiteral("yes") : QStringLiteral("no"));
    return 0;
}
