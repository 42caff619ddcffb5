// The news viewer and the news command: which file each viewer shows, the
// ".txt" twin, the news item while a viewer is open, printing.

#include "app/mainform.h"
#include "docs/formnews.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "settings/workspacefiles.h"
#include "pdfpages.h"
#include "testsupport.h"

#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QScrollBar>
#include <QPushButton>
#include <QTextEdit>

using pelmartest::Workspace;
using pelmartest::writeBuyerIni;

namespace {

// Raw RTF bytes, written with writeBytes so no text encoding alters them; the first paragraph is
// bold.
const QByteArray kRtfNews = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\n"
                            "\\pard\\b \\'cd\\'ee\\'e2\\'fb\\'e9 \\'ef\\'f0\\'e0\\'e9\\'f1\\b0\\par\n"
                            "\\'d1\\'ea\\'e8\\'e4\\'ea\\'e8 \\'e4\\'ee 10%\\par\n}";

// What one viewer showed: the name of its file ("" when it had none), its
// text, and whether the news item was enabled while it was open.
struct Seen {
    QString file;
    QString text;
    bool newsItemEnabled = true;
    // True when the viewer hid itself during the event processing right after show.
    bool closedItself = false;
};

// Answers every news viewer as a user would: looks, then closes it; one
// without a file closes by itself once shown.
QList<Seen>* watchViewers()
{
    // Static, so the returned pointer stays valid after the call; each call clears it, and the
    // handler appends one entry for each viewer run.
    static QList<Seen> seen;
    seen.clear();
    dialogs::SetHandler("TFormNews", [](QDialog* d) {
        auto* news = static_cast<TFormNews*>(d);
        Seen s;
        s.file = ExtractFileName(news->ShownFile());
        s.text = news->RichEdit1->toPlainText();
        // Read while the viewer is running, to record whether the news item was disabled during
        // it.
        s.newsItemEnabled = MainForm->NewsItem->isEnabled();
        news->show();
        // Lets a viewer with no file close itself before closedItself is read.
        QCoreApplication::processEvents();
        s.closedItself = !news->isVisible();
        if (!s.closedItself)
            news->btnClose->click();
        seen << s;
        return int(QDialog::Rejected);
    });
    return &seen;
}

} // namespace

class TestFormNews : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void newsCommand_data();
    void newsCommand();
    void customerCodeNotANumber();
    void richTextIsFormatted();
    void printing_data();
    void printing();
};

void TestFormNews::newsCommand_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("only news.txt: shown as plain text")
        << QStringList{} << QStringList{"news.txt"} << QStringList{"news.txt", "-"};
    QTest::newRow("neither file: the first closes at once, the sender's follows")
        << QStringList{"[Docs]", "LocalDocDir=.\\Doc\\"} << QStringList{"Doc/00012n.rtf"}
        << QStringList{"-", "00012n.rtf"};
    QTest::newRow("rich text before its twin")
        << QStringList{"[Docs]", "LocalDocDir=.\\Doc\\"} << QStringList{"news.rtf", "news.txt", "Doc/00012n.txt"}
        << QStringList{"news.rtf", "00012n.txt"};
    QTest::newRow("letter case of the names ignored")
        << QStringList{"[Docs]", "LocalDocDir=.\\Doc\\"} << QStringList{"NEWS.RTF", "Doc/00012N.TXT"}
        << QStringList{"NEWS.RTF", "00012N.TXT"};
    QTest::newRow("the documents folder is taken as written")
        << QStringList{"[Docs]", "LocalDocDir=.\\Doc"} << QStringList{"Doc/00012n.txt", "Doc00012n.txt"}
        << QStringList{"-", "Doc00012n.txt"};
    QTest::newRow("no documents folder: the current one")
        << QStringList{} << QStringList{"00012n.rtf"} << QStringList{"-", "00012n.rtf"};
    QTest::newRow("no news at all") << QStringList{} << QStringList{} << QStringList{"-", "-"};
}

void TestFormNews::newsCommand()
{
    QFETCH(QStringList, settings);
    QFETCH(QStringList, files);
    QFETCH(QStringList, shown);
    Workspace ws;
    writeBuyerIni(ws, settings);
    // RTF files, found by their extension, get the raw bytes; others get two lines of text naming
    // the file.
    for (const QString& f : files) {
        if (f.endsWith("rtf", Qt::CaseInsensitive))
            ws.writeBytes(f, kRtfNews);
        else
            ws.writeText(f, "Новость из " + f + "\nвторая строка\n");
    }
    TMainForm form;
    QList<Seen>* seen = watchViewers();
    form.NewsItem->trigger();
    QVERIFY(msgbox::TakeShown().isEmpty());
    // Two viewers every time, even when neither file exists.
    QCOMPARE(seen->size(), 2);
    QStringList files2;
    for (const Seen& s : *seen) {
        files2 << (s.file.isEmpty() ? "-" : s.file);
        QVERIFY(!s.newsItemEnabled);
        QCOMPARE(s.closedItself, s.file.isEmpty());
        if (s.file.endsWith("txt", Qt::CaseInsensitive))
            QCOMPARE(s.text, "Новость из " + files.filter(s.file).value(0) + "\nвторая строка\n");
        else if (!s.file.isEmpty())
            QCOMPARE(s.text, QString("Новый прайс\nСкидки до 10%"));
        else
            QVERIFY(s.text.isEmpty());
    }
    QCOMPARE(files2, shown);
    // FNewsFile ends as the doc folder plus 00012n.rtf, whichever twin was shown. With no setting
    // it is plain "00012n.rtf".
    QCOMPARE(form.FNewsFile, NativePath(TIniFile(IniPath).ReadString("Docs", "LocalDocDir", "")) + "00012n.rtf");
    // Enabled again once the viewers have closed, also those that closed by themselves.
    QVERIFY(form.NewsItem->isEnabled());
}

void TestFormNews::customerCodeNotANumber()
{
    Workspace ws;
    writeBuyerIni(ws);
    // A customer code that is not a number is reported in an error box that names it.
    TIniFile(IniPath).WriteString("Client", "Customer", "X12;");
    ws.writeText("news.txt", "Новость\n");
    TMainForm form;
    QList<Seen>* seen = watchViewers();
    form.NewsItem->trigger();
    // The general news is shown; the sender's news is not looked for.
    QCOMPARE(seen->size(), 1);
    QCOMPARE(seen->at(0).file, QString("news.txt"));
    const QList<msgbox::Shown> shown = msgbox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].flags, msgbox::MB_OK | msgbox::MB_ICONERROR);
    QVERIFY(shown[0].text.contains("X12"));
    QVERIFY(form.NewsItem->isEnabled());
}

void TestFormNews::richTextIsFormatted()
{
    Workspace ws;
    writeBuyerIni(ws);
    ws.writeBytes("news.rtf", kRtfNews);
    TMainForm form;
    form.FNewsFile = "news.rtf";
    // Creating a viewer directly disables the news item straight away.
    QPointer<TFormNews> news = new TFormNews(form.FNewsFile, &form);
    QCOMPARE(news->windowTitle(), QString("Наши новости"));
    QVERIFY(!form.NewsItem->isEnabled());
    QTextCursor c(news->RichEdit1->document());
    // Position 1 lies inside the bold first paragraph.
    c.setPosition(1);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    c.setPosition(news->RichEdit1->toPlainText().indexOf("Скидки") + 1);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Normal));
    QVERIFY(news->RichEdit1->isReadOnly());
    // The lines wrap at the box's width: no horizontal scroll bar.
    news->show();
    QVERIFY(QTest::qWaitForWindowExposed(news));
    QVERIFY(!news->RichEdit1->horizontalScrollBar()->isVisible());
    // Freed when it closes, and the item is back.
    news->close();
    QVERIFY(form.NewsItem->isEnabled());
    // Delivers the deferred deletion, so the closed viewer is freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(news.isNull());
}

void TestFormNews::printing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("defaultPrinter"); // without one: the print dialog
    QTest::addColumn<bool>("accept");
    // -1 means more than one page is expected.
    QTest::addColumn<int>("pages"); // -1: more than one
    QTest::newRow("rich text, one page") << "news.rtf" << 0 << true << true << 1;
    QTest::newRow("plain text over several pages") << "news.txt" << 200 << true << true << -1;
    QTest::newRow("no printer: the dialog proposes a PDF file") << "news.txt" << 10 << false << true << 1;
    QTest::newRow("print dialog cancelled") << "news.txt" << 10 << false << false << 0;
}

void TestFormNews::printing()
{
    QFETCH(QString, file);
    QFETCH(int, lines);
    QFETCH(bool, defaultPrinter);
    QFETCH(bool, accept);
    QFETCH(int, pages);
    Workspace ws;
    writeBuyerIni(ws);
    if (file.endsWith("rtf")) {
        ws.writeBytes(file, kRtfNews);
    } else {
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QString("Строка новостей %1").arg(i);
        ws.writeText(file, text.join('\n'));
    }
    TMainForm form;
    // The name is news.rtf even when only news.txt is written; the plain-text rows show the .txt
    // twin is printed instead.
    form.FNewsFile = "news.rtf";
    auto* news = new TFormNews(form.FNewsFile, &form);
    const QString pdf = ws.file("out.pdf");
    QString proposed;
    pelmartest::printToPdf(pdf, defaultPrinter, accept, &proposed);
    news->btnPrint->click();
    QVERIFY(msgbox::TakeShown().isEmpty());
    QCOMPARE(dialogs::Executed().count("QPrintDialog"), defaultPrinter ? 0 : 1);
    if (!defaultPrinter)
        QCOMPARE(proposed, QDir::home().filePath("news.pdf"));
    const QList<QSizeF> sizes = pelmartest::pdfPageSizes(pdf);
    if (pages < 0)
        QVERIFY2(sizes.size() > 1, qPrintable(QString::number(sizes.size())));
    else
        QCOMPARE(sizes.size(), pages);
    news->close();
}

PELMAR_TEST_MAIN(TestFormNews)
#include "tst_formnews.moc"
