// The notices archive: opening from the menu, the list of both folders, its
// filters, the lines of a notice, printing and moving with their questions,
// deleting, the product card and notices that cannot be read.

#include "app/mainform.h"
#include "app/mdiclient.h"
#include "docs/formizvarchive.h"
#include "docs/formizvdetail.h"
#include "docs/izv.h"
#include "gridrows.h"
#include "noticefiles.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/reportpreview.h"
#include "platform/stringgrid.h"
#include "testsupport.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using pelmartest::noticeItem;
using pelmartest::noticeText;

namespace {

// Four notices of customer 12 and one of another customer:
//   IzvArc/00012_3.izv  order 3, notice 30, 01.02.24, read, one line
//   Izv/00012_5.izv     order 5, notice 50, 03.02.24, new, two lines
//   Doc/00012_7.izv     order 7, notice 70, 02.02.24, moved into Izv when the window opens, three lines
//   IzvArc/00012a.txt   order 1, notice 10, 01.01.24, read, no lines
//   Izv/00099_1.izv     another customer's
struct Archive {
    pelmartest::Workspace ws;
    std::unique_ptr<TMainForm> main;
    TFormIzvArchive* window = nullptr;

    explicit Archive(bool withNotices = true)
    {
        // The archive folder is a parameter so that failedMoveKeepsTheNotice can rewrite the ini
        // mid-test and send later moves to a folder that does not exist.
        writeIni(".\\IzvArc\\");
        ws.mkdir("Izv");
        ws.mkdir("IzvArc");
        ws.mkdir("Doc");
        if (withNotices) {
            // The files of customer 12 are those whose names start with 00012; the 00099 file
            // below must stay out of every list.
            ws.writeText("IzvArc/00012_3.izv", noticeText("3", "30", "01.02.24", {noticeItem("Бинт", "3.00", "2")}, "6.00"));
            ws.writeText("Izv/00012_5.izv",
                         noticeText("5", "50", "03.02.24",
                                    {noticeItem("Анальгин", "12.50", "10", "A1", "01.01.2027", "Фармстандарт"),
                                     noticeItem("Вата", "5.00", "1", "B2", "01.06.2026", "Ростов")},
                                    "130.00"));
            // The empty string between the two items is an empty item line, which the lines grid
            // shows as the row "||||".
            ws.writeText("Doc/00012_7.izv", noticeText("7", "70", "02.02.24",
                                                       {noticeItem("Йод", "7.00", "1"), "", noticeItem("Зеленка", "4.00", "3")},
                                                       "19.00"));
            // A .txt name with no underscore; openingAndClosing checks that it is still listed as
            // the customer's notice.
            ws.writeText("IzvArc/00012a.txt", noticeText("1", "10", "01.01.24", {}, "0.00"));
            ws.writeText("Izv/00099_1.izv", noticeText("9", "90", "05.02.24", {noticeItem("Чужое", "1.00", "1")}, "1.00"));
        }
    }

    // Rewrites the whole ini each time. Customer=12 is what selects the 00012 files, and only
    // LocalArcDir varies between calls.
    void writeIni(const QString& archiveDir) const
    {
        ws.writeIni({"[Update]", "MainDir=" + ProgramFolder(), "[Client]", "Customer=12;Сеть;ООО Сеть;;;;", "[Izves]",
                     "LocalDir=.\\Izv\\", "LocalArcDir=" + archiveDir, "[Docs]", "LocalDocDir=.\\Doc\\"});
    }

    // Creates the main form only here, so main is null before open(). The list, and the move of
    // the received notice from Doc into Izv, are checked only after this has called FormShow.
    void open()
    {
        // The window is reached through the global FormIzvArchive that the menu item sets. It is
        // not owned here and is freed when it closes.
        main = std::make_unique<TMainForm>();
        main->IzvArchiveItem->trigger();
        window = FormIzvArchive;
        QVERIFY(window);
        window->FormShow();
    }

    // The list's rows as "order|number|date|sum|count|state".
    QStringList list() const { return pelmartest::gridRows(*window->StringGridCus, 6); }
    // Column 1 holds the notice numbers, in the order of the grid's data rows.
    QStringList numbers() const { return pelmartest::gridColumn(*window->StringGridCus, 1); }
    // The lines grid as "name|maker|series|price|quantity".
    QStringList lines() const { return pelmartest::gridRows(*window->StringGrid1, 5); }
    // Grid rows count from 1 because row 0 is the header, so select(1) picks the first notice.
    void select(int row) { window->StringGridCus->SetCurrent(0, row); }
    // indexOf counts from 0 among the data rows, so 1 is added to get the grid row. With numbers
    // {50,70,30,10}, "30" is at index 2 and gives row 3; an unknown number gives 0, the header.
    int rowOf(const QString& number) const { return int(numbers().indexOf(number)) + 1; }
    // Selects the notice of that number; its row.
    int selectNumber(const QString& number)
    {
        const int row = rowOf(number);
        select(row);
        return row;
    }
};

// The columns of a move of one notice: its number, the answer to the
// question, the question, where the file is afterwards and the row's state.
void addMoveColumns()
{
    // Shared by printing_data and doubleClickMoves_data, so both tables have the same five columns
    // in the same order for their QFETCH calls.
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("state");
}

void deleteClosedWindows()
{
    // Closed windows are freed through deferred deletion; delivering those events now lets the
    // QPointer guards be checked straight away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestFormIzvArchive : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and clears the test hooks, so one test's setup does not
    // carry into the next.
    void init() { pelmartest::resetHooks(); }

    void openingAndClosing();
    void filters_data();
    void filters();
    void emptyArchive();
    void selectingShowsLines();
    void printing_data();
    void printing();
    void doubleClickMoves_data();
    void doubleClickMoves();
    void failedMoveKeepsTheNotice();
    void deleting_data();
    void deleting();
    void failedDeleteKeepsTheNotice();
    void productCard_data();
    void productCard();
    void unreadableNotice();
};

void TestFormIzvArchive::openingAndClosing()
{
    Archive a;
    a.open();
    // The menu item stays disabled while the archive window exists; the end of this test checks it
    // is enabled again.
    QVERIFY(!a.main->IzvArchiveItem->isEnabled());
    const QList<QMdiSubWindow*> subs = a.main->MdiArea->subWindowList();
    QCOMPARE(subs.size(), 1);
    QCOMPARE(subs[0]->widget(), a.window);
    QVERIFY(subs[0]->isMaximized());
    QCOMPARE(a.window->windowTitle(), QString("Архив извещений"));

    // The received notice was moved into the folder of new notices first.
    QVERIFY(!QFile::exists(a.ws.file("Doc/00012_7.izv")));
    QVERIFY(QFile::exists(a.ws.file("Izv/00012_7.izv")));

    // Newest first; another customer's notice is not listed; a file of the
    // customer is listed whatever its extension.
    QCOMPARE(a.list(), QStringList({"5|50|03.02.24|130.00|2|новое", "7|70|02.02.24|19.00|3|новое",
                                    "3|30|01.02.24|6.00|1|прочитано", "1|10|01.01.24|0.00|0|прочитано"}));
    // Row 1, the newest notice (50), is selected on opening, so its two lines fill the lines grid.
    QCOMPARE(a.window->StringGridCus->Row(), 1);
    QCOMPARE(a.lines(), QStringList({"Анальгин|Фармстандарт|A1|12.50|10", "Вата|Ростов|B2|5.00|1"}));
    // The third row is notice 30 after sorting by date. Its path uses forward slashes and a "./"
    // prefix even though the ini uses backslashes.
    QCOMPARE(a.window->IzvAt(3)->Path, QString("./IzvArc/00012_3.izv"));
    QVERIFY(msgbox::TakeShown().isEmpty());

    // Closing enables the menu item again and frees the window.
    QPointer<TFormIzvArchive> guard = a.window;
    a.window->btnClose->click();
    deleteClosedWindows();
    QVERIFY(guard.isNull());
    QVERIFY(!FormIzvArchive);
    QVERIFY(a.main->IzvArchiveItem->isEnabled());
    QVERIFY(a.main->MdiArea->subWindowList().isEmpty());
}

void TestFormIzvArchive::filters_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("read") << "btnSend" << QStringList({"30", "10"});
    QTest::newRow("new") << "btnCur" << QStringList({"50", "70"});
    QTest::newRow("all") << "btnAll" << QStringList({"50", "70", "30", "10"});
}

void TestFormIzvArchive::filters()
{
    QFETCH(QString, button);
    QFETCH(QStringList, numbers);
    Archive a;
    a.open();
    // Switching to "new" first means each row also tests leaving another filter; the "all" row
    // shows the full list coming back.
    a.window->btnCur->click();
    a.window->findChild<QToolButton*>(button)->click();
    QCOMPARE(a.numbers(), numbers);
    // The first notice is selected and its lines shown.
    QCOMPARE(a.window->StringGridCus->Row(), 1);
    // The expected line count follows the first notice listed: notice 10 has 0 lines, 30 has 1,
    // and 50 has 2. For example, the "read" row starts with 30, so 1 line.
    QCOMPARE(a.window->FLines.size(), qsizetype(numbers.first() == "10" ? 0 : numbers.first() == "30" ? 1 : 2));
}

void TestFormIzvArchive::emptyArchive()
{
    Archive a(false);
    a.open();
    for (QToolButton* b : {a.window->btnAll, a.window->btnSend, a.window->btnCur}) {
        b->click();
        // With no notices, every filter leaves the list at a single row and the lines grid at one
        // empty row.
        QCOMPARE(a.window->StringGridCus->RowCount(), 1);
        QCOMPARE(a.lines(), QStringList({"||||"}));
    }
    // Nothing to print, move, delete or show.
    a.window->btnPrint->click();
    a.window->btnDelete->click();
    a.window->btnEdit->click();
    // Called directly rather than through the grid's signal; with nothing listed it must neither
    // ask anything nor move anything.
    a.window->StringGridCusDblClick();
    QVERIFY(msgbox::TakeShown().isEmpty());
    QVERIFY(dialogs::Executed().isEmpty());
}

void TestFormIzvArchive::selectingShowsLines()
{
    Archive a;
    a.open();
    // Row 2 is notice 70. Its lines keep their order, and the empty item stays in the middle.
    a.select(2);
    // An empty item line shows as an empty row.
    QCOMPARE(a.lines(), QStringList({"Йод|Фармстандарт|SER1|7.00|1", "||||", "Зеленка|Фармстандарт|SER1|4.00|3"}));
    // The empty line still has a record, so FLines counts all three lines.
    QVERIFY(a.window->WareAt(2));
    QCOMPARE(a.window->FLines.size(), qsizetype(3));
    // A notice without lines shows one empty row.
    a.select(4);
    QCOMPARE(a.lines(), QStringList({"||||"}));
    QVERIFY(!a.window->WareAt(1));
    QVERIFY(a.window->FLines.isEmpty());
}

void TestFormIzvArchive::printing_data()
{
    addMoveColumns();
    QTest::newRow("new notice, OK: into the archive")
        << "70" << msgbox::IDOK << "Перенести извещение 70 от 02.02.24 в архив ?" << "IzvArc/00012_7.izv" << "прочитано";
    QTest::newRow("new notice, Cancel: stays new")
        << "70" << msgbox::IDCANCEL << "Перенести извещение 70 от 02.02.24 в архив ?" << "Izv/00012_7.izv" << "новое";
    QTest::newRow("read notice: printed without a question") << "30" << msgbox::IDOK << QString()
                                                             << "IzvArc/00012_3.izv" << "прочитано";
}

void TestFormIzvArchive::printing()
{
    QFETCH(QString, number);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, file);
    QFETCH(QString, state);
    Archive a;
    a.open();
    const int row = a.selectNumber(number);
    int pages = 0;
    // Records the page count of the preview and rejects it, so no preview stays open. Every row
    // expects exactly one page.
    dialogs::SetHandler("TReportPreview", [&](QDialog* d) {
        pages = static_cast<TReportPreview*>(d)->PageCount();
        return int(QDialog::Rejected);
    });
    // Answers the next message box; for the read notice no box is shown, so the answer goes
    // unused.
    msgbox::SetNextAnswer(answer);
    a.window->btnPrint->click();

    QCOMPARE(dialogs::Executed(), QStringList({"TReportPreview"}));
    QCOMPARE(pages, 1);
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    // A new notice brings exactly one question after printing; a read notice brings none.
    QCOMPARE(shown.size(), question.isEmpty() ? 0 : 1);
    if (!question.isEmpty()) {
        QCOMPARE(shown[0].text, question);
        QCOMPARE(shown[0].caption, QString());
        QCOMPARE(shown[0].flags, msgbox::MB_OKCANCEL | msgbox::MB_ICONQUESTION);
    }
    QVERIFY(QFile::exists(a.ws.file(file)));
    // The row keeps its place; its state cell shows the state.
    QCOMPARE(a.rowOf(number), row);
    QCOMPARE(a.window->StringGridCus->Cells(5, row), state);
    // The grid cell and the record's StateText must agree after a move, and also after a cancelled
    // one.
    QCOMPARE(a.window->IzvAt(row)->StateText, state);
}

void TestFormIzvArchive::doubleClickMoves_data()
{
    addMoveColumns();
    QTest::newRow("read notice back among the new")
        << "30" << msgbox::IDOK << "Перенести извещение 30 от 01.02.24 в папку новых извещений ?" << "Izv/00012_3.izv"
        << "новое";
    QTest::newRow("new notice into the archive")
        << "50" << msgbox::IDOK << "Перенести извещение 50 от 03.02.24 в архив ?" << "IzvArc/00012_5.izv" << "прочитано";
    QTest::newRow("Cancel moves nothing") << "50" << msgbox::IDCANCEL << "Перенести извещение 50 от 03.02.24 в архив ?"
                                          << "Izv/00012_5.izv" << "новое";
}

void TestFormIzvArchive::doubleClickMoves()
{
    QFETCH(QString, number);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, file);
    QFETCH(QString, state);
    Archive a;
    a.open();
    const int row = a.selectNumber(number);
    msgbox::SetNextAnswer(answer);
    // The signal takes row - 1, the widget's own row for grid row `row`, because the grid counts
    // its header as row 0.
    emit a.window->StringGridCus->cellDoubleClicked(row - 1, 2);
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, question);
    QCOMPARE(shown[0].caption, QString());
    QVERIFY(QFile::exists(a.ws.file(file)));
    QCOMPARE(a.window->StringGridCus->Cells(5, row), state);
    QCOMPARE(a.rowOf(number), row);
    // The moved notice's lines are read from its new place.
    if (answer == msgbox::IDOK) {
        // After a move, the record's path points into the target folder with a "./" prefix.
        QCOMPARE(a.window->IzvAt(row)->Path, "./" + file);
        // Moving away and back reloads the lines. With no message box, this shows the file was
        // read from its new path; the row moved to is 2 when the notice is in row 1, and 1
        // otherwise.
        a.select(row == 1 ? 2 : 1);
        a.select(row);
        QVERIFY(msgbox::TakeShown().isEmpty());
        QVERIFY(!a.window->FLines.isEmpty());
    }
}

void TestFormIzvArchive::failedMoveKeepsTheNotice()
{
    Archive a;
    a.open();
    // Under the filter "new" a moved notice keeps its row until the next filter.
    a.window->btnCur->click();
    // Under "new", row 1 is notice 50; answering OK moves it into the archive.
    a.select(1);
    msgbox::SetNextAnswer(msgbox::IDOK);
    a.window->StringGridCusDblClick();
    QCOMPARE(a.window->StringGridCus->Cells(5, 1), QString("прочитано"));
    QCOMPARE(a.numbers(), QStringList({"50", "70"}));
    a.window->btnCur->click();
    QCOMPARE(a.numbers(), QStringList({"70"}));
    // Discards the question shown for that move.
    msgbox::TakeShown();

    // A move into a folder that does not exist is reported; nothing changes.
    a.writeIni(".\\Missing\\");
    // The single queued OK answers the move question; the error report that follows is the second
    // box shown.
    msgbox::QueueAnswers({msgbox::IDOK});
    // Row 1 is now notice 70, which is new, so its move targets the missing archive folder.
    a.window->StringGridCusDblClick();
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].text, "Невозможно перенести файл ./Izv/00012_7.izv в папку ./Missing/");
    QCOMPARE(shown[1].caption, QString("Ошибка"));
    QVERIFY(QFile::exists(a.ws.file("Izv/00012_7.izv")));
    QCOMPARE(a.window->StringGridCus->Cells(5, 1), QString("новое"));
    // A failed move leaves the record's State at stNew, not only the text in its cell.
    QCOMPARE(a.window->IzvAt(1)->State, int(TIzv::stNew));
}

void TestFormIzvArchive::deleting_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<int>("selected");
    // The expected selected row is the one after deleting. Deleting row 1 leaves row 1 (now 70);
    // deleting row 3 selects row 2; deleting under a filter shows all notices and selects row 1.
    QTest::newRow("the first row: the first remaining is selected")
        << "btnAll" << 1 << "Izv/00012_5.izv" << QStringList({"70", "30", "10"}) << 1;
    QTest::newRow("a later row: the row before it is selected")
        << "btnAll" << 3 << "IzvArc/00012_3.izv" << QStringList({"50", "70", "10"}) << 2;
    // Under "read", row 2 is notice 10, the .txt file.
    QTest::newRow("under a filter: all notices afterwards")
        << "btnSend" << 2 << "IzvArc/00012a.txt" << QStringList({"50", "70", "30"}) << 1;
}

void TestFormIzvArchive::deleting()
{
    QFETCH(QString, filter);
    QFETCH(int, row);
    QFETCH(QString, file);
    QFETCH(QStringList, numbers);
    QFETCH(int, selected);
    Archive a;
    a.open();
    a.window->findChild<QToolButton*>(filter)->click();
    a.select(row);
    // Deleting asks no question first.
    a.window->btnDelete->click();
    QVERIFY(msgbox::TakeShown().isEmpty());
    QVERIFY(!QFile::exists(a.ws.file(file)));
    QCOMPARE(a.numbers(), numbers);
    // Four notices of customer 12 minus the deleted one leave three records.
    QCOMPARE(a.window->FIzvList.size(), qsizetype(3));
    QCOMPARE(a.window->StringGridCus->Row(), selected);
}

void TestFormIzvArchive::failedDeleteKeepsTheNotice()
{
    Archive a;
    a.open();
    // A file removed behind the window's back counts as deleted.
    QFile::remove(a.ws.file("Izv/00012_5.izv"));
    a.select(1);
    msgbox::TakeShown();
    a.window->btnDelete->click();
    QCOMPARE(a.numbers(), QStringList({"70", "30", "10"}));
    QVERIFY(msgbox::TakeShown().isEmpty());

    // Something that cannot be removed is reported and stays listed.
    QFile::remove(a.ws.file("Izv/00012_7.izv"));
    a.ws.writeText("Izv/00012_7.izv/inside.txt", "x");
    // After the first delete, row 1 is notice 70.
    a.select(1);
    msgbox::TakeShown();
    a.window->btnDelete->click();
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QString("Невозможно удалить файл ./Izv/00012_7.izv"));
    QCOMPARE(a.numbers(), QStringList({"70", "30", "10"}));
}

void TestFormIzvArchive::productCard_data()
{
    QTest::addColumn<int>("notice");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("a full line") << 1 << 2 << "Вата"
                                 << QStringList({"Ростов", "1", "5.00", "1234", "B2", "01.06.2026", "10130000/1", "Россия",
                                                 "РОСС RU.1", "01.01.2026", "10", "0.02", "5", "11.20", "01.02.2023",
                                                 "123/45", "98.5", "доп. сведения"});
    QTest::newRow("an empty line: empty edits") << 2 << 2 << QString() << QStringList(18);
}

void TestFormIzvArchive::productCard()
{
    QFETCH(int, notice);
    QFETCH(int, line);
    QFETCH(QString, name);
    QFETCH(QStringList, fields);
    Archive a;
    a.open();
    a.select(notice);
    // Selects column 1 of the wanted line in the lines grid.
    a.window->StringGrid1->SetCurrent(1, line);
    QStringList shown;
    QString ware;
    bool bold = false;
    bool closeHasFocus = false;
    // Records only when the dialog is the card and the global FormIzvDetail points to it while it
    // runs; otherwise shown stays empty and the comparison fails.
    dialogs::SetHandler("TFormIzvDetail", [&](QDialog* d) {
        auto* card = qobject_cast<TFormIzvDetail*>(d);
        if (!card || FormIzvDetail != card)
            return int(QDialog::Rejected);
        ware = card->editWare->text();
        bold = card->editWare->font().bold();
        closeHasFocus = card->focusWidget() == card->btnClose;
        for (QLineEdit* e : {card->editMaker, card->editQnt, card->editPrc, card->editWarCod, card->editSeries,
                             card->editDateBefore, card->editGTD, card->editCountry, card->editSertif,
                             card->editSertifBefore, card->editPack, card->editPackM3, card->editPackKG,
                             card->editReestrPrc, card->editReestrDate, card->editReestrNum, card->editPercND,
                             card->editDopInfo}) {
            shown << e->text();
            // Adds "editable" after any edit that is not read-only, so a writable edit makes the
            // list differ from fields.
            if (!e->isReadOnly())
                shown << "editable";
        }
        return int(QDialog::Rejected);
    });
    a.window->btnEdit->click();
    QCOMPARE(dialogs::Executed(), QStringList({"TFormIzvDetail"}));
    QCOMPARE(ware, name);
    QVERIFY(bold);
    QVERIFY(closeHasFocus);
    QCOMPARE(shown, fields);
    // The global is null again once the card has closed.
    QVERIFY(!FormIzvDetail);

    // The name comes from the grid's cell, the rest from the row's record;
    // a double click opens the card too.
    a.window->StringGrid1->SetCells(0, line, "Из таблицы");
    shown.clear();
    // The signal's row is 0-based, hence line - 1.
    emit a.window->StringGrid1->cellDoubleClicked(line - 1, 0);
    QCOMPARE(ware, QString("Из таблицы"));
    QCOMPARE(shown, fields);
}

void TestFormIzvArchive::unreadableNotice()
{
    Archive a;
    const QString path = "./IzvArc/00012_9.izv";
    // A link to a file that does not exist: its name lists as the customer's notice, but opening
    // it fails.
    QVERIFY(QFile::link(a.ws.file("IzvArc/gone.izv"), a.ws.file("IzvArc/00012_9.izv")));
    a.open();
    QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, "Невозможно открыть файл " + path);
    // Listed with empty texts; its date does not read, so it comes last.
    QCOMPARE(a.list().last(), QString("|||||прочитано"));

    // Reported again each time its lines are to be shown.
    a.select(5);
    shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, "Невозможно открыть файл " + path);
    QCOMPARE(a.lines(), QStringList({"||||"}));
}

PELMAR_TEST_MAIN(TestFormIzvArchive)
#include "tst_formizvarchive.moc"
