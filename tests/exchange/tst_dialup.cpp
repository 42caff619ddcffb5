// The modem road of the FTP exchange dialog: the dial library's states in
// the log and the status, the redial after a busy line or a lost link, the
// hang-ups, the outside dialer, and the price list fetched over the
// connection from a live FTP server. The dial library is the project's own,
// as built for the tests (libhelka_0.so beside the test programs): it dials
// a modem on a pseudo-terminal with the real chat, and a stand-in plays
// pppd's link phase.

#include "exchange/joblist.h"
#include "exchange/linkftp.h"
#include "exchange/loadfiles.h"
#include "platform/diallibrary.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "settings/scrambler.h"
#include "settings/transferkind.h"
#include "settings/workspacefiles.h"
#include "servers.h"
#include "testsupport.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

using pelmartest::FtpServer;
using pelmartest::ModemSimulator;
using pelmartest::Workspace;

namespace {

// The reminder is appended to the success message only in rows where the run does no dialling of
// its own (no dial library in use, or the outside dialer). The rows that dial through the library
// expect the plain message without it.
const QString kReminder = " Не забудьте отключиться от удаленного сервера.";
// The log of a dial that gets through, after the line with the modem's device.
const QString kConnectedLog = "Открытие порта...\nПорт открыт.\nНабор номера...\nМодем соединился.\n"
                              "Проверка имени и пароля...\nПроверка завершена.\nСоединение установлено.\n";

// Gathers what one modemRun observed: the dialog handler fills it while the dialog is up, the code
// after RunLinkFtp fills the rest, and the row's columns are compared with it at the end.
struct Run {
    int result = 0;
    // Records whether Cancel was enabled at the moment the handler had to press it itself; it is
    // checked only in rows expecting result 2.
    bool cancelOffered = false;
    QStringList dialStatuses; // the "Набираем номер" texts in turn
    // Every status-bar text in order, so the test can check what followed the connection
    // announcement and whether "* Занято *" appeared.
    QStringList statuses;
    // The log as it stood after the 200 ms pause, read before any Cancel is pressed.
    QString memo;
    QStringList messages;
    // One entry per transfer job; the rows expect 1 when the price list arrived and 0 otherwise.
    QList<int> jobStatuses;
};

} // namespace

class TestDialup : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        pelmartest::resetHooks();
        // An empty path clears the dial-library path that the "nolib" row sets, so that row's
        // missing library cannot carry into later tests.
        SetDialLibraryPathForTest(QString());
    }

    void preparation_data();
    void preparation();
    void modemRun_data();
    void modemRun();
};

// Each row maps the [Dialup] keys to the number and dial type PrepareDialup derives. With Use1=0
// and Use2=1 the number is Phone2, and pulse dialling, the default, prefixes it with P, giving
// "P2".
void TestDialup::preparation_data()
{
    QTest::addColumn<QStringList>("dialup"); // [Dialup] lines
    QTest::addColumn<QString>("phone");
    QTest::addColumn<int>("dialType");
    QTest::newRow("defaults: number 1, pulse, no dialling") << QStringList{"Phone=555"} << "P555" << 0;
    QTest::newRow("number 2 chosen") << QStringList{"Phone=1", "Phone2=2", "Use1=0", "Use2=1"} << "P2" << 0;
    // With Use1=0 and no other Use key set to 1, the choice falls back to number 1, giving "P1".
    QTest::newRow("none chosen: number 1") << QStringList{"Phone=1", "Phone3=3", "Use1=0"} << "P1" << 0;
    QTest::newRow("number 3 after an unchosen 2")
        << QStringList{"Phone=1", "Phone3=3", "Use1=0", "Use2=0", "Use3=1"} << "P3" << 0;
    // A number that already starts with P is not prefixed a second time.
    QTest::newRow("pulse number already marked") << QStringList{"Phone=P123"} << "P123" << 0;
    // With no Phone key the number is empty, and pulse dialling still yields a bare "P".
    QTest::newRow("empty number, pulse") << QStringList{} << "P" << 0;
    // Pulse=0 drops the prefix. TypeDialer=1 comes out as dial type 3 and TypeDialer=2 as 2, so
    // the stored value is not the INI value copied.
    QTest::newRow("tone dialling, dial library") << QStringList{"Phone=123", "Pulse=0", "TypeDialer=1"} << "123" << 3;
    QTest::newRow("outside dialer") << QStringList{"Phone=123", "Pulse=0", "TypeDialer=2"} << "123" << 2;
}

// No row sets an entry name or a dial user, so every row expects "Zerengal" and "anonymous".
void TestDialup::preparation()
{
    QFETCH(QStringList, dialup);
    QFETCH(QString, phone);
    QFETCH(int, dialType);
    Workspace ws;
    ws.writeIni(QStringList{"[Dialup]"} + dialup);
    TLinkFTP dlg;
    dlg.FUseModem = true;
    dlg.PrepareDialup();
    QCOMPARE(dlg.FPhone, phone);
    QCOMPARE(dlg.FDialType, dialType);
    QCOMPARE(dlg.FEntryName, QString("Zerengal"));
    QCOMPARE(dlg.FDialUser, QString("anonymous"));
}

void TestDialup::modemRun_data()
{
    QTest::addColumn<QStringList>("answers"); // the modem's to each dial
    QTest::addColumn<QStringList>("link");    // pppd's link phase, one word per dial
    QTest::addColumn<QStringList>("ini");     // extra "Section/Key=value", or a situation
    QTest::addColumn<QString>("waitFor");     // "" the end of the run, "dial" the first dial, "now"
    QTest::addColumn<int>("result");          // 1 OK, 2 Cancel (pressed when the run waits)
    QTest::addColumn<QStringList>("attempts"); // the dialling statuses in turn
    QTest::addColumn<QString>("memo");         // %1: the modem's device
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("received");

    // P555 comes from Phone=555 with the default pulse prefix. %1 is the attempt number, which
    // rises by one on each redial.
    const QString attempt = "Набираем номер : P555.   Попытка : %1";
    // Setting TypeDialer=1 makes the run dial through the library; rows without it never dial, so
    // they expect no dialling status and an empty log.
    const QStringList viaLibrary{"Dialup/TypeDialer=1"};
    const QStringList connect{"connect"};
    const QStringList up{"up"};
    const QStringList done{"Приём файлов успешно завершён."};

    QTest::newRow("connected: the price list comes, the line is hung up, no reminder")
        << connect << up << viaLibrary << "" << 1 << QStringList{attempt.arg(1)} << "%1\n" + kConnectedLog << done
        << true;
    // The log keeps only the last attempt, so each redial starts the log again after the device
    // line.
    QTest::newRow("busy twice, then connected: three attempts, the log of the last")
        << QStringList{"busy", "busy", "connect"} << up << viaLibrary << "" << 1
        << QStringList{attempt.arg(1), attempt.arg(2), attempt.arg(3)} << "%1\n" + kConnectedLog << done << true;
    QTest::newRow("the link drops while it is negotiated: dialled again")
        << connect << QStringList{"drop", "up"} << viaLibrary << "" << 1
        << QStringList{attempt.arg(1), attempt.arg(2)} << "%1\n" + kConnectedLog << done << true;
    // "dial" makes the handler wait until the modem has seen one ATD. The "silence" answer leaves
    // the dial hanging there, so the log stops at "Набор номера..." and Cancel ends the run.
    QTest::newRow("Cancel during a dial: nothing left running")
        << QStringList{"silence"} << up << viaLibrary << "dial" << 2 << QStringList{attempt.arg(1)}
        << "%1\nОткрытие порта...\nПорт открыт.\nНабор номера...\n" << QStringList() << false;
    // The phonebook points at /dev/ttyNONE9 instead of the simulator, so the expected log names
    // that device rather than %1.
    QTest::newRow("the modem is missing: said in the log")
        << connect << up << viaLibrary + QStringList{"nomodem"} << "now" << 2 << QStringList{attempt.arg(1)}
        << "/dev/ttyNONE9\nМодем /dev/ttyNONE9 не найден.\n" << QStringList() << false;
    QTest::newRow("pppd is not installed: said in the log")
        << connect << up << viaLibrary + QStringList{"nopppd"} << "now" << 2 << QStringList{attempt.arg(1)}
        << "%1\nНе найдена программа pppd: установите пакет ppp.\n" << QStringList() << false;
    // The phonebook file is deleted after it is written, so no device line can be read and the log
    // opens with an empty line.
    QTest::newRow("entry missing from the phonebook: an empty line, then the library's refusal")
        << connect << up << viaLibrary + QStringList{"rmbook"} << "now" << 2 << QStringList{attempt.arg(1)}
        << "\nВ телефонной книге нет соединения Zerengal.\n" << QStringList() << false;
    // With the library path pointing nowhere, no dial is attempted, so no dialling status is
    // expected.
    QTest::newRow("dial library missing: said in the log")
        << connect << up << viaLibrary + QStringList{"nolib"} << "now" << 2 << QStringList()
        << "Не найдена библиотека дозвона /nonexistent/libhelka_0.so\n" << QStringList() << false;
    // The FTP server accepts only "corp\buyer", so this row passes only if AddDomain puts
    // Domain=corp in front of User=buyer.
    QTest::newRow("logon domain: the FTP user carries it")
        << connect << up << viaLibrary + QStringList{"Dialup/Domain=corp", "FTPModem/AddDomain=1", "user:corp\\buyer"}
        << "" << 1 << QStringList{attempt.arg(1)} << "%1\n" + kConnectedLog << done << true;
    QTest::newRow("no dialling with the modem flag: [FTPModem] at once, with the reminder")
        << connect << up << QStringList() << "" << 1 << QStringList() << ""
        << QStringList{"Приём файлов успешно завершён." + kReminder} << true;
    QTest::newRow("outside dialer started, the connection follows at once")
        << connect << up << QStringList{"Dialup/TypeDialer=2", "tonwell"} << "" << 1 << QStringList() << ""
        << QStringList{"Приём файлов успешно завершён." + kReminder} << true;
    // With no Tonwell key, the command that fails to launch is the default path quoted in the
    // message, and no connection is made.
    QTest::newRow("outside dialer missing: the launch error, no connection")
        << connect << up << QStringList{"Dialup/TypeDialer=2"} << "now" << 2 << QStringList() << ""
        << QStringList{"Ошибка #2 при выполнении команды \"c:\\Tonwell\\Tonwell.exe\""} << false;
}

void TestDialup::modemRun()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, link);
    QFETCH(QStringList, ini);
    QFETCH(QString, waitFor);
    QFETCH(int, result);
    QFETCH(QStringList, attempts);
    QFETCH(QString, memo);
    QFETCH(QStringList, messages);
    QFETCH(bool, received);

    Workspace ws;
    ws.mkdir("ftp/private");
    ws.writeBytes("ftp/private/price.txt", "wares");
    ModemSimulator modem;
    QVERIFY2(modem.start(answers), qPrintable(modem.error()));
    // Phonebook entry Zerengal, the entry PrepareDialup uses, points at the simulator's
    // pseudo-terminal unless the row says "nomodem".
    ws.writeText("phonebook.ini",
                 "[Zerengal]\nDevice=" + (ini.contains("nomodem") ? "/dev/ttyNONE9" : modem.device()) + "\n");
    pelmartest::UsePppdStandIn(link, ws.file("pppd.log"), !ini.contains("nopppd"));
    FtpServer server;
    FtpServer::Options options;
    options.root = ws.file("ftp");
    // Only a "user:" word changes the user the server accepts.
    for (const QString& line : ini)
        if (line.startsWith("user:"))
            options.user = line.mid(5);
    QVERIFY2(server.start(options), qPrintable(server.error()));
    ws.writeIni({"[Connect]", "In=2", "[FTPModem]", "Host=127.0.0.1", QString("Port=%1").arg(server.port()),
                 "User=buyer", "Password=" + ScramblePassword("secret"), "Passive=1", "[PriceList]",
                 "FTPDir=private", "FileName=price.txt", "LocalDir=.\\In\\", "[Dialup]", "User=dialer",
                 "Password=" + ScramblePassword("dialpass"), "Phone=555"});
    ws.mkdir("In");
    for (const QString& line : ini) {
        if (line == "rmbook") {
            // Deletes the phonebook written above, for the "rmbook" row.
            QFile::remove(ws.file("phonebook.ini"));
        } else if (line == "nolib") {
            SetDialLibraryPathForTest("/nonexistent/libhelka_0.so");
        } else if (line == "tonwell") {
            // The script leaves tonwell.out as proof that it ran; the owner-execute permission set
            // next lets it be launched.
            ws.writeBytes("Tonwell", "#!/bin/sh\necho dialled > tonwell.out\n");
            QFile::setPermissions(ws.file("Tonwell"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            TIniFile(IniPath).WriteString("Dialup", "Tonwell", ws.file("Tonwell"));
        } else if (line.contains('/') && line.contains('=')) {
            // Splits a word such as "FTPModem/AddDomain=1" into section FTPModem, key AddDomain
            // and value 1. "user:corp\buyer" has a backslash and no slash, so it does not reach
            // this branch.
            TIniFile(IniPath).WriteString(line.section('/', 0, 0), line.section('/', 1).section('=', 0, 0),
                                          line.section('=', 1));
        }
    }

    QList<TLoadFiles*> jobs;
    QVERIFY(BuildTransferJobs(jobs, tkPriceList, chConfigured, nullptr, QDate::currentDate()));
    Run run;
    bool waited = true;
    // The handler is queued before RunLinkFtp shows the dialog and runs while the dialog is modal;
    // its return value becomes the dialog's result.
    dialogs::QueueHandler("TLinkFTP", [&](QDialog* d) {
        auto* dlg = static_cast<TLinkFTP*>(d);
        // The status bar is connected before Start is pressed, so the first dialling status is
        // captured too.
        QObject::connect(dlg->StatusBar(), &QStatusBar::messageChanged, dlg, [&](const QString& text) {
            run.statuses << text;
            if (text.startsWith("Набираем номер"))
                run.dialStatuses << text;
        });
        dlg->FormActivate();
        dlg->btnStartClick();
        // "dial" waits up to 20 s for the first ATD, "" waits up to 60 s for the run to close the
        // dialog, and "now" waits only the 200 ms below.
        if (waitFor == "dial")
            waited = QTest::qWaitFor([&] { return modem.commands().filter("ATD").size() == 1; }, 20000);
        else if (waitFor.isEmpty())
            waited = QTest::qWaitFor([&] { return dlg->ModalResult() != 0; }, 60000);
        // what the library reported has been shown
        QTest::qWait(200);
        run.memo = dlg->Memo()->toPlainText();
        // A modal result of 0 means the run is still waiting, so the handler records whether
        // Cancel was offered and presses it.
        if (dlg->ModalResult() == 0) {
            run.cancelOffered = dlg->CancelButton()->isEnabled();
            dlg->btnCancelClick();
        }
        return dlg->result();
    });
    run.result = RunLinkFtp(jobs, true).modalResult;
    // Job statuses are read before the jobs are deleted, and the "waited" verdict is checked only
    // after that cleanup, so a failing row does not leave the jobs allocated.
    for (const TLoadFiles* j : jobs)
        run.jobStatuses << j->Status;
    qDeleteAll(jobs);
    for (const msgbox::Shown& s : msgbox::TakeShown())
        run.messages << s.text;
    QVERIFY2(waited, "the run did not reach its end");

    QCOMPARE(run.messages, messages);
    QCOMPARE(run.result, result);
    if (result == 2)
        QVERIFY2(run.cancelOffered, "the dialog waits without Cancel");
    QCOMPARE(run.dialStatuses, attempts);
    // Only runs that got through are checked here: the last connection announcement must be
    // followed by the "Инициализация ..." status of the FTP run.
    if (memo.endsWith(kConnectedLog)) {
        // the connection was announced before the FTP run began
        const qsizetype upAt = run.statuses.lastIndexOf("* Соединение установлено *");
        QVERIFY(upAt >= 0);
        QVERIFY(run.statuses.indexOf("Инициализация ...", upAt) > upAt);
    }
    // More than one attempt is expected only after a busy line or a lost link; only the busy case
    // is checked here, for any row with several attempts.
    if (attempts.size() > 1)
        QVERIFY(run.statuses.contains("* Занято *"));
    QCOMPARE(run.memo, QString(memo).replace("%1", modem.device()));
    // hung up: nothing holds the line any more
    QCOMPARE(modem.lineHolders(), QList<qint64>());
    // The file arrives only in rows marked received, and the single job's status agrees with that.
    QCOMPARE(QFile::exists(ws.file("In/price.txt")), received);
    QCOMPARE(run.jobStatuses, QList<int>{received ? 1 : 0});
    // The dialer script is waited for up to 10 s, since it runs as a process of its own.
    if (ini.contains("tonwell"))
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(ws.file("tonwell.out")); }, 10000));
}

PELMAR_TEST_MAIN(TestDialup)
#include "tst_dialup.moc"
