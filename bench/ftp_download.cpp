// Downloads a 20 MB archive from a loopback FTP server through the exchange
// dialog's FTP component, through the dialog itself (one receive job, as a
// run drives the component: connect, folder, download, status texts,
// disconnect) and with the curl command line, a few times each, and prints
// the medians as name=value lines.
//
//   ftp_download [runs]

#include "app/scrambler.h"
#include "exchange/linkftp.h"
#include "exchange/loadfiles.h"
#include "platform/ftpclient.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "servers.h"

#include <QApplication>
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // the dialog's closing message is answered, not shown
    msgbox::SetTestMode(true);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const qint64 size = 20 * 1024 * 1024;

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("price"));
    {
        QByteArray bytes(size, Qt::Uninitialized);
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

    // The dialog reads its settings from the INI file of the current folder.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    {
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

    QList<double> curlMs, componentMs, dialogMs;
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
    const QString dialogTarget = out.filePath(QStringLiteral("wares.dat"));
    auto runDialog = [&]() -> bool {
        QFile::remove(dialogTarget);
        QElapsedTimer clock;
        clock.start();
        auto* job = new TLoadFiles(1, QStringLiteral("price"), QStringLiteral("wares.dat"), out.path(), QString(),
                                   QString(), QString(), 0, 0, false);
        QList<TLoadFiles*> jobs{job};
        int status = 0;
        {
            TLinkFTP dialog;
            dialog.FJobs = &jobs;
            dialog.FormActivate();
            dialog.btnStartClick();
            status = job->Status;
        }
        dialogMs << clock.nsecsElapsed() / 1e6;
        delete job;
        msgbox::TakeShown();
        if (status != 1 || QFileInfo(dialogTarget).size() != size) {
            std::fprintf(stderr, "the dialog's download failed\n");
            return false;
        }
        return true;
    };
    // Turn about, so that none always follows another's disk writes.
    for (int i = 0; i < runs; ++i) {
        bool ok = false;
        switch (i % 3) {
        case 0: ok = runCurl() && runComponent() && runDialog(); break;
        case 1: ok = runComponent() && runDialog() && runCurl(); break;
        default: ok = runDialog() && runCurl() && runComponent(); break;
        }
        if (!ok)
            return 1;
    }

    const double c = median(curlMs), m = median(componentMs), d = median(dialogMs);
    const double mb = double(size) / (1024 * 1024);
    print("file_bytes", QString::number(size));
    print("runs", QString::number(runs));
    print("curl_ms", QString::number(c, 'f', 1));
    print("component_ms", QString::number(m, 'f', 1));
    print("dialog_ms", QString::number(d, 'f', 1));
    print("curl_mb_per_s", QString::number(mb / (c / 1000), 'f', 1));
    print("component_mb_per_s", QString::number(mb / (m / 1000), 'f', 1));
    print("dialog_mb_per_s", QString::number(mb / (d / 1000), 'f', 1));
    print("ratio", QString::number(m / c, 'f', 3));
    print("dialog_ratio", QString::number(d / c, 'f', 3));
    print("target_ratio", QStringLiteral("1.2"));
    print("within_target", m <= 1.2 * c && d <= 1.2 * c ? QStringLiteral("yes") : QStringLiteral("no"));
    return 0;
}
