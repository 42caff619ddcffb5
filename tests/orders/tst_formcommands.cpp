// The order form's commands: sending the order over the folder channel and
// the intermediate order file that the order export reads.

#include "app/mainform.h"
#include "demoworkspace.h"
#include "exchange/linkdisk.h"
#include "orders/formstock.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/sysutils.h"
#include "platform/tempnames.h"
#include "settings/workspacefiles.h"
#include "stockfixture.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

using pelmartest::Workspace;
using namespace stockfixture;

namespace {

// Anal'gin 10.50 roubles, Bint 5.00, Ambroxol a dollar ware at 2.1234,
// Vata 3.00 without a maker.
const QStringList kWares{
    "Анальгин табл. 500мг №10;A100;S1;001;Медфарм;;уп;10;100;;10.50;;10;0;0;1001;0;0;",
    "Бинт стерильный;C300;S3;003;;;шт;1;500;;5.00;;20;0;0;1003;0;0;",
    "Амброксол сироп;B200;S2;002;Биохим;;фл;1;50;;2.1234;;10;0;0;1002;1;0;",
    "Вата;D400;S4;003;;;уп;1;10;;3.00;;10;0;0;1004;0;0;",
};

// Tests of the stock order form's two file commands: writing the intermediate order file and
// sending orders over the folder channel. Each test builds a Workspace with an INI and a price
// list made from kWares, opens the form with Open(), types quantities through order(), runs the
// command and closes with CloseWithoutSaving. The intermediate-file tests compare the written
// bytes with fixtures after the date is filled in, and check that no message box appeared. The
// name test calls the static IntermediateFileName alone. sendOverFolder answers both dialogs
// through dialogs::SetHandler, then checks which files moved and how the order number and the form
// changed.
QString ini(const QString& section, const QString& key)
{
    return TIniFile(IniPath).ReadString(section, key, QStringLiteral("<none>"));
}

// A fixture file of tests/data/orders with today's date in it.
QByteArray expected(const QString& name)
{
    QFile f(pelmartest::testData(QStringLiteral("orders/") + name));
    // qFatal ends the whole test run, not just the current row, so a missing fixture cannot pass
    // unnoticed.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    // Fixtures hold the placeholder {DATE}; it becomes today's date as DateToStr formats it,
    // encoded with toCp1251 so it matches the written file byte for byte.
    return f.readAll().replace("{DATE}", pelmartest::toCp1251(DateToStr(QDate::currentDate())));
}

// Sets quantities ("ware:slot:text") and shows the totals.
void order(TFormStock& f, const QStringList& quantities)
{
    // Each entry is "ware:slot:text": the ware index into Wares(), a 1-based slot (so Set gets
    // slot - 1), and the rest of the entry as text. For example "3:3:2,5" sets slot index 2 of
    // ware 3 to "2,5".
    for (const QString& q : quantities)
        f.Wares().Ware(q.section(':', 0, 0).toInt()).Qnt.Set(q.section(':', 1, 1).toInt() - 1, q.section(':', 2));
    f.StringGrid1->SetCurrentCell(1, 3);
}

// The inverse of order(): it lists every non-empty quantity in the same "ware:slot:text" form with
// 1-based slots, so the result can be compared with the list given to order(). An empty list means
// every quantity is cleared.
QStringList quantities(TFormStock& f)
{
    QStringList out;
    for (int i = 0; i < int(f.Wares().Wares().size()); ++i)
        for (int k = 0; k < TWare::QntCount; ++k)
            if (!f.Wares().Ware(i).Qnt[k].isEmpty())
                out << QStringLiteral("%1:%2:%3").arg(i).arg(k + 1).arg(f.Wares().Ware(i).Qnt[k]);
    return out;
}

} // namespace

// init runs before every test function, so each one starts from pelmartest::resetHooks() rather
// than from hooks a previous test left set.
class TestFormCommands : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void intermediateFile_data();
    void intermediateFile();
    void intermediateFileRefused();
    void intermediateFileConsignees_data();
    void intermediateFileConsignees();
    void intermediateFileName_data();
    void intermediateFileName();
    void sendOverFolder_data();
    void sendOverFolder();
};

// Each row gives extra INI lines appended to the shared base settings, the quantities for order(),
// and the fixture expected for the written file.
void TestFormCommands::intermediateFile_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("ordered");
    QTest::addColumn<QString>("fixture");
    // Two known consignees and an unknown code; 4 and -4 make no line, 5 and
    // -2 count 3 at the dollar rate to kopecks, "2,5" counts 2.
    QTest::newRow("three consignees, six alias fields")
        << QStringList({"[Setting]", "Custom=7", "[SelClient]", "P1=11", "P2=22", "P3=99"})
        << QStringList({"0:1:2", "0:2:3", "1:1:4", "1:2:-4", "2:1:5", "2:2:-2", "3:3:2,5"}) << "excel-three.txt";
    // Here there is no [SelClient] section at all, and ware 3 gets the non-numeric text "шт";
    // excel-sender.txt fixes what the file holds in that case.
    QTest::newRow("the order sender alone, not one of the clients")
        << QStringList({"[Setting]", "Custom=45"}) << QStringList({"0:1:1", "3:1:шт"}) << "excel-sender.txt";
}

void TestFormCommands::intermediateFile()
{
    QFETCH(QStringList, extra);
    QFETCH(QStringList, ordered);
    QFETCH(QString, fixture);
    Workspace ws;
    // The base [Setting] keys are the same for every row; the row's extra lines follow them.
    ws.writeIni(Ini(QStringList({"[Setting]", "KA=0", "KB1=0", "KB2=10", "ChangeOtsr=1"}) + extra));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    // An existing Order.txt with known content, so the check after the command can show that the
    // file is left alone. It is written with LF and read back with CRLF in CP1251.
    ws.writeText("Order.txt", "an older order\n");
    auto f = Open();
    order(*f, ordered);
    // made new under a name of its own: a file of the name stays as it is
    const QString made = f->WriteOrderForExcel("Order.txt");
    // The new file lies in the same folder as Order.txt, under a temporary name that IsTempNameFor
    // accepts for that name.
    QCOMPARE(QFileInfo(made).path(), QFileInfo(ws.file("Order.txt")).path());
    QVERIFY2(IsTempNameFor(QFileInfo(made).fileName(), "Order.txt"), qPrintable(made));
    QCOMPARE(pelmartest::readFile(made), expected(fixture));
    QCOMPARE(ws.readBytes("Order.txt"), pelmartest::toCp1251("an older order\r\n"));
    QVERIFY(msgbox::TakeShown().isEmpty());
    CloseWithoutSaving(f);
}

// A target inside a folder that does not exist: the command returns an empty string, shows exactly
// one message naming the path, and does not create the folder.
void TestFormCommands::intermediateFileRefused()
{
    Workspace ws;
    ws.writeIni(Ini());
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    auto f = Open();
    order(*f, {"0:1:1"});
    QCOMPARE(f->WriteOrderForExcel("Missing/Order.txt"), QString());
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Невозможно открыть файл Missing/Order.txt"));
    QVERIFY(!QFile::exists(ws.file("Missing")));
    CloseWithoutSaving(f);
}

void TestFormCommands::intermediateFileConsignees_data()
{
    // The consignee choice stored for the next order form changes while this
    // one is open (the archive's edit command, the settings' consignee
    // choice): the spreadsheet still names the consignees of this form.
    QTest::addColumn<QStringList>("formChoice");
    QTest::addColumn<QStringList>("laterChoice");
    QTest::addColumn<QString>("aliases");  // fields 6 to 11 of the header
    QTest::newRow("two consignees, then the second alone")
        << QStringList({"P1=11", "P2=22"}) << QStringList({"P1=22", "P2="}) << "Первая;Вторая;;;;;";
    QTest::newRow("one consignee, then three")
        << QStringList({"P1=22"}) << QStringList({"P1=11", "P2=22", "P3=123"}) << "Вторая;;;;;;";
}

void TestFormCommands::intermediateFileConsignees()
{
    QFETCH(QStringList, formChoice);
    QFETCH(QStringList, laterChoice);
    QFETCH(QString, aliases);
    Workspace ws;
    ws.writeIni(Ini(QStringList({"[Setting]", "Custom=7", "[SelClient]"}) + formChoice));
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    auto f = Open();
    order(*f, {"0:1:2"});
    {
        TIniFile ini(IniPath);
        for (const QString& line : laterChoice)
            ini.WriteString("SelClient", line.section('=', 0, 0), line.section('=', 1));
    }
    const QString made = f->WriteOrderForExcel("Order.txt");
    // The header is the file's first line, decoded from CP1251 and trimmed to drop the carriage
    // return; section(';', 5) keeps everything from the sixth field on.
    const QString header = pelmartest::fromCp1251(pelmartest::readFile(made)).section('\n', 0, 0).trimmed();
    QCOMPARE(header.section(';', 5), aliases);
    CloseWithoutSaving(f);
}

// Stored names use backslashes, and the result uses forward slashes. Folders leading out of the
// workspace are dropped. A workspace folder keeps the letter case it has on disk. The program's
// own files, or a name with no file part, fall back to Order.txt.
void TestFormCommands::intermediateFileName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::newRow("default") << "Order.txt" << "Order.txt";
    QTest::newRow("another plain name") << "Ord1.txt" << "Ord1.txt";
    QTest::newRow("a folder leading out is dropped") << "..\\..\\home\\x.txt" << "x.txt";
    QTest::newRow("a folder of the workspace is kept") << ".\\Report\\Order.txt" << "./Report/Order.txt";
    QTest::newRow("the folder in the letter case it has") << ".\\REPORT\\Order.txt" << "./Report/Order.txt";
    // Supplier\X\..\.. resolves by the text back to the workspace itself, so the name is kept with
    // "./" in front.
    QTest::newRow("dot-dot by the text, after the supplier's link")
        << ".\\Supplier\\X\\..\\..\\.bashrc" << "./.bashrc";
    QTest::newRow("a folder in the supplier's folder is dropped") << ".\\Supplier\\Orders\\Order.txt" << "Order.txt";
    QTest::newRow("never the INI file") << ".\\PELMAR.INI" << "Order.txt";
    QTest::newRow("never the price list") << "WaresCus.txt" << "Order.txt";
    QTest::newRow("never the phonebook") << "phonebook.ini" << "Order.txt";
    QTest::newRow("never the lock") << "pelmar.~lk" << "Order.txt";
    QTest::newRow("never the settings backup") << "pelmar.~in" << "Order.txt";
    QTest::newRow("never the help document") << "Pelmar.doc" << "Order.txt";
    QTest::newRow("never the help document, its folder dropped") << "..\\Pelmar.doc" << "Order.txt";
    QTest::newRow("never a temporary of the program") << ".~pelmar-x.tmp" << "Order.txt";
    QTest::newRow("no name at all") << "..\\" << "Order.txt";
}

void TestFormCommands::intermediateFileName()
{
    QFETCH(QString, stored);
    QFETCH(QString, name);
    Workspace ws;
    // DiskDir names Supplier as the supplier's folder. Report is created so the letter-case rows
    // have a real folder to match.
    ws.writeIni({"[Order]", "DiskDir=.\\Supplier\\"});
    ws.mkdir("Report");
    QCOMPARE(TFormStock::IntermediateFileName(stored), name);
}

// setup holds extra ApplySetup directives; removing Supplier/Orders makes the copy fail after the
// choice was confirmed.
void TestFormCommands::sendOverFolder_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("chosen"); // OK in the order choice, else Cancel
    QTest::addColumn<bool>("sent");
    QTest::newRow("OK: new number, cleared form") << QStringList() << true << true;
    QTest::newRow("Cancel in the order choice: nothing moves") << QStringList() << false << false;
    QTest::newRow("the copy fails: the form keeps its order")
        << QStringList({"rmdir:Supplier/Orders"}) << true << false;
}

void TestFormCommands::sendOverFolder()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, chosen);
    QFETCH(bool, sent);
    Workspace ws;
    pelmartest::SetUpDemo(ws);
    // Order number 20 and two consignees, 00012 and 00013, which gives FClientCount 2 below. The
    // files checked later are numbered 20 and 21 under sender code 00012.
    pelmartest::ApplySetup(ws, QStringList({"ini:Setting/Custom=20", "ini:SelClient/P1=00012",
                                            "ini:SelClient/P2=00013"})
                                   + setup);
    ws.writeText("WaresCus.txt", PriceListOf(kWares));
    TMainForm main;
    auto f = Open();
    QCOMPARE(f->FClientCount, 2);
    order(*f, {"0:1:2", "3:2:1"});
    // Only the ordered wares stay in the grid: 2 header rows plus 2 ordered wares.
    f->btnOnlyCustomClick();
    QCOMPARE(f->StringGrid1->RowCount(), 2 + 2);
    // Kept to show that a failed send leaves the totals as they were.
    const QString sum = f->labelSum->text();

    // The choice dialog is answered without being shown: Accepted for OK, Rejected for Cancel.
    dialogs::SetHandler("TFormSelectOrders",
                        [chosen](QDialog*) { return int(chosen ? QDialog::Accepted : QDialog::Rejected); });
    // The link dialog is driven as a user would drive it: activation, then Start. Its own result
    // is returned.
    dialogs::SetHandler("TLinkDisk", [](QDialog* d) {
        auto* dlg = static_cast<TLinkDisk*>(d);
        dlg->FormActivate();
        dlg->btnStartClick();
        return dlg->result();
    });
    f->btnFile->click();

    // The link dialog runs only after OK in the choice dialog.
    QCOMPARE(dialogs::Executed(),
             chosen ? QStringList({"TFormSelectOrders", "TLinkDisk"}) : QStringList({"TFormSelectOrders"}));
    const QStringList files{"00012z020.txt", "00012z021.txt"};
    if (sent) {
        // Sent: both files are in the supplier's Orders folder and in OrdArc, and none are left in
        // Ord. The copy matches the archived file byte for byte.
        pelmartest::CheckFiles(ws, {"Supplier/Orders/" + files[0], "Supplier/Orders/" + files[1], "OrdArc/" + files[0],
                                    "OrdArc/" + files[1]},
                               {"Ord/" + files[0], "Ord/" + files[1]});
        QCOMPARE(ws.readBytes("Supplier/Orders/" + files[0]), ws.readBytes("OrdArc/" + files[0]));
        // the next number after the range 20 to 21, all wares, no quantities
        QCOMPARE(f->labelNum->text(), QStringLiteral("22"));
        QCOMPARE(ini("Setting", "Custom"), QStringLiteral("22"));
        QCOMPARE(ini("Setting", "CustomLast"), QStringLiteral("23"));
        // The full list comes back: 2 header rows plus all 4 wares of kWares.
        QCOMPARE(f->StringGrid1->RowCount(), 2 + int(kWares.size()));
        QVERIFY(quantities(*f).isEmpty());
        QCOMPARE(f->labelSum->text(), QStringLiteral("0.00"));
        QCOMPARE(f->labelSumRozn->text(), QStringLiteral("0.00"));
        QVERIFY(f->StringGrid1->Cells(5, 2).isEmpty());
    } else {
        // Not sent: both files stay in Ord and nothing reaches the archive or the supplier. The
        // numbers stay at 20 and 21, and the quantities and sum are unchanged.
        pelmartest::CheckFiles(ws, {"Ord/" + files[0], "Ord/" + files[1]},
                               {"OrdArc/" + files[0], "OrdArc/" + files[1], "Supplier/Orders/" + files[0]});
        QCOMPARE(f->labelNum->text(), QStringLiteral("20"));
        QCOMPARE(ini("Setting", "Custom"), QStringLiteral("20"));
        QCOMPARE(ini("Setting", "CustomLast"), QStringLiteral("21"));
        QCOMPARE(quantities(*f), QStringList({"0:1:2", "3:2:1"}));
        QCOMPARE(f->labelSum->text(), sum);
    }
    CloseWithoutSaving(f);
}

PELMAR_TEST_MAIN(TestFormCommands)
#include "tst_formcommands.moc"
