// The fields of the letter and the e-mail, whose text is stored or sent in
// Windows-1251, take no character the code page has not, whether it is
// typed or pasted, and take every one it has. (The settings dialog's fields
// are checked with that dialog.)

#include "exchange/formsendmail.h"
#include "exchange/letterdlg.h"
#include "testsupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <memory>

using pelmartest::Workspace;

namespace {

QString textOf(QWidget* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text();
    return static_cast<QPlainTextEdit*>(field)->toPlainText();
}

} // namespace

class TestCp1251Fields : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void onlyStorableCharacters_data();
    void onlyStorableCharacters();
};

using MakeDialog = std::function<QDialog*()>;
Q_DECLARE_METATYPE(MakeDialog)

void TestCp1251Fields::onlyStorableCharacters_data()
{
    QTest::addColumn<MakeDialog>("make");
    QTest::addColumn<QString>("field");

    const MakeDialog letter = [] { return new TFormLetter; };
    const MakeDialog mail = [] { return new TFormSendMail; };
    QTest::newRow("letter subject") << letter << "editTopic";
    QTest::newRow("letter text") << letter << "memoText";
    QTest::newRow("e-mail subject") << mail << "Edit7";
    QTest::newRow("e-mail text") << mail << "Memo1";
}

void TestCp1251Fields::onlyStorableCharacters()
{
    QFETCH(MakeDialog, make);
    QFETCH(QString, field);
    Workspace ws;
    ws.writeIni({"[Client]", "Customer=123;"});
    std::unique_ptr<QDialog> dialog(make());
    auto* w = dialog->findChild<QWidget*>(field);
    QVERIFY(w);
    QMetaObject::invokeMethod(w, "clear");

    // Greek alpha and the multiplication sign have no code; the rest have.
    for (const QChar ch : QString("Aα×б №—"))
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QCOMPARE(textOf(w), QString("Aб №—"));
    QGuiApplication::clipboard()->setText("2×2");
    QMetaObject::invokeMethod(w, "paste");
    QCOMPARE(textOf(w), QString("Aб №—"));
    QGuiApplication::clipboard()->setText("«ок»");
    QMetaObject::invokeMethod(w, "paste");
    QCOMPARE(textOf(w), QString("Aб №—«ок»"));
}

PELMAR_TEST_MAIN(TestCp1251Fields)
#include "tst_cp1251fields.moc"
