#pragma once
// The printer of a print job, chosen in the print dialog.

#include <QString>

class QPrinter;
class QWidget;

namespace printing {

// Shows the print dialog for a printer set up by the caller (page size,
// orientation, margins, job title); false when the user cancelled it. With a
// page count the dialog offers a range of pages from 1 to it.
// Under test the job goes to the PDF file named by SetTestOutputFile.
bool ChoosePrinter(QPrinter& printer, QWidget* parent, int pageCount = 0);

// ---- test hook -------------------------------------------------------------
// Every print job goes to this PDF file; an empty name ends it.
void SetTestOutputFile(const QString& pdfPath);

} // namespace printing
