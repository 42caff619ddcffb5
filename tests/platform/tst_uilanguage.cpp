// Qt's own windows speak Russian whatever locale the desktop names: the
// file dialog's buttons, type names, sizes and dates; the environment that
// outside programs inherit stays as it was.

#include "platform/uilanguage.h"
#include "testsupport.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The locale variable as the test was started with it.
QByteArray g_startedWith;
bool g_wasSet = false;

bool cyrillic(const QString& text)
{
    return text.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]")));
}

} // namespace

class TestUiLanguage : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void environmentKept();
    void fileDialog();
};

void TestUiLanguage::environmentKept()
{
    QCOMPARE(qEnvironmentVariableIsSet("LC_ALL"), g_wasSet);
    QCOMPARE(qgetenv("LC_ALL"), g_startedWith);
    QCOMPARE(QLocale::system().language(), QLocale::Russian);
    QCOMPARE(QLocale().language(), QLocale::Russian);
}

void TestUiLanguage::fileDialog()
{
    pelmartest::Workspace ws;
    ws.writeText("00012F0042.txt", "Счёт-фактура\n");
    QFileDialog dialog(nullptr, QStringLiteral("Открыть файл"), ws.path(), QStringLiteral("Текстовые файлы (*.txt)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    const QString file = ws.file("00012F0042.txt");
    QTRY_VERIFY(model->index(file).isValid() && !model->index(file, 2).data().toString().isEmpty());
    const QModelIndex name = model->index(file);
    for (int column = 1; column <= 3; ++column) {
        const QString text = model->index(name.row(), column, name.parent()).data().toString();
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(cyrillic(title), qPrintable(title));
        // the date in the Russian form: day before month, with points
        QVERIFY2(column == 3 ? text.contains(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}"))) : cyrillic(text),
                 qPrintable(text));
    }
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    const QString cancel = buttons->button(QDialogButtonBox::Cancel)->text();
    QVERIFY2(cyrillic(cancel), qPrintable(cancel));
}

int main(int argc, char* argv[])
{
    g_wasSet = qEnvironmentVariableIsSet("LC_ALL");
    g_startedWith = qgetenv("LC_ALL");
    uilanguage::PrepareSystemLocale();
    pelmartest::OwnUserSettings userSettings;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    pelmartest::init();
    uilanguage::Install(app);
    TestUiLanguage tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_uilanguage.moc"
