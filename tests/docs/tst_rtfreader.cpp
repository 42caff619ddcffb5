// The rich-text reader: the text it shows and the formatting it keeps.

#include "docs/rtfreader.h"
#include "testsupport.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// The text cases compare the plain text that ReadRtf puts into a document. The formatting cases
// check the character and block format at a probe letter, and isRtf checks how IsRtf recognises a
// document by its start.
class TestRtfReader : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void formatting_data();
    void formatting();
    void isRtf();
};

void TestRtfReader::text_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::newRow("paragraphs, the last mark leaves no empty line")
        << QByteArray("{\\rtf1\\ansi Hello\\par World\\par\r\n}") << "Hello\nWorld";
    QTest::newRow("no closing paragraph mark") << QByteArray("{\\rtf1 a\\par b}") << "a\nb";
    // A \par directly after another \par keeps its empty paragraph, unlike a \par at the very end.
    QTest::newRow("empty paragraphs in the middle stay") << QByteArray("{\\rtf1 a\\par\\par b\\par}") << "a\n\nb";
    // Raw CR and LF bytes in the source are dropped, so the words run together as "onetwotree".
    QTest::newRow("line ends of the file mean nothing") << QByteArray("{\\rtf1 one\r\ntwo\ntree}") << "onetwotree";
    QTest::newRow("Windows-1251 escapes")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\'b8\\'cb\\'ea\\'e0}")
        << "Привет, ёЛка";
    // Without \ansicpg, the \' escapes are read as Windows-1251, the same code page the previous
    // case names.
    QTest::newRow("no code page named: Windows-1251") << QByteArray("{\\rtf1\\ansi \\'e4\\'e0}") << "да";
    // Raw bytes above 127 are decoded with the same default code page as the \' escapes.
    QTest::newRow("8-bit characters written as they are")
        << (QByteArray("{\\rtf1 ") + pelmartest::toCp1251("Склад") + "}") << "Склад";
    // The font's \fcharset decides the code page ahead of \ansicpg1251: text under \f0
    // (\fcharset0) gives "café", and text under \f1 (\fcharset204) gives Cyrillic.
    QTest::newRow("code page by the font's character set")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset204 "
                      "Arial Cyr;}}\\f0 caf\\'e9 \\f1\\'e4\\'e0}")
        << "café да";
    QTest::newRow("Unicode with its replacement skipped")
        << QByteArray("{\\rtf1 \\u1055?\\u1088?\\u1080\\'3f!}") << "При!";
    QTest::newRow("two replacement characters") << QByteArray("{\\rtf1\\uc2 \\u1055\\'3f\\'3fA}") << "ПA";
    QTest::newRow("no replacement characters") << QByteArray("{\\rtf1\\uc0 \\u1055 A}") << "ПA";
    // A negative value counts from 65536: 65536 - 28711 = 36825, which is 0x8FD9.
    QTest::newRow("negative Unicode numbers") << QByteArray("{\\rtf1 \\u-28711?}") << QString(QChar(0x8FD9));
    // The group's closing brace cancels the three characters still to be skipped, so "A" after the
    // group is shown.
    QTest::newRow("a group ends the replacement") << QByteArray("{\\rtf1\\uc3 {\\u1055 }A}") << "ПA";
    QTest::newRow("tables, pictures, styles and document info are not shown")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 "
                      "Normal;}}{\\info{\\title T}{\\author A}}{\\*\\generator Riched20 10.0;}"
                      "{\\pict\\pngblip 89504e47}{\\*\\shppict{\\pict 00}}Text}")
        << "Text";
    // Raw picture bytes may hold braces, backslashes and NULs: they are data.
    QTest::newRow("binary picture data")
        << (QByteArray("{\\rtf1 before{\\pict\\pngblip\\bin9 ") + QByteArray("}}\\{\0\xff{}\\", 9)
            + "}after\\par next}")
        << "beforeafter\nnext";
    QTest::newRow("binary data stands for one replacement character")
        << QByteArray("{\\rtf1 \\u1055\\bin2 {} c}") << QString::fromUtf8("П c");
    // \bin999 asks for more bytes than the file has left. Reading stops quietly, and only "a"
    // remains.
    QTest::newRow("binary data cut off by the file's end") << QByteArray("{\\rtf1 a\\bin999 }}}") << "a";
    QTest::newRow("fields show their result")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt site}} end}") << "site end";
    QTest::newRow("escaped symbols, tabs and special characters")
        << QByteArray("{\\rtf1 a\\\\b\\{c\\}\\tab d\\~e\\emdash f\\endash g\\line h \\ldblquote q\\rdblquote}")
        << QString("a\\b{c}\td e\u2014f\u2013g\nh \u201Cq\u201D");
    QTest::newRow("table rows: cells split by tabs")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000 A\\cell B\\cell\\row C\\par}") << "A\tB\t\nC";
    QTest::newRow("list bullets keep their text")
        << QByteArray("{\\rtf1{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}Item\\par}") << "·\tItem";
    // Groups that never close still keep the text read before the end of the data.
    QTest::newRow("a cut-off file shows what it has") << QByteArray("{\\rtf1 abc {\\b de") << "abc de";
}

void TestRtfReader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    rtf::ReadRtf(rtf, &doc);
    QCOMPARE(doc.toPlainText(), text);
}

void TestRtfReader::formatting_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    // hasProperty tells an explicit size or colour apart from the defaults, which the table writes
    // as 0 and "".
    QTest::addColumn<double>("points"); // 0: the box's own size
    QTest::addColumn<QString>("color"); // "": automatic
    QTest::addColumn<int>("align");
    const int left = int(Qt::AlignLeft);
    QTest::newRow("bold on") << QByteArray("{\\rtf1 n\\b B\\b0 n}") << "B" << true << false << false << 0.0 << "" << left;
    // "n" follows \b0 in the same document, so bold must be off again.
    QTest::newRow("bold off") << QByteArray("{\\rtf1 x\\b B\\b0 n}") << "n" << false << false << false << 0.0 << "" << left;
    QTest::newRow("italic in a group") << QByteArray("{\\rtf1 {\\i I} n}") << "I" << false << true << false << 0.0 << ""
                                       << left;
    QTest::newRow("the group's end restores") << QByteArray("{\\rtf1 {\\i I} n}") << "n" << false << false << false << 0.0
                                              << "" << left;
    QTest::newRow("underline") << QByteArray("{\\rtf1\\ul U\\ulnone n}") << "U" << false << false << true << 0.0 << ""
                               << left;
    QTest::newRow("double underline") << QByteArray("{\\rtf1\\uldb U\\ul0 n}") << "U" << false << false << true << 0.0
                                      << "" << left;
    // \fs counts half points: 28 / 2 = 14 points.
    QTest::newRow("size in half points") << QByteArray("{\\rtf1\\fs28 S}") << "S" << false << false << false << 14.0
                                         << "" << left;
    // Entry 0 of the colour table is the empty automatic entry before the first ";", so \cf2
    // selects the second listed colour, #000080.
    QTest::newRow("colour from the table")
        << QByteArray("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\\cf2 R}") << "R" << false
        << false << false << 0.0 << "#000080" << left;
    // \plain inside the group clears the bold, italic and size set outside it.
    QTest::newRow("plain resets the characters")
        << QByteArray("{\\rtf1\\b\\i\\fs40 {\\plain P}}") << "P" << false << false << false << 0.0 << "" << left;
    QTest::newRow("centred paragraph")
        << QByteArray("{\\rtf1\\pard\\qc C\\par\\pard L\\par}") << "C" << false << false << false << 0.0 << ""
        << int(Qt::AlignHCenter);
    // \pard resets the paragraph properties, so the \qc given for "C" does not carry over to "L".
    QTest::newRow("pard ends the centring")
        << QByteArray("{\\rtf1\\pard\\qc C\\par\\pard L\\par}") << "L" << false << false << false << 0.0 << "" << left;
    QTest::newRow("right, set inside a group")
        << QByteArray("{\\rtf1 {\\qr R}\\par}") << "R" << false << false << false << 0.0 << "" << int(Qt::AlignRight);
}

void TestRtfReader::formatting()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, probe);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(double, points);
    QFETCH(QString, color);
    QFETCH(int, align);
    QTextDocument doc;
    rtf::ReadRtf(rtf, &doc);
    const int at = doc.toPlainText().indexOf(probe);
    QVERIFY2(at >= 0, qPrintable(doc.toPlainText()));
    QTextCursor c(&doc);
    // QTextCursor::charFormat returns the format of the character before the cursor, so the cursor
    // is placed one past the probe's first letter.
    c.setPosition(at + 1);
    const QTextCharFormat f = c.charFormat();
    QCOMPARE(f.fontWeight() == QFont::Bold, bold);
    QCOMPARE(f.fontItalic(), italic);
    QCOMPARE(f.fontUnderline(), underline);
    QCOMPARE(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0.0, points);
    QCOMPARE(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QString(), color);
    // Only the horizontal alignment bits are compared, so vertical flags in the block format do
    // not matter.
    QCOMPARE(int(c.block().blockFormat().alignment() & Qt::AlignHorizontal_Mask), align);
}

void TestRtfReader::isRtf()
{
    QVERIFY(rtf::IsRtf("{\\rtf1\\ansi x}"));
    // The text must start with "{\rtf"; the same marker later in the text does not count.
    QVERIFY(!rtf::IsRtf("Новости: {\\rtf1"));
    QVERIFY(!rtf::IsRtf(QByteArray()));
}

PELMAR_TEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
