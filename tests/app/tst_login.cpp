// Login with the administrator and operator passwords, the unblock key, and
// the new-password dialog.

#include "app/mainform.h"
#include "app/newpassworddlg.h"
#include "app/passworddlg.h"
#include "app/unblockcode.h"
#include "app/unblockdlg.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "settings/scrambler.h"
#include "settings/workspacefiles.h"
#include "testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using pelmartest::Workspace;

namespace {

// How the password dialog is answered in a login row; the unblock actions reach the unblock dialog
// from inside the password dialog, so both handlers run one within the other.
enum Action {
    TypePassword,         // type the password, press "Ввод"
    CancelDialog,         // close with "Отмена"
    UnblockCancelled,     // click the picture, cancel the unblock, then type
    UnblockCorrectKey,    // "Забыли пароль ?" and the supplier's key
    UnblockWrongKey,      // "Забыли пароль ?" and a key that does not fit
    UnblockBlankThenType, // the unblock closed with OK and no key, then type
};

// An enrolled workspace: the login tests need buyer and customer entries as well as the program
// folder.
void writeEnrolledIni(const Workspace& ws)
{
    ws.writeIni({"[Update]", "MainDir=" + ProgramFolder(), "[Client]", "Buyer=77;Аптека;", "Customer=12;"});
}

// A null string leaves its key out of the ini; an empty one stores the scrambled empty password,
// so "none" and "" are different rows.
void storePasswords(const QString& admin, const QString& user)
{
    TIniFile ini(IniPath);
    if (!admin.isNull())
        ini.WriteString("Pass", "Admin", ScramblePassword(admin));
    if (!user.isNull())
        ini.WriteString("Pass", "User", ScramblePassword(user));
}

} // namespace

// Lets Action be a column type in the login table.
Q_DECLARE_METATYPE(Action)

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void login_data();
    void login();
    void settingsCommandAsksForPassword();
    void unblockDialog();
    void newPasswordButton_data();
    void newPasswordButton();
    void newPasswordTakesStorableCharacters();
    void newPasswordOk_data();
    void newPasswordOk();
};

// In every refused row isAdmin is true, the rights the form had before login, since a new form
// starts as administrator.
void TestLogin::login_data()
{
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QString>("user");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("isAdmin");

    const QString none;
    // With no administrator password nobody is asked and full rights stay, even with an operator
    // password set.
    QTest::newRow("no administrator password, operator password set")
        << none << "oper" << TypePassword << "" << false << false << true;
    QTest::newRow("administrator password stored empty") << "" << none << TypePassword << "" << false << false << true;
    // With no operator password an empty entry is taken as the operator, while any other wrong
    // text is refused.
    QTest::newRow("no operator password, empty entry") << "boss" << none << TypePassword << "" << true << false << false;
    QTest::newRow("no operator password, wrong entry") << "boss" << none << TypePassword << "guess" << true << true << true;
    QTest::newRow("administrator") << "boss" << "oper" << TypePassword << "boss" << true << false << true;
    QTest::newRow("operator") << "boss" << "oper" << TypePassword << "oper" << true << false << false;
    QTest::newRow("operator password set, empty entry") << "boss" << "oper" << TypePassword << "" << true << true << true;
    // "Boss" is stored and "boss" typed: letter case counts, and the entry matches neither
    // password.
    QTest::newRow("letter case counts") << "Boss" << "oper" << TypePassword << "boss" << true << true << true;
    QTest::newRow("same text for both gives administrator")
        << "same" << "same" << TypePassword << "same" << true << false << true;
    QTest::newRow("Cyrillic password") << "Пароль" << none << TypePassword << "Пароль" << true << false << true;
    // Twenty-five characters, to check that the comparison uses the whole password.
    QTest::newRow("password longer than 19 characters")
        << "abcdefghijklmnopqrstuvwxy" << none << TypePassword << "abcdefghijklmnopqrstuvwxy" << true << false << true;
    QTest::newRow("cancel") << "boss" << none << CancelDialog << "boss" << true << true << true;
    QTest::newRow("unblock cancelled, password compared")
        << "boss" << "oper" << UnblockCancelled << "boss" << true << false << true;
    QTest::newRow("correct key") << "boss" << "oper" << UnblockCorrectKey << "" << true << false << false;
    QTest::newRow("wrong key") << "boss" << "oper" << UnblockWrongKey << "" << true << true << true;
    QTest::newRow("blank key, then the right password")
        << "boss" << "oper" << UnblockBlankThenType << "boss" << true << true << true;
}

void TestLogin::login()
{
    QFETCH(QString, admin);
    QFETCH(QString, user);
    QFETCH(Action, action);
    QFETCH(QString, typed);
    QFETCH(bool, asked);
    QFETCH(bool, refused);
    QFETCH(bool, isAdmin);

    Workspace ws;
    writeEnrolledIni(ws);
    TMainForm form;
    QVERIFY(form.FAdmin); // no password at start: full rights
    storePasswords(admin, user);
    // Taken after the passwords are stored, so the final comparison proves that login itself
    // writes nothing to the ini.
    const QByteArray iniBefore = ws.readBytes("Pelmar.ini");

    // Set when the password dialog already has an Accepted result as the unblock dialog returns,
    // before this handler answers.
    bool closedByUnblock = false;
    bool globalSet = false;
    // Plays the user at the password dialog: each action fills in or clicks, then returns the
    // result the dialog would close with.
    dialogs::SetHandler("TPasswordDlg", [&](QDialog* d) -> int {
        auto* dlg = static_cast<TPasswordDlg*>(d);
        globalSet = PasswordDlg == dlg;
        switch (action) {
        case TypePassword:
            dlg->Password->setText(typed);
            return int(QDialog::Accepted);
        case CancelDialog:
            dlg->Password->setText(typed);
            return int(QDialog::Rejected);
        case UnblockCancelled:
            dialogs::QueueHandler("TUnBlockDlg", [](QDialog*) { return int(QDialog::Rejected); });
            // The picture opens the same unblock dialog as "Забыли пароль ?".
            QTest::mouseClick(dlg->Image1, Qt::LeftButton);
            closedByUnblock = dlg->result() == QDialog::Accepted;
            dlg->Password->setText(typed);
            return int(QDialog::Accepted);
        case UnblockBlankThenType:
            dialogs::QueueHandler("TUnBlockDlg", [](QDialog*) { return int(QDialog::Accepted); });
            dlg->btnPass->click();
            closedByUnblock = dlg->result() == QDialog::Accepted;
            dlg->Password->setText(typed);
            return int(QDialog::Accepted);
        case UnblockCorrectKey:
        case UnblockWrongKey: {
            const bool right = action == UnblockCorrectKey;
            dialogs::QueueHandler("TUnBlockDlg", [right](QDialog* u) {
                auto* ub = static_cast<TUnBlockDlg*>(u);
                // The right key comes from the challenge the dialog shows; "0000-0000" stands for
                // any key that does not fit.
                const QString key = right ? UnblockKeyForCode(ub->editCod->text()) : QString("0000-0000");
                // The key field takes digits and puts the dash in itself, as unblockDialog shows.
                QTest::keyClicks(ub->editKey, QString(key).remove('-'));
                return int(QDialog::Accepted);
            });
            dlg->btnPass->click();
            closedByUnblock = dlg->result() == QDialog::Accepted;
            // The answer is whatever the unblock left the password dialog with, not a typed
            // password.
            return dlg->result();
        }
        }
        // Any action outside the switch closes the dialog as cancelled.
        return int(QDialog::Rejected);
    });

    QCOMPARE(form.LoginFailed(), refused);
    QCOMPARE(form.LoginWasRefused(), refused);
    // Executed() lists the dialog classes that were run, so a row with asked false proves that no
    // dialog opened.
    QCOMPARE(dialogs::Executed().contains("TPasswordDlg"), asked);
    QCOMPARE(form.FAdmin, isAdmin);
    QCOMPARE(globalSet, asked);
    QCOMPARE(PasswordDlg, static_cast<TPasswordDlg*>(nullptr));
    // A typed key closes the password dialog at once; a blank one does not.
    QCOMPARE(closedByUnblock, action == UnblockCorrectKey || action == UnblockWrongKey);
    // Nothing is shown and the stored passwords stay.
    QVERIFY(msgbox::TakeShown().isEmpty());
    QCOMPARE(ws.readBytes("Pelmar.ini"), iniBefore);
}

// Once the administrator password is stored, the settings command asks for it first. A cancel
// refuses the login and opens nothing else, so only the password dialog is run.
void TestLogin::settingsCommandAsksForPassword()
{
    Workspace ws;
    writeEnrolledIni(ws);
    TMainForm form;
    storePasswords("boss", QString());
    dialogs::QueueHandler("TPasswordDlg", [](QDialog*) { return int(QDialog::Rejected); });
    form.SettingItem->trigger();
    QCOMPARE(dialogs::Executed(), QStringList{"TPasswordDlg"});
    QVERIFY(form.LoginWasRefused());
}

void TestLogin::unblockDialog()
{
    Workspace ws;
    TUnBlockDlg dlg;
    QCOMPARE(dlg.windowTitle(), QString("Разблокировка"));
    // The challenge is four groups of four digits, shown read-only.
    QVERIFY(QRegularExpression("^\\d{4}-\\d{4}-\\d{4}-\\d{4}$").match(dlg.editCod->text()).hasMatch());
    QVERIFY(dlg.editCod->isReadOnly());
    // The empty mask: two groups of four blanks joined by a dash.
    QCOMPARE(dlg.KeyText(), QString("    -    "));
    dlg.editKey->setFocus();
    // The letter is dropped: 1, 2 and 3 fill the first group and a blank stays, which gives "123 -
    // ".
    QTest::keyClicks(dlg.editKey, "12a3");
    QCOMPARE(dlg.KeyText(), QString("123 -    "));
    // Five more digits: the first fills the group and the other four the second, which gives
    // "1234-5678".
    QTest::keyClicks(dlg.editKey, "45678");
    QCOMPARE(dlg.KeyText(), QString("1234-5678"));
    QCOMPARE(dlg.editKey->toolTip(), QString("Введите ключ, полученный от поставщика"));

    // Each dialog makes a new challenge.
    QSet<QString> codes;
    // Five dialogs need only two different challenges to pass; the test does not ask that all five
    // differ.
    for (int i = 0; i < 5; ++i)
        codes << TUnBlockDlg().editCod->text();
    QVERIFY(codes.size() > 1);
}

void TestLogin::newPasswordButton_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("enabled");
    // OK stays enabled when both fields are empty or both are filled, even when they differ,
    // because a mismatch is reported on click (newPasswordOk).
    QTest::newRow("both empty") << "" << "" << true;
    QTest::newRow("only the password") << "abc" << "" << false;
    QTest::newRow("only the confirmation") << "" << "abc" << false;
    QTest::newRow("both filled, different") << "abc" << "abd" << true;
}

void TestLogin::newPasswordButton()
{
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(bool, enabled);
    TNewPasswordDlg dlg;
    QCOMPARE(dlg.windowTitle(), QString("Новый пароль"));
    QVERIFY(dlg.OKBtn->isEnabled());
    dlg.Password->setText(password);
    dlg.Confirm->setText(confirm);
    QCOMPARE(dlg.OKBtn->isEnabled(), enabled);
    // Clearing both fields must enable OK again.
    dlg.Password->clear();
    dlg.Confirm->clear();
    QVERIFY(dlg.OKBtn->isEnabled());
}

void TestLogin::newPasswordTakesStorableCharacters()
{
    TNewPasswordDlg dlg;
    for (QLineEdit* edit : {dlg.Password, dlg.Confirm}) {
        // A Cyrillic letter, a CJK character, a digit and a character outside the BMP; only "П"
        // and "1" are held by the stored form.
        for (const QString& ch : {QString("П"), QString::fromUtf8("\u4e2d"), QString("1"), QString::fromUtf8("\U0001F600")})
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, ch, Qt::NoModifier);
        // what the stored form cannot hold is never typed in
        QCOMPARE(edit->text(), QString("П1"));
    }
}

void TestLogin::newPasswordOk_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("accepted");
    // The two passwords must match in letter case: "Новый1" and "новый1" are refused.
    QTest::newRow("equal") << "Новый1" << "Новый1" << true;
    QTest::newRow("both emptied: the password is removed") << "" << "" << true;
    QTest::newRow("different") << "Новый1" << "новый1" << false;
}

void TestLogin::newPasswordOk()
{
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(bool, accepted);
    TNewPasswordDlg dlg;
    dlg.Password->setText(password);
    dlg.Confirm->setText(confirm);
    dlg.OKBtn->click();
    QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    if (accepted) {
        QVERIFY(shown.isEmpty());
        // An accepted dialog leaves the typed password in its field.
        QCOMPARE(dlg.Password->text(), password);
    } else {
        // A mismatch shows exactly one message, with OK only, and the dialog stays open.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString("Повторите попытку."));
        QCOMPARE(shown[0].caption, QString("Ошибка"));
        QCOMPARE(shown[0].flags, msgbox::MB_OK);
    }
}

PELMAR_TEST_MAIN(TestLogin)
#include "tst_login.moc"
