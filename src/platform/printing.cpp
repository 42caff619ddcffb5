#include "printing.h"

#include "dialogs.h"
#include "version.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace printing {
namespace {

QString g_testOutput;
bool g_testDefaultPrinter = false;

bool hasDefaultPrinter()
{
    if (!g_testOutput.isEmpty())
        return g_testDefaultPrinter;
    return !QPrinterInfo::defaultPrinter().isNull();
}

bool hasAnyPrinter()
{
    if (!g_testOutput.isEmpty())
        return g_testDefaultPrinter;
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

// Under test the job goes to the test's PDF file. A new output format starts
// from the engine's defaults: the caller's page, title and page range are
// kept.
void redirectForTest(QPrinter& printer)
{
    if (g_testOutput.isEmpty())
        return;
    const QPageLayout layout = printer.pageLayout();
    const QString title = printer.docName();
    const QPrinter::PrintRange range = printer.printRange();
    const int from = printer.fromPage();
    const int to = printer.toPage();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(g_testOutput);
    printer.setPageLayout(layout);
    printer.setDocName(title);
    printer.setPrintRange(range);
    if (from > 0)
        printer.setFromTo(from, to);
}

// The short form of the print dialog is only as wide as its controls'
// smallest sizes, which cuts the printer's name: once the dialog has listed
// the printers, it is made wide enough for the name, in the middle of where
// it was placed. Its smallest width stays its layout's, so that its options,
// when shown, widen it as far as they need.
class WidenForPrinterName : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QPrintDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show)
            return false;
        if (const auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"))) {
            const int missing = printers->sizeHint().width() - printers->minimumSizeHint().width();
            const int width = dialog->minimumSizeHint().width() + qMax(0, missing);
            if (width > dialog->width()) {
                const int left = dialog->x() - (width - dialog->width()) / 2;
                dialog->resize(width, dialog->height());
                dialog->move(left, dialog->y());
            }
        }
        return false;
    }
};

} // namespace

QString JobTitle(const QString& what)
{
    return ApplicationTitle() + QStringLiteral(" -- ") + what;
}

QString PdfFileName(const QString& name)
{
    QString base = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        base.truncate(dot);
    base = base.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("print");
    return QDir::home().filePath(base + QStringLiteral(".pdf"));
}

bool ChoosePrinter(QPrinter& printer, QWidget* parent, int pageCount, const QString& fileName)
{
    // Left alone, the dialog would make the file name of the whole job title,
    // folders in it included.
    if (!hasAnyPrinter())
        printer.setOutputFileName(PdfFileName(fileName.isEmpty() ? printer.docName() : fileName));
    QPrintDialog dialog(&printer, parent);
    WidenForPrinterName widen;
    dialog.installEventFilter(&widen);
    if (pageCount > 0)
        dialog.setMinMax(1, pageCount);
    if (dialogs::ExecModal(&dialog) != QDialog::Accepted)
        return false;
    redirectForTest(printer);
    return true;
}

bool DefaultPrinter(QPrinter& printer, QWidget* parent, const QString& fileName)
{
    if (!hasDefaultPrinter())
        return ChoosePrinter(printer, parent, 0, fileName);
    // A new printer is made for the default one.
    redirectForTest(printer);
    return true;
}

void SetTestOutputFile(const QString& pdfPath, bool defaultPrinter)
{
    g_testOutput = pdfPath;
    g_testDefaultPrinter = defaultPrinter;
}

} // namespace printing
