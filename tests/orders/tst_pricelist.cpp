// Ware records, their prices, and reading the price list.

#include "orders/custware.h"
#include "orders/fields.h"
#include "orders/pricelist.h"
#include "platform/textfile.h"
#include "testsupport.h"

#include <random>

using pelmartest::toCp1251;

namespace {

// A ware line from its fields, ";" after each.
QString wareLine(const QStringList& fields)
{
    // The trailing ";" ends the last field like the others. The fields test shows that an ended
    // last field loses its trailing blanks.
    return fields.join(QLatin1Char(';')) + QLatin1Char(';');
}

// The fields of a ware line with a name, base price, VAT and dollar flag.
QString priced(const QString& base, const QString& nds, const QString& dollar)
{
    // Nineteen empty strings, one per ware field; only the fields set below carry text.
    QStringList f(19);
    f[TWare::fName] = QStringLiteral("Анальгин");
    f[TWare::fBasePrc] = base;
    f[TWare::fNDS] = nds;
    f[TWare::fDollarFlag] = dollar;
    return wareLine(f);
}

struct Prices {
    QString fact, otsr, order, rozn, noNds;
};

} // namespace

// TPricing must be a registered metatype so that whole pricing settings can be passed as one data
// column.
Q_DECLARE_METATYPE(TPricing)

class TestPriceList : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void prices_data();
    void prices();
    void fields_data();
    void fields();
    void splitterKeepsNextFieldRules();
    void custWare();
    void header_data();
    void header();
    void groupsWaresAndMakers();
    void wareKeys_data();
    void wareKeys();
    void linePieces_data();
    void linePieces();
    void badFiles_data();
    void badFiles();
};

void TestPriceList::prices_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<TPricing>("pricing");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QStringList>("texts"); // fact, otsr, order, rozn, no VAT
    QTest::addColumn<double>("orderVal");

    TPricing p;
    p.KA = 0.05;
    p.KB1 = 0.001;
    p.MaxDays = 30;
    p.Days = 10;
    p.KC = 0.02;
    p.Fin = 0.01;
    p.PercRozn = 25;
    QTest::newRow("rouble ware, deferral and markup")
        << priced("100.00", "10", "0") << p << 1.0
        << QStringList({"108.07 р.", "111.10 р.", "109.08 р.", "136.35 р.", "99.16 р."}) << 109.08;

    TPricing d;
    d.KA = 0.05;
    d.MaxDays = 30;
    d.Days = 30;
    d.PercRozn = 10;
    // The expected numbers follow from the base: 1.2345 × 1.05 = 1.296225, shown to four places as
    // 1.2962. Retail is 1.2962 × 1.1 = 1.42582, giving 1.4258, and the no-VAT price is 1.2962 /
    // 1.1 = 1.17836, giving 1.1784.
    QTest::newRow("dollar ware, no conversion: four places and $, KB1 0 makes three prices equal")
        << priced("1.2345", "10", "1") << d << 28.5
        << QStringList({"1.2962 $", "1.2962 $", "1.2962 $", "1.4258 $", "1.1784 $"}) << 1.2962;

    TPricing dr = d;
    dr.DollarToRubl = true;
    // Converted, the base is 28.5 × 1.2345 = 35.18325, taken to kopecks as 35.18. Then 35.18 ×
    // 1.05 = 36.939 gives 36.94, × 1.1 gives 40.63, and / 1.1 gives 33.58.
    QTest::newRow("dollar ware converted: rate times base to kopecks, no suffix")
        << priced("1.2345", "10", "1") << dr << 28.5
        << QStringList({"36.94", "36.94", "36.94", "40.63", "33.58"}) << 36.94;
    // With VAT 0 the no-VAT price equals the order price: 10 × 1.05 = 10.50 for both, and retail
    // is 10.50 × 1.1 = 11.55.
    QTest::newRow("rouble ware with conversion on has no suffix either")
        << priced("10", "0", "0") << dr << 28.5
        << QStringList({"10.50", "10.50", "10.50", "11.55", "10.50"}) << 10.5;

    QTest::newRow("empty line: base 0, every price 0.00 р.")
        << QString() << TPricing() << 1.0
        << QStringList({"0.00 р.", "0.00 р.", "0.00 р.", "0.00 р.", "0.00 р."}) << 0.0;

    TPricing half;
    half.Days = 0;
    // 2.675 has no exact binary form and is held just below itself. This row therefore expects
    // rounding that still lands on 2.68 rather than 2.67.
    QTest::newRow("order price rounded half up at the kopeck")
        << priced("2.675", "", "0") << half << 1.0
        << QStringList({"2.68 р.", "2.68 р.", "2.68 р.", "2.68 р.", "2.68 р."}) << 2.68;
}

void TestPriceList::prices()
{
    QFETCH(QString, line);
    QFETCH(TPricing, pricing);
    QFETCH(double, rate);
    QFETCH(QStringList, texts);
    QFETCH(double, orderVal);
    // The arguments run: line, MaxDays, KA, KB1, Days, KC, Fin, PercRozn, then the dollar rate and
    // the conversion switch. The rate stays outside TPricing because it comes from the price list
    // header.
    const TWare w(line, pricing.MaxDays, pricing.KA, pricing.KB1, pricing.Days, pricing.KC, pricing.Fin,
                  pricing.PercRozn, rate, pricing.DollarToRubl);
    // The five texts are compared as one list, so a failure shows every price at once.
    QCOMPARE(QStringList({w.PrcFact(), w.PrcOtsr(), w.PrcOrder(), w.PrcRozn(), w.PrcNoNDS()}), texts);
    // The numeric order price must match the rounded text, not the unrounded product.
    QCOMPARE(w.PrcOrderVal, orderVal);
}

void TestPriceList::fields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("base");

    // The rows reuse f, changing only the base price field each time.
    QStringList f(19);
    f[TWare::fBasePrc] = "  12.50  ";
    QTest::newRow("base price with blanks: leading kept, trailing cut") << wareLine(f) << int(TWare::fBasePrc)
                                                                         << "  12.50" << 12.5;
    f[TWare::fBasePrc] = "12,50";
    // 12,50 reads as 12 because only a point is a decimal separator here; the text still keeps the
    // comma.
    QTest::newRow("comma ends the number") << wareLine(f) << int(TWare::fBasePrc) << "12,50" << 12.0;
    f[TWare::fBasePrc] = "abc";
    QTest::newRow("unreadable base price counts 0") << wareLine(f) << int(TWare::fBasePrc) << "abc" << 0.0;

    QStringList g(19);
    g[TWare::fBasePrc] = "7";
    g[TWare::fDopInfo] = QString(130, QLatin1Char('x'));
    QTest::newRow("19th field cut to 127, base untouched")
        << wareLine(g) << int(TWare::fDopInfo) << QString(127, QLatin1Char('x')) << 7.0;
    g[TWare::fDopInfo] = "info  ";
    QTest::newRow("last field without ; keeps its blanks")
        << g.join(QLatin1Char(';')) << int(TWare::fDopInfo) << "info  " << 7.0;
    QTest::newRow("last field ended by ; loses them") << wareLine(g) << int(TWare::fDopInfo) << "info" << 7.0;
    g[TWare::fName] = QString(85, QChar(u'Ж'));
    QTest::newRow("name cut to 79") << wareLine(g) << int(TWare::fName) << QString(79, QChar(u'Ж')) << 7.0;
    QTest::newRow("surplus after field 19 ignored")
        << wareLine(g) + "more;fields" << int(TWare::fDopInfo) << "info" << 7.0;
    // This line has only three fields and no closing ";", so every later field, the maker among
    // them, is empty and the base price is 0.
    QTest::newRow("short line: missing fields empty") << "Бинт;123;A1" << int(TWare::fMaker) << "" << 0.0;
    QStringList m(19);
    m[TWare::fParty] = "123456789   ";
    // The trailing blanks go first, so all nine digits fit the batch width.
    QTest::newRow("batch cut to 9 after its blanks") << wareLine(m) << int(TWare::fParty) << "123456789" << 0.0;
}

void TestPriceList::fields()
{
    QFETCH(QString, line);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(double, base);
    // Pricing is zero and the rate is 1, so only the splitting and widths decide the result.
    const TWare w(line, 0, 0, 0, 0, 0, 0, 0, 1.0, false);
    QCOMPARE(w.Text(TWare::Field(field)), text);
    QCOMPARE(w.BasePrcVal, base);
}

// The ware keeps its fields as bytes and splits them on its own; it must cut
// exactly what NextField and the widths cut.
void TestPriceList::splitterKeepsNextFieldRules()
{
    // A fixed seed makes any failing random line come back on every run.
    std::mt19937 rng(7);
    // The alphabet mixes separators, runs of blanks, Cyrillic letters, a point and a digit, so the
    // lines hit empty fields, blank trimming and non-Latin-1 text.
    const QString alphabet = QStringLiteral("ab ;  ;Яя.1 ");
    for (int n = 0; n < 3000; ++n) {
        QString line;
        const int len = int(rng() % 200);
        for (int i = 0; i < len; ++i) {
            // Now and then a run of up to 139 'w's is added, so fields outgrow their widths and
            // the cutting is exercised.
            if (rng() % 40 == 0)
                line += QString(int(rng() % 140), QLatin1Char('w'));
            line += alphabet.at(int(rng() % alphabet.size()));
        }
        const TWare w(line, 0, 0, 0, 0, 0, 0, 0, 1.0, false);
        // rest is handed to NextField once per field, in field order, together with that field's
        // width from TWare::Width.
        QString rest = line;
        for (int f = 0; f < TWare::FieldCount; ++f)
            QCOMPARE(w.Text(TWare::Field(f)), NextField(rest, TWare::Width[f]));
    }
}

void TestPriceList::custWare()
{
    // The quantity 2,5 stays text exactly as given; only the five ";"-separated pieces are taken
    // apart.
    const TCustWare c(QStringLiteral("Анальгин табл.;10023;AB12;10.50 р.;2,5"));
    QCOMPARE(QStringList({c.Name, c.WarCod, c.Party, c.Prc, c.Qnt}),
             QStringList({"Анальгин табл.", "10023", "AB12", "10.50 р.", "2,5"}));
}

void TestPriceList::header_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<double>("dollarMult");
    QTest::addColumn<QString>("date");
    QTest::addColumn<double>("rate");
    QTest::newRow("! read as a blank, rate times 1 + DollarMult")
        << "!01.07.2006;28.5" << 0.02 << " 01.07.2006" << 29.07;
    QTest::newRow("without !") << "01.07.2006;28.5;" << 0.0 << "01.07.2006" << 28.5;
    QTest::newRow("rounded to four places") << "x;30.12345" << 0.0 << "x" << 30.1235;
    // The unreadable rate falls back to 1.0, and DollarMult still applies: 1.0 × 1.5 = 1.5.
    QTest::newRow("unreadable rate is 1.0") << "!15.03.07;курс" << 0.5 << " 15.03.07" << 1.5;
    // Unlike an unreadable rate, a rate that reads as 0 is kept and not replaced by 1.0.
    QTest::newRow("rate 0 is a rate") << "d;0" << 0.0 << "d" << 0.0;
}

void TestPriceList::header()
{
    QFETCH(QString, first);
    QFETCH(double, dollarMult);
    QFETCH(QString, date);
    QFETCH(double, rate);
    TPricing p;
    p.DollarMult = dollarMult;
    TPriceList list;
    // Only a header line is loaded, so the list has a header and no wares.
    list.LoadBytes(toCp1251(first + "\r\n"), p);
    QVERIFY(list.HasHeader());
    QCOMPARE(list.ListDate(), date);
    QCOMPARE(list.DollarRate(), rate);
    QCOMPARE(list.Count(), 0);
}

void TestPriceList::groupsWaresAndMakers()
{
    // Lines that start with "." are groups, not wares; their code is the second field, 002 and 4
    // here. The empty line still becomes a ware, which makes six wares.
    const QString text = QStringLiteral(
        "!01.07.06;30\r\n"
        ".Антибиотики;002\r\n"
        "Амоксициллин;1;;002;Биохим;;;;;;5;;;;;1;;;\r\n"
        ".Витамины;4;\r\n"
        "Аскорбинка;2;;004;Медфарм;;;;;;2;;;;;2;;;\r\n"
        "Ампициллин;3;;002;Биохим;;;;;;3;;;;;3;1;;\r\n"
        "Глицин;4;;004;БИОХИМ;;;;;;1;;;;;4;;;\r\n"
        "\r\n"
        "Бинт;5;;;;;;;;;1;;;;;5;;;\r\n");
    TPricing p;
    // With conversion on, Ампициллин, whose flag after its code is 1, loads its base of 3 at the
    // header rate 30: 3 × 30 = 90.
    p.DollarToRubl = true;
    TPriceList list;
    list.LoadBytes(toCp1251(text), p);
    QCOMPARE(list.Count(), 6);
    QCOMPARE(list.Ware(4).Name(), QString()); // the empty line is a ware
    QCOMPARE(list.Groups().size(), 2);
    QCOMPARE(list.Groups()[1].Name, QStringLiteral("Витамины"));
    QCOMPARE(list.Groups()[1].GroupCod, QStringLiteral("4"));
    QStringList makers;
    for (const TMaker& m : list.Makers())
        makers << m.Name;
    // Makers keep the order in which they are first met. Биохим appears twice but is listed once,
    // while БИОХИМ, differing only in letter case, stays separate.
    QCOMPARE(makers, QStringList({"Биохим", "Медфарм", "БИОХИМ"}));
    // the dollar ware is converted with the rate of the header
    QCOMPARE(list.Ware(2).BasePrcVal, 90.0);
}

void TestPriceList::wareKeys_data()
{
    // two ware lines after the header: name;batch;...;code (field 16)
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("shared");
    const auto ware = [](const QByteArray& name, const QByteArray& batch, const QByteArray& code) {
        // The name is field 1, the batch field 2, the base price 1 is field 11, and the code is
        // field 16, matching the comment above.
        return name + ';' + batch + ";;;;;;;;;1;;;;;" + code + ";;;";
    };
    QTest::newRow("the same name, code and batch: one ware") << ware("A", "P", "1") << ware("A", "P", "1") << true;
    QTest::newRow("another batch") << ware("A", "P", "1") << ware("A", "Q", "1") << false;
    QTest::newRow("another code") << ware("A", "P", "1") << ware("A", "P", "2") << false;
    // a NUL byte moved from the end of the name to the start of the code
    QTest::newRow("a NUL byte at the end of one field or the start of the next")
        << ware(QByteArray("A\0", 2), "P", "1") << ware("A", "P", QByteArray("\0" "1", 2)) << false;
    // Here too the two lines hold the same bytes when code and batch are run together, "1\0P" in
    // both. Only a key that keeps the field boundaries can tell them apart.
    QTest::newRow("a NUL byte at the end of the code or the start of the batch")
        << ware("A", "P", QByteArray("1\0", 2)) << ware("A", QByteArray("\0" "P", 2), "1") << false;
}

// Quantities typed on one ware are kept on the first ware of its name, code
// and batch; no text in a field can make two different wares one.
void TestPriceList::wareKeys()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, shared);
    TPriceList list;
    // The bytes are loaded raw, so the NUL bytes reach the parser unchanged. The header rate is 1.
    list.LoadBytes("!01.07.06;1\r\n" + first + "\r\n" + second + "\r\n", TPricing());
    QCOMPARE(list.Count(), 2);
    // The first ware is always the first of its own key.
    QCOMPARE(list.FirstOfKey(0), 0);
    QCOMPARE(list.FirstOfKey(1), shared ? 0 : 1);
}

// The price list's own line reader must cut lines as the program's text
// reader does with room for 510 characters.
void TestPriceList::linePieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The lengths lie just below, at and above 510, plus one more than twice that, so both reading
    // paths must split long lines into the same pieces.
    QTest::newRow("line of 509, 510, 511 and 1100 characters")
        << QByteArray(509, 'a') + "\r\n" + QByteArray(510, 'b') + "\r\n" + QByteArray(511, 'c') + "\r\n"
               + QByteArray(1100, 'd') + "\r\n";
    QTest::newRow("lone CR kept, LF alone ends a line, no final line end")
        << QByteArray("a\rb\r\r\nc\nd\r");
    // The CR LF straddles the end of a 510-byte piece, so the two readers must agree on where that
    // line ends.
    QTest::newRow("CR LF right at the piece boundary") << QByteArray(509, 'x') + "\r\n" + QByteArray(510, 'y') + "\r\r\n";
    QTest::newRow("empty lines and bytes that are not text")
        << QByteArray("\r\n\n\x00\x01\xff;\x98\r\n", 11);
}

void TestPriceList::linePieces()
{
    QFETCH(QByteArray, bytes);
    QStringList expected;
    TextReader reader;
    reader.SetBytes(bytes);
    QString line;
    // TextReader is the reference: every line it returns with LineRoom as room is the expected
    // output.
    while (reader.ReadLine(line, TPriceList::LineRoom))
        expected << line;
    QStringList got;
    // ForEachLine calls the callback with a pointer and byte count for each piece instead of
    // building strings.
    TPriceList::ForEachLine(bytes.constData(), bytes.size(), TPriceList::LineRoom,
                            [&](const char* p, qsizetype n) { got << pelmartest::fromCp1251(QByteArray(p, n)); });
    QCOMPARE(got, expected);
}

void TestPriceList::badFiles_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("wares");
    QTest::newRow("missing file") << false << QByteArray() << false << 0;
    QTest::newRow("empty file: loaded, no header, no wares") << true << QByteArray() << true << 0;
    // The first line is always taken as the header, even without "!", so three LF-ended lines give
    // two wares. Its rate is unreadable and therefore falls back to 1.0.
    QTest::newRow("binary bytes: no crash, one ware a line")
        << true << QByteArray("\xff\xfe\x00\x01;\x02\n\x00\x00\x00\n;;;;;;;;;;\x80\x81;;\n", 25) << true << 2;
    // The 0x1a byte comes after the last line end, so both wares still load.
    QTest::newRow("a DOS end-of-file byte ends the list")
        << true << QByteArray("!01.07.06;1\r\nA;1\r\nB;2\r\n\x1a") << true << 2;
    // The 0x1a sits inside the first ware line: A;1 is kept and B;2 is never read.
    QTest::newRow("nothing after it is read") << true << QByteArray("!01.07.06;1\r\nA;1\x1a\r\nB;2\r\n") << true << 1;
}

void TestPriceList::badFiles()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loaded);
    QFETCH(int, wares);
    pelmartest::Workspace ws;
    if (exists)
        ws.writeBytes(QStringLiteral("wares.TXT"), bytes); // letter case of the name differs
    TPriceList list;
    QCOMPARE(list.Load(QStringLiteral("WaresCus.txt"), TPricing()), false);
    if (exists)
        QCOMPARE(list.Load(QStringLiteral("WARES.txt"), TPricing()), loaded);
    QCOMPARE(list.IsLoaded(), loaded);
    QCOMPARE(list.Count(), wares);
    // Every file here either has no header, has rate 1, or has an unreadable rate, so the rate is
    // 1.0 in all rows. That includes the missing file.
    QCOMPARE(list.DollarRate(), 1.0);
    // Any non-empty file has a header because its first line is always read as one.
    QCOMPARE(list.HasHeader(), exists && !bytes.isEmpty());
}

PELMAR_TEST_MAIN(TestPriceList)
#include "tst_pricelist.moc"
