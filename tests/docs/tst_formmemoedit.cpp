// The document viewer: choosing and showing a document from the menu, the
// character box by document type, the page layout of printing and the
// printed pages.

#include "app/mainform.h"
#include "app/mdiclient.h"
#include "docs/docprint.h"
#include "docs/formmemoedit.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pdfpages.h"
#include "testsupport.h"

#include <QDialog>
#include <QDir>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using pelmartest::Workspace;
using pelmartest::writeBuyerIni;

namespace {

// Delivers deferred deletions so closed viewers are freed before the QPointer checks.
void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestFormMemoEdit : public QObject {
    Q_OBJECT
private slots:
    // Clears the test hooks before each test function.
    void init() { pelmartest::resetHooks(); }

    void cancelledDialogLeavesNoWindow();
    void showsDocuments();
    void missingDocument();
    void characterBox_data();
    void characterBox();
    void pageBreaks_data();
    void pageBreaks();
    void printedPages_data();
    void printedPages();
};

void TestFormMemoEdit::cancelledDialogLeavesNoWindow()
{
    Workspace ws;
    writeBuyerIni(ws, {"[Docs]", "LocalDocDir=.\\Doc\\"});
    TMainForm form;
    // An empty file name is the answer given to the open dialog, which counts as cancelling it.
    dialogs::QueueFileAnswer(QString());
    form.DocsShowItem->trigger();
    QCOMPARE(dialogs::Executed(), QStringList{"TOpenDialog"});
    QPointer<TFormMemoEdit> viewer = FormMemoEdit;
    QVERIFY(viewer);
    // The initial folder is the ini's LocalDocDir in native form.
    QCOMPARE(viewer->OpenDialog1.InitialDir, NativePath(".\\Doc\\"));
    QCOMPARE(viewer->OpenDialog1.Title, QString("Открыть файл"));
    // The viewer made for the cancelled choice is freed by deferred deletion and leaves no sub
    // window.
    deleteClosedWindows();
    QVERIFY(viewer.isNull());
    QVERIFY(form.MdiArea->subWindowList().isEmpty());
    QVERIFY(msgbox::TakeShown().isEmpty());
}

void TestFormMemoEdit::showsDocuments()
{
    Workspace ws;
    writeBuyerIni(ws);
    ws.writeText("Doc/N00123.txt", "ООО \"Зеренгал\"\nНакладная № 123\n\n  Анальгин   10 уп.\n");
    ws.writeText("Doc/F00124.txt", "Счет-фактура № 124\n");
    TMainForm form;
    dialogs::QueueFileAnswer(ws.file("Doc/N00123.txt"));
    form.DocsShowItem->trigger();
    dialogs::QueueFileAnswer(ws.file("Doc/F00124.txt"));
    form.DocsShowItem->trigger();
    QVERIFY(msgbox::TakeShown().isEmpty());

    // Several viewers at once, each maximised with its document.
    const QList<QMdiSubWindow*> subs = form.MdiArea->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(subs.size(), 2);
    // Unlike the archive, the menu item stays enabled, so any number of viewers can be open.
    QVERIFY(form.DocsShowItem->isEnabled());
    auto* first = qobject_cast<TFormMemoEdit*>(subs[0]->widget());
    QVERIFY(first);
    QVERIFY(subs[1]->isMaximized());
    // The stored name uses native separators, and the title is built from it.
    QCOMPARE(first->FFileName, QDir::toNativeSeparators(ws.file("Doc/N00123.txt")));
    QCOMPARE(first->windowTitle(), "Документ " + first->FFileName);
    // The final newline of the file does not reach the text box.
    QCOMPARE(first->Memo1->toPlainText(), QString("ООО \"Зеренгал\"\nНакладная № 123\n\n  Анальгин   10 уп."));
    QVERIFY(first->Memo1->isReadOnly());

    // Its close button closes and frees the window.
    QPointer<TFormMemoEdit> guard = first;
    first->btnClose->click();
    deleteClosedWindows();
    QVERIFY(guard.isNull());
    QCOMPARE(form.MdiArea->subWindowList().size(), 1);
}

void TestFormMemoEdit::missingDocument()
{
    Workspace ws;
    writeBuyerIni(ws);
    TMainForm form;
    const QString missing = ws.file("Doc/N00999.txt");
    dialogs::QueueFileAnswer(missing);
    form.DocsShowItem->trigger();
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
    // The message quotes the full name and adds the system's reason.
    QCOMPARE(shown[0].text, "Невозможно открыть файл \"" + missing + "\". Не удается найти указанный файл.");
    // Nothing is loaded; the window stays for the user to close.
    QCOMPARE(form.MdiArea->subWindowList().size(), 1);
    QVERIFY(FormMemoEdit->Memo1->toPlainText().isEmpty());
    QCOMPARE(FormMemoEdit->windowTitle(), QString("Документ"));
}

void TestFormMemoEdit::characterBox_data()
{
    QTest::addColumn<QStringList>("docs");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    const QStringList none;
    // The first letter of the file name picks the type: N or n for a waybill, F or f for an
    // invoice, P or p for a protocol. Defaults are 14 wide, or 10 for a protocol, and -33 high.
    QTest::newRow("waybill, defaults") << none << "/data/Doc/N00123.txt" << 14 << -33;
    QTest::newRow("invoice, defaults") << none << "/data/Doc/F00123.txt" << 14 << -33;
    QTest::newRow("protocol, small letter") << none << "/data/Doc/p00123.txt" << 10 << -33;
    QTest::newRow("other letter: the font's own width") << none << "/data/Doc/X1.txt" << 0 << -33;
    QTest::newRow("the letter of the name, not of the folder") << none << "/data/N/x1.txt" << 0 << -33;
    QTest::newRow("stored separators") << none << "c:\\Kestrova\\Doc\\n5.txt" << 14 << -33;
    // A bare name with no folder gives width 0 even though it starts with N.
    QTest::newRow("a name without a path") << none << "N00123.txt" << 0 << -33;
    QTest::newRow("settings")
        << QStringList{"WidthF=12", "WidthN=11", "WidthP=9", "Height=-40"} << "/d/f1.txt" << 12 << -40;
    QTest::newRow("settings, waybill")
        << QStringList{"WidthF=12", "WidthN=11", "WidthP=9", "Height=36"} << "/d/N1.txt" << 11 << 36;
    // Sizes from a supplier's settings file may be anything: no character
    // is taller or wider than the sheet.
    QTest::newRow("absurd sizes, cell height") << QStringList{"WidthF=99999999", "Height=30000000"} << "/d/F1.txt"
                                               << 2970 << 2100;
    // The cap keeps the sign: the minimum int gives -2970 and -2100.
    QTest::newRow("absurd sizes, character height") << QStringList{"WidthN=-2147483648", "Height=-2147483648"}
                                                    << "/d/N1.txt" << -2970 << -2100;
}

void TestFormMemoEdit::characterBox()
{
    QFETCH(QStringList, docs);
    QFETCH(QString, file);
    QFETCH(int, width);
    QFETCH(int, height);
    Workspace ws;
    writeBuyerIni(ws, QStringList{"[Docs]"} + docs);
    // Reads the ini through the workspace just written, together with the letter of the file name.
    const TDocFont box = ReadDocFont(file);
    QCOMPARE(box.width, width);
    QCOMPARE(box.height, height);

    // The printing font has that box: characters of the given height, each
    // as wide as the width asks.
    double scale = 0;
    const QFont font = MakeDocFont(box, &scale);
    QVERIFY(font.fixedPitch());
    // The glyph's advance times the returned scale must equal |width|. For example, width 14 needs
    // an advance of 14 ± 0.01; width 0 leaves the font's own advance unchecked.
    const double advance = QFontMetricsF(font).horizontalAdvance("Ж") * scale;
    if (width != 0)
        QVERIFY2(qAbs(advance - qAbs(width)) < 0.01, qPrintable(QString::number(advance)));
    // Height -33 must give a pixel size of 33; a positive height must match the font's line height
    // within 1.
    if (height < 0)
        QCOMPARE(font.pixelSize(), -height);
    else
        QVERIFY(qAbs(QFontMetricsF(font).height() - height) <= 1.0);
}

void TestFormMemoEdit::pageBreaks_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("heightMm");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("y");
    QTest::newRow("50 lines of 40 fill 200 mm exactly") << 50 << 40 << 200 << 49 << 0 << 1960;
    QTest::newRow("line 51 starts page 2 at the top") << 51 << 40 << 200 << 50 << 1 << 0;
    QTest::newRow("and page 2 goes on") << 120 << 40 << 200 << 101 << 2 << 40;
    QTest::newRow("lines one unit higher: 48 on a page") << 50 << 41 << 200 << 47 << 0 << 1927;
    QTest::newRow("... and the 49th starts page 2") << 50 << 41 << 200 << 48 << 1 << 0;
}

void TestFormMemoEdit::pageBreaks()
{
    QFETCH(int, lines);
    QFETCH(int, lineHeight);
    QFETCH(int, heightMm);
    QFETCH(int, line);
    QFETCH(int, page);
    QFETCH(int, y);
    // Gives one place per line, so indexing by the 0-based line is valid.
    const QList<TLinePlace> places = PlaceDocLines(lines, lineHeight, heightMm);
    QCOMPARE(places.size(), lines);
    QCOMPARE(places[line].page, page);
    QCOMPARE(places[line].y, y);
}

void TestFormMemoEdit::printedPages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("defaultPrinter"); // without one: the print dialog
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("pages");
    QStringList hundred;
    for (int i = 1; i <= 100; ++i)
        hundred << QString("%1. Анальгин таб. 500 мг №10").arg(i);
    QTest::newRow("an empty document prints one empty page") << QString() << true << true << 1;
    QTest::newRow("long lines run on, unwrapped")
        << "Накладная\n" + QString("Анальгин ").repeated(300) + "\nИтого" << true << true << 1;
    // A line of this machine's fixed-pitch font is 3.3 to 4 mm high, so 100
    // lines need two pages of 200 mm.
    QTest::newRow("100 lines: two pages") << hundred.join('\n') << true << true << 2;
    QTest::newRow("no printer: the dialog proposes a PDF file") << hundred.join('\n') << false << true << 2;
    QTest::newRow("print dialog cancelled") << hundred.join('\n') << false << false << 0;
}

void TestFormMemoEdit::printedPages()
{
    QFETCH(QString, text);
    QFETCH(bool, defaultPrinter);
    QFETCH(bool, accept);
    QFETCH(int, pages);
    Workspace ws;
    writeBuyerIni(ws);
    ws.writeText("Doc/N00123.txt", text);
    TMainForm form;
    dialogs::QueueFileAnswer(ws.file("Doc/N00123.txt"));
    form.DocsShowItem->trigger();
    TFormMemoEdit* viewer = FormMemoEdit;
    QVERIFY(viewer);

    const QString pdf = ws.file("out.pdf");
    QString proposed;
    // Sets up this run's printing to go to the PDF file. proposed receives the file name the print
    // dialog suggests.
    pelmartest::printToPdf(pdf, defaultPrinter, accept, &proposed);
    viewer->btnPrint->click();
    QVERIFY(msgbox::TakeShown().isEmpty());
    // The print dialog runs only when there is no default printer.
    QCOMPARE(dialogs::Executed().count("QPrintDialog"), defaultPrinter ? 0 : 1);
    if (!defaultPrinter)
        QCOMPARE(proposed, QDir::home().filePath("N00123.pdf"));

    const QList<QSizeF> sizes = pelmartest::pdfPageSizes(pdf);
    QCOMPARE(sizes.size(), pages);
    // A PDF with no pages has no title to check.
    if (pages > 0)
        QCOMPARE(pelmartest::pdfTitle(pdf), "Pelmar -- документ " + viewer->FFileName);
    // A4 landscape: 297 x 210 mm.
    for (const QSizeF& s : sizes) {
        // 842 × 595 points is A4 landscape.
        QVERIFY2(qAbs(s.width() - 842) < 2 && qAbs(s.height() - 595) < 2,
                 qPrintable(QString("%1 x %2").arg(s.width()).arg(s.height())));
    }
}

PELMAR_TEST_MAIN(TestFormMemoEdit)
#include "tst_formmemoedit.moc"
