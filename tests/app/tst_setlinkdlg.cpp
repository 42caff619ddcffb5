// The choice of the road at enrolment: the number composed from the
// prefixes, and what OK writes and opens: the phonebook's new-entry dialog,
// or nothing for the Internet; never an entry tool, which would take the
// password on its command line.

#include "app/setlinkdlg.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/radiogroup.h"
#include "platform/rasclient.h"
#include "platform/rasentrydlg.h"
#include "settings/scrambler.h"
#include "settings/workspacefiles.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

using pelmartest::Workspace;

namespace {

// Returned for a missing key, so a key that was never written is told apart from one written
// empty.
const QString kAbsent = "<absent>";

// Reads one key of any INI file, the program's own or the phonebook, returning kAbsent when the
// key is missing.
QString iniValue(const QString& file, const QString& section, const QString& key)
{
    return TIniFile(file).ReadString(section, key, kAbsent);
}

} // namespace

class TestSetLinkDlg : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void opening();
    void number_data();
    void number();
    void ok_data();
    void ok();
};

void TestSetLinkDlg::opening()
{
    Workspace ws;
    // The password is stored scrambled, and the dialog must show it unscrambled in a password
    // field. Pulse=0 selects button 0 of the tone/pulse group.
    ws.writeIni({"[Dialup]", "User=dialer", "Password=" + ScramblePassword("dialpass"), "Phone=555", "Pulse=0"});
    TSetLinkDlg dlg;
    QCOMPARE(dlg.windowTitle(), QString("Регистрация. Шаг 2-ой"));
    // Index 1 is the modem road, the one the dialog opens on here.
    QCOMPARE(dlg.rgInet->ItemIndex(), 1);
    // The phonebook entry's name is fixed and cannot be edited.
    QCOMPARE(dlg.EditEntry->text(), QString("Zerengal"));
    QVERIFY(dlg.EditEntry->isReadOnly());
    QCOMPARE(dlg.editUserDialup->text(), QString("dialer"));
    QCOMPARE(dlg.editPassDialup->text(), QString("dialpass"));
    QCOMPARE(dlg.editPassDialup->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.EditPhone1->text(), QString("555"));
    QCOMPARE(dlg.rgTonePulse->ItemIndex(), 0);
    // the Internet leaves nothing of the modem to fill
    dlg.rgInet->SetItemIndex(0);
    // Each modem control is disabled on the Internet road, and going back to index 1 enables the
    // number fields again.
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.groupBoxModem, dlg.EditPhone1, dlg.editATS, dlg.rgTonePulse})
        QVERIFY(!w->isEnabled());
    dlg.rgInet->SetItemIndex(1);
    QVERIFY(dlg.EditPhone1->isEnabled() && dlg.editATS->isEnabled());
}

void TestSetLinkDlg::number_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("prefixes"); // office, long distance, city
    QTest::addColumn<QString>("waits");        // the ticked boxes, "123"
    QTest::addColumn<QString>("number");
    // Composition: office prefix "9", a W for box 1, long-distance prefix "8", a W for box 2, city
    // code "123", then the stored "555", giving "9W8W123555".
    QTest::newRow("all prefixes, two waits") << "555" << QStringList{"9", "8", "123"} << "12" << "9W8W123555";
    // Box 2 adds its W even though the long-distance prefix is empty, so the result is "W555".
    QTest::newRow("a wait without its prefix") << "555" << QStringList{"", "", ""} << "2" << "W555";
    QTest::newRow("city code only") << "555" << QStringList{"", "", "495"} << "" << "495555";
    // The stored 34 digits are cut to 31 before the prefix "9" goes in front, giving 32 characters
    // in all.
    QTest::newRow("a stored number over 31 characters serves cut")
        << "1234567890123456789012345678901234" << QStringList{"9", "", ""} << ""
        << "91234567890123456789012345678901";
}

void TestSetLinkDlg::number()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, prefixes);
    QFETCH(QString, waits);
    QFETCH(QString, number);
    Workspace ws;
    ws.writeIni({"[Dialup]", "Phone=" + stored});
    TSetLinkDlg dlg;
    // The number is rebuilt from the stored Phone, not from the field, so "777" disappears.
    dlg.EditPhone1->setText("777"); // typed by hand: lost on the next prefix
    dlg.editATS->setText(prefixes[0]);
    dlg.editMejGor->setText(prefixes[1]);
    dlg.editCity->setText(prefixes[2]);
    dlg.cbBeep1->setChecked(waits.contains('1'));
    dlg.cbBeep2->setChecked(waits.contains('2'));
    dlg.cbBeep3->setChecked(waits.contains('3'));
    // Calls the change handler, rebuilding the number as if a prefix field had been edited.
    dlg.editATSChange();
    QCOMPARE(dlg.EditPhone1->text(), number);
}

void TestSetLinkDlg::ok_data()
{
    QTest::addColumn<int>("road");        // 0 Интернет, 1 Модем
    QTest::addColumn<QString>("situation"); // "entry", "noentry", "refused", "tool"
    QTest::addColumn<QString>("phone");   // [Dialup] Phone afterwards
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("device"); // the entry's device in the phonebook afterwards

    // On the Internet road, OK writes no Phone and creates no phonebook entry.
    QTest::newRow("Internet: nothing written, no entry")
        << 0 << "noentry" << kAbsent << QStringList() << "" << kAbsent;
    // An existing entry keeps its device /dev/ttyS1. Only the number is written, and no dialog
    // opens.
    QTest::newRow("the entry exists: only the number stored")
        << 1 << "entry" << "9W555" << QStringList() << "" << "/dev/ttyS1";
    // Without an entry, the new-entry dialog runs; the handler below selects /dev/ttyUSB0 as its
    // device.
    QTest::newRow("no entry: the new-entry dialog makes it")
        << 1 << "noentry" << "9W555" << QStringList{"TRasEntryDlg"} << "" << "/dev/ttyUSB0";
    // A queued error code makes the new-entry dialog fail before it is recorded as run. Its error
    // is shown, no entry appears, and Phone is stored all the same.
    QTest::newRow("new-entry dialog fails: its error shown, the number stored")
        << 1 << "refused" << "9W555" << QStringList() << "Не удается открыть файл телефонной книги. (ошибка : 621)"
        << kAbsent;
    // Executable files named like an entry tool lie in the workspace. The outcome must match the
    // no-entry case: the dialog makes the entry, and no tool is run.
    QTest::newRow("an entry tool is not started, the password goes on no command line")
        << 1 << "tool" << "9W555" << QStringList{"TRasEntryDlg"} << "" << "/dev/ttyUSB0";
}

void TestSetLinkDlg::ok()
{
    QFETCH(int, road);
    QFETCH(QString, situation);
    QFETCH(QString, phone);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, message);
    QFETCH(QString, device);
    Workspace ws;
    // The password holds a blank, so it would be split if it were placed on a command line.
    ws.writeIni({"[Dialup]", "User=dialer", "Password=" + ScramblePassword("dial pass")});
    if (situation == "entry")
        ws.writeText("phonebook.ini", "[Zerengal]\nDevice=/dev/ttyS1\nPhoneNumber=\n");
    if (situation == "refused")
        QueueRasDialogResult(CRasClient::kErrorCannotOpenPhonebook);
    // An entry tool in the program's folder, under both its names.
    if (situation == "tool")
        for (const QString tool : {"Konbrel", "Konbrel.exe"}) {
            // If run, the script would write its own name and arguments to konbrel.args; if that
            // file is missing, the script never ran.
            ws.writeBytes(tool, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do echo \"$a\"; done > konbrel.args\n");
            QFile::setPermissions(ws.file(tool), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    // Answers for the user: instead of showing the new-entry dialog, the handler selects a device,
    // presses OK and returns the dialog's result.
    dialogs::SetHandler("TRasEntryDlg", [](QDialog* d) {
        auto* dlg = static_cast<TRasEntryDlg*>(d);
        dlg->cbDevice->setCurrentText("/dev/ttyUSB0");
        dlg->OKBtnClick();
        return dlg->result();
    });

    TSetLinkDlg dlg;
    dlg.rgInet->SetItemIndex(road);
    dlg.editATS->setText("9");
    dlg.cbBeep1->setChecked(true);
    // Appending "555" to what the field holds after the prefix and the ticked box gives the
    // expected "9W555".
    dlg.EditPhone1->setText(dlg.EditPhone1->text() + "555");
    dlg.OKBtnClick();

    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Phone is absent on the Internet road and "9W555" on every modem road, even when the
    // new-entry dialog failed.
    QCOMPARE(iniValue(IniPath, "Dialup", "Phone"), phone);
    QCOMPARE(dialogs::Executed(), dialogs);
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(shown[0].text, message);
    QCOMPARE(iniValue(CRasClient::PhonebookPath(), "Zerengal", "Device"), device);
    // A newly made entry gets the composed number as well.
    if (situation == "noentry" && road == 1)
        QCOMPARE(iniValue(CRasClient::PhonebookPath(), "Zerengal", "PhoneNumber"), QString("9W555"));
    if (situation == "tool") {
        // Waits so that a tool started in the background would have had time to write its file.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(ws.file("konbrel.args")));
    }
}

PELMAR_TEST_MAIN(TestSetLinkDlg)
#include "tst_setlinkdlg.moc"
