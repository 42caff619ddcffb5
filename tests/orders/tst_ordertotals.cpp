// The order form's totals and its empty order, without a window.

#include "orders/ordertotals.h"
#include "orders/pricelist.h"
#include "testsupport.h"

using pelmartest::toCp1251;

// TTotalsPrice must be a registered metatype before QTest::addColumn can use it as a column type.
Q_DECLARE_METATYPE(TTotalsPrice)

class TestOrderTotals : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so hook state left by an earlier test cannot change these
    // sums.
    void init() { pelmartest::resetHooks(); }

    void totals_data();
    void totals();
    void noWares();
};

void TestOrderTotals::totals_data()
{
    QTest::addColumn<QStringList>("qnt"); // ware 0 slots 1 and 2; ware 1 slot 1; ware 2 slot 1
    QTest::addColumn<int>("markup");
    QTest::addColumn<bool>("dollarToRubl");
    QTest::addColumn<TTotalsPrice>("price");
    QTest::addColumn<double>("order");
    QTest::addColumn<double>("retail");
    QTest::addColumn<bool>("empty");
    const auto value = TTotalsPrice::Value;
    // Traced: ware 0 gives 2 × 10.50 = 21.00 and ware 1 gives 28.5 × 1.2345 = 35.18325, shown as
    // 35.18, so the order is 56.18; retail is 2 × 11.55 + 38.70 (35.18 × 1.1 = 38.698) = 61.80.
    QTest::newRow("a dollar ware adds the rate times its price, to kopecks")
        << QStringList({"2", "", "1", ""}) << 10 << false << value << 56.18 << 61.80 << false;
    QTest::newRow("dollars converted at loading count as they are")
        << QStringList({"2", "", "1", ""}) << 10 << true << value << 56.18 << 61.80 << false;
    QTest::newRow("the retail sum from the order price texts")
        << QStringList({"2", "", "1", ""}) << 10 << false << TTotalsPrice::Text << 56.18 << 61.80 << false;
    // Three units of the 0.01 ware at a 40 % markup: 0.014 is rounded to 0.01 per unit, so retail
    // is 0.03 and not 0.042, which would show as 0.04.
    QTest::newRow("a retail price per unit is rounded to kopecks")
        << QStringList({"", "", "", "3"}) << 40 << false << value << 0.03 << 0.03 << false;
    QTest::newRow("negative quantities count too")
        << QStringList({"2", "-1", "", ""}) << 10 << false << value << 10.50 << 11.55 << false;
    QTest::newRow("quantities that cancel out leave the order empty")
        << QStringList({"1", "-1", "", ""}) << 0 << false << value << 0.0 << 0.0 << true;
    // .4 of the 0.01 ware is 0.004. The sums keep that value, yet Empty() holds because it would
    // show as 0.00.
    QTest::newRow("a sum below half a kopeck shows 0.00: empty")
        << QStringList({"", "", "", ".4"}) << 0 << false << value << 0.004 << 0.004 << true;
    QTest::newRow("unreadable quantities count nothing")
        << QStringList({"шт", "", "x", ""}) << 10 << false << value << 0.0 << 0.0 << true;
}

void TestOrderTotals::totals()
{
    QFETCH(QStringList, qnt);
    QFETCH(int, markup);
    QFETCH(bool, dollarToRubl);
    QFETCH(TTotalsPrice, price);
    QFETCH(double, order);
    QFETCH(double, retail);
    QFETCH(bool, empty);
    TPricing pricing;
    pricing.DollarToRubl = dollarToRubl;
    TPriceList list;
    // The header gives the rate 28.5. The second ware has its dollar flag set to 1, so its 1.2345
    // is a dollar price.
    list.LoadBytes(toCp1251(QStringLiteral("!01.07.06;28.5;\r\n"
                                           "Рубль;1;;;;;;;;;10.50;;;;;1;0;;\r\n"
                                           "Доллар;2;;;;;;;;;1.2345;;;;;2;1;;\r\n"
                                           "Копейка;3;;;;;;;;;0.01;;;;;3;0;;\r\n")),
                   pricing);
    // Ware(0) to Ware(2) are indexed below, so all three ware lines must have loaded and the
    // header must not count as a ware.
    QCOMPARE(list.Count(), 3);
    list.Ware(0).Qnt.Set(0, qnt[0]);
    list.Ware(0).Qnt.Set(1, qnt[1]);
    list.Ware(1).Qnt.Set(0, qnt[2]);
    list.Ware(2).Qnt.Set(0, qnt[3]);
    // DollarToRubl is passed both to loading and to OrderTotals. When it is on, the dollar base
    // was already converted at load and is not multiplied by the rate again, which is why that row
    // gives the same sums.
    const TOrderTotals sums = OrderTotals(list.Wares(), markup, list.DollarRate(), dollarToRubl, price);
    QCOMPARE(sums.Order, order);
    QCOMPARE(sums.Retail, retail);
    QCOMPARE(sums.Empty(), empty);
}

void TestOrderTotals::noWares()
{
    // a form without a price list has nothing to sum
    TPriceList list;
    const TOrderTotals sums = OrderTotals(list.Wares(), 10, 28.5, false);
    QCOMPARE(sums.Order, 0.0);
    QCOMPARE(sums.Retail, 0.0);
    QVERIFY(sums.Empty());
}

PELMAR_TEST_MAIN(TestOrderTotals)
#include "tst_ordertotals.moc"
