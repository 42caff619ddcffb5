// The message boxes as the user meets them: Escape and the window's close
// button on a box that leaves a way out and on one that asks for a choice;
// a short text under a long caption, and a short one under a short caption.

#include "platform/msgbox.h"
#include "testsupport.h"
#include "textfit.h"

#include <QPushButton>
#include <QMessageBox>
#include <QTimer>

class TestMsgBox : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }
    void cleanup() { msgbox::SetTestMode(true); }

    void escapeAndClose_data();
    void escapeAndClose();
    void captionWhole_data();
    void captionWhole();
};

void TestMsgBox::escapeAndClose_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("escape"); // else the close button
    QTest::addColumn<bool>("stays");
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes/No: Escape does nothing") << msgbox::MB_YESNO << true << true << msgbox::IDYES;
    QTest::newRow("Yes/No: the close button does nothing") << msgbox::MB_YESNO << false << true << msgbox::IDYES;
    QTest::newRow("OK/Cancel: Escape cancels") << msgbox::MB_OKCANCEL << true << false << msgbox::IDCANCEL;
    QTest::newRow("OK/Cancel: the close button cancels") << msgbox::MB_OKCANCEL << false << false << msgbox::IDCANCEL;
}

void TestMsgBox::escapeAndClose()
{
    QFETCH(int, buttons);
    QFETCH(bool, escape);
    QFETCH(bool, stays);
    QFETCH(int, answer);
    msgbox::SetTestMode(false);
    bool stayed = false;
    // The checks see this function's locals: a check still pending when the
    // box has closed and the function returns is dropped with them.
    QObject locals;
    // Once the box is up: Escape or close; a box still open then gets its
    // first (default) button clicked.
    QTimer::singleShot(0, &locals, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (escape)
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        else
            box->close();
        QTimer::singleShot(0, &locals, [&, box = QPointer<QMessageBox>(box)] {
            stayed = box && box->isVisible();
            if (stayed)
                box->defaultButton()->click();
        });
    });
    QCOMPARE(msgbox::Application(QStringLiteral("Сохранить текущий заказ ?"), QString(),
                                 buttons | msgbox::MB_ICONQUESTION),
             answer);
    QCOMPARE(stayed, stays);
}

// The box is wide enough for the window manager to write its whole caption,
// though its text is shorter; also a short caption written in the middle of
// the title bar, clear of the buttons.
void TestMsgBox::captionWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("long caption") << QStringLiteral("Файл WARES.ZIP не найден") << QStringLiteral("Протокол загрузки");
    QTest::newRow("short caption, short text") << QStringLiteral("Повторите попытку.") << QStringLiteral("Ошибка");
}

void TestMsgBox::captionWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    msgbox::SetTestMode(false);
    QStringList clipped;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        clipped = pelmartest::ClippedTexts(box);
        box->defaultButton()->click();
    });
    msgbox::Application(text, caption, msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
}

PELMAR_TEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
