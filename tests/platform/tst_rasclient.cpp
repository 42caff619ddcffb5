// The dial-up phonebook: entry names, the entry dialogs with this machine's
// modems, and the texts of error codes (the phonebook's own and the dial
// library's).

#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/rasclient.h"
#include "platform/rasentrydlg.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLineEdit>

using pelmartest::Workspace;

// CRasClient is tested against a phonebook.ini written in a fresh Workspace. Entry dialogs are
// driven by a handler registered with dialogs::SetHandler, and message texts are collected through
// msgbox::TakeShown.
class TestRasClient : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void entryName_data();
    void entryName();
    void entryDialogs_data();
    void entryDialogs();
    void modemDevices();
    void errorString_data();
    void errorString();
};

// 0 means the name is free; 183 is returned for a name already in the phonebook, compared without
// letter case ("OLD" against "[Old]"); 123 is returned for every malformed name.
void TestRasClient::entryName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("free") << "Zerengal" << 0;
    QTest::newRow("in the phonebook, other letter case") << "OLD" << 183;
    QTest::newRow("empty") << "" << 123;
    // A "]" inside the name would close the INI section header early.
    QTest::newRow("a bracket would break the phonebook") << "a]b" << 123;
    QTest::newRow("blank at the end") << "Zerengal " << 123;
    QTest::newRow("not in Windows-1251") << "名前" << 123;
}

void TestRasClient::entryName()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    Workspace ws;
    ws.writeText("phonebook.ini", "[Old]\nDevice=/dev/ttyS0\n");
    QCOMPARE(CRasClient().ValidateEntryName(name), code);
}

void TestRasClient::entryDialogs_data()
{
    QTest::addColumn<QString>("action");   // "create" or "edit"
    QTest::addColumn<QString>("typedName"); // for a new entry
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("messages");
    // Sections are joined with ";" in file order, each as name, Device, Speed and PhoneNumber
    // separated by ":".
    QTest::addColumn<QString>("book"); // the phonebook afterwards, "name:device:speed:number;..."
    const QString old = "Old:/dev/ttyS0:14400:1";
    QTest::newRow("new entry saved, at the usual speed")
        << "create" << "Zerengal" << 0 << QStringList() << old + ";Zerengal:/dev/ttyUSB0:115200:555";
    // "old" collides with "[Old]", so OK leaves the dialog open and the handler rejects it.
    // CreateEntry still returns 0, and the book is unchanged.
    QTest::newRow("new entry under a name in use: asked again, then cancelled")
        << "create" << "old" << 0 << QStringList{"Соединение old уже существует"} << old;
    QTest::newRow("new entry without a name: asked again")
        << "create" << "" << 0 << QStringList{"Недопустимое название соединения"} << old;
    // The edited entry keeps Speed 14400, while a new entry gets 115200.
    QTest::newRow("existing entry edited: its odd speed kept")
        << "edit" << "Old" << 0 << QStringList() << "Old:/dev/ttyUSB0:14400:555";
    // For a name absent from the phonebook, EditEntry returns 259 and the book stays as it was.
    QTest::newRow("missing entry") << "edit" << "Zerengal" << 259 << QStringList() << old;
}

void TestRasClient::entryDialogs()
{
    QFETCH(QString, action);
    QFETCH(QString, typedName);
    QFETCH(int, code);
    QFETCH(QStringList, messages);
    QFETCH(QString, book);
    Workspace ws;
    ws.writeText("phonebook.ini", "[Old]\nDevice=/dev/ttyS0\nSpeed=14400\nPhoneNumber=1\n");
    // The handler fills the fields and presses OK itself. The name is typed only when its field is
    // editable, which is not the case when an entry is being edited.
    dialogs::SetHandler("TRasEntryDlg", [typedName](QDialog* d) {
        auto* dlg = static_cast<TRasEntryDlg*>(d);
        if (!dlg->editName->isReadOnly())
            dlg->editName->setText(typedName);
        dlg->cbDevice->setCurrentText("/dev/ttyUSB0");
        dlg->editPhone->setText("555");
        dlg->OKBtnClick();
        // a refused name leaves the dialog open; the user gives up
        return dlg->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    CRasClient ras;
    QCOMPARE(action == "create" ? ras.CreateEntry() : ras.EditEntry(typedName), code);
    QStringList shown;
    for (const msgbox::Shown& s : msgbox::TakeShown())
        shown << s.text;
    QCOMPARE(shown, messages);
    // The phonebook is read back from the path CRasClient itself uses.
    const TIniFile ini(CRasClient::PhonebookPath());
    QStringList entries;
    for (const QString& section : ini.ReadSections())
        entries << section + ":" + ini.ReadString(section, "Device", "") + ":" + ini.ReadString(section, "Speed", "")
                       + ":" + ini.ReadString(section, "PhoneNumber", "");
    QCOMPARE(entries.join(';'), book);
}

// A fake sysfs and /dev tree is built under a temporary root. ttyUSB1 has no device folder and
// ttyS1 has type 0, so neither is listed. ttyS0 and ttyS10 (type 4) are listed as COM1 and COM11.
// ttyACM0 takes its description from its by-id link name, and the order is USB, then ACM, then
// serial.
void TestRasClient::modemDevices()
{
    // ports with and without hardware, a stale USB port, a named USB modem
    QTemporaryDir root;
    const QString sys = root.filePath("sys/class/tty/");
    const QString dev = root.filePath("dev/");
    for (const QString name : {"ttyS0", "ttyS1", "ttyS10", "ttyUSB0", "ttyUSB1", "ttyACM0"}) {
        pelmartest::writeFile(dev + name, QByteArray());
        QDir().mkpath(sys + name);
        if (name != "ttyUSB1")
            QDir().mkpath(sys + name + "/device");
    }
    pelmartest::writeFile(sys + "ttyS0/type", "4\n");
    pelmartest::writeFile(sys + "ttyS1/type", "0\n");
    pelmartest::writeFile(sys + "ttyS10/type", "4\n");
    QDir().mkpath(dev + "serial/by-id");
    QVERIFY(QFile::link("../../ttyACM0", dev + "serial/by-id/usb-Acme_56K_Modem_0042-if00"));

    QStringList listed;
    for (const ModemDevice& d : ListModemDevices(root.filePath("sys"), root.filePath("dev")))
        listed << d.path.mid(dev.size()) + "|" + d.description;
    QCOMPARE(listed, QStringList({"ttyUSB0|", "ttyACM0|Acme 56K Modem 0042", "ttyS0|COM1", "ttyS10|COM11"}));

    // a line of the chooser stands for its device
    TRasEntryDlg dlg(false);
    // The item's visible text differs from its data, which holds the device path.
    dlg.cbDevice->addItem("/dev/ttyACM7 (Acme 56K Modem)", "/dev/ttyACM7");
    // SetDevice selects the item whose data is the path, so the descriptive text is shown while
    // DeviceName returns the bare path.
    dlg.SetDevice("/dev/ttyACM7");
    QCOMPARE(dlg.cbDevice->currentText(), QString("/dev/ttyACM7 (Acme 56K Modem)"));
    QCOMPARE(dlg.DeviceName(), QString("/dev/ttyACM7"));
    // A path in no item is still returned by DeviceName.
    dlg.SetDevice("/dev/ttyUSB9");
    QCOMPARE(dlg.DeviceName(), QString("/dev/ttyUSB9"));
}

// A known code returns 0 and its text, whether the text is the phonebook's own or the dial
// library's. Code 0 and an unknown code return different nonzero results with the same fallback
// text.
void TestRasClient::errorString_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("the phonebook's own") << 624 << 0 << "Не удается записать файл телефонной книги.";
    QTest::newRow("a dial error: the dial library's text") << 676 << 0 << "Линия занята.";
    QTest::newRow("code 0") << 0 << 804 << "Fail to get error string";
    QTest::newRow("no text anywhere") << 259 << 87 << "Fail to get error string";
}

void TestRasClient::errorString()
{
    QFETCH(int, code);
    QFETCH(int, result);
    QFETCH(QString, text);
    QString out;
    QCOMPARE(CRasClient().GetErrorString(code, 0, out), result);
    QCOMPARE(out, text);
}

PELMAR_TEST_MAIN(TestRasClient)
#include "tst_rasclient.moc"
