// The e-mail dialog against a live SMTP server on loopback: the order
// message as the server received it (headers, encodings, attachments), the
// letter with the recipient chosen, and every way a send can fail, after
// which the orders are still where they were.

#include "servers.h"
#include "exchange/formsendmail.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/msgbox.h"
#include "platform/smtpclient.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>

using pelmartest::filesIn;
using pelmartest::readFile;
using pelmartest::shownTexts;
using pelmartest::SmtpServer;
using pelmartest::Workspace;

namespace {

// Order files 5 and 6 carry their numbers in the "!5;" and "!6;" lines, matching their file names.
// Their first line is the one the preview in Memo2 must start with.
const QString kOrder5 = "!Аптека №7;\n!123;Аптека №7;\n!\n!\n!;;;0;;;\n!5;14.07.25\n!;4107\nАнальгин таб.;1001;A1;12.50 р.;2\n!25.00\n.срочно\n";
const QString kOrder6 = "!Аптека №7;\n!123;Аптека №7;\n!\n!\n!;;;0;;;\n!6;14.07.25\n!;4107\nАспирин;1002;A2;30.00 р.;1\n!30.00\n.\n";

// Custom=5 and CustomLast=6 make the range that selects z005 and z006 but not z004. [Letter] has
// no Email2, so the letter dialog lists exactly two addresses.
QStringList iniLines(int port, const QString& host = "127.0.0.1")
{
    return {"[Client]", "Customer=123;",
            "[Setting]", "Custom=5", "CustomLast=6",
            "[Order]", "LocalOrdDir=.\\Ord\\", "LocalOrdArcDir=.\\OrdArc\\",
            "[Mail]", "Host=" + host, QStringLiteral("Port=%1").arg(port), "User=apteka-7",
            "FromAddress=apteka@example.ru", "FromName=Аптека №7", "Subject=Заказ от аптеки",
            "ToAddress=orders@supplier.ru", "Body=Просим принять заказ.",
            "[Letter]", "Email1=manager@supplier.ru", "Email3=support@supplier.ru"};
}

// The order folder with the two orders of the range and one before it.
void writeOrders(const Workspace& ws)
{
    // z004 lies before the range, so it must stay in Ord after every send.
    ws.mkdir("Ord");
    ws.mkdir("OrdArc");
    ws.writeText("Ord/00123z004.txt", "!old order\n");
    ws.writeText("Ord/00123z005.txt", kOrder5);
    ws.writeText("Ord/00123z006.txt", kOrder6);
}

// Shows the dialog as the commands do; under test the first activation and
// the buttons are worked by hand inside work.
int runDialog(bool orderMode, const std::function<void(TFormSendMail*)>& work)
{
    // The handler runs while RunSendMail's dialog is modal. If work did not close the dialog,
    // Cancel is pressed so the dialog always ends and its result reaches the test; orderMode true
    // gives the order dialog and false the letter dialog.
    dialogs::QueueHandler("TFormSendMail", [&](QDialog* d) {
        auto* dlg = static_cast<TFormSendMail*>(d);
        RunCommand([dlg] { dlg->FormActivate(); });
        work(dlg);
        if (dlg->result() == 0)
            dlg->btnCancelClick();
        return dlg->result();
    });
    return RunSendMail(orderMode);
}

} // namespace

class TestFormSendMail : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void activation_data();
    void activation();
    void orderMessage();
    void sentOrdersThatCannotBeFiled();
    void letterToChosenAddress();
    void sendOutcomes_data();
    void sendOutcomes();
    void cancelWhileTheServerIsSilent();
};

// The extra lines are written before the defaults, so a [Setting] or [Client] section in them
// wins. Custom=7 with CustomLast=0 selects no file, and "abc" gives the integer-conversion error.
void TestFormSendMail::activation_data()
{
    QTest::addColumn<QStringList>("extra"); // INI lines that replace the defaults
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("both orders of the range") << QStringList() << QStringList{"00123z005.txt", "00123z006.txt"}
                                              << true << QStringList();
    QTest::newRow("no order of the range") << QStringList{"[Setting]", "Custom=7", "CustomLast=0"} << QStringList()
                                           << false << QStringList();
    QTest::newRow("customer code not a number")
        << QStringList{"[Client]", "Customer=abc;"} << QStringList() << false
        << QStringList{"'abc' - недопустимое целое значение"};
}

void TestFormSendMail::activation()
{
    QFETCH(QStringList, extra);
    QFETCH(QStringList, listed);
    QFETCH(bool, startEnabled);
    QFETCH(QStringList, messages);

    Workspace ws;
    writeOrders(ws);
    // the first of two sections of one name counts
    ws.writeIni(extra + iniLines(25));
    runDialog(true, [&](TFormSendMail* dlg) {
        QCOMPARE(dlg->windowTitle(), QString("Отправка заказов по E-mail"));
        QCOMPARE(dlg->cbAddress->currentText(), QString("orders@supplier.ru"));
        QCOMPARE(dlg->Edit7->text(), QString("Заказ от аптеки"));
        QCOMPARE(dlg->Memo1->toPlainText(), QString("Просим принять заказ."));
        QStringList names;
        // Only the file name is compared, because an item's text may carry a folder path.
        for (int i = 0; i < dlg->ListBox1->count(); ++i)
            names << QFileInfo(dlg->ListBox1->item(i)->text()).fileName();
        QCOMPARE(names, listed);
        QCOMPARE(dlg->btnStart->isEnabled(), startEnabled);
        if (!listed.isEmpty())
            QVERIFY(dlg->Memo2->toPlainText().startsWith("!Аптека №7;"));
        // a file added by hand lets the orders go
        dialogs::QueueFileAnswer(ws.file("Ord/00123z004.txt"));
        dlg->btnAddClick();
        QVERIFY(dlg->btnStart->isEnabled());
    });
    // Each shown message must contain the expected text, in order, and no extra message may
    // appear.
    const QStringList shown = shownTexts();
    QCOMPARE(shown.size(), messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
        QVERIFY2(shown[i].contains(messages[i]), qPrintable(shown[i]));
}

void TestFormSendMail::orderMessage()
{
    SmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    Workspace ws;
    writeOrders(ws);
    ws.writeIni(iniLines(server.port()));
    const QByteArray order5 = ws.readBytes("Ord/00123z005.txt");
    const QByteArray order6 = ws.readBytes("Ord/00123z006.txt");

    // Only Start is pressed; the addresses, subject and body come from the defaults written by
    // iniLines.
    const int result = runDialog(true, [](TFormSendMail* dlg) { dlg->btnStartClick(); });

    QCOMPARE(result, 1);
    QCOMPARE(shownTexts(), QStringList{"Сообщение с заказом успешно передано. Не забудьте отключиться от Интернета."});
    // the sent orders moved into the sent-orders folder, whole
    QCOMPARE(filesIn(ws.file("Ord")), QStringList{"00123z004.txt"});
    QCOMPARE(filesIn(ws.file("OrdArc")), QStringList({"00123z005.txt", "00123z006.txt"}));
    QCOMPARE(ws.readBytes("OrdArc/00123z005.txt"), order5);
    QCOMPARE(ws.readBytes("OrdArc/00123z006.txt"), order6);

    // what the server got
    QCOMPARE(server.messageCount(), 1);
    const QJsonObject msg = server.summary(1);
    // HELO carries the [Mail] User value, and MAIL FROM carries FromAddress.
    QCOMPARE(msg["helo"].toString(), QString("apteka-7"));
    QCOMPARE(msg["mail_from"].toString(), QString("apteka@example.ru"));
    QCOMPARE(msg["rcpt_tos"].toArray(), QJsonArray{"orders@supplier.ru"});
    QCOMPARE(msg["content_type"].toString(), QString("multipart/mixed"));
    const QJsonObject headers = msg["headers"].toObject();
    QCOMPARE(headers["Subject"].toString(), QString("Заказ от аптеки"));
    QCOMPARE(headers["From"].toString(), QString("Аптека №7 <apteka@example.ru>"));
    QCOMPARE(headers["To"].toString(), QString("orders@supplier.ru"));
    QCOMPARE(headers["X-Mailer"].toString(), QString("Pelmar"));
    // The Message-ID sits in the domain of FromAddress, and the Date follows the day, date, time
    // and zone form of mail headers.
    QVERIFY(QRegularExpression(R"(^<\S+@example\.ru>$)").match(headers["Message-ID"].toString()).hasMatch());
    QVERIFY(QRegularExpression(R"(^\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}$)")
                .match(headers["Date"].toString())
                .hasMatch());

    const QJsonArray parts = msg["parts"].toArray();
    // Three parts: the body first, then one attachment for each order in the range.
    QCOMPARE(parts.size(), 3);
    const auto part = [&](int i, const char* key) { return parts[i].toObject()[key].toString(); };
    QCOMPARE(part(0, "content_type"), QString("text/plain"));
    QCOMPARE(part(0, "charset"), QString("windows-1251"));
    QCOMPARE(part(0, "encoding"), QString("quoted-printable"));
    // The body is sent as Windows-1251 with a CR LF line end added after the last line.
    QCOMPARE(readFile(part(0, "file")), pelmartest::toCp1251("Просим принять заказ.\r\n"));
    const QByteArray orders[] = {order5, order6};
    for (int i = 1; i <= 2; ++i) {
        QCOMPARE(part(i, "content_type"), QString("application/octet-stream"));
        QCOMPARE(part(i, "encoding"), QString("base64"));
        // Parts 1 and 2 hold orders 5 and 6, so the name is built from i + 4.
        QCOMPARE(part(i, "filename"), QString("00123z00%1.txt").arg(i + 4));
        QCOMPARE(readFile(part(i, "file")), orders[i - 1]);
    }

    // the raw form: encoded Subject and sender's name, CR LF lines only
    const QByteArray raw = server.rawMessage(1);
    QVERIFY(raw.contains("\r\nSubject: =?windows-1251?B?"));
    QVERIFY(raw.contains("\r\nFrom: =?windows-1251?B?"));
    // The counts match only if every line feed is preceded by a carriage return.
    QCOMPARE(raw.count('\n'), raw.count("\r\n"));
}

// The order folder loses its write permission, so the sent files cannot be moved out of it; the
// send itself must still count as done.
void TestFormSendMail::sentOrdersThatCannotBeFiled()
{
    SmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    Workspace ws;
    writeOrders(ws);
    ws.writeIni(iniLines(server.port()));
    QFile ord(ws.file("Ord"));
    QVERIFY(ord.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const int result = runDialog(true, [](TFormSendMail* dlg) { dlg->btnStartClick(); });

    // The message went; the user learns which files are still among the
    // orders to send.
    QCOMPARE(result, 1);
    QCOMPARE(server.messageCount(), 1);
    QCOMPARE(shownTexts(), QStringList{"Сообщение с заказом передано, но отправленные файлы остались в папке заказов :\n"
                                       "./Ord/00123z005.txt (нет доступа)\n./Ord/00123z006.txt (нет доступа)\n"
                                       "Не отправляйте их повторно. Не забудьте отключиться от Интернета."});
    QCOMPARE(filesIn(ws.file("Ord")), QStringList({"00123z004.txt", "00123z005.txt", "00123z006.txt"}));
    QCOMPARE(filesIn(ws.file("OrdArc")), QStringList());
}

// Letter mode fills the address list from [Letter] with a role after each address and attaches no
// orders. The second entry is chosen, and a long Cyrillic subject and a file with a Cyrillic name
// are sent.
void TestFormSendMail::letterToChosenAddress()
{
    SmtpServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    Workspace ws;
    writeOrders(ws);
    ws.writeIni(iniLines(server.port()));
    ws.writeText("Прайс июль.txt", "строка\n");
    const QString subject = "Вопрос о ценах на товары в прайс-листе от первого июля";

    const int result = runDialog(false, [&](TFormSendMail* dlg) {
        QCOMPARE(dlg->windowTitle(), QString("Отправка письма по E-mail"));
        QStringList entries;
        for (int i = 0; i < dlg->cbAddress->count(); ++i)
            entries << dlg->cbAddress->itemText(i);
        QCOMPARE(entries, QStringList({"manager@supplier.ru -- менеджер", "support@supplier.ru -- тех.поддержка"}));
        QCOMPARE(dlg->cbAddress->currentIndex(), 0);
        QCOMPARE(dlg->ListBox1->count(), 0);
        QVERIFY(dlg->btnStart->isEnabled());
        dlg->cbAddress->setCurrentIndex(1);
        dlg->Edit7->setText(subject);
        dlg->Memo1->setPlainText("Добрый день.\nПришлите, пожалуйста, цены.");
        dialogs::QueueFileAnswer(ws.file("Прайс июль.txt"));
        dlg->btnAddClick();
        dlg->btnStartClick();
    });

    QCOMPARE(result, 1);
    QCOMPARE(shownTexts(), QStringList{"Сообщение успешно передано. Не забудьте отключиться от Интернета."});
    const QJsonObject msg = server.summary(1);
    // to the address alone, without its role
    QCOMPARE(msg["rcpt_tos"].toArray(), QJsonArray{"support@supplier.ru"});
    QCOMPARE(msg["headers"].toObject()["Subject"].toString(), subject);
    const QJsonArray parts = msg["parts"].toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(readFile(parts[0].toObject()["file"].toString()),
             pelmartest::toCp1251("Добрый день.\r\nПришлите, пожалуйста, цены.\r\n"));
    QCOMPARE(parts[1].toObject()["filename"].toString(), QString("Прайс июль.txt"));
    QCOMPARE(readFile(parts[1].toObject()["file"].toString()), ws.readBytes("Прайс июль.txt"));
    // The attachment's name appears in the raw message as an extended parameter with the
    // windows-1251 charset.
    QVERIFY(server.rawMessage(1).contains("filename*=windows-1251''%CF%F0%E0%E9%F1%20%E8%FE%EB%FC.txt"));
    // a letter moves nothing
    QVERIFY(QFile::exists(ws.file("Прайс июль.txt")));
    QCOMPARE(filesIn(ws.file("Ord")), QStringList({"00123z004.txt", "00123z005.txt", "00123z006.txt"}));
}

// Every row expects Start to be disabled afterwards; a row counts as sent only when the dialog
// closes with 1 and the orders move.
void TestFormSendMail::sendOutcomes_data()
{
    QTest::addColumn<QString>("server"); // "accept", "refuse-rcpt", "refuse-data", "" for none
    QTest::addColumn<QString>("host");
    QTest::addColumn<QList<int>>("answers"); // of the message boxes, in turn
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("sent");

    const QString failed = "Ошибка при выполнении операции";
    const QString noConnection = "Подключение не может быть установлено";
    const QString required = "Требуется подключение. Соединиться?";
    QTest::newRow("server refuses the recipient")
        << "refuse-rcpt" << "127.0.0.1" << QList<int>() << QStringList()
        << QStringList{"orders@supplier.ru не найден", failed} << false;
    QTest::newRow("server refuses the message")
        << "refuse-data" << "127.0.0.1" << QList<int>() << QStringList() << QStringList{failed} << false;
    // Nothing listens on the port. The first box is answered OK and the offer to connect is
    // answered No, so the send ends after two messages.
    QTest::newRow("no server, no second try")
        << "" << "127.0.0.1" << QList<int>{msgbox::IDOK, msgbox::IDNO} << QStringList() << QStringList{noConnection, required}
        << false;
    // Answering Yes to the offer tries the send once more, and the same connection failure is
    // shown a third time.
    QTest::newRow("no server, tried again")
        << "" << "127.0.0.1" << QList<int>{msgbox::IDOK, msgbox::IDYES} << QStringList()
        << QStringList{noConnection, required, noConnection} << false;
    QTest::newRow("unknown server name corrected")
        << "accept" << "nosuchhost.invalid" << QList<int>() << QStringList{"127.0.0.1"}
        << QStringList{"Сообщение с заказом успешно передано. Не забудьте отключиться от Интернета."} << true;
}

void TestFormSendMail::sendOutcomes()
{
    QFETCH(QString, server);
    QFETCH(QString, host);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, messages);
    QFETCH(bool, sent);

    SmtpServer smtp;
    if (!server.isEmpty()) {
        const SmtpServer::Mode mode = server == "refuse-rcpt"   ? SmtpServer::Mode::RefuseRecipient
                                      : server == "refuse-data" ? SmtpServer::Mode::RefuseData
                                                                : SmtpServer::Mode::Accept;
        QVERIFY2(smtp.start(mode), qPrintable(smtp.error()));
    }
    // Rows without a server get a loopback port that nothing listens on, so the connection is
    // refused.
    const int port = server.isEmpty() ? pelmartest::freeLoopbackPort() : smtp.port();
    Workspace ws;
    writeOrders(ws);
    ws.writeIni(iniLines(port, host));
    // Answers and inputs are queued before the dialog opens, because the prompts come during the
    // Start click.
    msgbox::QueueAnswers(answers);
    for (const QString& input : inputs)
        dialogs::QueueInputAnswer(input);

    bool startAfter = true;
    const int result = runDialog(true, [&](TFormSendMail* dlg) {
        dlg->btnStartClick();
        startAfter = dlg->btnStart->isEnabled();
    });

    QCOMPARE(shownTexts(), messages);
    QCOMPARE(result, sent ? 1 : 2);
    QCOMPARE(dialogs::InputPrompts(),
             inputs.isEmpty() ? QStringList() : QStringList{"Пожалуйста, укажите другой адрес сервера"});
    QVERIFY(!startAfter);
    // a send that ended, well or not, keeps no note of orders on their way
    QVERIFY(!QFile::exists(ws.file("pelmar.~so")));
    if (sent) {
        QCOMPARE(smtp.messageCount(), 1);
        QCOMPARE(filesIn(ws.file("OrdArc")), QStringList({"00123z005.txt", "00123z006.txt"}));
    } else {
        // the orders stay for the next attempt
        if (smtp.isRunning())
            QCOMPARE(smtp.messageCount(), 0);
        QCOMPARE(filesIn(ws.file("Ord")), QStringList({"00123z004.txt", "00123z005.txt", "00123z006.txt"}));
        QCOMPARE(filesIn(ws.file("OrdArc")), QStringList());
    }
}

// After SIGSTOP the server's listening socket still completes TCP connections, but no greeting is
// sent. A timer presses Cancel while the client is busy, and the orders must stay where they are.
void TestFormSendMail::cancelWhileTheServerIsSilent()
{
    // A server that takes the connection and then says nothing.
    SmtpServer smtp;
    QVERIFY2(smtp.start(), qPrintable(smtp.error()));
    ::kill(pid_t(smtp.pid()), SIGSTOP);
    Workspace ws;
    writeOrders(ws);
    ws.writeIni(iniLines(smtp.port()));

    const int result = runDialog(true, [&](TFormSendMail* dlg) {
        // The timer is set before Start is pressed, so it fires while the send waits for the
        // silent server.
        QTimer::singleShot(300, dlg, [dlg] {
            QVERIFY(dlg->NMSMTP1->Busy());
            dlg->btnCancel->click();
        });
        dlg->btnStartClick();
    });
    // The server is resumed after the run so it can be shut down normally.
    smtp.resume();

    QCOMPARE(result, 2);
    QCOMPARE(shownTexts(), QStringList());
    QCOMPARE(filesIn(ws.file("Ord")), QStringList({"00123z004.txt", "00123z005.txt", "00123z006.txt"}));
    QCOMPARE(filesIn(ws.file("OrdArc")), QStringList());
}

PELMAR_TEST_MAIN(TestFormSendMail)
#include "tst_formsendmail.moc"
