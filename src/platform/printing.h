#pragma once
// The printer of a print job: the default printer, or one chosen in the print
// dialog.

#include <QString>

class QPrinter;
class QWidget;

namespace printing {

// Shows the print dialog for a printer set up by the caller (page size,
// orientation, margins, job title); false when the user cancelled it. With a
// page count the dialog offers a range of pages from 1 to it. On a machine
// without any printer the dialog can only print to a PDF file: it proposes
// one in the user's home folder named after fileName, or after the job's
// title when fileName is empty (see PdfFileName).
bool ChoosePrinter(QPrinter& printer, QWidget* parent, int pageCount = 0, const QString& fileName = QString());

// Readies a printer set up by the caller (a new QPrinter, which Qt makes for
// the default printer) for the job, without a dialog. Only when this machine has no default printer is the print dialog
// shown, as ChoosePrinter shows it; false when the user cancelled it.
bool DefaultPrinter(QPrinter& printer, QWidget* parent, const QString& fileName);

// The title of a print job, which its preview and the proposed PDF file
// show: the program's name, " -- " and what it prints.
QString JobTitle(const QString& what);

// The PDF file proposed for a document: the name's last part (after any "/"
// or "\"), without its extension, with ".pdf", in the user's home folder.
QString PdfFileName(const QString& name);

// ---- test hook -------------------------------------------------------------
// Every print job goes to this PDF file, as if the machine had a default
// printer or, without one, no printer at all; an empty name ends it.
void SetTestOutputFile(const QString& pdfPath, bool defaultPrinter = false);

} // namespace printing
