// The spreadsheet wrapper of the exports: its field splitter, its four
// reported failures, and the workbook handling the exports rely on, against a
// real LibreOffice.

#include "officefixture.h"
#include "testsupport.h"

#include "docs/excelexport.h"
#include "docs/pzexcel.h"
#include "platform/msgbox.h"

#include <QFileInfo>

using pelmartest::OfficeFixture;

namespace {

// The wrapper with its automation objects in reach of the tests.
class Probe : public TPZExcel {
public:
    // The using-declarations below make the base's automation objects and file error flag public,
    // so the tests can inspect them after each call.
    Probe() : TPZExcel(nullptr, msgbox::Teller()) {}
    using TPZExcel::FFileError;
    using TPZExcel::FSheet;
    using TPZExcel::FWorkbook;
    using TPZExcel::FWorksheets;
};

// Both texts are compared word for word: kNoExcel when the office cannot be reached, kNoBook when
// a workbook does not open.
const QString kNoExcel =
    QStringLiteral("Невозможно открыть Microsoft Excel. Возможно это приложение на компьютере не установлено.");
const QString kNoBook = QStringLiteral("Ошибка открытия книги Microsoft Excel");

} // namespace

class TestPZExcel : public QObject {
    Q_OBJECT

private:
    // One fixture serves all the tests; initTestCase starts it, and each test that needs it checks
    // with PELMAR_REQUIRE_OFFICE.
    OfficeFixture office;
    // A one-sheet workbook file with a few cells, saved in the workspace.
    QString makeBook(const pelmartest::Workspace& ws, const QString& name)
    {
        auto app = office.app();
        // One sheet per new workbook keeps the saved book to a single sheet.
        app.SetSheetsInNewWorkbook(1);
        auto book = app.GetWorkbooks().Add();
        auto sheet = book.ActiveSheet();
        sheet.GetRange(QStringLiteral("A1")).SetValue(QStringLiteral("Шаблон"));
        sheet.GetRange(QStringLiteral("A2")).SetValue(12.5);
        // A3 holds an error value, which cellNotReadable expects GetMyText to refuse.
        sheet.GetRange(QStringLiteral("A3")).SetFormula(QStringLiteral("=1/0"));
        sheet.GetRange(QStringLiteral("A4")).SetFormula(QStringLiteral("=2+3"));
        // D6 puts the last used column at 4, which cellNotReadable checks through LastColumn.
        sheet.GetRange(QStringLiteral("D6")).SetValue(QStringLiteral("last"));
        const QString path = ws.file(name);
        // The book is saved and closed so the wrapper under test opens it from disk, not as a
        // workbook already open.
        book.SaveAs(path);
        book.Close();
        return path;
    }

private slots:
    void init() { pelmartest::resetHooks(); }

    void cutField_data();
    void cutField();

    void noOfficeAvailable();
    void initTestCase();
    void attachesToTheRunningOffice();
    void workbookNotOpened_data();
    void workbookNotOpened();
    void textFileNotOpened_data();
    void textFileNotOpened();
    void cellNotReadable();
    void templateSavedAsOutputAtOnce();
    void outputOpenFromTheLastExport_data();
    void outputOpenFromTheLastExport();
    void newWorkbookWithoutTemplate();
    void rejectedAddressKeepsTheRange();
};

// Each row gives a line, the field CutField takes from it and what is left of the line afterwards.
void TestPZExcel::cutField_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("rest");
    // The field is the text before the first ';' with spaces trimmed, and the rest starts right
    // after that ';': "  Аспирин  ; Байер ;" gives "Аспирин" and " Байер ;".
    QTest::newRow("blanks on both sides") << "  Аспирин  ; Байер ;" << "Аспирин" << " Байер ;";
    QTest::newRow("leading semicolon") << ";a;b" << "" << "a;b";
    // Without a ';' the whole line is the field, untrimmed, and the line becomes empty.
    QTest::newRow("no semicolon keeps blanks") << "  last  " << "  last  " << "";
    // Only spaces are trimmed; tabs stay in the field.
    QTest::newRow("tabs stay") << "\ta\t;b" << "\ta\t" << "b";
    QTest::newRow("only blanks") << "   ;x" << "" << "x";
    QTest::newRow("empty line") << "" << "" << "";
}

void TestPZExcel::cutField()
{
    QFETCH(QString, line);
    QFETCH(QString, field);
    QFETCH(QString, rest);
    QString got;
    // CutField writes the field into its first argument and shortens the line in place.
    TPZExcel::CutField(got, line);
    QCOMPARE(got, field);
    QCOMPARE(line, rest);
}

// Run before the office is started: nothing answers on the test's pipe and
// the office program cannot be found.
void TestPZExcel::noOfficeAvailable()
{
    pelmartest::Workspace ws;
    ws.writeText(QStringLiteral("Order.txt"), QStringLiteral("!1;\n"));
    ws.writeIni({});
    // A copy of the options is kept so they can be put back once the export has failed.
    const auto saved = calc::Options();
    // A program path that does not exist and a pipe name nothing listens on leave the office
    // unreachable.
    calc::Options().program = ws.file(QStringLiteral("no-such-office"));
    calc::Options().pipeName += QStringLiteral("_none");
    ExportOrder(ws.file(QStringLiteral("Order.txt")), ws.file(QStringLiteral("order.xlt")),
                ws.file(QStringLiteral("order.xls")), 1, nullptr, msgbox::Teller(), ws.file(QStringLiteral("Pelmar.ini")));
    // The options go back before any QCOMPARE, since a failed comparison returns from the test and
    // would leave them changed for the tests after it.
    calc::Options() = saved;

    const auto shown = msgbox::TakeShown();
    // Two messages: first the application-level error that the office cannot be opened, then the
    // workbook error, and no output file is written.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].kind, msgbox::Kind::Application);
    QCOMPARE(shown[0].text, kNoExcel);
    QCOMPARE(shown[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(shown[0].flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
    QCOMPARE(shown[1].text, kNoBook);
    QCOMPARE(shown[1].caption, QStringLiteral("Ошибка"));
    QVERIFY(!QFile::exists(ws.file(QStringLiteral("order.xls"))));
}

void TestPZExcel::initTestCase()
{
    PELMAR_START_OFFICE(office);
}

void TestPZExcel::attachesToTheRunningOffice()
{
    PELMAR_REQUIRE_OFFICE(office);
    const qint64 started = calc::StartedOfficePid();
    Probe excel;
    // The office is already running from initTestCase; the pid calc records stays the same, so
    // StartExcel attaches to it and starts no second office.
    excel.StartExcel(false);
    QVERIFY(msgbox::TakeShown().isEmpty());
    QCOMPARE(calc::StartedOfficePid(), started);
}

void TestPZExcel::workbookNotOpened_data()
{
    // A null array means no template file is written at all; a non-null one is written even if it
    // is not a workbook.
    QTest::addColumn<QByteArray>("content"); // of the template; null: no such file
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a workbook") << QByteArray("Это не книга, а письмо.\r\n");
}

void TestPZExcel::workbookNotOpened()
{
    PELMAR_REQUIRE_OFFICE(office);
    QFETCH(QByteArray, content);
    pelmartest::Workspace ws;
    // isNull, not isEmpty, tells the missing template from one that is written.
    if (!content.isNull())
        ws.writeBytes(QStringLiteral("order.xlt"), content);
    Probe excel;
    excel.StartExcel(false);
    excel.OpenWorkbook(ws.file(QStringLiteral("order.xlt")), ws.file(QStringLiteral("out.xls")), 1);
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, kNoBook);
    QCOMPARE(shown[0].flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
    // After the failure the wrapper holds no workbook, and no output file appears.
    QVERIFY(excel.FWorkbook.IsNull());
    QVERIFY(!QFile::exists(ws.file(QStringLiteral("out.xls"))));
    // Later calls fail without a word.
    excel.SelectSheet(1);
    excel.SaveWorkbook(ws.file(QStringLiteral("out.xls")));
    QCOMPARE(excel.LastColumn(), 0);
    QVERIFY(msgbox::TakeShown().isEmpty());
}

void TestPZExcel::textFileNotOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    // The mode strings are C file modes; the file to read does not exist, and the file to create
    // lies in a folder that does not exist.
    QTest::newRow("read") << "WaresCus.txt" << "rt" << "Ошибка при открытии файла ";
    QTest::newRow("create") << "no-folder/Order.txt" << "wt" << "Ошибка при создании файла ";
}

void TestPZExcel::textFileNotOpened()
{
    QFETCH(QString, name);
    QFETCH(QString, mode);
    QFETCH(QString, message);
    pelmartest::Workspace ws;
    Probe excel;
    auto file = excel.OpenTextFile(ws.file(name), mode);
    QVERIFY(!file);
    // A failed open returns a false handle, sets FFileError to 1 and shows one simple message made
    // of the prefix and the full path.
    QCOMPARE(excel.FFileError, 1);
    const auto shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, msgbox::Kind::Simple);
    QCOMPARE(shown[0].text, message + ws.file(name));

    // An existing file opens; the flag stays set.
    ws.writeText(QStringLiteral("there.txt"), QStringLiteral("x\n"));
    file = excel.OpenTextFile(ws.file(QStringLiteral("there.txt")), QStringLiteral("rt"));
    QVERIFY(file);
    // A later successful open does not clear FFileError.
    QCOMPARE(excel.FFileError, 1);
    excel.CloseTextFile(file);
    // CloseTextFile takes the handle by reference and leaves it false.
    QVERIFY(!file);
}

void TestPZExcel::cellNotReadable()
{
    PELMAR_REQUIRE_OFFICE(office);
    pelmartest::Workspace ws;
    const QString path = makeBook(ws, QStringLiteral("book.xls"));
    Probe excel;
    excel.StartExcel(false);
    excel.OpenWorkbook(path, QString(), 1);
    QVERIFY(msgbox::TakeShown().isEmpty());

    excel.SelectRange(QStringLiteral("A1"));
    // GetMyText returns the cell's text: the number 12.5 as "12.5", the formula in A4 as its
    // result "5", and an empty cell as an empty string, all with no message.
    QCOMPARE(excel.GetMyText(), QStringLiteral("Шаблон"));
    excel.SelectRange(QStringLiteral("A2"));
    QCOMPARE(excel.GetMyText(), QStringLiteral("12.5"));
    excel.SelectRange(QStringLiteral("A4"));
    QCOMPARE(excel.GetMyText(), QStringLiteral("5"));
    excel.SelectRange(QStringLiteral("B1"));
    QCOMPARE(excel.GetMyText(), QString());
    QVERIFY(msgbox::TakeShown().isEmpty());

    // An error value and a range of more than one cell both give an empty string and one simple
    // message with the text "GetMyText ".
    for (const char* unreadable : {"A3", "A1:A2"}) {
        excel.SelectRange(QString::fromLatin1(unreadable));
        QCOMPARE(excel.GetMyText(), QString());
        const auto shown = msgbox::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, msgbox::Kind::Simple);
        QCOMPARE(shown[0].text, QStringLiteral("GetMyText "));
    }
    // D6 is the rightmost filled cell, so the last column is 4.
    QCOMPARE(excel.LastColumn(), 4);
    excel.FWorkbook.Close();
}

void TestPZExcel::templateSavedAsOutputAtOnce()
{
    PELMAR_REQUIRE_OFFICE(office);
    pelmartest::Workspace ws;
    const QString templ = makeBook(ws, QStringLiteral("order.xlt"));
    const QByteArray templateBytes = ws.readBytes(QStringLiteral("order.xlt"));
    const QString output = ws.file(QStringLiteral("order.xls"));
    // An older file already sits at the output path and must be replaced.
    ws.writeBytes(QStringLiteral("order.xls"), "an older file");

    Probe excel;
    excel.StartExcel(false);
    // With a template and an output name, OpenWorkbook saves the book under the output name at
    // once, before anything is written into it.
    excel.OpenWorkbook(templ, output, 1);
    QVERIFY(msgbox::TakeShown().isEmpty());
    // Saved under the output name right away, over the older file.
    const QByteArray first = ws.readBytes(QStringLiteral("order.xls"));
    QVERIFY(first.startsWith("\xD0\xCF\x11\xE0")); // a compound document, as .xls files are

    excel.SelectRange(QStringLiteral("B1"));
    // SetText keeps "0012" as text with its leading zeros, and the cell gets the text number
    // format "@" checked below.
    excel.SetText(QStringLiteral("0012"));
    excel.SaveWorkbook(output);
    excel.FWorkbook.Close();
    // The template file is left byte for byte as it was.
    QCOMPARE(ws.readBytes(QStringLiteral("order.xlt")), templateBytes);

    QFile::copy(output, ws.file(QStringLiteral("check.xls")));
    auto saved = office.open(ws.file(QStringLiteral("check.xls")));
    auto sheet = saved.ActiveSheet();
    QCOMPARE(OfficeFixture::text(sheet, QStringLiteral("A1")), QStringLiteral("Шаблон"));
    QCOMPARE(OfficeFixture::text(sheet, QStringLiteral("B1")), QStringLiteral("0012"));
    QCOMPARE(sheet.GetRange(QStringLiteral("B1")).NumberFormat(), QStringLiteral("@"));
    saved.Close();
}

void TestPZExcel::outputOpenFromTheLastExport_data()
{
    QTest::addColumn<bool>("userChanges"); // made in the last export's workbook, still open
    QTest::newRow("unchanged: closed and replaced") << false;
    QTest::newRow("changed: kept, the user is told") << true;
}

void TestPZExcel::outputOpenFromTheLastExport()
{
    PELMAR_REQUIRE_OFFICE(office);
    QFETCH(bool, userChanges);
    pelmartest::Workspace ws;
    const QString templ = makeBook(ws, QStringLiteral("price.xlt"));
    const QString output = ws.file(QStringLiteral("price.xls"));
    // Each run starts the wrapper, fills B1 from the template, saves to the same output and leaves
    // the workbook open and visible.
    auto exportOnce = [&](Probe& excel, const QString& text) {
        excel.StartExcel(false);
        excel.OpenWorkbook(templ, output, 1);
        excel.SelectRange(QStringLiteral("B1"));
        excel.SetValue(text);
        excel.SaveWorkbook(output);
        excel.SetVisible(true);
    };
    Probe yesterday;
    // yesterday is never closed, so its workbook stays open in the office under the output path
    // when today's export starts.
    exportOnce(yesterday, QStringLiteral("вчера"));
    QVERIFY(msgbox::TakeShown().isEmpty());
    auto left = yesterday.FWorkbook;
    if (userChanges)
        left.ActiveSheet().GetRange(QStringLiteral("C1")).SetValue(QStringLiteral("правка"));

    Probe today;
    exportOnce(today, QStringLiteral("сегодня"));
    const auto shown = msgbox::TakeShown();
    // today's workbook may still be open under the output path, so the check opens a copy.
    QFile::copy(output, ws.file(QStringLiteral("check.xls")));
    auto saved = office.open(ws.file(QStringLiteral("check.xls")));
    const QString onDisk = OfficeFixture::text(saved.ActiveSheet(), QStringLiteral("B1"));
    saved.Close();
    // With unsaved changes the old workbook is kept, the save fails with one error naming the
    // output, the file keeps "вчера", and both workbooks stay open; otherwise the old one is
    // closed and the file holds "сегодня".
    if (userChanges) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Невозможно сохранить книгу Microsoft Excel в файл %1. Возможно этот "
                                               "файл открыт: закройте его и повторите выгрузку.")
                                    .arg(output));
        QCOMPARE(shown[0].flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
        QCOMPARE(onDisk, QStringLiteral("вчера"));
        // Both stay open: the user's changes and the new export.
        QCOMPARE(OfficeFixture::text(left.ActiveSheet(), QStringLiteral("C1")), QStringLiteral("правка"));
        QCOMPARE(OfficeFixture::text(today.FWorkbook.ActiveSheet(), QStringLiteral("B1")), QStringLiteral("сегодня"));
        // left has unsaved changes and is closed here so it does not stay open in the shared
        // office.
        left.Close();
    } else {
        QVERIFY(shown.isEmpty());
        QCOMPARE(onDisk, QStringLiteral("сегодня"));
        // The office reports the workbook's path with links and relative parts resolved, so it is
        // compared with the canonical path of the output.
        QCOMPARE(today.FWorkbook.Path(), QFileInfo(output).canonicalFilePath());
    }
    today.FWorkbook.Close();
}

void TestPZExcel::newWorkbookWithoutTemplate()
{
    PELMAR_REQUIRE_OFFICE(office);
    pelmartest::Workspace ws;
    Probe excel;
    excel.StartExcel(false);
    // Without a template a new book gets the asked number of sheets, here 3, and, unlike the
    // template case, nothing is saved to the output yet.
    excel.OpenWorkbook(QString(), ws.file(QStringLiteral("out.xls")), 3);
    QVERIFY(msgbox::TakeShown().isEmpty());
    QCOMPARE(excel.FWorksheets.Count(), 3);
    QVERIFY(!QFile::exists(ws.file(QStringLiteral("out.xls"))));
    excel.SelectSheet(2);
    // SelectSheet makes FSheet the worksheet that Item returns for the same index.
    QCOMPARE(excel.FSheet.Name(), excel.FWorksheets.Item(2).Name());
    excel.FWorkbook.Close();
}

void TestPZExcel::rejectedAddressKeepsTheRange()
{
    PELMAR_REQUIRE_OFFICE(office);
    Probe excel;
    excel.StartExcel(false);
    excel.OpenWorkbook(QString(), QString(), 1);
    excel.SelectRange(QStringLiteral("B2"));
    // "Q" is no cell address; the wrapper keeps B2 selected, so the value below lands in B2.
    excel.SelectRange(QStringLiteral("Q"));
    excel.SetValue(QStringLiteral("x"));
    excel.SelectRange(QStringLiteral("B2"));
    QCOMPARE(excel.GetMyText(), QStringLiteral("x"));
    excel.FWorkbook.Close();
}

PELMAR_TEST_MAIN(TestPZExcel)
#include "tst_pzexcel.moc"
