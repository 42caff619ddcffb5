// scratch driver against packaged servers (not for commit)
#include "exchange/joblist.h"
#include "exchange/linkftp.h"
#include "exchange/loadfiles.h"
#include "exchange/winehttp.h"
#include "platform/dialogs.h"
#include "platform/ftpclient.h"
#include "platform/msgbox.h"
#include "settings/scrambler.h"
#include "testsupport.h"
#include "demoworkspace.h"

#include <QPlainTextEdit>
#include <QStatusBar>
#include <QElapsedTimer>

class TestRealFtp : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }
    void run();
};

void TestRealFtp::run()
{
    // The workspace folder comes from R_WS; without it the case is skipped, so it only runs where
    // a server and its folders have been provided.
    const QString dir = qEnvironmentVariable("R_WS");
    if (dir.isEmpty())
        QSKIP("no R_WS");
    QDir().mkpath(dir + "/Ord");
    QDir().mkpath(dir + "/OrdArc");
    QDir().mkpath(dir + "/Doc");
    QDir::setCurrent(dir);
    QFile ini(dir + "/Pelmar.ini");
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Unset variables fall back to the defaults given here: WinInet 0, CheckRemote 1, docs and
    // price. Port, user, password and order folder have no default and come out empty. The
    // password is written scrambled.
    QStringList lines{"[Connect]", "In=1", "Out=1", "WinInet=" + qEnvironmentVariable("R_ROAD", "0"),
                      "[FTPInet]", "Host=127.0.0.1", "Port=" + qEnvironmentVariable("R_PORT"),
                      "User=" + qEnvironmentVariable("R_USER"),
                      "Password=" + ScramblePassword(qEnvironmentVariable("R_PASS")),
                      "Passive=1", "[Client]", "Customer=00123;x;", "[Order]",
                      "FTPDir=" + qEnvironmentVariable("R_DIR"), "LocalOrdDir=.\\Ord\\", "LocalOrdArcDir=.\\OrdArc\\",
                      "CheckRemote=" + qEnvironmentVariable("R_CHECK", "1"), "[Docs]",
                      "FTPDir=" + qEnvironmentVariable("R_DOCDIR", "docs"), "LocalDocDir=.\\Doc\\",
                      "[PriceList]", "FTPDir=" + qEnvironmentVariable("R_PRICEDIR", "price"), "FileName=WARES.ZIP", "LocalDir=.\\"};
    ini.write(pelmartest::toCp1251(lines.join("\r\n") + "\r\n"));
    ini.close();
    QList<TLoadFiles*> jobs;
    // R_BUILD holds specs separated by ';', each of the form 'number:file,file'. The number before
    // ':' is passed as BuildTransferJobs' second argument, and the names after it are taken inside
    // the workspace. For example, '2:a.txt,b.txt' adds jobs for <dir>/a.txt and <dir>/b.txt with
    // 2.
    for (const QString& spec : qEnvironmentVariable("R_BUILD").split(';', Qt::SkipEmptyParts)) {
        QStringList files;
        for (const QString& f : spec.section(':', 1).split(',', Qt::SkipEmptyParts))
            files << dir + "/" + f;
        BuildTransferJobs(jobs, spec.section(':', 0, 0).toUInt(), 1, &files, QDate::currentDate());
    }
    // A positive R_STALL overrides both timeouts of each FTP client the dialog holds; 0 or unset
    // keeps their own values.
    const int stall = qEnvironmentVariableIntValue("R_STALL");
    QString memo, status;
    // The handler drives the dialog with no user input. It activates it, starts the transfer, and
    // copies the log and status text while the dialog still exists. If the transfer left no modal
    // result, it cancels the dialog.
    dialogs::QueueHandler("TLinkFTP", [&](QDialog* d) {
        auto* dlg = static_cast<TLinkFTP*>(d);
        if (stall > 0) {
            dlg->NMFTP1->StallTimeout = dlg->NMFTP1->ConnectTimeout = stall;
            // The second client may be absent, so it is checked before its timeouts are set.
            if (dlg->FMyFTP)
                dlg->FMyFTP->StallTimeout = dlg->FMyFTP->ConnectTimeout = stall;
        }
        dlg->FormActivate();
        dlg->btnStartClick();
        memo = dlg->Memo()->toPlainText();
        status = dlg->StatusBar()->currentMessage();
        if (dlg->ModalResult() == 0)
            dlg->btnCancelClick();
        return dlg->result();
    });
    QElapsedTimer clock;
    clock.start();
    // The elapsed time covers the whole run, including everything the dialog handler does before
    // it returns.
    const int result = RunLinkFtp(jobs, false).modalResult;
    printf("ELAPSED %lld ms, result %d\n", clock.elapsed(), result);
    // Each job's paths and final Status are printed, then every message box text that was shown.
    // The jobs are deleted afterwards because the list holds raw pointers.
    for (const TLoadFiles* j : jobs)
        printf("ROW %s status %d\n", qPrintable(j->LocalFile + j->RemoteFile), j->Status);
    for (const QString& m : pelmartest::shownTexts())
        printf("MSG %s\n", qPrintable(m));
    printf("STATUS %s\nMEMO\n%s\n", qPrintable(status), qPrintable(memo));
    qDeleteAll(jobs);
}

PELMAR_TEST_MAIN(TestRealFtp)
#include "tst_zzrealftp.moc"
