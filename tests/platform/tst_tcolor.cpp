// Colours as the INI file stores them.

#include "platform/tcolor.h"
#include "testsupport.h"

#include <QPalette>

class TestTColor : public QObject {
    Q_OBJECT
private slots:
    // initTestCase swaps the application palette for distinctPalette for the whole run, and
    // cleanupTestCase puts the old one back; systemColors relies on this, since it compares
    // against a fresh distinctPalette and not against whatever the desktop set.
    void initTestCase();
    void cleanupTestCase();
    void colors_data();
    void colors();
    void systemColors_data();
    void systemColors();

private:
    // The application's palette as it was before initTestCase, kept so that cleanupTestCase can
    // restore it.
    QPalette m_saved;
};

namespace {

// A palette in which no two roles of any group share a colour, so that a
// system colour taken from the wrong role or group shows.
QPalette distinctPalette()
{
    QPalette pal;
    // Role r of group g gets QColor(10r, 60g, 255 - 10r), so group 1, role 3 is (30, 60, 225).
    // Within a group the roles differ in red and blue, and across groups they differ in green.
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            pal.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r), QColor(10 * r, 60 * g, 255 - 10 * r));
    return pal;
}

} // namespace

void TestTColor::initTestCase()
{
    m_saved = QApplication::palette();
    QApplication::setPalette(distinctPalette());
}

void TestTColor::cleanupTestCase()
{
    QApplication::setPalette(m_saved);
}

void TestTColor::colors_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QColor>("color");
    // Values are 0x00BBGGRR, so 0x8000 puts 0x80 in the second byte, which is green.
    QTest::newRow("0x00BBGGRR: green") << 0x8000 << QColor(0, 0x80, 0);
    QTest::newRow("red is the low byte") << 0x0000FF << QColor(0xFF, 0, 0);
    QTest::newRow("blue is the third byte") << 0xFF0000 << QColor(0, 0, 0xFF);
    // 0xF0CAA6 splits into red A6, green CA and blue F0.
    QTest::newRow("all three") << 0xF0CAA6 << QColor(0xA6, 0xCA, 0xF0);
    QTest::newRow("white") << 0xFFFFFF << QColor(0xFF, 0xFF, 0xFF);
}

// A colour reads as the stored value says, and a colour picked is stored
// as the value it was read from.
void TestTColor::colors()
{
    QFETCH(int, value);
    QFETCH(QColor, color);
    QCOMPARE(ColorFromTColor(value), color);
    // Checks both ways, so the colour read back stores as the same int.
    QCOMPARE(TColorFromColor(color), value);
}

void TestTColor::systemColors_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    // The values are taken as quint32 and cast to int for the column, so those with the top bit
    // set arrive negative, as an int read from the INI would.
    const auto row = [](const char* name, quint32 value, QPalette::ColorGroup group, QPalette::ColorRole role) {
        QTest::newRow(name) << int(value) << int(group) << int(role);
    };
    // Short names keep the table rows on one line each.
    const auto A = QPalette::Active;
    const auto I = QPalette::Inactive;
    // A value with the top bit set names a palette entry instead of an RGB colour, and its low
    // bits pick the entry. Several entries share a role, as scroll bar and button face both do.
    row("scroll bar", 0x80000000u, A, QPalette::Button);
    row("desktop", 0x80000001u, A, QPalette::Dark);
    row("active caption", 0x80000002u, A, QPalette::Highlight);
    row("inactive caption", 0x80000003u, I, QPalette::Highlight);
    row("menu", 0x80000004u, A, QPalette::Window);
    row("window", 0x80000005u, A, QPalette::Base);
    row("window frame", 0x80000006u, A, QPalette::Shadow);
    row("menu text", 0x80000007u, A, QPalette::WindowText);
    row("window text", 0x80000008u, A, QPalette::Text);
    row("caption text", 0x80000009u, A, QPalette::HighlightedText);
    row("active border", 0x8000000Au, A, QPalette::Window);
    row("inactive border", 0x8000000Bu, I, QPalette::Window);
    row("application workspace", 0x8000000Cu, A, QPalette::Dark);
    row("highlight", 0x8000000Du, A, QPalette::Highlight);
    row("highlight text", 0x8000000Eu, A, QPalette::HighlightedText);
    row("button face", 0x8000000Fu, A, QPalette::Button);
    row("button shadow", 0x80000010u, A, QPalette::Dark);
    // The only entry here taken from the Disabled group.
    row("gray text", 0x80000011u, QPalette::Disabled, QPalette::Text);
    row("button text", 0x80000012u, A, QPalette::ButtonText);
    row("inactive caption text", 0x80000013u, I, QPalette::HighlightedText);
    row("button highlight", 0x80000014u, A, QPalette::Light);
    row("3-D dark shadow", 0x80000015u, A, QPalette::Shadow);
    row("3-D light", 0x80000016u, A, QPalette::Midlight);
    row("info text", 0x80000017u, A, QPalette::ToolTipText);
    row("info background: the default highlight of ordered rows", 0x80000018u, A, QPalette::ToolTipBase);
    // One past the last entry listed still yields a colour, the active Window one.
    row("an index past the table: the window colour", 0x80000019u, A, QPalette::Window);
}

void TestTColor::systemColors()
{
    QFETCH(int, value);
    QFETCH(int, group);
    QFETCH(int, role);
    // Any wrong role or group gives a different colour, because no two entries of distinctPalette
    // match.
    QCOMPARE(ColorFromTColor(value), distinctPalette().color(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
}

PELMAR_TEST_MAIN(TestTColor)
#include "tst_tcolor.moc"
