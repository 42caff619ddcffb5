// The order form: opening and layout, display, filters and searches,
// quantity entry, totals and repricing, driven under the offscreen platform.

#include "app/mainform.h"
#include "orders/fields.h"
#include "orders/formstock.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/msgbox.h"
#include "stockfixture.h"
#include "testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

using pelmartest::Workspace;
using namespace stockfixture;

namespace {

QString ini(const QString& section, const QString& key)
{
    return TIniFile(IniPath).ReadString(section, key, QStringLiteral("<none>"));
}

QStringList headerRow1(TFormStock& f)
{
    QStringList out;
    for (int c = 5; c < 5 + f.FClientCount; ++c)
        out << f.StringGrid1->Cells(c, 1);
    return out;
}

} // namespace

class TestFormStock : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    // opening and layout
    void consignees_data();
    void consignees();
    void handedOverOrder();
    void newNumberOnOpening();
    void captionAndRate_data();
    void captionAndRate();
    void missingPriceList();
    void columnsAndHeaders_data();
    void columnsAndHeaders();
    void deferralControls();
    void mainMenuItems();
};

void TestFormStock::consignees_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("aliases");
    QTest::addColumn<int>("activeCol");
    QTest::addColumn<QString>("p1");
    QTest::newRow("no consignee: the order sender, P1 written")
        << QStringList() << QStringList({"Склад"}) << 5 << "123";
    QTest::newRow("P3 empty ends the list; an unknown code keeps its column")
        << QStringList({"[SelClient]", "P1=22", "P2=99", "P4=11"}) << QStringList({"Вторая", ""}) << 5 << "22";
    QTest::newRow("Column 10 with two consignees becomes 6")
        << QStringList({"[SelClient]", "P1=11", "P2=22", "[Setting]", "Column=10"}) << QStringList({"Первая", "Вторая"})
        << 6 << "11";
    QTest::newRow("an empty client key ends the alias search")
        << QStringList({"[Client]", "1=", "3=11;Третья;", "[SelClient]", "P1=11"}) << QStringList({""}) << 5 << "11";
}

void TestFormStock::consignees()
{
    QFETCH(QStringList, extra);
    QFETCH(QStringList, aliases);
    QFETCH(int, activeCol);
    QFETCH(QString, p1);
    Workspace ws;
    ws.writeIni(Ini(QStringList({"[Setting]", "Custom=7"}) + extra));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    QCOMPARE(f->FClientCount, aliases.size());
    QCOMPARE(headerRow1(*f), aliases);
    QCOMPARE(f->ActiveCol(), activeCol);
    QCOMPARE(ini("SelClient", "P1"), p1);
    QCOMPARE(f->labelNum->text(), QStringLiteral("7"));
    QCOMPARE(ini("Setting", "CustomLast"), QString::number(7 + aliases.size() - 1));
    QCOMPARE(ini("Setting", "CustomOpen"), QStringLiteral("0"));
    // the unused consignee columns are hidden
    for (int c = 5 + f->FClientCount; c <= 10; ++c)
        QVERIFY(f->StringGrid1->isColumnHidden(c));
    QVERIFY(!f->StringGrid1->isColumnHidden(4 + f->FClientCount));
    CloseWithoutSaving(f);
}

void TestFormStock::handedOverOrder()
{
    Workspace ws;
    ws.writeIni(Ini({"[Setting]", "Custom=7", "CustomArc=42", "Column=7", "[SelClient]", "P1=11", "P2=22"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    QCOMPARE(f->labelNum->text(), QStringLiteral("42"));
    QCOMPARE(f->FClientCount, 1);
    QCOMPARE(headerRow1(*f), QStringList({""}));
    QCOMPARE(f->ActiveCol(), 5);
    QCOMPARE(ini("Setting", "CustomArc"), QStringLiteral("0"));
    QCOMPARE(ini("Setting", "CustomLast"), QStringLiteral("42"));
    QCOMPARE(ini("Setting", "Custom"), QStringLiteral("7"));
    CloseWithoutSaving(f);
}

void TestFormStock::newNumberOnOpening()
{
    Workspace ws;
    ws.writeIni(Ini({"[Setting]", "Custom=5", "CustomLast=7", "[Order]", "CustomIncrement=1", "[SelClient]", "P1=11",
                     "P2=22"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    QCOMPARE(f->labelNum->text(), QStringLiteral("8"));
    QCOMPARE(ini("Setting", "Custom"), QStringLiteral("8"));
    QCOMPARE(ini("Setting", "CustomLast"), QStringLiteral("9"));
    CloseWithoutSaving(f);
}

void TestFormStock::captionAndRate_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("rate");
    QTest::newRow("! header, DollarMult, last connection")
        << PriceList() << QStringList({"[Setting]", "DollarMult=0.02", "[PriceList]", "LastConnect=01.07.06 10:15"})
        << "Список товаров от 01.07.2006, получен 01.07.06 10:15 содержит 5 наименований" << 29.07;
    QTest::newRow("empty file") << QString() << QStringList() << "Список товаров содержит 0 наименований" << 1.0;
}

void TestFormStock::captionAndRate()
{
    QFETCH(QString, list);
    QFETCH(QStringList, extra);
    QFETCH(QString, caption);
    QFETCH(double, rate);
    Workspace ws;
    ws.writeIni(Ini(extra));
    ws.writeText("WaresCus.txt", list);
    auto f = Open();
    QCOMPARE(f->windowTitle(), caption);
    QCOMPARE(f->FDollarRate, rate);
    QVERIFY(msgbox::TakeShown().isEmpty());
    CloseWithoutSaving(f);
}

void TestFormStock::missingPriceList()
{
    Workspace ws;
    ws.writeIni(Ini());
    auto f = Open();
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Невозможно открыть файл WaresCus.txt"));
    QCOMPARE(f->windowTitle(), QStringLiteral("Список товаров"));
    QCOMPARE(f->StringGrid1->RowCount(), 2);
    QCOMPARE(f->comboMaker->count(), 1);
    QCOMPARE(f->comboGroup->count(), 1);
    // no wares: the totals stay 0 and the deferral does nothing
    f->spinDaysOtsrChange();
    double retail = 1;
    QCOMPARE(f->OrderSum(retail), 0.0);
    QCOMPARE(retail, 0.0);
    CloseWithoutSaving(f);
}

void TestFormStock::columnsAndHeaders_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QList<int>>("widths"); // columns 0 to 5, 10 to 14
    QTest::addColumn<QString>("priceHeader");
    QTest::newRow("widths from [ColWidths]")
        << QStringList({"[ColWidths]", "1=70", "2=300", "6=60", "15=40"})
        << QList<int>({70, 300, 120, 56, 56, 60, 0, 56, 29, 56, 40}) << "Цена\n";
    QTest::newRow("Change 0 ignores them; DollarToRubl heads the price руб.")
        << QStringList({"[ColWidths]", "Change=0", "1=70", "[Setting]", "DollarToRubl=1"})
        << QList<int>({50, 240, 120, 56, 56, 46, 0, 56, 29, 56, 52}) << "Цена\nруб.";
}

void TestFormStock::columnsAndHeaders()
{
    QFETCH(QStringList, extra);
    QFETCH(QList<int>, widths);
    QFETCH(QString, priceHeader);
    Workspace ws;
    ws.writeIni(Ini(extra));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    QList<int> got;
    for (int c : {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14})
        got << f->StringGrid1->ColWidths(c);
    QCOMPARE(got, widths);
    QCOMPARE(f->StringGrid1->ColWidths(6), -1);
    QCOMPARE(f->StringGrid1->Cells(3, 0) + "\n" + f->StringGrid1->Cells(3, 1), priceHeader);
    QCOMPARE(f->StringGrid1->Cells(4, 1), QStringLiteral("на складе"));
    // the filter row follows the columns
    QCOMPARE(f->comboMaker->x(), widths[0] + widths[1]);
    QCOMPARE(f->comboMaker->width(), widths[2]);
    CloseWithoutSaving(f);
}

void TestFormStock::deferralControls()
{
    Workspace ws;
    ws.writeIni(Ini({"[Setting]", "KB2=30", "KB1=0.001", "ChangeOtsr=0"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    QVERIFY(!f->spinDaysOtsr->isVisibleTo(f.get()));
    QVERIFY(!f->Edit5->isVisibleTo(f.get()));
    QCOMPARE(f->Edit8->y(), f->Edit5->y());
    // the order price stays the one at the maximum deferral
    f->spinDaysOtsr->setValue(10);
    QCOMPARE(f->Days(), 30);
    CloseWithoutSaving(f);
}

void TestFormStock::mainMenuItems()
{
    Workspace ws;
    ws.writeIni(Ini({"[Update]", "MainDir=" + ProgramFolder()}));
    ws.writeText("WaresCus.txt", PriceList());
    TMainForm main;
    QList<QAction*> items{main.NewStockItem, main.StockListItem, main.MailItem, main.DocsItem};
    auto f = Open();
    for (QAction* a : items)
        QVERIFY(!a->isEnabled());
    QVERIFY(f->close());
    for (QAction* a : items)
        QVERIFY(a->isEnabled());
    f.reset();
}

PELMAR_TEST_MAIN(TestFormStock)
#include "tst_formstock.moc"
