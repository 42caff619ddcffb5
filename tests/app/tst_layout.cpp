// Every window, dialog and report preview of the program, opened as the user
// opens them on the demo workspace, shows its texts whole: no caption,
// label, button, tab, group title, column title or grid text is cut, and no
// report label loses a part of its text. A failure names the window and the
// text.

#include "app/aboutbox.h"
#include "app/mainform.h"
#include "app/mdiclient.h"
#include "app/newpassworddlg.h"
#include "app/passworddlg.h"
#include "app/registrationdlg.h"
#include "app/registrcoddlg.h"
#include "app/setlinkdlg.h"
#include "app/unblockdlg.h"
#include "demoworkspace.h"
#include "docs/formizvarchive.h"
#include "noticefiles.h"
#include "orders/finddialog.h"
#include "orders/formarchive.h"
#include "orders/formstock.h"
#include "platform/bandreport.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/printing.h"
#include "platform/rasentrydlg.h"
#include "platform/reportpreview.h"
#include "platform/tabrows.h"
#include "platform/uilanguage.h"
#include "settings/workspacefiles.h"
#include "testsupport.h"
#include "textfit.h"

#include <QDate>
#include <QDir>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>

using pelmartest::Workspace;

namespace {

// Dates as the files have them: the price list's and the notices' with two
// digits of the year, the orders' in the system's short form, with four.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yy"));
}
QString todayLong()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// The demo workspace with an order in each order folder, a notice, a
// document and the news, and the main window on it, as large as a small
// screen, after its start-up.
struct Program {
    Workspace ws;
    std::unique_ptr<TMainForm> main;
    // What the checks found, window by window.
    QStringList clipped;
    // Dialogs to check, and those checked.
    QStringList expected;
    QStringList checked;

    Program()
    {
        pelmartest::SetUpDemo(ws);
        const QString order = QStringList{"!00077;Аптека \"Берёзка\";ООО \"Аптека Берёзка\";;;;",
                                          "!00012;Аптека №1;ООО \"Аптека Берёзка\", аптека №1;;;;",
                                          "!00012;Аптека №1;ООО \"Аптека Берёзка\", аптека №1;(812) 310-20-31;;;",
                                          "!",
                                          "!0.05;0.001;30;30;0;1;0",
                                          "!5;" + todayLong(),
                                          "!Д-2026/118;4107",
                                          "Парацетамол табл. 500мг №10;1001;P-1001;108.00;12",
                                          "Бинт стерильный 7х14;1002;P-2002;270.00;3",
                                          "!2106.00",
                                          ".Доставить до обеда"}
                                  .join('\n')
                              + '\n';
        ws.writeText("Ord/00012z005.txt", order);
        ws.writeText("OrdArc/00012z004.txt", order);
        ws.writeText("Izv/00012_42.izv",
                     pelmartest::noticeText("4", "0042", today(),
                                            {pelmartest::noticeItem("Парацетамол табл. 500мг №10", "108.00", "12"),
                                             pelmartest::noticeItem("Бинт стерильный 7х14", "270.00", "3"),
                                             // longer than the name column is drawn
                                             pelmartest::noticeItem("Тонометр механический пор. д/р-ра 5г №10",
                                                                    "2635.86", "1")},
                                            "2106.00", {"Доставка в среду"}));
        ws.writeText("Doc/00012F0042.txt", "           Счёт-фактура № 42\n\nПарацетамол табл. 500мг №10   12 уп\n");
        ws.writeText("news.rtf", "{\\rtf1\\ansi\\ansicpg1251 Новости поставщика\\par}");
        main = std::make_unique<TMainForm>();
        main->FAdmin = true;
        main->resize(1024, 768);
        // Start-up: the price list is received from the supplier's folder;
        // without a price list the order form does not open yet.
        dialogs::QueueHandler("TLinkDisk", [this](QDialog* d) {
            startupDialog = d->geometry();
            return int(QDialog::Rejected);
        });
        dialogs::QueueHandler("TSel6CustDlg", [](QDialog*) { return int(QDialog::Rejected); });
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QTRY_VERIFY(startupDialog.isValid());
        msgbox::TakeShown();
    }

    // Where the start-up receive dialog was placed.
    QRect startupDialog;

    // The order form on a price list of today.
    void openOrderForm()
    {
        writePriceList();
        dialogs::QueueHandler("TSel6CustDlg", [](QDialog*) { return int(QDialog::Accepted); });
        main->StockListItem->trigger();
    }
    void writePriceList()
    {
        ws.writeText("WaresCus.txt",
                     "!" + today() + ";28.5\n"
                     ".Анальгетики и жаропонижающие;001;\n"
                     "Парацетамол табл. 500мг №10;P-1001;S1;001;Медфарм ОАО;12.2027;уп;10;500;;100.00;;10;1;0;1001;0;0;\n"
                     "Бинт стерильный 7х14;P-2002;S2;001;Биохим ЗАО;03.2008;шт;1;800;;250.00;;20;0;1;1002;0;1;\n"
                     "Йод р-р 5% 10мл;P-3003;S3;001;;;фл;1;100;;20.00;;20;0;0;1003;1;0;Хранить в темноте\n");
    }

    // Checks the next dialog of a class when it is shown, answering with a
    // result.
    void checkNext(const QString& className, int result = QDialog::Rejected,
                   const std::function<void(QDialog*)>& fill = {})
    {
        expected << className;
        dialogs::QueueHandler(className, [this, className, result, fill](QDialog* d) {
            checked << className;
            d->show();
            QApplication::processEvents();
            if (fill)
                fill(d);
            clipped += pelmartest::ClippedTexts(d);
            d->hide();
            return result;
        });
    }
    // A report's preview and every page of the report.
    void checkPreview()
    {
        checkNext("TReportPreview", QDialog::Rejected, [this](QDialog* d) {
            const TBandReport& report = static_cast<TReportPreview*>(d)->Report();
            QVERIFY(report.PageCount() > 0);
            for (int page = 0; page < report.PageCount(); ++page)
                clipped += pelmartest::ClippedTexts(report, page);
        });
    }
    // A window made by the test.
    void checkWindow(QWidget* window, bool owned = true)
    {
        QVERIFY(window);
        window->show();
        QApplication::processEvents();
        clipped += pelmartest::ClippedTexts(window);
        window->close();
        if (owned)
            delete window;
    }
    void checkMain()
    {
        QApplication::processEvents();
        clipped += pelmartest::ClippedTexts(main.get());
    }
    QWidget* mdiWindow(const char* className) const
    {
        for (QMdiSubWindow* sub : main->MdiArea->subWindowList()) {
            if (sub->widget() && sub->widget()->inherits(className))
                return sub->widget();
        }
        return nullptr;
    }
};

// The document viewer's print button with no printer: the job goes through
// the dialog.
void printDocument(Program& p, const std::function<void(QDialog*)>& fill = {})
{
    printing::SetTestOutputFile(p.ws.file("out.pdf"));
    dialogs::QueueFileAnswer(p.ws.file("Doc/00012F0042.txt"));
    p.main->DocsShowItem->trigger();
    QWidget* viewer = p.mdiWindow("TFormMemoEdit");
    QVERIFY(viewer);
    p.checkNext("QPrintDialog", QDialog::Rejected, fill);
    viewer->findChild<QPushButton*>("btnPrint")->click();
}

using Opener = std::function<void(Program&)>;

struct Window {
    const char* name;
    Opener open;
};

const Window kWindows[] = {
    {"main window", [](Program& p) { p.checkMain(); }},
    {"consignee choice", [](Program& p) {
         p.checkNext("TSel6CustDlg");
         p.main->StockListItem->trigger();
         msgbox::TakeShown();
     }},
    {"order form", [](Program& p) {
         p.openOrderForm();
         p.checkMain();
     }},
    {"child windows restored", [](Program& p) {
         // from maximised to the size each was drawn with
         p.openOrderForm();
         p.main->ArchiveItem->trigger();
         p.main->IzvArchiveItem->trigger();
         for (QMdiSubWindow* sub : p.main->MdiArea->subWindowList())
             sub->showNormal();
         p.checkMain();
     }},
    {"order archive", [](Program& p) {
         p.main->ArchiveItem->trigger();
         p.checkMain();
     }},
    {"order from the archive", [](Program& p) {
         // the order's consignee heads the one quantity column
         p.main->ArchiveItem->trigger();
         auto* archive = static_cast<TFormArchive*>(p.mdiWindow("TFormArchive"));
         QVERIFY(archive);
         p.writePriceList();
         archive->btnEdit->click();
         QVERIFY(FormStock);
         p.checkMain();
     }},
    {"notices archive", [](Program& p) {
         p.main->IzvArchiveItem->trigger();
         p.checkMain();
     }},
    {"notice card", [](Program& p) {
         p.main->IzvArchiveItem->trigger();
         auto* archive = static_cast<TFormIzvArchive*>(p.mdiWindow("TFormIzvArchive"));
         QVERIFY(archive);
         p.checkNext("TFormIzvDetail");
         archive->btnEditClick();
     }},
    {"document viewer", [](Program& p) {
         dialogs::QueueFileAnswer(p.ws.file("Doc/00012F0042.txt"));
         p.main->DocsShowItem->trigger();
         p.checkMain();
     }},
    {"print dialog", [](Program& p) { printDocument(p); }},
    {"print dialog with its options", [](Program& p) {
         printDocument(p, [](QDialog* d) {
             for (QPushButton* b : d->findChildren<QPushButton*>()) {
                 if (b->text().endsWith(">>"))
                     b->click();
             }
             QApplication::processEvents();
         });
     }},
    {"file dialog", [](Program& p) {
         // Qt's own, on the documents folder: the files' sizes, types and
         // dates whole, every column in sight
         p.checkNext("QFileDialog", QDialog::Rejected, [](QDialog* d) {
             auto* files = d->findChild<QTreeView*>("treeView");
             QVERIFY(files);
             QTRY_VERIFY(files->model()->rowCount(files->rootIndex()) > 0);
             QTRY_VERIFY(!files->model()->index(0, 2, files->rootIndex()).data().toString().isEmpty());
             QHeaderView* header = files->header();
             const int last = header->count() - 1;
             QTRY_VERIFY2(header->sectionViewportPosition(last) + header->sectionSize(last) <= files->viewport()->width(),
                          qPrintable(QString::number(header->length() - files->viewport()->width())));
         });
         p.main->DocsShowItem->trigger();
     }},
    {"font dialog", [](Program& p) {
         // Qt's own, from the settings: the font's styles named in Russian
         p.checkNext("QFontDialog", QDialog::Rejected, [](QDialog* d) {
             const QList<QListView*> lists = d->findChildren<QListView*>(Qt::FindDirectChildrenOnly);
             const QList<QLineEdit*> edits = d->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
             QVERIFY(lists.size() >= 3 && edits.size() >= 3);
             const auto* names = qobject_cast<QStyledItemDelegate*>(lists[1]->itemDelegate());
             QVERIFY(names);
             const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
             QAbstractItemModel* styles = lists[1]->model();
             QVERIFY(styles->rowCount() > 0);
             for (int row = 0; row < styles->rowCount(); ++row) {
                 const QString shown = names->displayText(styles->index(row, 0).data(), QLocale());
                 QVERIFY2(!shown.contains(latin), qPrintable(shown));
             }
             QVERIFY2(!edits[1]->text().isEmpty() && !edits[1]->text().contains(latin), qPrintable(edits[1]->text()));
         });
         p.checkNext("TPagesDlg", QDialog::Rejected,
                     [](QDialog* d) { d->findChild<QPushButton*>("btnFont")->click(); });
         p.main->SettingItem->trigger();
     }},
    {"news viewer", [](Program& p) {
         p.checkNext("TFormNews");
         p.main->NewsItem->trigger();
     }},
    {"settings", [](Program& p) {
         p.checkNext("TPagesDlg");
         p.main->SettingItem->trigger();
     }},
    {"receive from a folder", [](Program& p) {
         p.checkNext("TLinkDisk");
         p.main->NewStockDiskItem->trigger();
     }},
    {"receive over FTP", [](Program& p) {
         p.checkNext("TLinkFTP");
         p.main->NewStockFTPInetItem->trigger();
     }},
    {"receive over the Web", [](Program& p) {
         p.checkNext("TLinkHTTP");
         p.main->NewStockInternetItem->trigger();
     }},
    {"order choice", [](Program& p) {
         p.checkNext("TFormSelectOrders", QDialog::Rejected,
                     [](QDialog* d) { d->findChild<QPushButton*>("btnAddAll")->click(); });
         p.main->SendDiskItem->trigger();
     }},
    {"order that cannot leave the order folder", [](Program& p) {
         // the folder of sent orders is a file: the status line names the
         // order, the folder and why, whole
         QVERIFY(QDir(p.ws.file("OrdArc")).removeRecursively());
         p.ws.writeText("OrdArc", QString());
         p.checkNext("TFormSelectOrders", QDialog::Accepted,
                     [](QDialog* d) { d->findChild<QPushButton*>("btnAddAll")->click(); });
         p.checkNext("TLinkDisk", QDialog::Accepted, [](QDialog* d) {
             d->findChild<QPushButton*>("btnStart")->click();
             QVERIFY(d->findChild<QStatusBar*>()->currentMessage().contains("00012z005.txt"));
         });
         p.main->SendDiskItem->trigger();
         msgbox::TakeShown();
     }},
    {"e-mail", [](Program& p) {
         p.checkNext("TFormSendMail");
         p.main->SendMailItem->trigger();
     }},
    {"receive over FTP by modem", [](Program& p) {
         p.checkNext("TLinkFTP");
         p.main->NewStockModemItem->trigger();
     }},
    {"letter by e-mail", [](Program& p) {
         TIniFile(IniPath).WriteInteger("Letter", "TypeLink", 0);
         p.checkNext("TFormSendMail");
         p.main->SendLetterItem->trigger();
     }},
    {"letter", [](Program& p) {
         p.checkNext("TFormLetter");
         p.main->SendLetterItem->trigger();
     }},
    {"about", [](Program& p) {
         p.checkNext("TAboutBox");
         p.main->HelpAboutItem->trigger();
     }},
    {"find", [](Program& p) {
         p.openOrderForm();
         FormStock->BitBtnSearch->click();
         p.checkWindow(FormStock->findChild<TFindDialog*>(), false);
     }},
    {"enrolment", [](Program& p) { p.checkWindow(new TRegistrationDlg(p.main.get())); }},
    {"enrolment codes", [](Program& p) { p.checkWindow(new TRegistrCodDlg(p.main.get())); }},
    {"enrolment channel", [](Program& p) { p.checkWindow(new TSetLinkDlg(p.main.get())); }},
    {"password", [](Program& p) { p.checkWindow(new TPasswordDlg(p.main.get())); }},
    {"new password", [](Program& p) { p.checkWindow(new TNewPasswordDlg(p.main.get())); }},
    {"unblock", [](Program& p) { p.checkWindow(new TUnBlockDlg(p.main.get())); }},
    {"dial-up entry", [](Program& p) { p.checkWindow(new TRasEntryDlg(true, p.main.get())); }},
    {"dial-up entry to change", [](Program& p) { p.checkWindow(new TRasEntryDlg(false, p.main.get())); }},
    {"price-list preview", [](Program& p) {
         p.openOrderForm();
         p.checkPreview();
         FormStock->btnPrintList->click();
     }},
    {"price-list preview with a long firm title", [](Program& p) {
         TIniFile(IniPath).WriteString("List", "FirmTitle", "ООО \"Фармацевтическая компания Северо-Запад\"");
         p.openOrderForm();
         p.checkPreview();
         FormStock->btnPrintList->click();
     }},
    {"consolidated order preview", [](Program& p) {
         p.main->ArchiveItem->trigger();
         auto* archive = static_cast<TFormArchive*>(p.mdiWindow("TFormArchive"));
         QVERIFY(archive);
         p.writePriceList();
         archive->btnEdit->click();
         QVERIFY(FormStock);
         p.checkPreview();
         FormStock->btnPrint->click();
     }},
    {"order file preview", [](Program& p) {
         p.main->ArchiveItem->trigger();
         auto* archive = static_cast<TFormArchive*>(p.mdiWindow("TFormArchive"));
         QVERIFY(archive);
         p.checkPreview();
         archive->btnPrint->click();
     }},
    {"notice preview", [](Program& p) {
         p.main->IzvArchiveItem->trigger();
         auto* archive = static_cast<TFormIzvArchive*>(p.mdiWindow("TFormIzvArchive"));
         QVERIFY(archive);
         p.checkPreview();
         archive->btnPrint->click();
     }},
    {"order comment", [](Program& p) {
         p.checkNext("QInputDialog");
         QString comment;
         dialogs::InputQuery("Комментарий к заказу для Аптека №1", "Введите сопроводительный текст :", comment);
     }},
};

} // namespace

Q_DECLARE_METATYPE(const Window*)

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    // Qt's own texts in Russian, as the program has them.
    void initTestCase() { uilanguage::Install(*QCoreApplication::instance()); }
    void init() { pelmartest::resetHooks(); }

    void windows_data();
    void windows();
    void startupDialogCentred();
    void childWindowsShowTheProgramIcon();
    void settingsTabs();
};

void TestLayout::windows_data()
{
    QTest::addColumn<const Window*>("window");
    for (const Window& w : kWindows)
        QTest::newRow(w.name) << &w;
}

void TestLayout::windows()
{
    QFETCH(const Window*, window);
    Program p;
    window->open(p);
    if (QTest::currentTestFailed())
        return;
    std::sort(p.checked.begin(), p.checked.end());
    std::sort(p.expected.begin(), p.expected.end());
    QCOMPARE(p.checked, p.expected);
    QVERIFY2(p.clipped.isEmpty(), qPrintable(p.clipped.join('\n')));
}

// The receive dialog that start-up opens while the main window is still
// taking its size stands in the middle of the screen, as the dialogs that
// the menu opens over the maximised main window.
void TestLayout::startupDialogCentred()
{
    Program p;
    const QRect screen = p.main->screen()->availableGeometry();
    QVERIFY(!screen.contains(p.main->frameGeometry()));
    QVERIFY2((p.startupDialog.center() - screen.center()).manhattanLength() <= 2,
             qPrintable(QString("%1,%2").arg(p.startupDialog.center().x()).arg(p.startupDialog.center().y())));
}

// The child windows show the program's icon, in their frames and in the
// menu bar when maximised, not the toolkit's.
void TestLayout::childWindowsShowTheProgramIcon()
{
    Program p;
    p.openOrderForm();
    p.main->ArchiveItem->trigger();
    const QList<QMdiSubWindow*> children = p.main->MdiArea->subWindowList();
    QCOMPARE(children.size(), 2);
    for (QMdiSubWindow* child : children)
        QVERIFY2(!child->windowIcon().isNull(), qPrintable(child->windowTitle()));
}

// The settings dialog shows its thirteen tabs in rows, every one in sight;
// Ctrl+Tab from the first tab's grid reaches each in turn; the dialog may be
// made larger, and its pages grow with it.
void TestLayout::settingsTabs()
{
    Program p;
    p.checkNext("TPagesDlg", QDialog::Rejected, [](QDialog* d) {
        auto* rows = d->findChild<TTabRows*>();
        QVERIFY(rows);
        QCOMPARE(rows->count(), 13);
        QVERIFY(rows->rowCount() > 1);
        for (int i = 0; i < rows->count(); ++i)
            QVERIFY2(rows->rect().contains(rows->tabRect(i)) && !rows->tabRect(i).isEmpty(), qPrintable(rows->tabText(i)));
        QTabWidget* pages = rows->Pages();
        pages->setCurrentIndex(0);
        d->findChild<QWidget*>("StringGrid1")->setFocus();
        QList<int> visited;
        for (int i = 0; i < 13; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
            visited << pages->currentIndex();
        }
        QCOMPARE(visited, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}));
        QVERIFY(d->maximumWidth() > d->width() && d->maximumHeight() > d->height());
        const QSize page = pages->currentWidget()->size();
        d->resize(d->width() + 200, d->height() + 100);
        QApplication::processEvents();
        // wider, the tabs need fewer rows: the pages gain their height too
        QCOMPARE(pages->currentWidget()->width(), page.width() + 200);
        QVERIFY(pages->currentWidget()->height() >= page.height() + 100);
    });
    p.main->SettingItem->trigger();
    QCOMPARE(p.checked, p.expected);
}

// Qt's own dialogs show sizes and dates in the system locale, which the
// program makes Russian before it makes its application object. They keep
// their state (the file dialog its column widths) in the user's settings:
// the test sees them as a newcomer does, with none kept.
int main(int argc, char* argv[])
{
    uilanguage::PrepareSystemLocale();
    pelmartest::OwnUserSettings userSettings;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    pelmartest::init();
    TestLayout tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_layout.moc"
