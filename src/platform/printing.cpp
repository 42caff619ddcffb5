#include "printing.h"

#include "dialogs.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

namespace printing {
namespace {

QString g_testOutput;

} // namespace

bool ChoosePrinter(QPrinter& printer, QWidget* parent, int pageCount)
{
    if (!g_testOutput.isEmpty()) {
        // A new output format starts from the engine's defaults: keep the
        // caller's page and title.
        const QPageLayout layout = printer.pageLayout();
        const QString title = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(g_testOutput);
        printer.setPageLayout(layout);
        printer.setDocName(title);
    }
    QPrintDialog dialog(&printer, parent);
    if (pageCount > 0)
        dialog.setMinMax(1, pageCount);
    return dialogs::ExecModal(&dialog) == QDialog::Accepted;
}

void SetTestOutputFile(const QString& pdfPath)
{
    g_testOutput = pdfPath;
}

} // namespace printing
