// The consignee choice: the lists, picking and clearing slots, the packed
// keys written on OK, and the help lines.

#include "app/sel6custdlg.h"
#include "platform/inifile.h"
#include "settings/workspacefiles.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using pelmartest::Workspace;

namespace {

// Returns the cell's text, or an empty string when the cell has no item, so comparisons also work
// on cells the dialog never filled.
QString text(QTableWidget* grid, int row, int col)
{
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->text() : QString();
}

// The aliases of the six slots.
QStringList slotAliases(const TSel6CustDlg& dlg)
{
    // Reads column 1, the alias, of each of the kSlots rows of gridSelClient in row order, so the
    // list lines up with P1 to P6.
    QStringList out;
    for (int r = 0; r < TSel6CustDlg::kSlots; ++r)
        out << text(dlg.gridSelClient, r, 1);
    return out;
}

// Reads P1 to P6 of [SelClient] straight from the INI file; a key the dialog never wrote reads as
// "<absent>", so it is told apart from one written empty.
QStringList readStoredSlots()
{
    TIniFile ini(IniPath);
    QStringList out;
    for (int j = 1; j <= 6; ++j)
        out << ini.ReadString("SelClient", "P" + QString::number(j), "<absent>");
    return out;
}

// The three clients differ in how their codes are written: "12", "0034" with leading zeros, and
// "7". The stored-slot cases use them to show that codes are matched as written.
const QStringList kThreeClients{"[Client]", "1=12;Аптека 1;ООО Первая;;;;", "2=0034;Склад;ЗАО Вторая;;;;",
                                "3=7;Семь;ИП Седьмой;;;;"};

} // namespace

// Each private slot is one Qt Test case; init runs before each of them, and a slot ending in _data
// feeds rows to the case of the same name.
class TestSel6CustDlg : public QObject {
    Q_OBJECT
private slots:
    // Resets the test hooks before every case, so dialog handlers, queued results and captured
    // messages from one case do not reach the next.
    void init() { pelmartest::resetHooks(); }

    void opening();
    void thirtyClientsAtMost();
    void storedSlots_data();
    void storedSlots();
    void picking_data();
    void picking();
    void pickingByDoubleClick();
    void clearing_data();
    void clearing();
    void okPacksTheSlots();
    void okComparesCodesAsNumbers();
    void cancelWritesOnlyHelpState();
    void helpLines_data();
    void helpLines();
};

void TestSel6CustDlg::opening()
{
    Workspace ws;
    // The lines are a full client, a value "5  ;…" with blanks and no final ";", a code "xx" that
    // is no number, and a gap where key 4 is missing before key 5. WndNotShow=3 is a non-zero
    // value other than 1.
    ws.writeIni({"[Client]", "1=12;Аптека 1;ООО Первая;;;;", "2=5  ;Пять;Имя без точки с запятой  ",
                 "3=xx;Буквы;Код не число;", "5=9;После пропуска;;", "[SelClient]", "WndNotShow=3"});
    TSel6CustDlg dlg;
    QCOMPARE(dlg.windowTitle(), QString("Выбор получателей для заказа"));
    // A gap in the keys hides none of the clients after it.
    QCOMPARE(dlg.gridClient->rowCount(), 4);
    // Row 3 holds the client of key 5, so rows follow the order of reading, not the key numbers.
    QCOMPARE(text(dlg.gridClient, 3, 1), QString("После пропуска"));
    const QStringList row0{text(dlg.gridClient, 0, 0), text(dlg.gridClient, 0, 1), text(dlg.gridClient, 0, 2)};
    QCOMPARE(row0, QStringList({"12", "Аптека 1", "ООО Первая"}));
    // A value without the final ";" gets one, so the name loses its blanks.
    QCOMPARE(text(dlg.gridClient, 1, 0), QString("5"));
    QCOMPARE(text(dlg.gridClient, 1, 2), QString("Имя без точки с запятой"));
    // The code column shows the code read as a number: "xx" becomes 0, "5  " becomes 5, and "12"
    // stays 12.
    QCOMPARE(text(dlg.gridClient, 2, 0), QString("0"));

    QCOMPARE(dlg.gridClient->horizontalHeaderItem(0)->text(), QString("Код"));
    QCOMPARE(dlg.gridClient->horizontalHeaderItem(1)->text(), QString("Псевдоним"));
    QCOMPARE(dlg.gridClient->horizontalHeaderItem(2)->text(), QString("Организация"));
    QCOMPARE(dlg.gridSelClient->rowCount(), 6);
    QCOMPARE(dlg.gridSelClient->horizontalHeaderItem(0)->text(), QString("Заказ п/п"));
    QCOMPARE(dlg.gridSelClient->horizontalHeaderItem(1)->text(), QString("Получатель накладной"));
    // Slot numbers are right-aligned in nine characters, eight blanks and the digit.
    QCOMPARE(text(dlg.gridSelClient, 0, 0), QString("        1"));
    QCOMPARE(text(dlg.gridSelClient, 5, 0), QString("        6"));
    // Column 2 holds the picked client's code and stays hidden; picking, clearing and OK work on
    // it, while the user sees only the alias.
    QVERIFY(dlg.gridSelClient->isColumnHidden(2));
    // Without any P keys in [SelClient], all six slots start empty.
    QCOMPARE(slotAliases(dlg), QStringList(6, QString()));
    // A stored 3 ticks the box, just as 1 does in okComparesCodesAsNumbers.
    QVERIFY(dlg.cbWndNotShow->isChecked());
}

// With 31 numbered clients only the first 30 are listed, and row 29 holds client 30.
void TestSel6CustDlg::thirtyClientsAtMost()
{
    Workspace ws;
    QStringList lines{"[Client]"};
    for (int i = 1; i <= 31; ++i)
        lines << QString("%1=%1;Клиент %1;Фирма %1;").arg(i);
    ws.writeIni(lines);
    TSel6CustDlg dlg;
    QCOMPARE(dlg.gridClient->rowCount(), 30);
    QCOMPARE(text(dlg.gridClient, 29, 1), QString("Клиент 30"));
}

void TestSel6CustDlg::storedSlots_data()
{
    // Each row gives the [SelClient] lines written before opening and the alias expected in each
    // of the six slots.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("aliases");
    QTest::newRow("codes matched character for character")
        << QStringList{"P1=7", "P2=0034", "P4=12"} << QStringList{"Семь", "Склад", "", "Аптека 1", "", ""};
    // "34" and "007" do not match "0034" and "7", because stored codes are compared with the
    // clients' codes as text. P6=7 shows that the last slot is read as well.
    QTest::newRow("unknown code and other spelling leave the slot empty")
        << QStringList{"P1=99", "P2=34", "P3=007", "P6=7"} << QStringList{"", "", "", "", "", "Семь"};
}

void TestSel6CustDlg::storedSlots()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, aliases);
    Workspace ws;
    ws.writeIni(kThreeClients + QStringList{"[SelClient]"} + keys);
    TSel6CustDlg dlg;
    QCOMPARE(slotAliases(dlg), aliases);
    // When there is no WndNotShow key, the box stays unticked.
    QVERIFY(!dlg.cbWndNotShow->isChecked());
}

void TestSel6CustDlg::picking_data()
{
    // slotRow is the current slot, clientRow the client picked, and nextRow the row the slot
    // cursor must be on afterwards.
    QTest::addColumn<int>("slotRow");
    QTest::addColumn<int>("clientRow");
    QTest::addColumn<int>("nextRow");
    QTest::newRow("first slot, cursor moves down") << 0 << 1 << 1;
    QTest::newRow("third slot") << 2 << 2 << 3;
    // Row 5 is the last slot, so the cursor has nowhere to move and stays there.
    QTest::newRow("last slot, cursor stays") << 5 << 0 << 5;
}

void TestSel6CustDlg::picking()
{
    QFETCH(int, slotRow);
    QFETCH(int, clientRow);
    QFETCH(int, nextRow);
    Workspace ws;
    ws.writeIni(kThreeClients);
    TSel6CustDlg dlg;
    dlg.gridSelClient->setCurrentCell(slotRow, 1);
    dlg.gridClient->setCurrentCell(clientRow, 0);
    // Calls the handler a double click on the client list would run. It copies the current
    // client's alias into column 1 and its shown code into column 2 of the current slot, then
    // moves the slot cursor down one row.
    dlg.gridClientDblClick();
    QCOMPARE(text(dlg.gridSelClient, slotRow, 1), text(dlg.gridClient, clientRow, 1));
    QCOMPARE(text(dlg.gridSelClient, slotRow, 2), text(dlg.gridClient, clientRow, 0));
    QCOMPARE(dlg.gridSelClient->currentRow(), nextRow);
    // The cursor stays in the alias column after it moves down.
    QCOMPARE(dlg.gridSelClient->currentColumn(), 1);
}

// Same as picking, but through real mouse events, which shows that the double-click signal of
// gridClient reaches the handler.
void TestSel6CustDlg::pickingByDoubleClick()
{
    Workspace ws;
    ws.writeIni(kThreeClients);
    TSel6CustDlg dlg;
    dlg.show();
    // The window must be exposed before visualItemRect gives real coordinates and before mouse
    // events reach the viewport.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.gridSelClient->setCurrentCell(3, 1);
    QWidget* view = dlg.gridClient->viewport();
    const QPoint at = dlg.gridClient->visualItemRect(dlg.gridClient->item(2, 1)).center();
    // The first click makes row 2 current, so the double click picks "Семь", code 7, and not
    // whatever row was current before.
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    QTest::mouseDClick(view, Qt::LeftButton, {}, at);
    QCOMPARE(text(dlg.gridSelClient, 3, 1), QString("Семь"));
    QCOMPARE(text(dlg.gridSelClient, 3, 2), QString("7"));
    // Slot 3 was current, so the cursor ends on row 4.
    QCOMPARE(dlg.gridSelClient->currentRow(), 4);
}

void TestSel6CustDlg::clearing_data()
{
    // col is the column of slot 2 that is double-clicked; alias and code are what that slot holds
    // afterwards.
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("code");
    QTest::newRow("alias column clears the code too") << 1 << "" << "";
    // A double click on the number column changes nothing: slot 2 keeps "Семь" and 7, loaded from
    // P2=7.
    QTest::newRow("number column is fixed") << 0 << "Семь" << "7";
}

void TestSel6CustDlg::clearing()
{
    QFETCH(int, col);
    QFETCH(QString, alias);
    QFETCH(QString, code);
    Workspace ws;
    ws.writeIni(kThreeClients + QStringList{"[SelClient]", "P2=7"});
    TSel6CustDlg dlg;
    dlg.gridSelClient->setCurrentCell(1, col);
    // Calls the slot grid's double-click handler. In column 1 it empties both the alias and the
    // hidden code; in column 0 it leaves the slot alone.
    dlg.gridSelClientDblClick();
    // The slot number stays in either case.
    QCOMPARE(text(dlg.gridSelClient, 1, 0), QString("        2"));
    QCOMPARE(text(dlg.gridSelClient, 1, 1), alias);
    QCOMPARE(text(dlg.gridSelClient, 1, 2), code);
}

void TestSel6CustDlg::okPacksTheSlots()
{
    Workspace ws;
    // Client 4 has code "abc", which reads as no number. P6=12 is loaded so that slot 6 has
    // something to clear.
    ws.writeIni(kThreeClients + QStringList{"4=abc;Без кода;;", "[SelClient]", "P1=12", "P2=7", "P6=12"});
    TSel6CustDlg dlg;
    // Slots 1, 3 and 5 hold A, B, A; the client without a numeric code and
    // a code no client has are in slots 2 and 4.
    const auto pick = [&](int slotRow, int clientRow) {
        dlg.gridSelClient->setCurrentCell(slotRow, 1);
        dlg.gridClient->setCurrentCell(clientRow, 0);
        dlg.gridClientDblClick();
    };
    pick(0, 0);
    pick(1, 3);
    pick(2, 1);
    // Writing the cells directly puts a code, 55, into slot 4 that no client has.
    dlg.gridSelClient->item(3, 1)->setText("Чужой");
    dlg.gridSelClient->item(3, 2)->setText("55");
    pick(4, 0);
    // Clearing slot 6 drops the client 12 loaded from P6 at opening.
    dlg.gridSelClient->setCurrentCell(5, 1);
    dlg.gridSelClientDblClick();
    dlg.cbWndNotShow->setChecked(true);
    dlg.OKBtn->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The slots now hold 12, abc, 0034, 55, 12 and empty. OK drops the client without a numeric
    // code and the unknown 55, moves the rest up in order, and keeps the repeated 12. Each code is
    // written as the client list has it, "0034" rather than 34. The three unused keys are written
    // empty, not removed.
    QCOMPARE(readStoredSlots(), QStringList({"12", "0034", "12", "", "", ""}));
    // A ticked box is stored as "1".
    QCOMPARE(TIniFile(IniPath).ReadString("SelClient", "WndNotShow", ""), QString("1"));
}

void TestSel6CustDlg::okComparesCodesAsNumbers()
{
    Workspace ws;
    ws.writeIni({"[Client]", "1=007;Семь;ИП Седьмой;", "2=8;Восемь;;", "[SelClient]", "WndNotShow=1"});
    TSel6CustDlg dlg;
    // The client list shows "007" as 7.
    QCOMPARE(text(dlg.gridClient, 0, 0), QString("7"));
    dlg.gridClient->setCurrentCell(0, 0);
    // No slot is made current here, yet the pick lands in slot 1. On OK the shown 7 is matched
    // back to its client, and P1 gets that client's own text, "007".
    dlg.gridClientDblClick();
    QVERIFY(dlg.cbWndNotShow->isChecked());
    dlg.cbWndNotShow->setChecked(false);
    dlg.OKBtn->click();
    QCOMPARE(readStoredSlots(), QStringList({"007", "", "", "", "", ""}));
    // An unticked box is stored as "0".
    QCOMPARE(TIniFile(IniPath).ReadString("SelClient", "WndNotShow", ""), QString("0"));
}

void TestSel6CustDlg::cancelWritesOnlyHelpState()
{
    Workspace ws;
    ws.writeIni(kThreeClients + QStringList{"[SelClient]", "P1=7", "HelpShow=1"});
    // The INI file's bytes are kept from before the dialog opens, to show that Cancel writes
    // nothing.
    const QByteArray before = ws.readBytes("Pelmar.ini");
    TSel6CustDlg dlg;
    dlg.show();
    dlg.gridClient->setCurrentCell(0, 0);
    dlg.gridClientDblClick();
    dlg.CancelBtn->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // The pick of client 12 into slot 1 is dropped, and the file is unchanged byte for byte.
    QCOMPARE(ws.readBytes("Pelmar.ini"), before);
    // The help button stores its state at once, even after Cancel: HelpShow goes from 1 to 0 while
    // P1 stays 7.
    dlg.btnShowHelp->click();
    QCOMPARE(TIniFile(IniPath).ReadString("SelClient", "HelpShow", ""), QString("0"));
    QCOMPARE(readStoredSlots().first(), QString("7"));
}

void TestSel6CustDlg::helpLines_data()
{
    // stored is the HelpShow value written before opening, or a null string for none; height is
    // the dialog's height; hint is the button's tooltip; written is HelpShow after opening.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("written");
    QTest::newRow("shown by default") << QString() << 350 << "Скрыть справку" << "1";
    // Only "0" hides the help lines, and the dialog is then 280 pixels high instead of 350.
    QTest::newRow("hidden") << "0" << 280 << "Показать справку" << "0";
    // A stored "2" shows the help and is written back as "1".
    QTest::newRow("any other number shows them") << "2" << 350 << "Скрыть справку" << "1";
}

void TestSel6CustDlg::helpLines()
{
    QFETCH(QString, stored);
    QFETCH(int, height);
    QFETCH(QString, hint);
    QFETCH(QString, written);
    Workspace ws;
    QStringList ini = kThreeClients;
    // A null stored string writes no [SelClient] section at all, so the default is used.
    if (!stored.isNull())
        ini << "[SelClient]" << "HelpShow=" + stored;
    ws.writeIni(ini);
    TSel6CustDlg dlg;
    dlg.show();
    QCOMPARE(dlg.height(), height);
    QCOMPARE(dlg.btnShowHelp->toolTip(), hint);
    // Opening writes HelpShow back, so both the default and "2" end up as "1".
    QCOMPARE(TIniFile(IniPath).ReadString("SelClient", "HelpShow", ""), written);

    // The button toggles, and the state is stored at once.
    dlg.btnShowHelp->click();
    // Each click switches to the other of the two heights.
    QCOMPARE(dlg.height(), height == 350 ? 280 : 350);
    QCOMPARE(TIniFile(IniPath).ReadString("SelClient", "HelpShow", ""), QString(written == "1" ? "0" : "1"));
    // After the click, HelpHidden is true exactly when the help was shown before it.
    QCOMPARE(dlg.HelpHidden(), written == "1");
}

PELMAR_TEST_MAIN(TestSel6CustDlg)
#include "tst_sel6custdlg.moc"
