// Colours as the INI file stores them.

#include "platform/tcolor.h"
#include "testsupport.h"

#include <QPalette>

class TestTColor : public QObject {
    Q_OBJECT
private slots:
    void colors_data();
    void colors();
};

void TestTColor::colors_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QColor>("color");
    QTest::newRow("0x00BBGGRR: green") << 0x8000 << QColor(0, 0x80, 0);
    QTest::newRow("red is the low byte") << 0x0000FF << QColor(0xFF, 0, 0);
    QTest::newRow("blue is the third byte") << 0xFF0000 << QColor(0, 0, 0xFF);
    QTest::newRow("system colour: tool-tip background")
        << int(0x80000018u) << QApplication::palette().color(QPalette::ToolTipBase);
    QTest::newRow("system colour: window text")
        << int(0x80000008u) << QApplication::palette().color(QPalette::Text);
}

void TestTColor::colors()
{
    QFETCH(int, value);
    QFETCH(QColor, color);
    QCOMPARE(ColorFromTColor(value), color);
}

PELMAR_TEST_MAIN(TestTColor)
#include "tst_tcolor.moc"
