// The main-menu commands: the new order (consignees, price-list date, the
// newest order), help, the outside document editor and the About box.

#include "app/aboutbox.h"
#include "app/mainform.h"
#include "app/mdiclient.h"
#include "app/neworder.h"
#include "orders/formstock.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "testsupport.h"

#include <QDate>
#include <QFile>
#include <QLabel>

using pelmartest::Workspace;
using pelmartest::writeBuyerIni;

namespace {

// The dates are built at run time, so "today" rows stay valid on any day.
QString todayText(const QString& format)
{
    return QDate::currentDate().toString(format);
}

// A price list dated today, as the supplier writes it.
void writeFreshPriceList(const Workspace& ws)
{
    // A header line of "!", today's date and ";1;", followed by one ware line. The date-check rows
    // show this header is accepted without a question.
    ws.writeText("WaresCus.txt", "!" + todayText("dd.MM.yy") + ";1;\nАнальгин;001;;1;Завод;;уп;10;5;;1.00;;10;0;0;100;0;0;\n");
}

QString iniValue(const QString& section, const QString& key)
{
    // The "<absent>" default tells a missing key apart from one written empty.
    return TIniFile(IniPath).ReadString(section, key, "<absent>");
}

const QString kWordFailed = "Невозможно открыть Microsoft Word.";

const QString kStaleQuestion = "Прайс-лист на Вашем компьютере устарел.\nХотите продолжить работу со старым прайс-листом ?";

} // namespace

class TestMainFormCommands : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void consigneeChoice_data();
    void consigneeChoice();
    void missingPriceList();
    void priceListDate_data();
    void priceListDate();
    void newestOrder_data();
    void newestOrder();
    void newestOrderOnlyOncePerRun();
    void newestOrderPath();
    void customerCodeNotANumber();
    void noHalfMadeOrderForm();
    void help_data();
    void help();
    void outsideEditor();
    void outsideEditorGetsTheFileAsOneArgument();
    void aboutBox();
};

void TestMainFormCommands::consigneeChoice_data()
{
    QTest::addColumn<QStringList>("clients");
    QTest::addColumn<int>("counted");
    // counted is what CountClients must return, and shown is whether the consignee dialog runs.
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << QStringList{} << 0 << false;
    QTest::newRow("one") << QStringList{"1=5;Один;"} << 1 << false;
    // The numbered keys 1, 2 and 4 count as three: the gap at 3 does not end the count. Three
    // clients bring the dialog, while one or none do not.
    QTest::newRow("1, 2 and 4: a gap hides none")
        << QStringList{"1=5;Один;", "2=6;Два;", "4=8;Четыре;"} << 3 << true;
    // Five clients are counted, but WndNotShow=1 keeps the dialog from running.
    QTest::newRow("five, but switched off")
        << QStringList{"1=1;А;", "2=2;Б;", "3=3;В;", "4=4;Г;", "5=5;Д;", "[SelClient]", "WndNotShow=1"} << 5 << false;
}

void TestMainFormCommands::consigneeChoice()
{
    QFETCH(QStringList, clients);
    QFETCH(int, counted);
    QFETCH(bool, shown);
    Workspace ws;
    writeBuyerIni(ws, clients);
    writeFreshPriceList(ws);
    TMainForm form;
    // the clients are counted from one reading of the settings
    const qint64 reads = IniFileReads();
    QCOMPARE(CountClients(), counted);
    QCOMPARE(IniFileReads() - reads, 1);
    // Cancel keeps the earlier choice and the command goes on.
    dialogs::SetHandler("TSel6CustDlg", [](QDialog*) { return int(QDialog::Rejected); });
    form.StockListItem->trigger();
    QCOMPARE(dialogs::Executed().contains("TSel6CustDlg"), shown);
    QVERIFY(msgbox::TakeShown().isEmpty());
}

void TestMainFormCommands::missingPriceList()
{
    Workspace ws;
    // Two clients make the consignee dialog run before the price list is opened.
    writeBuyerIni(ws, {"1=5;Один;", "2=6;Два;", "[Order]", "ShowLast=1"});
    TMainForm form;
    dialogs::SetHandler("TSel6CustDlg", [](QDialog*) { return int(QDialog::Accepted); });
    form.StockListItemClick();
    QCOMPARE(dialogs::Executed(), QStringList{"TSel6CustDlg"});
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, msgbox::Kind::Simple);
    // The message names the missing file, with a \r\n before the hint about fetching a price list.
    QCOMPARE(shown[0].text, QString("Невозможно открыть файл с остатками товаров WaresCus.txt\r\n"
                                    "Выполните операцию \"Получить прайс-лист\""));
    // The order form never opened, so the newest-order search stays pending and CustomArc is not
    // written.
    QVERIFY(form.ShowLastPending());
    QCOMPARE(iniValue("Setting", "CustomArc"), QString("<absent>"));
}

void TestMainFormCommands::priceListDate_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("goesOn");
    const QString yesterday = QDate::currentDate().addDays(-1).toString("dd.MM.yy");
    // An unused answer is queued in rows that expect no question, so a wrong question would still
    // return.
    QTest::newRow("today, two-digit year") << "!" + todayText("dd.MM.yy") + ";1;" << msgbox::IDOK << false << true;
    QTest::newRow("today, no leading zeros") << "!" + todayText("d.M.yy") + ";1;" << msgbox::IDOK << false << true;
    QTest::newRow("today, header without its mark") << todayText("dd.MM.yy") + ";1;" << msgbox::IDOK << false << true;
    // A four-digit year does not match, so even today's date brings the question.
    QTest::newRow("today, four-digit year, OK") << "!" + todayText("dd.MM.yyyy") + ";1;" << msgbox::IDOK << true << true;
    QTest::newRow("today, four-digit year, Cancel")
        << "!" + todayText("dd.MM.yyyy") + ";1;" << msgbox::IDCANCEL << true << false;
    QTest::newRow("yesterday, Cancel") << "!" + yesterday + ";1;" << msgbox::IDCANCEL << true << false;
    // A header that is not a date is treated as stale. Answering OK continues anyway.
    QTest::newRow("not a date") << "!Прайс-лист;1;" << msgbox::IDOK << true << true;
    QTest::newRow("two numbers only") << "!" + todayText("dd.MM") + ";1;" << msgbox::IDCANCEL << true << false;
    QTest::newRow("empty file") << QString() << msgbox::IDOK << true << true;
}

void TestMainFormCommands::priceListDate()
{
    QFETCH(QString, header);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, goesOn);
    Workspace ws;
    writeBuyerIni(ws, {"[Order]", "ShowLast=1"});
    // A null header gives a zero-byte file rather than a lone line break.
    if (header.isNull())
        ws.writeBytes("WaresCus.txt", QByteArray());
    else
        ws.writeText("WaresCus.txt", header + "\n");
    TMainForm form;
    msgbox::SetNextAnswer(answer);
    form.StockListItemClick();
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(shown[0].kind, msgbox::Kind::Application);
        QCOMPARE(shown[0].text, kStaleQuestion);
        QCOMPARE(shown[0].caption, QString("Старый список товаров"));
        QCOMPARE(shown[0].flags, msgbox::MB_OKCANCEL | msgbox::MB_ICONWARNING);
    }
    // Going on reaches the order form and the newest-order search.
    QCOMPARE(form.ShowLastPending(), !goesOn);
    QCOMPARE(iniValue("Setting", "CustomArc"), goesOn ? QString("0") : QString("<absent>"));
}

void TestMainFormCommands::newestOrder_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("customArc");
    // Custom=4 finds 3: order 5 lies above the limit and is skipped.
    QTest::newRow("orders 3 and 5, Custom 4")
        << QStringList{"[Order]", "LocalOrdDir=.\\Ord\\", "[Setting]", "Custom=4"}
        << QStringList{"Ord/00012z003.txt", "Ord/00012z005.txt"} << "3";
    // Without Custom the limit is 999, so order 999 itself is found.
    QTest::newRow("Custom absent: the search starts at 999")
        << QStringList{"[Order]", "LocalOrdDir=.\\Ord"} << QStringList{"Ord/00012z007.txt", "Ord/00012z999.txt"}
        << "999";
    // Sender 13's file and the .bak file are ignored, which leaves order 2 for sender 12.
    QTest::newRow("another sender's orders and other names do not count")
        << QStringList{"[Order]", "LocalOrdDir=.\\Ord\\", "[Setting]", "Custom=9"}
        << QStringList{"Ord/00013z008.txt", "Ord/00012z008.bak", "Ord/00012z002.txt"} << "2";
    QTest::newRow("letter case ignored")
        << QStringList{"[Order]", "LocalOrdDir=.\\Ord\\", "[Setting]", "Custom=10"}
        << QStringList{"Ord/00012Z004.TXT"} << "4";
    // Without LocalOrdDir the orders are looked for in the current folder, here the workspace.
    QTest::newRow("empty order folder: the current folder")
        << QStringList{"[Setting]", "Custom=10"} << QStringList{"00012z006.txt"} << "6";
    // No order lies below Custom=4, so CustomArc is 0.
    QTest::newRow("none") << QStringList{"[Order]", "LocalOrdDir=.\\Ord\\", "[Setting]", "Custom=4"}
                          << QStringList{"Ord/00012z005.txt"} << "0";
    // With the largest possible Custom the folder is read once rather than stepping down number by
    // number, and the four-digit order 1500 is found.
    QTest::newRow("Custom far beyond 999: one look at the folder")
        << QStringList{"[Order]", "LocalOrdDir=.\\Ord\\", "[Setting]", "Custom=2147483647"}
        << QStringList{"Ord/00012z003.txt", "Ord/00012z1500.txt"} << "1500";
}

void TestMainFormCommands::newestOrder()
{
    QFETCH(QStringList, settings);
    QFETCH(QStringList, files);
    QFETCH(QString, customArc);
    Workspace ws;
    writeBuyerIni(ws, QStringList{"[Order]", "ShowLast=1"});
    {
        // A small parser: a "[Name]" line sets the section, and every other line is split at its
        // first '='. For example, "LocalOrdDir=.\\Ord\\" writes the key LocalOrdDir with the value
        // .\Ord\. The block closes the file before the form reads it.
        TIniFile ini(IniPath);
        QString section;
        for (const QString& line : settings) {
            if (line.startsWith('['))
                section = line.mid(1, line.size() - 2);
            else
                ini.WriteString(section, line.section('=', 0, 0), line.section('=', 1));
        }
    }
    writeFreshPriceList(ws);
    ws.mkdir("Ord");
    for (const QString& f : files)
        ws.writeText(f, "!KA;12;\n");
    TMainForm form;
    QVERIFY(form.ShowLastPending());
    form.StockListItemClick();
    QVERIFY(msgbox::TakeShown().isEmpty());
    // A successful search clears the pending flag.
    QVERIFY(!form.ShowLastPending());
    QCOMPARE(iniValue("Setting", "CustomArc"), customArc);
}

void TestMainFormCommands::newestOrderOnlyOncePerRun()
{
    Workspace ws;
    writeBuyerIni(ws, {"[Order]", "ShowLast=1", "LocalOrdDir=.\\Ord\\", "[Setting]", "Custom=4"});
    writeFreshPriceList(ws);
    ws.writeText("Ord/00012z003.txt", "!KA;12;\n");
    TMainForm form;
    form.StockListItemClick();
    QCOMPARE(iniValue("Setting", "CustomArc"), QString("3"));
    // CustomArc is reset to 0. The second click leaves it at 0, so the search ran only once in
    // this form's life.
    TIniFile(IniPath).WriteString("Setting", "CustomArc", "0");
    form.StockListItemClick();
    QCOMPARE(iniValue("Setting", "CustomArc"), QString("0"));

    // Without ShowLast the search never runs: no order is read back.
    writeBuyerIni(ws, {"[Setting]", "Custom=4"});
    TMainForm other;
    other.StockListItemClick();
    QCOMPARE(iniValue("Setting", "CustomOpen"), QString("0"));
}

void TestMainFormCommands::newestOrderPath()
{
    Workspace ws;
    // AddSlash appends the trailing separator, so path joins below need none.
    const QString folder = AddSlash(ws.mkdir("Ord"));
    ws.writeText("Ord/00012z003.txt", "x");
    ws.writeText("Ord/00012Z005.TXT", "x");
    QString path;
    // The arguments are the folder, the sender, and the limit. The highest number up to the limit
    // is returned, and the found file's path keeps its letter case. A limit of 0, or a missing
    // folder, gives 0.
    QCOMPARE(FindNewestOrder(folder, 12, 999, &path), 5);
    QCOMPARE(path, folder + "00012Z005.TXT");
    QCOMPARE(FindNewestOrder(folder, 12, 4, &path), 3);
    QCOMPARE(path, folder + "00012z003.txt");
    QCOMPARE(FindNewestOrder(folder, 12, 0), 0);
    QCOMPARE(FindNewestOrder(ws.file("missing/"), 12, 999), 0);
}

void TestMainFormCommands::customerCodeNotANumber()
{
    Workspace ws;
    writeBuyerIni(ws, {"[Order]", "ShowLast=1"});
    TIniFile(IniPath).WriteString("Client", "Customer", "A12;");
    writeFreshPriceList(ws);
    TMainForm form;
    form.StockListItem->trigger();
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    // One error box names the bad value "A12". No search runs and CustomArc stays unwritten.
    QCOMPARE(shown[0].flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
    QVERIFY(shown[0].text.contains("A12"));
    QVERIFY(!form.ShowLastPending());
    QCOMPARE(iniValue("Setting", "CustomArc"), QString("<absent>"));
}

void TestMainFormCommands::noHalfMadeOrderForm()
{
    // An INI file that cannot take the order's numbers: the order form
    // would take orders with settings it never read, so it does not open.
    Workspace ws;
    writeBuyerIni(ws);
    writeFreshPriceList(ws);
    TMainForm form;
    msgbox::TakeShown();
    // The INI becomes read-only only after the form is built, so only the command's writes are
    // refused.
    QFile::setPermissions(ws.file("Pelmar.ini"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    form.StockListItem->trigger();
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
    QVERIFY(shown[0].text.contains("Pelmar.ini"));
    // No global form, no subwindow, and the item stays enabled, so the command can be tried again.
    QVERIFY(FormStock == nullptr);
    QVERIFY(form.MdiArea->subWindowList().isEmpty());
    QVERIFY(form.StockListItem->isEnabled());
    QFile::setPermissions(ws.file("Pelmar.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestMainFormCommands::help_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<bool>("document");  // Pelmar.doc in the program folder
    QTest::addColumn<bool>("opener");    // the desktop's opener on PATH
    QTest::addColumn<QStringList>("messages"); // "@" stands for the document's full path
    QTest::addColumn<bool>("opened");          // the opener was given the document
    // The command line the form runs in mode 0 when HelpFile is absent.
    const QString defaultLine = "C:\\Program Files\\Microsoft Office\\Office\\winword Pelmar.doc";
    // Mode 0 runs HelpFile as a command line. "true" exits at once, so no box appears.
    QTest::newRow("mode 0 starts the command line") << QStringList{"Auto=0", "HelpFile=true Pelmar.doc"} << false
                                                    << true << QStringList{} << false;
    QTest::newRow("mode 0, default command line not found")
        << QStringList{"Auto=0"} << false << true
        << QStringList{"Ошибка #2 при выполнении команды \"" + defaultLine + "\""} << false;
    // Mode 1 shows kWordFailed and then runs the HelpFile command line.
    QTest::newRow("mode 1 falls back to the command line")
        << QStringList{"Auto=1", "HelpFile=true Pelmar.doc"} << false << true << QStringList{kWordFailed} << false;
    QTest::newRow("mode 1, command line not found")
        << QStringList{"Auto=1", "HelpFile=no-such-viewer Pelmar.doc"} << false << true
        << QStringList{kWordFailed, "Ошибка #2 при выполнении команды \"no-such-viewer Pelmar.doc\""} << false;
    // With Auto absent, mode 2 applies: HelpFile is ignored and the document goes to xdg-open.
    QTest::newRow("mode 2 by default: the document in the desktop's opener")
        << QStringList{"HelpFile=no-such-viewer"} << true << true << QStringList{} << true;
    QTest::newRow("mode 2, no document") << QStringList{"Auto=2"} << false << true
                                         << QStringList{"Невозможно открыть файл Pelmar.doc"} << false;
    // Without an opener, the error quotes "xdg-open" followed by the document's full path.
    QTest::newRow("mode 2, no opener") << QStringList{"Auto=2"} << true << false
                                       << QStringList{"Ошибка #2 при выполнении команды \"xdg-open @\""} << false;
    QTest::newRow("mode 3 does nothing") << QStringList{"Auto=3", "HelpFile=no-such-viewer"} << true << true
                                         << QStringList{} << false;
}

void TestMainFormCommands::help()
{
    QFETCH(QStringList, settings);
    QFETCH(bool, document);
    QFETCH(bool, opener);
    QFETCH(QStringList, messages);
    QFETCH(bool, opened);
    Workspace ws;
    writeBuyerIni(ws, QStringList{"[Help]"} + settings);
    if (document)
        ws.writeText("Pelmar.doc", "help");
    // A stand-in for the desktop's opener that notes what it was given.
    const QString bin = ws.mkdir("bin");
    if (opener) {
        // The script writes the arguments it was given into the file "opened".
        ws.writeBytes("bin/xdg-open", "#!/bin/sh\necho \"$@\" > " + ws.file("opened").toUtf8() + "\n");
        QFile::setPermissions(ws.file("bin/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // Without an opener, PATH holds only the empty bin folder, so xdg-open cannot be found.
    qputenv("PATH", opener ? (bin + ":" + path).toUtf8() : bin.toUtf8());
    TMainForm form;
    form.HelpFileItem->trigger();
    qputenv("PATH", path);
    const QString documentPath = ws.file("Pelmar.doc");
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QStringList texts;
    for (const msgbox::Shown& s : shown)
        texts << s.text;
    // Every "@" is replaced by the document's full path before the messages are compared in order.
    QCOMPARE(texts, messages.replaceInStrings("@", documentPath));
    for (const msgbox::Shown& s : shown) {
        // Only kWordFailed is an application-kind error box with the caption "Ошибка". Every other
        // message is the simple kind.
        if (s.text == kWordFailed) {
            QCOMPARE(s.kind, msgbox::Kind::Application);
            QCOMPARE(s.caption, QString("Ошибка"));
            QCOMPARE(s.flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
        } else {
            QCOMPARE(s.kind, msgbox::Kind::Simple);
        }
    }
    if (opened) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ws.file("opened")), 5000);
        // The opener runs on its own, so both its file and the file's full content are polled.
        QTRY_COMPARE_WITH_TIMEOUT(ws.readBytes("opened"), documentPath.toUtf8() + "\n", 5000);
    } else {
        QVERIFY(!QFile::exists(ws.file("opened")));
    }
}

void TestMainFormCommands::outsideEditor()
{
    Workspace ws;
    writeBuyerIni(ws);
    TMainForm form;
    // The editor and folder are written after construction. The command reads them when it runs.
    TIniFile(IniPath).WriteString("Docs", "Editor", "no-such-editor -r");
    TIniFile(IniPath).WriteString("Docs", "LocalDocDir", ".\\Doc\\");
    // An empty file answer acts as Cancel: no editor runs and no box appears. The dialog still
    // starts at LocalDocDir, converted by NativePath.
    dialogs::QueueFileAnswer(QString());
    form.DocsShowItem->trigger();
    QCOMPARE(dialogs::Executed(), QStringList{"TOpenDialog"});
    QCOMPARE(form.OpenDialog1.InitialDir, NativePath(".\\Doc\\"));
    QVERIFY(msgbox::TakeShown().isEmpty());

    const QString file = ws.file("Doc/00012d001.txt");
    dialogs::QueueFileAnswer(file);
    form.DocsShowItem->trigger();
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, msgbox::Kind::Simple);
    // The error quotes the editor setting with the chosen file appended after a space. The file
    // does not have to exist.
    QCOMPARE(shown[0].text, "Ошибка #2 при выполнении команды \"no-such-editor -r " + file + "\"");
}

void TestMainFormCommands::outsideEditorGetsTheFileAsOneArgument()
{
    Workspace ws;
    // an absolute path: programs are never taken from the current folder
    writeBuyerIni(ws, {"[Docs]", "Editor=" + ws.file("record.sh") + " --view"});
    // The script prints each argument followed by "|", then renames the output so the test never
    // reads a partial file.
    ws.writeBytes("record.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > args.tmp\nmv args.tmp args.txt\n");
    QFile::setPermissions(ws.file("record.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TMainForm form;
    // A name with spaces and quotes must reach the editor whole, as the one argument after --view.
    const QString file = ws.file("Doc/накладная \"1\" от 5.txt");
    dialogs::QueueFileAnswer(file);
    form.DocsShowItem->trigger();
    QVERIFY(msgbox::TakeShown().isEmpty());
    QTRY_VERIFY(QFile::exists(ws.file("args.txt")));
    QCOMPARE(QString::fromUtf8(ws.readBytes("args.txt")), "--view|" + file + "|");
}

void TestMainFormCommands::aboutBox()
{
    Workspace ws;
    writeBuyerIni(ws, {"[Letter]", "Email3=help@example.ru"});
    TMainForm form;
    QStringList seen;
    // The handler records the box's four texts and checks that the global AboutBox points to this
    // box while it is shown.
    dialogs::SetHandler("TAboutBox", [&](QDialog* d) {
        auto* box = static_cast<TAboutBox*>(d);
        seen << box->windowTitle() << box->Version->text() << box->Phone->text() << box->Email->text();
        if (AboutBox != box)
            seen << "global not set";
        return int(QDialog::Accepted);
    });
    form.HelpAboutItem->trigger();
    // The e-mail line comes from [Letter] Email3.
    QCOMPARE(seen, QStringList({"О программе", "Версия 4.1.0.7", "Тел./факс : (812) 555-01-47",
                                "E-mail : help@example.ru"}));
    // The global is reset to null once the box closes.
    QCOMPARE(AboutBox, static_cast<TAboutBox*>(nullptr));
}

PELMAR_TEST_MAIN(TestMainFormCommands)
#include "tst_mainform_commands.moc"
