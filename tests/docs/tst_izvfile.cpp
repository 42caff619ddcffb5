// Notice files: the item line record, the summary of a notice and the sort
// order of the notices archive.

#include "docs/izv.h"
#include "docs/izvware.h"
#include "noticefiles.h"
#include "platform/msgbox.h"
#include "testsupport.h"

using pelmartest::noticeItem;
using pelmartest::noticeText;

class TestIzvFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every row of every test function, so each row starts from the
    // hooks as resetHooks leaves them and no message captured in one row reaches the next.
    void init() { pelmartest::resetHooks(); }

    void itemLine_data();
    void itemLine();
    void summary_data();
    void summary();
    void unreadableNotice();
    void sortOrder_data();
    void sortOrder();
};

// Each row pairs a semicolon-separated item line with the twenty fields TIzvWare must yield, in
// the order itemLine collects them.
void TestIzvFile::itemLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    const QStringList full{"Анальгин таб.", "1234", "56", "12.50", "10", "SER1", "01.01.2027", "Фармстандарт",
                           "Россия", "10130000/1", "РОСС RU.1", "01.01.2026", "10", "0.02", "5", "98.5", "11.20",
                           "01.02.2023", "123/45", "доп. сведения"};
    // The expectation holds only if noticeItem fills the seventeen fields it is not given with the
    // values listed in full.
    QTest::newRow("twenty fields in order") << noticeItem("Анальгин таб.", "12.50", "10") << full;

    // Every field one character longer than the record keeps.
    const int widths[] = {127, 15, 9, 15, 9, 29, 29, 49, 19, 31, 31, 10, 11, 11, 11, 11, 11, 10, 31, 127};
    QStringList longFields;
    QStringList cut;
    // Field i is widths[i] + 1 copies of a letter shifted by i from 'А', cut to widths[i]; field
    // 0, for example, is 128 letters and must come back as 127. Distinct letters show when a cut
    // lands in the wrong field.
    for (int i = 0; i < 20; ++i) {
        const QString f = QString(QChar(u'А' + i)).repeated(widths[i] + 1);
        longFields << f;
        cut << f.left(widths[i]);
    }
    QTest::newRow("longer fields cut to their widths") << longFields.join(';') << cut;

    // QStringList(20) holds twenty empty strings, so only the three fields present are set. Blanks
    // before a ';' go ("Бинт  " gives "Бинт", "77 " gives "77"), while leading blanks stay ("
    // x").
    QStringList shortLine(20);
    shortLine[0] = "Бинт";
    shortLine[1] = "77";
    shortLine[2] = "  x";
    QTest::newRow("missing fields stay empty; trailing blanks before ; go") << "Бинт  ;77 ;  x" << shortLine;
    // No ';' follows the last field, so its trailing blanks are kept: "доп.  " comes back whole.
    QStringList last = full;
    last[19] = "доп.  ";
    QTest::newRow("the last field may end at the line's end")
        << QStringList(full.mid(0, 19) << "доп.  ").join(';') << last;
    // A null line gives all twenty fields empty.
    QTest::newRow("empty line") << QString() << QStringList(20);
}

void TestIzvFile::itemLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    const TIzvWare w(line);
    // This order must match the column order of the rows in itemLine_data.
    const QStringList got{w.Name,   w.Code,   w.Batch,        w.Price,  w.Qnt,    w.Series,    w.DateBefore,
                          w.Maker,  w.Country, w.GTD,         w.Sertif, w.SertifBefore, w.Pack, w.PackM3,
                          w.PackKG, w.PercND, w.ReestrPrc,    w.ReestrDate, w.ReestrNum, w.DopInfo};
    QCOMPARE(got, fields);
}

void TestIzvFile::summary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("archived");
    // The Sum and Count of every row below are compared as text, so widths and formatting count as
    // well as values.
    QTest::addColumn<QStringList>("expected"); // Order, Number, Date, Sum, Count, StateText
    const QStringList items{noticeItem("Анальгин", "12.50", "10"), noticeItem("Бинт", "3.00", "2")};
    QTest::newRow("new notice") << noticeText("123", "45", "01.02.24", items, "131.00", {"коммент"}) << false
                                << QStringList{"123", "45", "01.02.24", "131.00", "2", "новое"};
    QTest::newRow("read notice") << noticeText("7", "8", "02.02.24", items, "131.00") << true
                                 << QStringList{"7", "8", "02.02.24", "131.00", "2", "прочитано"};
    // The replacement assumes noticeText writes this exact header line; dropping its '!' leaves
    // the sum and item count readable while order, number and date stay empty.
    QString noBang = noticeText("123", "45", "01.02.24", items, "131.00");
    noBang.replace("!123;1;45;01.02.24", "123;1;45;01.02.24");
    QTest::newRow("sixth line without !: no numbers, no date")
        << noBang << false << QStringList{"", "", "", "131.00", "2", "новое"};
    // The extra "!99.00" line comes after the items; the sum still reads 131.00 and the count
    // stays 2, so the last '!' line gives the sum and no '!' line counts as an item.
    QTest::newRow("two ! lines after the header: the last is the sum")
        << noticeText("1", "2", "01.02.24", QStringList(items) << "!99.00", "131.00") << false
        << QStringList{"1", "2", "01.02.24", "131.00", "2", "новое"};
    QTest::newRow("an empty line among the items counts")
        << noticeText("1", "2", "01.02.24", QStringList{items[0], "", items[1]}, "131.00") << false
        << QStringList{"1", "2", "01.02.24", "131.00", "3", "новое"};
    // Order and number are cut to 5 characters, the date to 10 and the sum to 15: "1234567" gives
    // "12345" and "01.02.2024 10:00" gives "01.02.2024".
    QTest::newRow("texts cut to their widths")
        << noticeText("1234567", "7654321", "01.02.2024 10:00", items, "12345678901234567890") << false
        << QStringList{"12345", "76543", "01.02.2024", "123456789012345", "2", "новое"};
    // Three lines never reach the header, so every text stays empty and the count is "0".
    QTest::newRow("a header cut short") << "!a\n!b\n!c\n" << true
                                        << QStringList{"", "", "", "", "0", "прочитано"};
}

void TestIzvFile::summary()
{
    QFETCH(QString, text);
    QFETCH(bool, archived);
    QFETCH(QStringList, expected);
    pelmartest::Workspace ws;
    ws.writeText("00012_1.izv", text);
    // TIzv reads the file in its constructor; archived alone decides the state and its text, as
    // the State check below shows.
    const TIzv izv(ws.file("00012_1.izv"), archived, msgbox::Teller());
    QCOMPARE((QStringList{izv.Order, izv.Number, izv.Date, izv.Sum, izv.Count, izv.StateText}), expected);
    QCOMPARE(izv.State, archived ? TIzv::stRead : TIzv::stNew);
    QCOMPARE(izv.Path, ws.file("00012_1.izv"));
    // A readable notice shows no message.
    QVERIFY(msgbox::TakeShown().isEmpty());
}

void TestIzvFile::unreadableNotice()
{
    pelmartest::Workspace ws;
    const QString path = ws.file("00012_9.izv");
    // Nothing was written at this path, so opening fails; one message names the path, the five
    // texts stay empty and the state still follows archived.
    const TIzv izv(path, true, msgbox::Teller());
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, "Невозможно открыть файл " + path);
    QCOMPARE((QStringList{izv.Order, izv.Number, izv.Date, izv.Sum, izv.Count}), QStringList(5));
    QCOMPARE(izv.StateText, QString("прочитано"));
    QCOMPARE(izv.State, TIzv::stRead);
}

void TestIzvFile::sortOrder_data()
{
    QTest::addColumn<QStringList>("a"); // Date, Order, Number
    QTest::addColumn<QStringList>("b");
    QTest::addColumn<int>("expected"); // sign of IzvCompare(a, b)
    // Dates sort later first, then order and then number larger first; a negative result puts a
    // before b.
    QTest::newRow("the later date first") << QStringList{"02.02.24", "1", "1"} << QStringList{"01.02.24", "9", "9"} << -1;
    QTest::newRow("the earlier date after") << QStringList{"31.12.23", "9", "9"} << QStringList{"01.01.24", "1", "1"} << 1;
    QTest::newRow("same date: larger order first") << QStringList{"01.02.24", "10", "1"} << QStringList{"01.02.24", "9", "5"} << -1;
    QTest::newRow("same order: larger number first") << QStringList{"01.02.24", "10", "3"} << QStringList{"01.02.24", "10", "12"} << 1;
    // Orders "abc" and "0" both count 0, so numbers decide: 1 is smaller than 2, a goes after, and
    // the sign is 1.
    QTest::newRow("a number without digits counts as 0") << QStringList{"01.02.24", "abc", "1"} << QStringList{"01.02.24", "0", "2"} << 1;
    QTest::newRow("all equal") << QStringList{"01.02.24", "5", "5"} << QStringList{"01.02.24", "5", "5"} << 0;
    QTest::newRow("a date that does not read goes last") << QStringList{"", "99", "99"} << QStringList{"01.02.24", "1", "1"} << 1;
    // With neither date readable, order decides: 2 is larger than 1, so a comes first.
    QTest::newRow("two unreadable dates: by order") << QStringList{"x", "2", "1"} << QStringList{"", "1", "1"} << -1;
}

void TestIzvFile::sortOrder()
{
    QFETCH(QStringList, a);
    QFETCH(QStringList, b);
    QFETCH(int, expected);
    pelmartest::Workspace ws;
    auto make = [&](const QStringList& f, const QString& name) {
        // The notice has no items; noticeText takes order, number and date, hence f[1], f[2],
        // f[0].
        ws.writeText(name, noticeText(f[1], f[2], f[0], {}));
        return TIzv(ws.file(name), false, msgbox::Teller());
    };
    const TIzv x = make(a, "00012_1.izv");
    const TIzv y = make(b, "00012_2.izv");
    const int c = IzvCompare(&x, &y);
    // IzvCompare may return any magnitude, so only its sign is compared.
    QCOMPARE(c < 0 ? -1 : c > 0 ? 1 : 0, expected);
    // Swapping the arguments must flip the sign, so every row also checks that the order is
    // antisymmetric.
    const int r = IzvCompare(&y, &x);
    QCOMPARE(r < 0 ? -1 : r > 0 ? 1 : 0, -expected);
}

PELMAR_TEST_MAIN(TestIzvFile)
#include "tst_izvfile.moc"
