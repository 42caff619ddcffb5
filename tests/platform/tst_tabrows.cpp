// The tabs of a page control in rows: every shown tab in sight and whole at
// any width, the current tab's row next to the pages, and the pages turned
// by a click, the arrow keys and Ctrl+Tab from any control of the window.

#include "platform/tabrows.h"
#include "testsupport.h"

#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QStringList kTitles{"Клиенты",   "Связь",     "Дозвон",    "FTP-сервер", "Почта",
                          "Письма",    "Прайс-лист", "Заказы",   "Документы",  "Обновление",
                          "Контроль",  "Настройки", "Администратор"};

// A window with a page per title above nothing else; the first page holds a
// grid, the second an edit.
struct Window {
    QDialog dialog;
    TTabRows* rows = new TTabRows(&dialog);
    QTabWidget* pages = new QTabWidget(&dialog);
    QTableWidget* grid = nullptr;
    QLineEdit* edit = nullptr;

    explicit Window(int width, const QList<int>& hidden = {})
    {
        auto* layout = new QVBoxLayout(&dialog);
        layout->setSpacing(0);
        layout->addWidget(rows);
        layout->addWidget(pages);
        for (const QString& title : kTitles)
            pages->addTab(new QWidget, title);
        grid = new QTableWidget(3, 3, pages->widget(0));
        grid->setGeometry(8, 8, 200, 100);
        edit = new QLineEdit(pages->widget(1));
        edit->setGeometry(8, 8, 200, 20);
        for (int i : hidden)
            pages->setTabVisible(i, false);
        rows->SetPages(pages);
        dialog.resize(width, 300);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    QList<int> row(int tab) const
    {
        QList<int> out;
        for (int i = 0; i < pages->count(); ++i) {
            if (!rows->tabRect(i).isEmpty() && rows->tabRect(i).top() == rows->tabRect(tab).top())
                out << i;
        }
        return out;
    }
};

} // namespace

class TestTabRows : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void everyTabInSight_data();
    void everyTabInSight();
    void currentRowNextToThePages();
    void turning_data();
    void turning();
};

void TestTabRows::everyTabInSight_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("hidden");
    QTest::newRow("the settings' width: several rows") << 427 << QList<int>();
    QTest::newRow("the last page hidden") << 427 << QList<int>{12};
    QTest::newRow("narrower than two tabs: a tab a row") << 120 << QList<int>{3};
    QTest::newRow("wide enough for one row") << 1400 << QList<int>();
}

void TestTabRows::everyTabInSight()
{
    QFETCH(int, width);
    QFETCH(QList<int>, hidden);
    Window w(width, hidden);
    for (int i = 0; i < kTitles.size(); ++i) {
        const QRect r = w.rows->tabRect(i);
        if (hidden.contains(i)) {
            QVERIFY2(r.isEmpty(), qPrintable(kTitles[i]));
            continue;
        }
        QVERIFY2(w.rows->rect().contains(r), qPrintable(kTitles[i]));
        QVERIFY2(r.width() >= w.rows->tabSizeHint(i).width(), qPrintable(kTitles[i]));
        for (int j = 0; j < i; ++j)
            QVERIFY2(!w.rows->tabRect(j).intersects(r), qPrintable(kTitles[i] + " / " + kTitles[j]));
    }
    // The rows take the height they need and the pages the rest.
    QCOMPARE(w.rows->height(), w.rows->rowCount() * w.rows->tabRect(0).height());
    QCOMPARE(w.rows->rowCount() > 1, width < 1400);
}

void TestTabRows::currentRowNextToThePages()
{
    Window w(427);
    QVERIFY(w.rows->rowCount() > 2);
    const int bottom = w.rows->height();
    QCOMPARE(w.rows->tabRect(0).bottom() + 1, bottom);
    // A tab of the top row, the last one, brings its row down to the pages;
    // the rows keep their order round, the first row now right above it.
    int top = 0;
    for (int i = 0; i < kTitles.size(); ++i) {
        if (w.rows->tabRect(i).top() < w.rows->tabRect(top).top())
            top = i;
    }
    const QList<int> topRow = w.row(top);
    const QList<int> firstRow = w.row(0);
    QTest::mouseClick(w.rows, Qt::LeftButton, {}, w.rows->tabRect(top).center());
    QCOMPARE(w.pages->currentIndex(), top);
    QCOMPARE(w.rows->tabRect(top).bottom() + 1, bottom);
    QCOMPARE(w.row(top), topRow);
    QCOMPARE(w.rows->tabRect(0).bottom() + 1, w.rows->tabRect(top).top());
    QCOMPARE(w.row(0), firstRow);
}

void TestTabRows::turning_data()
{
    QTest::addColumn<QString>("from"); // the control that has the focus
    QTest::addColumn<QList<int>>("hidden");
    QTest::newRow("from a grid cell") << "grid" << QList<int>();
    QTest::newRow("from an edit, a hidden page skipped") << "edit" << QList<int>{5};
    QTest::newRow("from the tabs") << "rows" << QList<int>{12};
}

void TestTabRows::turning()
{
    QFETCH(QString, from);
    QFETCH(QList<int>, hidden);
    Window w(427, hidden);
    QWidget* focus = from == "grid" ? static_cast<QWidget*>(w.grid)
                     : from == "edit" ? static_cast<QWidget*>(w.edit)
                                      : static_cast<QWidget*>(w.rows);
    w.pages->setCurrentIndex(from == "edit" ? 1 : 0);
    focus->setFocus();
    QList<int> shown;
    for (int i = 0; i < kTitles.size(); ++i) {
        if (!hidden.contains(i))
            shown << i;
    }
    const int start = w.pages->currentIndex();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : focus, key, modifiers);
        return w.pages->currentIndex();
    };
    // Forwards round every shown page, and back.
    QList<int> visited;
    for (qsizetype i = 0; i < shown.size(); ++i)
        visited << press(Qt::Key_Tab, Qt::ControlModifier);
    QList<int> expected = shown.mid(shown.indexOf(start) + 1) + shown.mid(0, shown.indexOf(start) + 1);
    QCOMPARE(visited, expected);
    QCOMPARE(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), shown.at((shown.indexOf(start) + shown.size() - 1) % shown.size()));
    if (from == "rows") {
        w.rows->setFocus();
        const int at = w.pages->currentIndex();
        QCOMPARE(press(Qt::Key_Right, {}), shown.at((shown.indexOf(at) + 1) % shown.size()));
        QCOMPARE(press(Qt::Key_Left, {}), at);
    }
}

PELMAR_TEST_MAIN(TestTabRows)
#include "tst_tabrows.moc"
