// Enrolment with the supplier: the enrolment file and its sending (step 1),
// the codes dialog, the account that the codes set up and the fetch of the
// order sender's settings file (step 2), against a live FTP server, and the
// stages that the first activation walks through.

#include "app/enrolment.h"
#include "app/mainform.h"
#include "app/registrationdlg.h"
#include "app/registrcoddlg.h"
#include "app/setlinkdlg.h"
#include "exchange/linkftp.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/radiogroup.h"
#include "platform/sysutils.h"
#include "settings/scrambler.h"
#include "settings/workspacefiles.h"
#include "servers.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPushButton>

using pelmartest::FtpServer;
using pelmartest::Workspace;

namespace {

// The default that iniValue returns for a key that is not in the file. An expectation can name it
// to show that a key was never written, so no real value may ever be equal to it.
const QString kAbsent = "<absent>";
// This reminder ends the message of every FTP exchange outcome that these tests expect, both the
// success and the refused upload.
const QString kReminder = " Не забудьте отключиться от удаленного сервера.";

// A new TIniFile is opened on each call, so the check reads whatever the code under test has just
// written to the file.
QString iniValue(const QString& section, const QString& key)
{
    return TIniFile(IniPath).ReadString(section, key, kAbsent);
}

// Runs every FTP dialog as a user who presses Start and waits for the end;
// a run that waits for the user is cancelled.
void answerFtpDialogs()
{
    // This handler takes the place of exec. FormActivate followed by btnStartClick acts like a
    // user pressing Start. If ModalResult stays 0 for 30 seconds, the run is waiting for input,
    // and cancelling it keeps the test from hanging. The handler returns the dialog's own result.
    dialogs::SetHandler("TLinkFTP", [](QDialog* d) {
        auto* dlg = static_cast<TLinkFTP*>(d);
        dlg->FormActivate();
        dlg->btnStartClick();
        if (!QTest::qWaitFor([dlg] { return dlg->ModalResult() != 0; }, 30000))
            dlg->btnCancelClick();
        return dlg->result();
    });
}

// The link dialog answered with the Internet (0) or the modem (1).
void answerLinkDialog(int road)
{
    // The handler chooses the road in rgInet before it accepts, so the code under test reads the
    // chosen index after the dialog closes.
    dialogs::QueueHandler("TSetLinkDlg", [road](QDialog* d) {
        static_cast<TSetLinkDlg*>(d)->rgInet->SetItemIndex(road);
        return int(QDialog::Accepted);
    });
}

QStringList messageTexts()
{
    // Only the texts are kept, because most checks compare texts alone. wrongCodeQuestion reads
    // the captions and flags itself.
    QStringList out;
    for (const msgbox::Shown& s : msgbox::TakeShown())
        out << s.text;
    return out;
}

QStringList filesIn(const QString& dir)
{
    // Only files are listed, sorted by name, so that sendDetails can find the single file that
    // reached the server.
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestEnrolment : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Both resets run before every data row. Without ResetFormatSettings, the formats that
        // SetEnrolmentFormats installs in one row would carry into the next.
        pelmartest::resetHooks();
        ResetFormatSettings();
    }

    void enrolmentFileName_data();
    void enrolmentFileName();
    void sendDetails_data();
    void sendDetails();
    void charCodeSum_data();
    void charCodeSum();
    void codesDialog_data();
    void codesDialog();
    void wrongCodeQuestion_data();
    void wrongCodeQuestion();
    void account_data();
    void account();
    void stages_data();
    void stages();
};

void TestEnrolment::enrolmentFileName_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("letters"); // [Letter] LocalDir, or absent
    QTest::addColumn<QString>("name");
    // The moment 2026-12-13 17:45:59 gives "reg" followed by yyMMddhhmm, which is reg2612131745.
    // The seconds are dropped, and with no LocalDir the file goes to ./Let/.
    QTest::newRow("default folder") << QDateTime(QDate(2026, 12, 13), QTime(17, 45, 59)) << kAbsent
                                    << "./Let/reg2612131745.txt";
    // The moment 2027-01-02 09:05 gives 2701020905, each field padded with zeros. The name still
    // gets a "/" after a folder written without a separator.
    QTest::newRow("leading zeros, folder without its separator")
        << QDateTime(QDate(2027, 1, 2), QTime(9, 5)) << "Letters" << "Letters/reg2701020905.txt";
}

void TestEnrolment::enrolmentFileName()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, letters);
    QFETCH(QString, name);
    Workspace ws;
    // In the absent case an empty INI file is written, so the name can only come from the default
    // folder.
    ws.writeIni(letters == kAbsent ? QStringList() : QStringList{"[Letter]", "LocalDir=" + letters});
    // SetEnrolmentFormats has to run before EnrolmentFileName.
    SetEnrolmentFormats();
    QCOMPARE(EnrolmentFileName(moment), name);
    // the formats stay for every date written afterwards
    QCOMPARE(DateToStr(QDate(2026, 7, 1)), QString("260701"));
}

void TestEnrolment::sendDetails_data()
{
    QTest::addColumn<QString>("situation"); // "", "cancel", "nofolder", "refused"
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("messages");

    // A successful send shows two messages: the FTP result, then the request to contact the
    // supplier for the codes.
    QTest::newRow("sent over the Internet") << "" << true
        << QStringList{"Передача файлов успешно завершена." + kReminder,
                       "Необходимо связаться с поставщиком,\r\nчтобы узнать назначенный Вам код."};
    QTest::newRow("link dialog cancelled: nothing written") << "cancel" << false << QStringList();
    // Only the start of this message is fixed. The real text goes on with a name that depends on
    // the time, and the test cuts it to length further down.
    QTest::newRow("letters folder missing: the file cannot be made") << "nofolder" << false
        << QStringList{"Невозможно создать файл ./Let/reg"};
    // A locked folder makes the server refuse the upload. The exchange still ends with a message,
    // but Run is not written.
    QTest::newRow("upload refused by the server: no Run, the dialog stays") << "refused" << false
        << QStringList{"Обмен файлами завершён." + kReminder};
}

void TestEnrolment::sendDetails()
{
    QFETCH(QString, situation);
    QFETCH(bool, accepted);
    QFETCH(QStringList, messages);

    Workspace ws;
    ws.mkdir("ftp/letters");
    // Without the Let folder the enrolment file cannot be created.
    if (situation != "nofolder")
        ws.mkdir("Let");
    FtpServer server;
    FtpServer::Options options;
    options.root = ws.file("ftp");
    if (situation == "refused")
        options.lockedFolders << "letters";
    QVERIFY2(server.start(options), qPrintable(server.error()));
    ws.writeIni({"[FTPInet]", "Host=127.0.0.1", QString("Port=%1").arg(server.port()), "User=buyer",
                 "Password=" + ScramblePassword("secret"), "Passive=1", "[Letter]", "FTPDir=letters"});
    // Rejecting the link dialog stops the run before anything is written. Every other case chooses
    // the Internet (0).
    if (situation == "cancel")
        dialogs::QueueHandler("TSetLinkDlg", [](QDialog*) { return int(QDialog::Rejected); });
    else
        answerLinkDialog(0);
    answerFtpDialogs();

    TRegistrationDlg dlg;
    const QList<QPair<QLineEdit*, QString>> typed{
        {dlg.editBuyerFirm, "ООО \"Аптека №1\""}, {dlg.editBuyerAddress, "ул. Ленина, 1"},
        {dlg.editBuyerPhone, "123-45-67"},        {dlg.editBuyerPsevd, "Аптека; центр"},
        {dlg.editBuyerINN, "7701234567"}};
    // OK must stay disabled before each field is typed, the INN last among them. It becomes
    // enabled only once all five fields are filled.
    for (const auto& [edit, text] : typed) {
        QVERIFY2(!dlg.OKBtn->isEnabled(), "Ввод offered before the buyer's INN");
        edit->setText(text);
    }
    QVERIFY(dlg.OKBtn->isEnabled());
    // before and after bracket the write, so the minute in the file name must be one of those two.
    const QDateTime before = QDateTime::currentDateTime();
    dlg.OKBtnClick();
    const QDateTime after = QDateTime::currentDateTime();

    QStringList shown = messageTexts();
    // The actual message is cut to the length of the expected prefix, because its tail holds the
    // time-stamped file name.
    if (situation == "nofolder" && shown.size() == 1)
        shown[0] = shown[0].left(messages[0].size());
    QCOMPARE(shown, messages);
    QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
    // Run is written only on success. In and Out are written in every case except the cancelled
    // link dialog, including the missing folder and the refused upload.
    QCOMPARE(iniValue("Client", "Run"), accepted ? QString("1") : kAbsent);
    QCOMPARE(iniValue("Connect", "In"), situation == "cancel" ? kAbsent : QString("1"));
    QCOMPARE(iniValue("Connect", "Out"), situation == "cancel" ? kAbsent : QString("1"));
    if (!accepted)
        return;
    // one file, named by the moment of writing, with the two lines
    const QStringList sent = filesIn(ws.file("ftp/letters"));
    QCOMPARE(sent.size(), 1);
    QStringList names;
    // If the minute changes between before and after, either name passes.
    for (const QDateTime& m : {before, after})
        names << "reg" + m.toString("yyMMddhhmm") + ".txt";
    QVERIFY2(names.contains(sent[0]), qPrintable(sent[0]));
    // The first line holds firm, address, phone, INN and pseudonym in that order, each followed by
    // ";". The ";" inside the pseudonym is written as typed. A line of five empty fields follows,
    // with CRLF endings, in Windows-1251.
    QCOMPARE(ws.readBytes("ftp/letters/" + sent[0]),
             pelmartest::toCp1251("ООО \"Аптека №1\";ул. Ленина, 1;123-45-67;7701234567;Аптека; центр;\r\n"
                                  ";;;;;\r\n"));
}

void TestEnrolment::charCodeSum_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sum");
    // "12345" has character codes 49 to 53, which sum to 255. "00001" sums to 4·48+49 = 241.
    QTest::newRow("buyer code") << "12345" << 255;
    QTest::newRow("order sender's code") << "00001" << 241;
    // A character is counted by its Windows-1251 byte read as a signed char, so 0xDF counts as -33
    // and 0xFF as -1.
    QTest::newRow("Cyrillic letters count below zero") << "Яя" << (0xDF - 256) + (0xFF - 256);
    QTest::newRow("empty") << "" << 0;
}

void TestEnrolment::charCodeSum()
{
    QFETCH(QString, text);
    QFETCH(int, sum);
    QCOMPARE(TRegistrCodDlg::SumOfCharCodes(text), sum);
}

void TestEnrolment::codesDialog_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("state");
    // The expected check number is 496 = 255 + 241 (the sums of the two codes) plus the sum of the
    // password's character codes.
    const int pw = 'p' + 'w' + '1';
    QTest::newRow("check number right") << QStringList{"12345", "00001", "pw1", QString::number(496 + pw)} << 1;
    // Only the leading number of the check text is read, so a trailing "abc" does not change the
    // result.
    QTest::newRow("leading number of the check text")
        << QStringList{"12345", "00001", "pw1", QString::number(496 + pw) + "abc"} << 1;
    QTest::newRow("check number wrong") << QStringList{"12345", "00001", "pw1", QString::number(497 + pw)} << 0;
    QTest::newRow("check text without a number") << QStringList{"12345", "00001", "pw1", "x"} << 0;
    QTest::newRow("Cyrillic password")
        << QStringList{"12345", "00001", "Я", QString::number(496 + 0xDF - 256)} << 1;
    // An empty field gives -1, not the 0 of a wrong check number. OK is enabled only for 1.
    QTest::newRow("a field empty") << QStringList{"12345", "", "pw1", QString::number(496 + pw)} << -1;
}

void TestEnrolment::codesDialog()
{
    QFETCH(QStringList, fields);
    QFETCH(int, state);
    TRegistrCodDlg dlg;
    QVERIFY(!dlg.OKBtn->isEnabled());
    QLineEdit* edits[] = {dlg.Edit1, dlg.Edit2, dlg.Edit3, dlg.Edit4};
    for (int i = 0; i < 4; ++i)
        edits[i]->setText(fields[i]);
    QCOMPARE(dlg.UpdateOkButton(), state);
    QCOMPARE(dlg.OKBtn->isEnabled(), state == 1);
}

void TestEnrolment::wrongCodeQuestion_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("wrong, Yes: typed again") << "1" << msgbox::IDYES << true << true;
    QTest::newRow("wrong, No: kept") << "1" << msgbox::IDNO << true << false;
    // With the password "p", the right check number is 496 + 'p', so no question is asked.
    QTest::newRow("right: no question") << QString::number(496 + 'p') << msgbox::IDYES << false << false;
}

void TestEnrolment::wrongCodeQuestion()
{
    QFETCH(QString, check);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, cleared);
    TRegistrCodDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.Edit1->setText("12345");
    // Typing five characters moves the focus on to Edit2.
    QCOMPARE(QApplication::focusWidget(), dlg.Edit2); // five characters lead on
    dlg.Edit2->setText("00001");
    dlg.Edit3->setText("p");
    dlg.Edit4->setFocus();
    dlg.Edit4->setText(check);
    // The answer has to be queued before the focus leaves Edit4, because leaving Edit4 is what
    // runs the check.
    msgbox::SetNextAnswer(answer);
    dlg.Edit1->setFocus(); // leaving Edit4
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(shown[0].text, QString("Вы допустили ошибку при вводе кода. Повторить ?"));
        QCOMPARE(shown[0].caption, QString("Неверный код"));
        QCOMPARE(shown[0].flags, msgbox::MB_YESNO | msgbox::MB_ICONWARNING);
    }
    // Only Yes clears Edit1 and Edit4 for a second attempt. No leaves the fields as they were.
    QCOMPARE(dlg.Edit1->text().isEmpty() && dlg.Edit4->text().isEmpty(), cleared);
}

void TestEnrolment::account_data()
{
    QTest::addColumn<QStringList>("codes"); // buyer, order sender, password ("cancel": the dialog cancelled)
    QTest::addColumn<QStringList>("ini");   // extra "Section/Key=value" before
    QTest::addColumn<QStringList>("expect"); // "Section/Key=value", "Section/Key=<absent>", "pw:Section/Key=plain"
    QTest::addColumn<QStringList>("messages");

    const QStringList done{"Приём файлов успешно завершён." + kReminder, "Произведено обновление настроек программы (1)",
                           "Регистрация успешно завершена.\r\nДля начала работы перезапустите программу."};
    // Buyer "00123" is stored as 123 with a trailing ";". The five-digit code gives the folder
    // d00123 and, after UserPrefix, the user buyer00123, which the server accepts. Customer 7 has
    // 00007c.ini there, so ShowLast=1 is merged in and Run is removed.
    QTest::newRow("codes 00123 and 7: the account, the settings file merged")
        << QStringList{"00123", "7", "pw123"} << QStringList()
        << QStringList{"Client/Buyer=123;", "Client/Customer=7;", "Docs/FTPDir=d00123", "FTPInet/User=buyer00123",
                       "FTPModem/User=buyer00123", "pw:FTPInet/Password=pw123", "pw:FTPModem/Password=pw123",
                       "Dialup/User=<absent>", "Client/Run=<absent>", "Order/ShowLast=1"}
        << done;
    // With anonymous FTP the Docs folder and the users are not rewritten, but the passwords still
    // are.
    QTest::newRow("anonymous FTP: folder and users kept, passwords written")
        << QStringList{"00123", "7", "pw123"} << QStringList{"FTPInet/Anonymous=1", "FTPInet/User=buyer00123"}
        << QStringList{"Client/Buyer=123;", "Docs/FTPDir=docs", "FTPModem/User=<absent>",
                       "pw:FTPInet/Password=pw123", "pw:FTPModem/Password=pw123", "Client/Run=<absent>"}
        << done;
    QTest::newRow("dial-up user as FTP user")
        << QStringList{"00123", "7", "pw123"} << QStringList{"Dialup/UserAsFTP=1"}
        << QStringList{"Dialup/User=buyer00123", "pw:Dialup/Password=pw123", "Client/Run=<absent>"} << done;
    // Customer 8 has only 00008f01.txt on the server and no settings file, so nothing is merged
    // and Run stays at 1.
    QTest::newRow("no settings file on the server: Run stays, no message")
        << QStringList{"00123", "8", "pw123"} << QStringList()
        << QStringList{"Client/Buyer=123;", "Client/Customer=8;", "Client/Run=1", "Order/ShowLast=<absent>"}
        << QStringList{"Приём файлов успешно завершён." + kReminder};
    // "abc" reads as buyer code 0, so no keys are written and Run stays at 1.
    QTest::newRow("buyer code 0: nothing written")
        << QStringList{"abc", "7", "pw123"} << QStringList()
        << QStringList{"Client/Buyer=<absent>", "Client/Customer=<absent>", "Docs/FTPDir=docs", "Client/Run=1"}
        << QStringList();
    QTest::newRow("codes dialog cancelled: nothing written")
        << QStringList{"cancel"} << QStringList() << QStringList{"Client/Buyer=<absent>", "Client/Run=1"}
        << QStringList();
}

void TestEnrolment::account()
{
    QFETCH(QStringList, codes);
    QFETCH(QStringList, ini);
    QFETCH(QStringList, expect);
    QFETCH(QStringList, messages);

    Workspace ws;
    ws.mkdir("Doc");
    ws.mkdir("ftp/d00123");
    ws.mkdir("ftp/docs");
    // Both folders get the same files, so each case can receive them whichever folder the INI file
    // names.
    for (const char* dir : {"ftp/d00123", "ftp/docs"}) {
        ws.writeText(QString(dir) + "/00007c.ini", "[Order]\nShowLast=1\n");
        ws.writeText(QString(dir) + "/00008f01.txt", "invoice");
    }
    FtpServer server;
    FtpServer::Options options;
    options.root = ws.file("ftp");
    options.user = "buyer00123";
    options.password = "pw123";
    QVERIFY2(server.start(options), qPrintable(server.error()));
    // Run=1 puts the program at stage 2. User=kept shows whether the account step overwrites the
    // FTP user.
    ws.writeIni({"[Update]", "MainDir=" + ProgramFolder(), "[Client]", "Run=1", "[Connect]", "In=1", "Out=1",
                 "[FTPInet]", "Host=127.0.0.1", QString("Port=%1").arg(server.port()), "User=kept",
                 "Password=" + ScramblePassword("pw123"), "Passive=1", "UserPrefix=buyer", "[Docs]", "FTPDir=docs",
                 "LocalDocDir=.\\Doc\\"});
    // Each extra line is split into section, key and value at its first "/" and at the first "="
    // after it.
    for (const QString& line : ini)
        TIniFile(IniPath).WriteString(line.section('/', 0, 0), line.section('/', 1).section('=', 0, 0),
                                      line.section('=', 1));

    TMainForm form;
    // The Run=1 written above gives stage 2.
    QCOMPARE(form.EnrolStage(), 2);
    dialogs::QueueHandler("TRegistrCodDlg", [codes](QDialog* d) {
        if (codes[0] == "cancel")
            return int(QDialog::Rejected);
        auto* dlg = static_cast<TRegistrCodDlg*>(d);
        dlg->Edit1->setText(codes[0]);
        dlg->Edit2->setText(codes[1]);
        dlg->Edit3->setText(codes[2]);
        return int(QDialog::Accepted);
    });
    answerFtpDialogs();
    form.EnrolStep2();

    QCOMPARE(messageTexts(), messages);
    // Entries marked "pw:" are unscrambled before the comparison, because the scrambled form
    // changes on every write.
    for (const QString& e : expect) {
        const bool scrambled = e.startsWith("pw:");
        const QString item = scrambled ? e.mid(3) : e;
        const QString section = item.section('/', 0, 0);
        const QString key = item.section('/', 1).section('=', 0, 0);
        const QString value = iniValue(section, key);
        QCOMPARE(scrambled ? UnscramblePassword(value) : value, item.section('=', 1));
    }
}

void TestEnrolment::stages_data()
{
    QTest::addColumn<QStringList>("client");
    QTest::addColumn<int>("registration"); // answer of the registration dialog
    QTest::addColumn<QStringList>("shown");
    // With no Run, an accepted registration dialog leads straight into the codes dialog.
    QTest::newRow("stage 1 sent: the codes dialog at once")
        << QStringList() << int(QDialog::Accepted) << QStringList{"TRegistrationDlg", "TRegistrCodDlg"};
    QTest::newRow("stage 1 cancelled: nothing more")
        << QStringList() << int(QDialog::Rejected) << QStringList{"TRegistrationDlg"};
    QTest::newRow("stage 2: the codes dialog only") << QStringList{"Run=1"} << int(QDialog::Accepted)
                                                    << QStringList{"TRegistrCodDlg"};
}

void TestEnrolment::stages()
{
    QFETCH(QStringList, client);
    QFETCH(int, registration);
    QFETCH(QStringList, shown);
    Workspace ws;
    // The Client section is either empty (stage 1) or holds Run=1 (stage 2).
    ws.writeIni(QStringList{"[Update]", "MainDir=" + ProgramFolder(), "[Client]"} + client);
    dialogs::QueueHandler("TRegistrationDlg", [registration](QDialog*) { return registration; });
    // The codes dialog is rejected, so activation stops there and the list of executed dialogs
    // ends with it.
    dialogs::QueueHandler("TRegistrCodDlg", [](QDialog*) { return int(QDialog::Rejected); });
    TMainForm form;
    // FormActivate walks through the stages. Executed lists the dialogs in the order they were
    // shown.
    form.FormActivate();
    QCOMPARE(dialogs::Executed(), shown);
}

PELMAR_TEST_MAIN(TestEnrolment)
#include "tst_enrolment.moc"
