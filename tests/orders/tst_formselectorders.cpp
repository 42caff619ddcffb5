// The choice of order files to send: the current range, adding one file or
// the whole order folder, removing lines, and the preview with its status.

#include "orders/formselectorders.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "testsupport.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

using pelmartest::Workspace;

namespace {

// Tests of the dialog that chooses order files to send. Each test writes an INI with the [Client]
// Customer code and the [Setting] numbers, writes order files named by orderName into Ord, builds
// the dialog, and compares what it shows through view() and COMPARE_VIEW. Building the dialog
// lists the current range's files and previews the first one. The buttons add one file through
// OpenDialog1, answered by QueueFileAnswer; replace the list with the order folder's text files;
// or remove the selected line. In these checks the status counts listed orders and "Выбрать" is
// enabled only while the list has lines. Listed paths are kOrd followed by the file name.
const QString kOrd = "./Ord/";

QString orderName(int customer, int number)
{
    // Customer 123 and number 14 give "00123z014.txt".
    return QString::asprintf("%05dz%03d.txt", customer, number);
}

// The lines of a small order file of number n.
QStringList orderLines(int n)
{
    // The sixth line carries n, so previews of different files differ.
    return {"!77;Аптека;", "!123;Пункт;", "! ", "!", "!;;;0;;;", QString("!%1;05.03.26").arg(n), "!;4107",
            "Аспирин;A1;;10.50 р.;2", "!21.00", "."};
}

void writeOrder(const Workspace& ws, int customer, int n, const QStringList& lines)
{
    // A trailing newline is added; the expected previews join the lines with no newline at the
    // end.
    ws.writeText("Ord/" + orderName(customer, n), lines.join('\n') + '\n');
}

void writeOrder(const Workspace& ws, int n)
{
    // Customer 123 matches the Customer=123 that most tests write into the INI.
    writeOrder(ws, 123, n, orderLines(n));
}

QStringList listed(const TFormSelectOrders& f)
{
    QStringList out;
    for (int i = 0; i < f.ListBox1->count(); ++i)
        out << f.ListBox1->item(i)->text();
    return out;
}

// What the dialog shows: the lines, the selected row, the preview, the
// status text and whether "Выбрать" is enabled.
struct View {
    QStringList lines;
    int selected;
    QString memo;
    QString status;
    bool start;
};

// selected is -1 unless the current row is also selected, so a current but unselected row counts
// as no selection.
View view(const TFormSelectOrders& f)
{
    const int row = f.ListBox1->currentRow();
    const bool sel = row >= 0 && f.ListBox1->item(row)->isSelected();
    return {listed(f), sel ? row : -1, f.Memo1->toPlainText(), f.StatusBar1->currentMessage(), f.btnStart->isEnabled()};
}

QString count(int n)
{
    return QString("Выбрано заказов : %1").arg(n);
}

} // namespace

// Compares field by field so a failure names the field. The do-while(0) lets the macro sit as one
// statement in if/else.
#define COMPARE_VIEW(actual, expected)                                                                                 \
    do {                                                                                                               \
        const View a_ = (actual), e_ = (expected);                                                                     \
        QCOMPARE(a_.lines, e_.lines);                                                                                  \
        QCOMPARE(a_.selected, e_.selected);                                                                            \
        QCOMPARE(a_.memo, e_.memo);                                                                                    \
        QCOMPARE(a_.status, e_.status);                                                                                \
        QCOMPARE(a_.start, e_.start);                                                                                  \
    } while (0)

// init runs before every test function, so each starts from pelmartest::resetHooks().
class TestFormSelectOrders : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void layout_data();
    void layout();
    void currentRange_data();
    void currentRange();
    void customerCodeNotANumber();
    void longLinesShownInPieces();
    void removeLine_data();
    void removeLine();
    void addOne();
    void addAll_data();
    void addAll();
};

// One row per button, found by object name, with its caption and tooltip.
void TestFormSelectOrders::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::newRow("btnAdd") << "btnAdd" << "&Добавить" << "Добавить подготовленный заказ";
    QTest::newRow("btnAddAll") << "btnAddAll" << "Добавить &все" << "Добавить все подготовленные заказы";
    QTest::newRow("btnDel") << "btnDel" << "&Убрать" << "Убрать заказ из списка отправки";
    QTest::newRow("btnStart") << "btnStart" << "&Выбрать" << "";
    QTest::newRow("btnCancel") << "btnCancel" << "&Отмена" << "";
}

void TestFormSelectOrders::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    Workspace ws;
    TFormSelectOrders f;
    QCOMPARE(f.windowTitle(), QString("Выбор заказов для отправки"));
    auto* b = f.findChild<QPushButton*>(name);
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->toolTip(), hint);
    QCOMPARE(f.OpenDialog1.Title, QString("Выбор файла"));
    // Filter pairs read as "description|pattern", separated by '|'.
    QCOMPARE(f.OpenDialog1.Filter, QString("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"));
}

// Files exist for customer 123 at the numbers given. Custom to CustomLast is the range; 12 to 14
// lists 12 and 14 because 13 is missing. CustomOpen past CustomLast lists nothing, CustomOpen
// alone lists only itself, and no keys means number 1. The full int range is served by one read of
// the folder instead of a lookup per number.
void TestFormSelectOrders::currentRange_data()
{
    QTest::addColumn<QStringList>("setting"); // [Setting] lines
    QTest::addColumn<QList<int>>("files");    // order numbers present for customer 123
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<int>("folderReads"); // of the order folder; the numbers of a short range are looked up
    QTest::newRow("12 to 14 without 13")
        << QStringList{"Custom=12", "CustomLast=14", "CustomOpen=0"} << QList<int>{11, 12, 14, 15} << QList<int>{12, 14}
        << 0;
    QTest::newRow("CustomOpen beyond CustomLast lists nothing")
        << QStringList{"Custom=3", "CustomLast=5", "CustomOpen=7"} << QList<int>{3, 5, 7} << QList<int>{} << 0;
    QTest::newRow("CustomOpen alone") << QStringList{"Custom=3", "CustomOpen=5"} << QList<int>{3, 5, 6}
                                      << QList<int>{5} << 0;
    QTest::newRow("no keys: number 1") << QStringList{} << QList<int>{1, 2} << QList<int>{1} << 0;
    QTest::newRow("a range from the smallest number to the largest: one look at the folder")
        << QStringList{"Custom=1", "CustomLast=2147483647", "CustomOpen=-2147483648"} << QList<int>{1, 1000}
        << QList<int>{1, 1000} << 1;
}

void TestFormSelectOrders::currentRange()
{
    QFETCH(QStringList, setting);
    QFETCH(QList<int>, files);
    QFETCH(QList<int>, listed);
    QFETCH(int, folderReads);
    Workspace ws;
    ws.writeIni(QStringList{"[Client]", "Customer=123;Пункт;", "[Setting]"} + setting);
    for (int n : files)
        writeOrder(ws, n);
    // A file of sender 124 with number 13, which must never be listed, even when 13 is in the
    // range.
    writeOrder(ws, 124, 13, orderLines(13)); // another order sender's file in the range

    // Called once before the dialog, so the count taken after construction covers the dialog's
    // reads.
    pelmartest::FoldersRead();
    const qint64 iniReads = IniFileReads();
    TFormSelectOrders f;
    // Building the dialog reads the INI exactly once.
    QCOMPARE(IniFileReads() - iniReads, 1);
    QCOMPARE(pelmartest::ReadsOf(pelmartest::FoldersRead(), ws.file("Ord")), folderReads);
    QStringList paths;
    for (int n : listed)
        paths << kOrd + orderName(123, n);
    // With nothing listed, nothing is selected, the preview and status are empty and "Выбрать" is
    // disabled. Otherwise the first row is selected and previewed.
    if (listed.isEmpty())
        COMPARE_VIEW(view(f), (View{{}, -1, "", "", false}));
    else
        COMPARE_VIEW(view(f), (View{paths, 0, orderLines(listed[0]).join('\n'), count(listed.size()), true}));
    QVERIFY(msgbox::TakeShown().isEmpty());
}

// A non-numeric customer code shows one conversion message and leaves the list empty.
void TestFormSelectOrders::customerCodeNotANumber()
{
    Workspace ws;
    ws.writeIni({"[Client]", "Customer=abc;", "[Setting]", "Custom=1"});
    writeOrder(ws, 1);
    TFormSelectOrders f;
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QString("'abc' - недопустимое целое значение."));
    COMPARE_VIEW(view(f), (View{{}, -1, "", "", false}));
}

void TestFormSelectOrders::longLinesShownInPieces()
{
    Workspace ws;
    ws.writeIni({"[Client]", "Customer=123;", "[Setting]", "Custom=4"});
    // 264 characters on one line; the preview splits it after the 254th character into two memo
    // lines.
    const QString longLine = QString(254, QChar(u'ж')) + QString(10, 'x');
    writeOrder(ws, 123, 4, {"!77;", longLine, "."});
    TFormSelectOrders f;
    QCOMPARE(f.Memo1->toPlainText(), "!77;\n" + QString(254, QChar(u'ж')) + "\n" + QString(10, 'x') + "\n.");
}

// Files 1 to lines are in the range. After a removal the same row is selected, or the one before
// it when the last row went: removing row 2 of 3 selects row 1.
void TestFormSelectOrders::removeLine_data()
{
    QTest::addColumn<int>("lines");    // files 1..lines in the range
    QTest::addColumn<int>("remove");   // selected row, -1 none
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<int>("selected"); // in the view afterwards
    QTest::newRow("first of three") << 3 << 0 << QList<int>{2, 3} << 0;
    QTest::newRow("last of three") << 3 << 2 << QList<int>{1, 2} << 1;
    QTest::newRow("middle of three") << 3 << 1 << QList<int>{1, 3} << 0;
    QTest::newRow("the only line") << 1 << 0 << QList<int>{} << -1;
    QTest::newRow("no line selected") << 2 << -1 << QList<int>{1, 2} << -1;
}

void TestFormSelectOrders::removeLine()
{
    QFETCH(int, lines);
    QFETCH(int, remove);
    QFETCH(QList<int>, left);
    QFETCH(int, selected);
    Workspace ws;
    ws.writeIni({"[Client]", "Customer=123;", "[Setting]", "Custom=1", QString("CustomLast=%1").arg(lines)});
    for (int n = 1; n <= lines; ++n)
        writeOrder(ws, n);
    TFormSelectOrders f;
    f.ListBox1->setCurrentRow(remove);
    // setCurrentRow(-1) alone may leave a selection, so it is cleared as well.
    if (remove < 0)
        f.ListBox1->clearSelection();
    const View before = view(f);
    f.btnDel->click();

    QStringList paths;
    for (int n : left)
        paths << kOrd + orderName(123, n);
    // With no line selected the click changes nothing at all.
    if (remove < 0)
        COMPARE_VIEW(view(f), before);
    else if (left.isEmpty())
        COMPARE_VIEW(view(f), (View{{}, -1, "", "", false}));
    else
        COMPARE_VIEW(view(f), (View{paths, selected, orderLines(left[selected]).join('\n'), count(left.size()), true}));
}

void TestFormSelectOrders::addOne()
{
    Workspace ws;
    // LocalOrdDir becomes the file dialog's start folder, with the backslash turned into "./".
    ws.writeIni({"[Client]", "Customer=123;", "[Order]", "LocalOrdDir=.\\Заказы", "[Setting]", "Custom=9"});
    ws.mkdir("Заказы");
    ws.writeText("elsewhere/a.txt", "первая\nвторая\n");
    TFormSelectOrders f;
    QVERIFY(!f.btnStart->isEnabled());

    dialogs::QueueFileAnswer(""); // Cancel
    f.btnAdd->click();
    QCOMPARE(f.OpenDialog1.InitialDir, QString("./Заказы"));
    COMPARE_VIEW(view(f), (View{{}, -1, "", "", false}));

    const QString a = ws.file("elsewhere/a.txt");
    dialogs::QueueFileAnswer(a);
    f.btnAdd->click();
    COMPARE_VIEW(view(f), (View{{a}, 0, "первая\nвторая", count(1), true}));

    // the same file again, then one that cannot be opened: listed, reported
    dialogs::QueueFileAnswer(a);
    f.btnAdd->click();
    const QString missing = ws.file("elsewhere/missing.txt");
    dialogs::QueueFileAnswer(missing);
    f.btnAdd->click();
    // The missing file is still listed and selected; its preview is empty and the status shows the
    // error instead of the count.
    COMPARE_VIEW(view(f), (View{{a, a, missing}, 2, "", "Невозможно открыть файл " + missing, true}));

    // a click on a line previews it
    f.ListBox1->setCurrentRow(1);
    // The status returns to the count, 3, which includes the duplicate and the missing file.
    COMPARE_VIEW(view(f), (View{{a, a, missing}, 1, "первая\nвторая", count(3), true}));
}

void TestFormSelectOrders::addAll_data()
{
    QTest::addColumn<QStringList>("files"); // in the order folder
    QTest::addColumn<QStringList>("listed");
    // Files ending in ".txt" in any letter case are listed, whatever their sender or number; other
    // files are skipped.
    QTest::newRow("every text file, any sender or number")
        << QStringList{"00123z001.txt", "00124z500.txt", "note.TXT", "price.rar", "readme"}
        << QStringList{"00123z001.txt", "00124z500.txt", "note.TXT"};
    QTest::newRow("empty order folder") << QStringList{} << QStringList{};
}

void TestFormSelectOrders::addAll()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, listed);
    Workspace ws;
    ws.writeIni({"[Client]", "Customer=123;", "[Setting]", "Custom=7"});
    writeOrder(ws, 7);
    ws.mkdir("Ord");
    TFormSelectOrders f;
    QCOMPARE(f.ListBox1->count(), 1); // the list is replaced, not added to
    // Order 7's file is removed so that after the click the list can only come from the folder's
    // contents.
    QFile::remove(ws.file("Ord/" + orderName(123, 7)));
    for (const QString& name : files)
        ws.writeText("Ord/" + name, name + "\n");

    f.btnAddAll->click();
    QStringList paths;
    for (const QString& name : listed)
        paths << kOrd + name;
    if (listed.isEmpty())
        COMPARE_VIEW(view(f), (View{{}, -1, "", "", false}));
    else
        COMPARE_VIEW(view(f), (View{paths, 0, listed[0], count(listed.size()), true}));
}

PELMAR_TEST_MAIN(TestFormSelectOrders)
#include "tst_formselectorders.moc"
