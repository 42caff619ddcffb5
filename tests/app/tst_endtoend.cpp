// The main road on a copy of the demo workspace whose supplier is an FTP
// server on loopback: the program starts, receives the price list with the
// order sender's settings and news, opens the order form for two
// consignees, takes an order typed into the grid, sends it, and the two
// order files arrive on the server byte for byte while the local ones move
// to the sent-orders folder.

#include "app/mainform.h"
#include "app/sel6custdlg.h"
#include "settings/scrambler.h"
#include "archivemaker.h"
#include "demoworkspace.h"
#include "orders/formselectorders.h"
#include "orders/formstock.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "settings/workspacefiles.h"
#include "servers.h"
#include "stockfixture.h"
#include "testsupport.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using pelmartest::FtpServer;
using pelmartest::Workspace;

namespace {

// The supplier's price list: a group line and three wares at 100.00, 250.00
// and 20.00 roubles; with the demo's coefficients (KA 0.05, KB1 0.001, 30
// days) the order prices are 108.00, 270.00 and 21.60.
const QStringList kWareLines{
    ".Анальгетики и жаропонижающие;001;",
    "Парацетамол табл. 500мг №10;P-1001;S1;001;Медфарм ОАО;12.2027;уп;10;500;;100.00;;10;0;0;1001;0;0;",
    "Бинт стерильный 7х14;P-2002;S2;008;Биохим ЗАО;;шт;1;800;;250.00;;20;0;0;2002;0;0;",
    "Йод р-р 5% 10мл;P-3003;S3;007;;;фл;1;100;;20.00;;20;0;0;3003;0;0;",
};

QString iniText(const QString& section, const QString& key)
{
    return TIniFile(IniPath).ReadString(section, key, QStringLiteral("<none>"));
}

// Types into a quantity cell through the grid's editor.
void typeInCell(TFormStock& f, int col, int row, const QString& text)
{
    f.StringGrid1->SetCurrentCell(col, row);
    QLineEdit* editor = f.StringGrid1->Editor();
    QVERIFY(editor);
    stockfixture::Type(editor, text);
}

// An order file as the order form writes it for one consignee: the buyer,
// the order sender, the consignee's client entry, an empty second client,
// the demo's coefficients with the 30 deferral days, number and date,
// contract and version, the items, the total and the comment.
QByteArray orderFile(const QString& clientKey, int number, const QStringList& items, const QString& total,
                     const QString& comment)
{
    const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yy"));
    QStringList lines{"!" + iniText("Client", "Buyer"),
                      "!" + iniText("Client", "Customer"),
                      "!" + iniText("Client", clientKey),
                      "!",
                      "!0.05;0.001;30;30;0;0;0",
                      QStringLiteral("!%1;%2").arg(number).arg(date),
                      "!Д-2026/118;" + QString::number(ProgramVersionNumber())};
    lines << items << "!" + total << "." + comment;
    return pelmartest::toCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void receiveOrderAndSend();
};

void TestEndToEnd::receiveOrderAndSend()
{
    Workspace ws;
    // The demo workspace as installed elsewhere: the folder question comes.
    pelmartest::SetUpDemo(ws, false);

    // The supplier's server: the price list, the order sender's settings
    // file and news, and the folder for orders.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yy"));
    const QString priceList = "!" + today + ";30.00;\n" + kWareLines.join('\n') + '\n';
    ws.mkdir("ftp/orders");
    ws.mkdir("ftp/d00012");
    ws.mkdir("ftp/private");
    const QByteArray priceBytes = pelmartest::toCp1251(QString(priceList).replace("\n", "\r\n"));
    QVERIFY(pelmartest::WriteZip(ws.file("ftp/private/WARES.ZIP"), {{"WaresCus.txt", priceBytes, {}}}));
    ws.writeText("ftp/d00012/00012c.ini", "[Order]\nCheckQnt=2\n");
    ws.writeText("ftp/d00012/00012n.txt", "Новые цены с понедельника.\n");
    FtpServer server;
    FtpServer::Options options;
    options.root = ws.file("ftp");
    QVERIFY2(server.start(options), qPrintable(server.error()));

    // The buyer receives and sends over FTP, the exchange starting by itself.
    pelmartest::ApplySetup(ws, {"ini:Connect/In=1", "ini:Connect/Out=1", "ini:Connect/AutoStart=1",
                                "ini:FTPInet/Host=127.0.0.1", QStringLiteral("ini:FTPInet/Port=%1").arg(server.port()),
                                "ini:FTPInet/User=buyer", "ini:FTPInet/Password=" + ScramblePassword("secret"),
                                "ini:FTPInet/Passive=1", "ini:PriceList/FTPDir=private", "ini:Docs/FTPDir=d00012",
                                "ini:Order/FTPDir=orders", "ini:Ini/FTPDir=orders"});

    // The user: "No" to the folder question; the first two clients as the
    // consignees; the FTP dialog runs on its own (bounded, in case it never
    // ends); the news viewer is closed.
    msgbox::QueueAnswers({msgbox::IDNO});
    dialogs::SetHandler("TLinkFTP", [](QDialog* d) {
        QTimer::singleShot(60000, d, [d] { d->reject(); });
        return d->exec();
    });
    dialogs::SetHandler("TFormNews", [](QDialog*) { return int(QDialog::Accepted); });
    dialogs::SetHandler("TSel6CustDlg", [](QDialog* d) {
        auto* dlg = static_cast<TSel6CustDlg*>(d);
        for (int slot = 0; slot < 2; ++slot) {
            dlg->gridSelClient->setCurrentCell(slot, 1);
            dlg->gridClient->setCurrentCell(slot, 0);
            dlg->gridClientDblClick();
        }
        dlg->OKBtn->click();
        return dlg->result();
    });

    FormStock = nullptr;
    TMainForm form;
    const auto boxes = msgbox::TakeShown();
    QVERIFY(!boxes.isEmpty());
    QCOMPARE(boxes[0].caption, QStringLiteral("Неверный каталог"));
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(FormStock != nullptr, 90000);
    QCOMPARE(dialogs::Executed(), QStringList({"TLinkFTP", "TFormNews", "TSel6CustDlg"}));

    // Received: the price list, the sender's settings merged, the news shown.
    pelmartest::CheckFiles(ws, {"WaresCus.txt", "Doc/00012n.txt"}, {"Doc/00012c.ini"});
    QCOMPARE(iniText("Order", "CheckQnt"), QStringLiteral("2"));
    QCOMPARE(form.FNewsFile, NativePath(".\\Doc\\") + "00012n.rtf");

    TFormStock* f = FormStock;
    QCOMPARE(f->FClientCount, 2);
    QCOMPARE(f->StringGrid1->Cells(5, 1), QStringLiteral("Аптека №1"));
    QCOMPARE(f->StringGrid1->Cells(6, 1), QStringLiteral("Аптека №2"));
    QCOMPARE(f->labelNum->text(), QStringLiteral("1"));
    QCOMPARE(f->StringGrid1->Cells(0, 2), QStringLiteral("1001"));
    QCOMPARE(f->StringGrid1->Cells(0, 3), QStringLiteral("2002"));

    // Paracetamol 3 and the bandage 2 for the first consignee, one bandage
    // for the second.
    typeInCell(*f, 5, 2, "3");
    typeInCell(*f, 5, 3, "2");
    typeInCell(*f, 6, 3, "1");
    f->StringGrid1->SetCurrentCell(1, 4);
    QCOMPARE(f->labelSum->text(), QStringLiteral("1134.00"));

    // "Отправить": a comment for the first file, none for the second; the
    // order choice offers both files and is answered with OK.
    QCOMPARE(f->btnFile->text(), QStringLiteral("Отправить"));
    dialogs::QueueInputAnswer(QStringLiteral("Доставить утром"));
    dialogs::QueueInputAnswer(std::nullopt);
    QStringList offered;
    dialogs::QueueHandler("TFormSelectOrders", [&offered](QDialog* d) {
        auto* dlg = static_cast<TFormSelectOrders*>(d);
        for (int i = 0; i < dlg->ListBox1->count(); ++i)
            offered << ExtractFileName(dlg->ListBox1->item(i)->text());
        return int(QDialog::Accepted);
    });
    f->btnFile->click();
    QCOMPARE(offered, QStringList({"00012z001.txt", "00012z002.txt"}));
    QCOMPARE(dialogs::Executed().mid(3), QStringList({"TFormSelectOrders", "TLinkFTP"}));

    const QByteArray first = orderFile("1", 1,
                                       {"Парацетамол табл. 500мг №10;1001;P-1001;108.00;3",
                                        "Бинт стерильный 7х14;2002;P-2002;270.00;2"},
                                       "864.00", "Доставить утром");
    const QByteArray second =
        orderFile("2", 2, {"Бинт стерильный 7х14;2002;P-2002;270.00;1"}, "270.00", QString());
    QCOMPARE(ws.readBytes("ftp/orders/00012z001.txt"), first);
    QCOMPARE(ws.readBytes("ftp/orders/00012z002.txt"), second);
    QCOMPARE(ws.readBytes("OrdArc/00012z001.txt"), first);
    QCOMPARE(ws.readBytes("OrdArc/00012z002.txt"), second);
    pelmartest::CheckFiles(ws, {}, {"Ord/00012z001.txt", "Ord/00012z002.txt"});

    // The form moves on: the number after the range 1 to 2, an empty order.
    QCOMPARE(f->labelNum->text(), QStringLiteral("3"));
    QCOMPARE(f->labelSum->text(), QStringLiteral("0.00"));
    QVERIFY(f->StringGrid1->Cells(5, 2).isEmpty());
    QVERIFY(f->StringGrid1->Cells(6, 3).isEmpty());
    server.stop();
}

PELMAR_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
