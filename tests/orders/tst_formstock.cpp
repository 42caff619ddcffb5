// The order form: opening and layout, display, filters and searches,
// quantity entry, totals and repricing, driven under the offscreen platform.

#include "app/mainform.h"
#include "orders/fields.h"
#include "orders/formstock.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/msgbox.h"
#include "stockfixture.h"
#include "platform/cp1251validator.h"
#include "settings/workspacefiles.h"
#include "testsupport.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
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

// Codes (column 0) of the rows shown.
QStringList shownCodes(TFormStock& f)
{
    // Rows 0 and 1 are the two header rows, so the wares start at row 2; with no wares RowCount is
    // 2 and the list is empty.
    QStringList out;
    for (int r = 2; r < f.StringGrid1->RowCount(); ++r)
        out << f.StringGrid1->Cells(0, r);
    return out;
}

QStringList headerRow1(TFormStock& f)
{
    // Consignee quantity columns begin at column 5, one per FClientCount, and row 1 of each holds
    // that consignee's name, so one consignee gives column 5 only.
    QStringList out;
    for (int c = 5; c < 5 + f.FClientCount; ++c)
        out << f.StringGrid1->Cells(c, 1);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows that the slot
// of the same name reads with QFETCH.
class TestFormStock : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and each of its data rows, so every case
    // starts after pelmartest::resetHooks().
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
    void absurdSizes();
    void deferralControls();
    void mainMenuItems();

    // display, filters and searches
    void expiry_data();
    void expiry();
    void filters_data();
    void filters();
    void orderedOnlyAfterNameFilter();
    void filterRowHidden();
    void findDialog();
    void prefixSearch_data();
    void prefixSearch();
    void letterButtonsWrap();
    void wareInfo();
    void expirySettingReadWhenChanged_data();
    void expirySettingReadWhenChanged();

    // quantities, totals and repricing
    void stockCheck_data();
    void stockCheck();
    void stockQuestionOncePerVisit();
    void quantityTexts_data();
    void quantityTexts();
    void keysInTheGrid();
    void totals_data();
    void totals();
    void repricing();
    void markupChange();
};

void TestFormStock::consignees_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("aliases");
    QTest::addColumn<int>("activeCol");
    QTest::addColumn<QString>("p1");
    // With no [SelClient] the form has a single column, named as the expected header shows, and
    // writes P1 itself.
    QTest::newRow("no consignee: the order sender, P1 written")
        << QStringList() << QStringList({"Склад"}) << 5 << "123";
    // P1 and P2 are read and the missing P3 stops the list, so P4 is never reached; P2=99 has no
    // client entry yet still gets a column, with an empty name.
    QTest::newRow("P3 empty ends the list; an unknown code keeps its column")
        << QStringList({"[SelClient]", "P1=22", "P2=99", "P4=11"}) << QStringList({"Вторая", ""}) << 5 << "22";
    // Column=10 lies past the last used column, 5 + 2 - 1 = 6, and is brought back to it.
    QTest::newRow("Column 10 with two consignees becomes 6")
        << QStringList({"[SelClient]", "P1=11", "P2=22", "[Setting]", "Column=10"}) << QStringList({"Первая", "Вторая"})
        << 6 << "11";
    // Client key 1 is empty and key 2 absent, yet key 3 is still found for code 11.
    QTest::newRow("a consignee after a gap in the client keys")
        << QStringList({"[Client]", "1=", "3=11;Третья;", "[SelClient]", "P1=11"}) << QStringList({"Третья"}) << 5
        << "11";
}

void TestFormStock::consignees()
{
    QFETCH(QStringList, extra);
    QFETCH(QStringList, aliases);
    QFETCH(int, activeCol);
    QFETCH(QString, p1);
    Workspace ws;
    // Custom=7 gives every row the shown order number 7.
    ws.writeIni(Ini(QStringList({"[Setting]", "Custom=7"}) + extra));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    QCOMPARE(f->FClientCount, aliases.size());
    QCOMPARE(headerRow1(*f), aliases);
    QCOMPARE(f->ActiveCol(), activeCol);
    QCOMPARE(ini("SelClient", "P1"), p1);
    QCOMPARE(f->labelNum->text(), QStringLiteral("7"));
    // Each further consignee takes the next number: one consignee leaves CustomLast at 7, two
    // raise it to 8.
    QCOMPARE(ini("Setting", "CustomLast"), QString::number(7 + aliases.size() - 1));
    QCOMPARE(ini("Setting", "CustomOpen"), QStringLiteral("0"));
    // the unused consignee columns are hidden
    for (int c = 5 + f->FClientCount; c <= 10; ++c)
        QVERIFY(f->StringGrid1->isColumnHidden(c));
    // The last used consignee column, 4 + FClientCount, stays shown; with one consignee that is
    // column 5.
    QVERIFY(!f->StringGrid1->isColumnHidden(4 + f->FClientCount));
    CloseWithoutSaving(f);
}

void TestFormStock::handedOverOrder()
{
    Workspace ws;
    // A nonzero CustomArc opens that archived order: 42 is shown in place of Custom, and the
    // [SelClient] list is ignored, leaving one column with an empty name.
    ws.writeIni(Ini({"[Setting]", "Custom=7", "CustomArc=42", "Column=7", "[SelClient]", "P1=11", "P2=22"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    QCOMPARE(f->labelNum->text(), QStringLiteral("42"));
    QCOMPARE(f->FClientCount, 1);
    QCOMPARE(headerRow1(*f), QStringList({""}));
    QCOMPARE(f->ActiveCol(), 5);
    // CustomArc goes back to 0 once used, CustomLast takes the archived number and Custom keeps 7.
    QCOMPARE(ini("Setting", "CustomArc"), QStringLiteral("0"));
    QCOMPARE(ini("Setting", "CustomLast"), QStringLiteral("42"));
    QCOMPARE(ini("Setting", "Custom"), QStringLiteral("7"));
    CloseWithoutSaving(f);
}

void TestFormStock::newNumberOnOpening()
{
    Workspace ws;
    // CustomIncrement=1 makes the opening draw a new number one past CustomLast: 7 + 1 = 8 becomes
    // both the shown number and Custom, and two consignees then raise CustomLast to 8 + 2 - 1 = 9.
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
    // The caption joins the date from the price list's header, the LastConnect text and the ware
    // count, 5 here; the expected rate goes with DollarMult=0.02.
    QTest::newRow("! header, DollarMult, last connection")
        << PriceList() << QStringList({"[Setting]", "DollarMult=0.02", "[PriceList]", "LastConnect=01.07.06 10:15"})
        << "Список товаров от 01.07.2006, получен 01.07.06 10:15 содержит 5 наименований" << 29.07;
    // An empty but existing file gives a caption with no date or connection, a count of 0 and a
    // rate of 1.0.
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
    // A price list that opens, even an empty one, raises no message box.
    QVERIFY(msgbox::TakeShown().isEmpty());
    CloseWithoutSaving(f);
}

void TestFormStock::missingPriceList()
{
    Workspace ws;
    ws.writeIni(Ini());
    // No WaresCus.txt is written here, so opening reports it once and the form stays usable with
    // an empty list.
    auto f = Open();
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Невозможно открыть файл WaresCus.txt"));
    QCOMPARE(f->windowTitle(), QStringLiteral("Список товаров"));
    // Only the two header rows remain, and each filter combo keeps just its first, unfiltered
    // item.
    QCOMPARE(f->StringGrid1->RowCount(), 2);
    QCOMPARE(f->comboMaker->count(), 1);
    QCOMPARE(f->comboGroup->count(), 1);
    // no wares: the totals stay 0 and the deferral does nothing
    f->spinDaysOtsrChange();
    // retail starts at 1 so the check proves OrderSum writes 0 into it rather than leaving it as
    // it was.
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
    // A [ColWidths] key n sets column n - 1: 1=70 sets column 0, 6=60 column 5 and 15=40 column
    // 14, while columns without a key keep their defaults.
    QTest::newRow("widths from [ColWidths]")
        << QStringList({"[ColWidths]", "1=70", "2=300", "6=60", "15=40"})
        << QList<int>({70, 300, 140, 56, 56, 60, 0, 56, 29, 56, 40}) << "Цена\n";
    // Change=0 makes the form skip [ColWidths], so every column keeps its default and 1=70 has no
    // effect.
    QTest::newRow("Change 0 ignores them; DollarToRubl heads the price руб.")
        << QStringList({"[ColWidths]", "Change=0", "1=70", "[Setting]", "DollarToRubl=1"})
        << QList<int>({50, 240, 140, 56, 56, 46, 0, 56, 29, 56, 52}) << "Цена\nруб.";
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
    // Column 6 is the second consignee column, unused with one consignee, and its width reads -1.
    QCOMPARE(f->StringGrid1->ColWidths(6), -1);
    // The price header is split over rows 0 and 1 of column 3.
    QCOMPARE(f->StringGrid1->Cells(3, 0) + "\n" + f->StringGrid1->Cells(3, 1), priceHeader);
    QCOMPARE(f->StringGrid1->Cells(4, 1), QStringLiteral("на складе"));
    // the filter row follows the columns
    QCOMPARE(f->comboMaker->x(), widths[0] + widths[1]);
    QCOMPARE(f->comboMaker->width(), widths[2]);
    CloseWithoutSaving(f);
}

void TestFormStock::absurdSizes()
{
    // sizes from a settings file may be anything
    Workspace ws;
    // INT_MAX for two widths and the font size must be brought into a range the grid and font
    // accept.
    ws.writeIni(Ini({"[ColWidths]", "1=2147483647", "2=2147483647", "[Grid]", "FontSize=2147483647"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // Each width is cut to 32767.
    QCOMPARE(f->StringGrid1->ColWidths(0), 32767);
    QCOMPARE(f->StringGrid1->ColWidths(1), 32767);
    // Two cut widths add up to 65534, which still fits in an int.
    QCOMPARE(f->comboMaker->x(), 2 * 32767);
    QCOMPARE(f->StringGrid1->font().pointSize(), 1638);
    CloseWithoutSaving(f);
}

void TestFormStock::deferralControls()
{
    Workspace ws;
    // KB2=30 is the largest deferral in days, and ChangeOtsr=0 takes the deferral choice away from
    // the user.
    ws.writeIni(Ini({"[Setting]", "KB2=30", "KB1=0.001", "ChangeOtsr=0"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    QVERIFY(!f->spinDaysOtsr->isVisibleTo(f.get()));
    QVERIFY(!f->Edit5->isVisibleTo(f.get()));
    // With Edit5 hidden, Edit8 moves up into its place.
    QCOMPARE(f->Edit8->y(), f->Edit5->y());
    // the order price stays the one at the maximum deferral
    f->spinDaysOtsr->setValue(10);
    // Days stays at KB2 even after the spin box is set to 10.
    QCOMPARE(f->Days(), 30);
    CloseWithoutSaving(f);
}

void TestFormStock::mainMenuItems()
{
    Workspace ws;
    // MainDir points the main form at the program folder before it is built.
    ws.writeIni(Ini({"[Update]", "MainDir=" + ProgramFolder()}));
    ws.writeText("WaresCus.txt", PriceList());
    // The main form exists before any order form so the forms can switch its menu items off and
    // back on.
    TMainForm main;
    QList<QAction*> items{main.NewStockItem, main.StockListItem, main.MailItem, main.DocsItem};
    auto f = Open();
    for (QAction* a : items)
        QVERIFY(!a->isEnabled());
    // A second form (an order edited from the archive) closes first: the
    // items stay disabled while the other is open.
    auto second = Open();
    // close() returns true when the window accepted closing; reset then destroys the second form.
    QVERIFY(second->close());
    second.reset();
    for (QAction* a : items)
        QVERIFY(!a->isEnabled());
    // Only once the last form closes do the four items come back on.
    QVERIFY(f->close());
    for (QAction* a : items)
        QVERIFY(a->isEnabled());
    f.reset();
}

void TestFormStock::expiry_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("expiring");
    // With Before 0 only the flag counts, whatever the date.
    QTest::newRow("Before 0: the supplier's mark") << 0 << "01.2000" << "1" << true;
    QTest::newRow("Before 0: no mark") << 0 << "01.2000" << "0" << false;
    // With Before 1 a month-and-year date counts when it falls within twelve months of the
    // reference day 20.03.2007: February 2008 does, March 2008 does not, whatever the flag.
    QTest::newRow("February 2008 is within twelve months of March 2007") << 1 << "02.2008" << "0" << true;
    QTest::newRow("March 2008 is not") << 1 << "03.2008" << "1" << false;
    // A date already past counts as expiring, and a two-digit year 06 reads as 2006.
    QTest::newRow("day 15 month 6 year 6 is 2006, past") << 1 << "15.06.06" << "" << true;
    // Strings that are not real calendar dates count as not expiring, flag or no flag.
    QTest::newRow("a 13th month is no date") << 1 << "01.13.2007" << "" << false;
    QTest::newRow("no real day") << 1 << "30.02.2007" << "" << false;
    QTest::newRow("not beginning with a digit") << 1 << " 01.2007" << "" << false;
    QTest::newRow("empty") << 1 << "" << "1" << false;
    QTest::newRow("one number only") << 1 << "2007" << "" << false;
    // Years far outside any real range still compare: one far ahead is not expiring, one far back
    // is.
    QTest::newRow("an absurd year ahead") << 1 << "01.01.30000000" << "" << false;
    QTest::newRow("an absurd year past") << 1 << "01.01.-30000000" << "" << true;
}

void TestFormStock::expiry()
{
    QFETCH(int, before);
    QFETCH(QString, date);
    QFETCH(QString, flag);
    QFETCH(bool, expiring);
    // Date and flag go in as cp1251 bytes, and the reference day is passed in, so the result never
    // depends on the real clock.
    QCOMPARE(IsExpiring(pelmartest::toCp1251(date), pelmartest::toCp1251(flag), before, QDate(2007, 3, 20)),
             expiring);
}

void TestFormStock::filters_data()
{
    // Wares: 1001 group 002 Биохим vital; 1002 group 7 Медфарм new, marked
    // expiring; 1003 group 007 Биохим; 1004 group 004 Медфарм; 1005 group 004
    // no maker, vital and new. Groups: 1 Антибиотики 002, 2 Перевязка 007,
    // 3 Витамины 4. Makers sorted: 1 Биохим, 2 Медфарм.
    QTest::addColumn<int>("joint"); // 0 или, 1 и
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("maker");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("buttons"); // G vital, N new, B expiring
    QTest::addColumn<QStringList>("codes");
    // Group 2 has code 007 and ware 1002's group 7 matches it: group codes compare as numbers, not
    // as text.
    QTest::newRow("или, group only: 007 and 7 are one group")
        << 0 << 2 << 0 << "" << "" << QStringList({"1002", "1003"});
    // или joins the two: 1002 and 1003 by group plus 1004 by maker Медфарм, with 1002 listed once.
    QTest::newRow("или, group and maker: either")
        << 0 << 2 << 2 << "" << "" << QStringList({"1002", "1003", "1004"});
    QTest::newRow("или, neither: all") << 0 << 0 << 0 << "" << "" << QStringList({"1001", "1002", "1003", "1004", "1005"});
    // и with group 3, code 4, and maker 2 keeps 1004; 1005 has the group but no maker.
    QTest::newRow("и, group and maker: both") << 1 << 3 << 2 << "" << "" << QStringList({"1004"});
    QTest::newRow("и, maker only") << 1 << 0 << 1 << "" << "" << QStringList({"1001", "1003"});
    QTest::newRow("name in lower case finds upper case anywhere")
        << 1 << 0 << 0 << "ам" << "" << QStringList({"1001", "1004"});
    // The buttons narrow the list together: vital gives 1001 and 1005, and adding new leaves only
    // 1005.
    QTest::newRow("vital") << 1 << 0 << 0 << "" << "G" << QStringList({"1001", "1005"});
    QTest::newRow("new and vital") << 1 << 0 << 0 << "" << "GN" << QStringList({"1005"});
    // With Before 0 only ware 1002's mark counts.
    QTest::newRow("expiring by the mark (Before 0)") << 1 << 0 << 0 << "" << "B" << QStringList({"1002"});
    QTest::newRow("name and group") << 1 << 3 << 0 << "а" << "" << QStringList({"1004", "1005"});
}

void TestFormStock::filters()
{
    QFETCH(int, joint);
    QFETCH(int, group);
    QFETCH(int, maker);
    QFETCH(QString, name);
    QFETCH(QString, buttons);
    QFETCH(QStringList, codes);
    Workspace ws;
    ws.writeIni(Ini());
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // Makers are listed sorted after the unfiltered first item.
    QCOMPARE(f->comboMaker->itemText(1), QStringLiteral("Биохим"));
    // The joint is set first, then the combos, the name and the buttons, each step filtering the
    // list again.
    f->comboOrAnd->setCurrentIndex(joint);
    f->comboGroup->setCurrentIndex(group);
    f->comboMaker->setCurrentIndex(maker);
    Type(f->editFilter, name);
    if (buttons.contains('G'))
        f->btnShowGN->click();
    if (buttons.contains('N'))
        f->btnShowNew->click();
    if (buttons.contains('B'))
        f->btnShowBefore->click();
    QCOMPARE(shownCodes(*f), codes);
    // The count label follows the number of rows shown.
    QCOMPARE(f->labelCount->text(), QString::number(codes.size()));
    // "Весь список" shows everything again with the filter row reset
    f->btnAllList->click();
    QCOMPARE(shownCodes(*f).size(), 5);
    QCOMPARE(f->comboGroup->currentIndex(), 0);
    QCOMPARE(f->comboMaker->currentIndex(), 0);
    QVERIFY(f->editFilter->text().isEmpty());
    QVERIFY(!f->btnShowGN->isChecked());
    // The joint is the only filter setting that survives the reset.
    QCOMPARE(f->comboOrAnd->currentIndex(), joint);
    CloseWithoutSaving(f);
}

void TestFormStock::orderedOnlyAfterNameFilter()
{
    Workspace ws;
    ws.writeIni(Ini());
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // Quantities go straight into the wares: Ware(i) is the i-th ware of the list and Set(slot,
    // text) fills one consignee slot, so 1002 has 2 and 1005 has 0.5.
    f->Wares().Ware(1).Qnt.Set(0, "2");
    f->Wares().Ware(3).Qnt.Set(0, "3");
    f->Wares().Ware(3).Qnt.Set(1, "-3"); // adds up to 0: not ordered
    f->Wares().Ware(4).Qnt.Set(0, "0.5");
    f->Wares().Ware(0).Qnt.Set(2, "0,5"); // reads as 0
    Type(f->editFilter, "бинт");
    QCOMPARE(shownCodes(*f), QStringList({"1003"}));
    // Showing only ordered wares first drops the name filter, so 1003, found by the name, goes and
    // 1002 and 1005 remain.
    f->btnOnlyCustom->click();
    QCOMPARE(shownCodes(*f), QStringList({"1002", "1005"}));
    QVERIFY(f->editFilter->text().isEmpty());
    // Row 3 is the second shown ware, 1005, whose slot 0 text "0.5" appears in column 5.
    QCOMPARE(f->StringGrid1->Cells(5, 3), QStringLiteral("0.5"));
    CloseWithoutSaving(f);
}

void TestFormStock::filterRowHidden()
{
    Workspace ws;
    ws.writeIni(Ini());
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    f->comboMaker->setCurrentIndex(1);
    QCOMPARE(shownCodes(*f).size(), 2);
    // Hiding the filter panel shrinks Panel1 from 103 to 70 and clears every filter, so all five
    // wares come back.
    f->btnShowFilter->click();
    QCOMPARE(f->Panel1->height(), 70);
    QCOMPARE(f->btnShowFilter->toolTip(), QStringLiteral("Показать панель фильтров"));
    QCOMPARE(shownCodes(*f).size(), 5);
    QCOMPARE(f->comboMaker->currentIndex(), 0);
    f->btnShowFilter->click();
    QCOMPARE(f->Panel1->height(), 103);
    QCOMPARE(f->btnShowFilter->toolTip(), QStringLiteral("Скрыть панель фильтров"));
    CloseWithoutSaving(f);
}

void TestFormStock::findDialog()
{
    Workspace ws;
    ws.writeIni(Ini());
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // The search button opens the find dialog as a child of the form.
    f->BitBtnSearch->click();
    auto* dialog = f->findChild<QDialog*>("FindDialog1");
    QVERIFY(dialog && dialog->isVisible());
    dialog->findChild<QLineEdit*>()->setText("ин");
    QList<int> rows;
    for (int i = 0; i < 4; ++i) {
        // Each find moves from the current row to the next row whose name holds the text; rows 2,
        // 3, 4 and 6 match, row 5 does not.
        f->FindDialog1Find();
        rows << f->StringGrid1->Row();
    }
    QCOMPARE(rows, QList<int>({2, 3, 4, 6}));
    QVERIFY(msgbox::TakeShown().isEmpty());
    // A find past the last match shows one message and leaves the selection on row 6.
    f->FindDialog1Find();
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Не удается найти 'ин'"));
    QCOMPARE(f->StringGrid1->Row(), 6);
    f->FindDialog1Find(); // from the top again
    QCOMPARE(f->StringGrid1->Row(), 2);
    // A hit selects the name column, 1.
    QCOMPARE(f->StringGrid1->Col(), 1);
    dialog->reject();
    // After the dialog is closed SearchRow reads 2, the row of the last hit.
    QCOMPARE(f->SearchRow(), 2);
    CloseWithoutSaving(f);
}

void TestFormStock::prefixSearch_data()
{
    QTest::addColumn<QString>("keys");     // typed in the grid; "<" is Backspace, "~" Esc
    QTest::addColumn<QString>("editFind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("beeps");       // characters refused
    // Typed letters collect in editFind and select the first name that begins with them.
    QTest::newRow("two letters select the first name with both") << "АМ" << "АМ" << 2 << 0;
    // Case is ignored, and each added letter searches on from the current hit, so "амб" reaches
    // row 5.
    QTest::newRow("letter case ignored, the search goes on from the hit") << "амб" << "амб" << 5 << 0;
    // No name begins with "амх", so х is refused and the box keeps "ам" at row 2.
    QTest::newRow("a third letter no name continues keeps two") << "амх" << "ам" << 2 << 1;
    QTest::newRow("Backspace in an empty box") << "<" << "" << 2 << 1;
    // Backspace shortens the box and searches again from the top, back to row 2.
    QTest::newRow("Backspace starts again from the top") << "амб<" << "ам" << 2 << 0;
    // Esc empties the box, but the row stays where "Би" put it, row 4.
    QTest::newRow("Esc empties the box") << "Би~" << "" << 4 << 0;
}

void TestFormStock::prefixSearch()
{
    QFETCH(QString, keys);
    QFETCH(QString, editFind);
    QFETCH(int, row);
    QFETCH(int, beeps);
    Workspace ws;
    ws.writeIni(Ini());
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // A printable key counts as refused when the box did not change, a Backspace when the box was
    // already empty; Esc never counts.
    int refused = 0;
    for (QChar ch : keys) {
        const QString before = f->editFind->text();
        if (ch == '<')
            QTest::keyClick(f->StringGrid1, Qt::Key_Backspace);
        else if (ch == '~')
            QTest::keyClick(f->StringGrid1, Qt::Key_Escape);
        else
            Type(f->StringGrid1, QString(ch));
        if (ch != '<' && ch != '~' && f->editFind->text() == before)
            ++refused;
        if (ch == '<' && before.isEmpty())
            ++refused;
    }
    QCOMPARE(f->editFind->text(), editFind);
    QCOMPARE(f->StringGrid1->Row(), row);
    QCOMPARE(refused, beeps);
    // typing into the box itself searches as well, from the row after a hit
    f->SelectRow(2);
    f->editFind->clear();
    Type(f->editFind, "Бинт с");
    // "Бинт с" is matched from row 2 to row 4; a further "ю" matches no name and is not added.
    QCOMPARE(f->StringGrid1->Row(), 4);
    Type(f->editFind, "ю");
    QCOMPARE(f->editFind->text(), QStringLiteral("Бинт с"));
    CloseWithoutSaving(f);
}

void TestFormStock::letterButtonsWrap()
{
    Workspace ws;
    ws.writeIni(Ini());
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // The letter buttons are found by object name; btnA carries the letter А.
    QToolButton* a = f->findChild<QToolButton*>("btnA");
    QCOMPARE(a->text(), QStringLiteral("А"));
    QCOMPARE(a->toolTip(), QStringLiteral("Поиск товара по первому символу"));
    QCOMPARE(f->LetterButtons.size(), 28);
    QList<int> rows;
    for (int i = 0; i < 5; ++i) {
        // Each click goes to the next name beginning with А: rows 2, 3, 5 and 6, then past the
        // last it wraps back to row 2.
        a->click();
        rows << f->StringGrid1->Row();
    }
    QCOMPARE(rows, QList<int>({2, 3, 5, 6, 2}));
    f->findChild<QToolButton*>("btnYa")->click(); // no name with Я: nothing moves
    QCOMPARE(f->StringGrid1->Row(), 2);
    f->findChild<QToolButton*>("btnB")->click();
    QCOMPARE(f->StringGrid1->Row(), 4);
    CloseWithoutSaving(f);
}

void TestFormStock::wareInfo()
{
    Workspace ws;
    // ChangeOtsr=1 with KB2=10 sets the deferral behind the price in Edit8, and Before=1 colours
    // past dates.
    ws.writeIni(Ini({"[Setting]", "ChangeOtsr=1", "KB2=10", "[PriceList]", "Before=1"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // On opening the first ware, row 2, is selected and its details are shown.
    QCOMPARE(f->Memo1->toPlainText(), QStringLiteral("Амоксициллин капс."));
    QCOMPARE(f->Memo3->toPlainText(), QStringLiteral("Рецепт"));
    QCOMPARE(f->Edit3->text(), QStringLiteral("15.06.06"));
    QCOMPARE(f->Edit3->palette().color(QPalette::Text), QColor(Qt::red)); // 2006 is past
    QCOMPARE(f->Edit8->text(), QStringLiteral("105.00 р."));
    f->SelectRow(5);
    QCOMPARE(f->Memo1->toPlainText(), QStringLiteral("амброксол сироп"));
    // A dollar ware shows its price to four places with "$", a rouble ware to two with "р.".
    QCOMPARE(f->Edit8->text(), QStringLiteral("2.2296 $"));
    QVERIFY(f->Edit3->palette().color(QPalette::Text) != QColor(Qt::red));
    // After row 5 is selected SearchRow reads 6.
    QCOMPARE(f->SearchRow(), 6);
    CloseWithoutSaving(f);
}

void TestFormStock::expirySettingReadWhenChanged_data()
{
    QTest::addColumn<QString>("change"); // of [PriceList] Before=1 after the opening: "", "program", "editor"
    QTest::addColumn<int>("reads");      // of the INI file by the paints after it
    QTest::addColumn<bool>("red");       // the first ware's expiry date afterwards (past, not marked)
    // Without a change the paints read nothing and the past date stays red under Before 1.
    QTest::newRow("unchanged") << "" << 0 << true;
    // After either kind of change there is exactly one read, and Before 0 stops colouring the
    // date, which has no mark.
    QTest::newRow("written by the program") << "program" << 1 << false;
    // "Before=00" changes the file's bytes and length while still reading as 0.
    QTest::newRow("written by the user's editor, in place") << "editor" << 1 << false;
}

// The expiry test's setting is read when the window opens and again only
// once the settings file changed: paints and the wares shown read nothing,
// and a change shows at the next paint.
void TestFormStock::expirySettingReadWhenChanged()
{
    QFETCH(QString, change);
    QFETCH(int, reads);
    QFETCH(bool, red);
    Workspace ws;
    ws.writeIni(Ini({"[PriceList]", "Before=1"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // Waiting for the window to be exposed makes repaint() actually paint, so the paints are
    // really tried.
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    // IniFileReads is a running count; the checks compare differences from this point.
    const qint64 opened = IniFileReads();
    // Rows 2 to 6 cover all five wares, each painted and selected, with no read of the file.
    for (int row = 2; row < 7; ++row) {
        f->StringGrid1->viewport()->repaint();
        f->SelectRow(row);
    }
    QCOMPARE(IniFileReads() - opened, 0);
    if (change == "program") {
        // A write through the program's own TIniFile.
        TIniFile(IniPath).WriteString("PriceList", "Before", "0");
    } else if (change == "editor") {
        // A write from outside: the bytes on disk change without going through TIniFile.
        QByteArray text = ws.readBytes("Pelmar.ini");
        ws.writeBytes("Pelmar.ini", text.replace("Before=1", "Before=00"));
    }
    const qint64 changed = IniFileReads();
    // The three paints together read the file as often as reads says: once after a change, never
    // without one.
    for (int i = 0; i < 3; ++i)
        f->StringGrid1->viewport()->repaint();
    QCOMPARE(IniFileReads() - changed, reads);
    // Selecting row 2 shows its expiry date again under the setting now in force.
    f->SelectRow(2);
    QCOMPARE(f->Edit3->palette().color(QPalette::Text) == QColor(Qt::red), red);
    CloseWithoutSaving(f);
}

namespace {

// Selects a quantity cell and types into its editor.
void typeInCell(TFormStock& f, int col, int row, const QString& text)
{
    // Making a quantity cell current gives the grid an editor for it, and the text is typed into
    // that editor.
    f.StringGrid1->SetCurrentCell(col, row);
    QLineEdit* editor = f.StringGrid1->Editor();
    QVERIFY(editor);
    Type(editor, text);
}

} // namespace

void TestFormStock::stockCheck_data()
{
    QTest::addColumn<int>("checkQnt");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("flags");
    // CheckQnt=0 refuses a quantity above the stock; the message sets 12 against a stock of 5.
    QTest::newRow("0: refused with a warning")
        << 0 << QList<int>() << ""
        << "Заказываемое количество : 12 превышает остаток на складе : 5" << (msgbox::MB_OK | msgbox::MB_ICONWARNING);
    // CheckQnt=1 asks, and the queued answer decides whether 12 stays.
    QTest::newRow("1: asked, OK keeps it")
        << 1 << QList<int>({msgbox::IDOK}) << "12"
        << "Вы заказали количество : 12,\r\nпревышающее остаток на складе : 5\r\nОставить ?"
        << (msgbox::MB_OKCANCEL | msgbox::MB_ICONWARNING);
    QTest::newRow("1: Cancel empties it")
        << 1 << QList<int>({msgbox::IDCANCEL}) << ""
        << "Вы заказали количество : 12,\r\nпревышающее остаток на складе : 5\r\nОставить ?"
        << (msgbox::MB_OKCANCEL | msgbox::MB_ICONWARNING);
    // CheckQnt=2 accepts any quantity without a message.
    QTest::newRow("2: no check") << 2 << QList<int>() << "12" << "" << 0;
}

void TestFormStock::stockCheck()
{
    QFETCH(int, checkQnt);
    QFETCH(QList<int>, answers);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    QFETCH(int, flags);
    Workspace ws;
    ws.writeIni(Ini({"[Order]", QStringLiteral("CheckQnt=%1").arg(checkQnt)}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // Answers are queued before typing so the message box returns them instead of waiting.
    msgbox::QueueAnswers(answers);
    // "1" is within the stock of 5, so it is stored with no message.
    typeInCell(*f, 5, 2, "1");
    QVERIFY(msgbox::TakeShown().isEmpty());
    QCOMPARE(f->Wares().Ware(0).Qnt[0], QStringLiteral("1"));
    // The "2" is appended, making 12, which exceeds 5 and starts the check.
    Type(f->StringGrid1->Editor(), "2");
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].caption, QStringLiteral("Предупреждение"));
        QCOMPARE(shown[0].flags, flags);
    }
    // The ware and the cell agree: empty after a refusal or Cancel, 12 when kept.
    QCOMPARE(f->Wares().Ware(0).Qnt[0], stored);
    QCOMPARE(f->StringGrid1->Cells(5, 2), stored);
    CloseWithoutSaving(f);
}

void TestFormStock::stockQuestionOncePerVisit()
{
    Workspace ws;
    ws.writeIni(Ini({"[Order]", "CheckQnt=1", "[SelClient]", "P1=11", "P2=22"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // One OK for each of the two questions expected.
    msgbox::QueueAnswers({msgbox::IDOK, msgbox::IDOK});
    // 123 exceeds the stock of 5, so the first visit asks once.
    typeInCell(*f, 5, 2, "123");
    QCOMPARE(msgbox::TakeShown().size(), 1);
    f->StringGrid1->SetCurrentCell(1, 2);
    f->StringGrid1->SetCurrentCell(5, 2); // the same quantity cell again: not armed
    // The 9 replaces the cell's text and, though still above 5, raises no question.
    Type(f->StringGrid1->Editor(), "9");
    QCOMPARE(msgbox::TakeShown().size(), 0);
    typeInCell(*f, 6, 2, "6");            // another cell asks again
    QCOMPARE(msgbox::TakeShown().size(), 1);
    QCOMPARE(f->Wares().Ware(0).Qnt[0], QStringLiteral("9"));
    QCOMPARE(f->Wares().Ware(0).Qnt[1], QStringLiteral("6"));
    CloseWithoutSaving(f);
}

void TestFormStock::quantityTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted"); // then, at the cursor
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sum");
    // a key that no ware's name goes on with is signalled once, also when
    // the cell refuses it too; a refused paste once
    QTest::addColumn<int>("beeps");
    // "0" stays in the cell while typed but is not stored, so the sum is 0.
    QTest::newRow("0 stores nothing") << "0" << "" << "0" << "" << "0.00 р." << 0;
    // The first ware costs 105.00 р. here, so .5 gives 52.50 and 2.5 gives 262.50.
    QTest::newRow(".5 counts a half") << ".5" << "" << ".5" << ".5" << "52.50 р." << 0;
    QTest::newRow("a comma is typed as a point") << "2,5" << "" << "2.5" << "2.5" << "262.50 р." << 0;
    QTest::newRow("erasing what was typed") << "1\b" << "" << "" << "" << "0.00 р." << 0;
    // ш and т are both refused, two signals, and 3 gives 315.00.
    QTest::newRow("letters after digits are refused") << "3шт" << "" << "3" << "3" << "315.00 р." << 2;
    // "." alone stays in the cell but stores nothing.
    QTest::newRow("a sign after a point is refused") << ".-" << "" << "." << "" << "0.00 р." << 1;
    QTest::newRow("a second point is refused") << "2..5" << "" << "2.5" << "2.5" << "262.50 р." << 1;
    // The semicolon is never accepted into a quantity.
    QTest::newRow("the field separator is refused") << "3;" << "" << "3" << "3" << "315.00 р." << 1;
    QTest::newRow("the field separator alone") << ";" << "" << "" << "" << "0.00 р." << 1;
    QTest::newRow("a pasted number") << "" << "12" << "12" << "12" << "1260.00 р." << 0;
    QTest::newRow("a pasted comma is the point") << "" << "1,5" << "1.5" << "1.5" << "157.50 р." << 0;
    // A paste is taken whole or not at all: 4x leaves the cell empty with one signal.
    QTest::newRow("a pasted number with a letter is refused whole") << "" << "4x" << "" << "" << "0.00 р." << 1;
    // An x pasted after a typed 4 is refused and 4 stays.
    QTest::newRow("a letter pasted after digits") << "4" << "x" << "4" << "4" << "420.00 р." << 1;
}

void TestFormStock::quantityTexts()
{
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, cell);
    QFETCH(QString, stored);
    QFETCH(QString, sum);
    QFETCH(int, beeps);
    Workspace ws;
    ws.writeIni(Ini({"[Order]", "CheckQnt=2"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    f->StringGrid1->SetCurrentCell(5, 2);
    // RefusalsSignalled is a running count, so only this case's refusals are compared.
    const int refusedBefore = RefusalsSignalled();
    for (QChar ch : typed) {
        // '\b' in the data stands for Backspace.
        if (ch == '\b')
            QTest::keyClick(f->StringGrid1->Editor(), Qt::Key_Backspace);
        else
            Type(f->StringGrid1->Editor(), QString(ch));
    }
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        // Ctrl+V pastes the clipboard text at the editor's cursor.
        QTest::keyClick(f->StringGrid1->Editor(), Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(f->StringGrid1->Cells(5, 2), cell);
    QCOMPARE(f->Wares().Ware(0).Qnt[0], stored);
    QCOMPARE(f->labelSum->text(), sum);
    QCOMPARE(RefusalsSignalled() - refusedBefore, beeps);
    // once the cell is left it shows what the order holds
    f->StringGrid1->SetCurrentCell(1, 3);
    QCOMPARE(f->StringGrid1->Cells(5, 2), stored);
    // A row counts as ordered only when its stored text is not empty, so "0" and "." leave the
    // ware unordered.
    QVERIFY(!f->StringGrid1->Model()->RowOrdered(2) || !stored.isEmpty());
    CloseWithoutSaving(f);
}

void TestFormStock::keysInTheGrid()
{
    Workspace ws;
    // Two consignees with Column=6 make column 6, the second consignee, the active one.
    ws.writeIni(Ini({"[Order]", "CheckQnt=2", "[SelClient]", "P1=11", "P2=22", "[Setting]", "Column=6"}));
    ws.writeText("WaresCus.txt", PriceList());
    auto f = Open();
    // a digit in the name column starts entry in the active column
    f->StringGrid1->SetCurrentCell(1, 3);
    // The 7 goes into the active column of the same row, and the 5 that follows joins it.
    Type(f->StringGrid1, "7");
    QCOMPARE(f->StringGrid1->Col(), 6);
    Type(f->StringGrid1->Editor(), "5");
    QCOMPARE(f->Wares().Ware(1).Qnt[1], QStringLiteral("75"));
    // Enter moves down, in the same column
    Type(f->StringGrid1->Editor(), "\r");
    QCOMPARE(f->StringGrid1->Row(), 4);
    QCOMPARE(f->StringGrid1->Col(), 6);
    // a letter in a quantity cell searches by name; the quantity stays
    f->StringGrid1->SetCurrentCell(6, 3);
    Type(f->StringGrid1->Editor(), "Б");
    // Б leaves the quantity cell for the name column and selects row 4, the first name with Б.
    QCOMPARE(f->StringGrid1->Col(), 1);
    QCOMPARE(f->StringGrid1->Row(), 4);
    QCOMPARE(f->StringGrid1->Cells(6, 3), QStringLiteral("75"));
    // Delete in the name column empties the active column of that row
    f->StringGrid1->SetCurrentCell(1, 3);
    QTest::keyClick(f->StringGrid1, Qt::Key_Delete);
    QVERIFY(f->Wares().Ware(1).Qnt[1].isEmpty());
    QVERIFY(f->StringGrid1->Cells(6, 3).isEmpty());
    // With the only quantity gone the sum falls to 0.
    QCOMPARE(f->labelSum->text(), QStringLiteral("0.00 р."));
    CloseWithoutSaving(f);
}

void TestFormStock::totals_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("qnt");   // ware 0 slots 1, 2; ware 1 slot 1
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("retail");
    const QStringList plain({"[Setting]", "KA=0", "PercRozn=10", "[SelClient]", "P1=11", "P2=22"});
    // The rouble ware costs 10.50 and the dollar ware 1.2345; 2 × 10.50 = 21.00 plus the dollar
    // ware's share gives 56.18, and a 10 percent markup gives 56.18 × 1.1 = 61.798, shown as
    // 61.80.
    QTest::newRow("a dollar ware adds the rate times its price, to kopecks")
        << plain << QStringList({"2", "", "1"}) << "56.18 р." << "61.80 р.";
    // Slots add up with their signs: 2 - 1 = 1, so 10.50 and, marked up, 11.55.
    QTest::newRow("negative quantities count too") << plain << QStringList({"2", "-1", ""}) << "10.50 р." << "11.55 р.";
    // DollarToRubl=1 gives the same totals with no "р." after them.
    QTest::newRow("dollars shown in roubles: no suffix")
        << plain + QStringList({"[Setting]", "DollarToRubl=1"}) << QStringList({"2", "", "1"}) << "56.18" << "61.80";
    QTest::newRow("an unreadable quantity counts nothing") << plain << QStringList({"шт", "", "x"}) << "0.00 р." << "0.00 р.";
    // 1e300 is held at the markup box's upper end; 126.00 is 21.00 × 6, a 500 percent markup.
    QTest::newRow("a markup beyond the box's range: its end")
        << plain + QStringList({"[Setting]", "PercRozn=1e300"}) << QStringList({"2", "", ""}) << "21.00 р." << "126.00 р.";
}

void TestFormStock::totals()
{
    QFETCH(QStringList, extra);
    QFETCH(QStringList, qnt);
    QFETCH(QString, sum);
    QFETCH(QString, retail);
    Workspace ws;
    ws.writeIni(Ini(extra));
    // Two wares: one priced in roubles at 10.50, one in dollars at 1.2345.
    ws.writeText("WaresCus.txt", PriceListOf({"Рубль;1;;;;;;;;;10.50;;;;;1;0;;", "Доллар;2;;;;;;;;;1.2345;;;;;2;1;;"}));
    auto f = Open();
    f->Wares().Ware(0).Qnt.Set(0, qnt[0]);
    f->Wares().Ware(0).Qnt.Set(1, qnt[1]);
    f->Wares().Ware(1).Qnt.Set(0, qnt[2]);
    f->StringGrid1->SetCurrentCell(1, 3); // selecting a cell shows the totals
    QCOMPARE(f->labelSum->text(), sum);
    QCOMPARE(f->labelSumRozn->text(), retail);
    CloseWithoutSaving(f);
}

void TestFormStock::repricing()
{
    Workspace ws;
    // With KB1=0.01 and KB2=30 the price shown is the list price times 1 + 0.01 × days, starting
    // at the maximum: 10.50 × 1.3 = 13.65.
    ws.writeIni(Ini({"[Setting]", "KA=0", "KB1=0.01", "KB2=30", "ChangeOtsr=1", "[SelClient]", "P1=11"}));
    ws.writeText("WaresCus.txt", PriceListOf({"Рубль;1;;;Завод;;;;;;10.50;;;;;1;0;;", "Доллар;2;;;;;;;;;1.2345;;;;;2;1;;"}));
    auto f = Open();
    QCOMPARE(f->StringGrid1->Cells(3, 2), QStringLiteral("13.65 р."));
    f->Wares().Ware(0).Qnt.Set(0, "2");
    // Filtering by the single maker leaves one ware, RowCount 3.
    f->comboMaker->setCurrentIndex(1);
    QCOMPARE(f->StringGrid1->RowCount(), 3);
    // At 10 days: 10.50 × 1.1 = 11.55 and 1.2345 × 1.1 = 1.35795, shown to four places as 1.3580;
    // the repricing clears the filters, bringing both rows back.
    f->spinDaysOtsr->setValue(10);
    QCOMPARE(f->Days(), 10);
    QCOMPARE(f->StringGrid1->Cells(3, 2), QStringLiteral("11.55 р."));
    QCOMPARE(f->StringGrid1->Cells(3, 3), QStringLiteral("1.3580 $"));
    QCOMPARE(f->StringGrid1->RowCount(), 4); // filters cleared
    QCOMPARE(f->comboMaker->currentIndex(), 0);
    // The sum uses the new price: 2 × 11.55 = 23.10.
    QCOMPARE(f->labelSum->text(), QStringLiteral("23.10 р."));
    f->spinDaysOtsr->setValue(40); // above KB2
    // The box is held at KB2, so the price returns to 13.65.
    QCOMPARE(f->spinDaysOtsr->value(), 30);
    QCOMPARE(f->StringGrid1->Cells(3, 2), QStringLiteral("13.65 р."));
    CloseWithoutSaving(f);
}

void TestFormStock::markupChange()
{
    Workspace ws;
    // With no deferral settings, column 11 shows the retail price at PercRozn=10: 10.50 × 1.1 =
    // 11.55.
    ws.writeIni(Ini({"[Setting]", "KA=0", "PercRozn=10", "[SelClient]", "P1=11"}));
    ws.writeText("WaresCus.txt", PriceListOf({"Рубль;1;;;;;;;;;10.50;;;;;1;0;;", "Доллар;2;;;;;;;;;1.2345;;;;;2;1;;"}));
    auto f = Open();
    QCOMPARE(f->spinPercRozn->value(), 10);
    QCOMPARE(f->StringGrid1->Cells(11, 2), QStringLiteral("11.55 р."));
    QCOMPARE(f->StringGrid1->Cells(11, 3), QStringLiteral("1.3579 $"));
    f->Wares().Ware(0).Qnt.Set(0, "2");
    // At 20 percent: 10.50 × 1.2 = 12.60, and 1.2345 × 1.2 = 1.4814 shown as 1.48; the retail sum
    // is 2 × 12.60 = 25.20.
    f->spinPercRozn->setValue(20);
    // the retail column: order price text times 1.2, two places, the row's suffix
    QCOMPARE(f->StringGrid1->Cells(11, 2), QStringLiteral("12.60 р."));
    QCOMPARE(f->StringGrid1->Cells(11, 3), QStringLiteral("1.48 $"));
    QCOMPARE(f->labelSumRozn->text(), QStringLiteral("25.20 р."));
    // the wares' own retail prices change only at the next repricing
    QCOMPARE(f->Wares().Ware(0).PrcRozn(), QStringLiteral("11.55 р."));
    CloseWithoutSaving(f);
}

PELMAR_TEST_MAIN(TestFormStock)
#include "tst_formstock.moc"
