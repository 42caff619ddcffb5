// The dial-up phonebook: entry names, the entry dialogs and the texts of
// error codes (the phonebook's own and the dial library's).

#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/rasclient.h"
#include "platform/rasentrydlg.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLineEdit>

using pelmartest::Workspace;

class TestRasClient : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void entryName_data();
    void entryName();
    void entryDialogs_data();
    void entryDialogs();
    void errorString_data();
    void errorString();
};

void TestRasClient::entryName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("free") << "Zerengal" << 0;
    QTest::newRow("in the phonebook, other letter case") << "OLD" << 183;
    QTest::newRow("empty") << "" << 123;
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
    QTest::addColumn<QString>("book"); // the phonebook afterwards, "name:device:number;..."
    QTest::newRow("new entry saved") << "create" << "Zerengal" << 0 << QStringList()
                                     << "Old:/dev/ttyS0:1;Zerengal:/dev/ttyUSB0:555";
    QTest::newRow("new entry under a name in use: asked again, then cancelled")
        << "create" << "old" << 0 << QStringList{"Соединение old уже существует"} << "Old:/dev/ttyS0:1";
    QTest::newRow("new entry without a name: asked again")
        << "create" << "" << 0 << QStringList{"Недопустимое название соединения"} << "Old:/dev/ttyS0:1";
    QTest::newRow("existing entry edited") << "edit" << "Old" << 0 << QStringList() << "Old:/dev/ttyUSB0:555";
    QTest::newRow("missing entry") << "edit" << "Zerengal" << 259 << QStringList() << "Old:/dev/ttyS0:1";
}

void TestRasClient::entryDialogs()
{
    QFETCH(QString, action);
    QFETCH(QString, typedName);
    QFETCH(int, code);
    QFETCH(QStringList, messages);
    QFETCH(QString, book);
    Workspace ws;
    ws.writeText("phonebook.ini", "[Old]\nDevice=/dev/ttyS0\nPhoneNumber=1\n");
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
    const TIniFile ini(CRasClient::PhonebookPath());
    QStringList entries;
    for (const QString& section : ini.ReadSections())
        entries << section + ":" + ini.ReadString(section, "Device", "") + ":"
                       + ini.ReadString(section, "PhoneNumber", "");
    QCOMPARE(entries.join(';'), book);
}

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
