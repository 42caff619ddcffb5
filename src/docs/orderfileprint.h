#pragma once
// Preview and printing of one order file.

#include <QString>

class QWidget;

// Shows the order-file report of the file modally, with the owner's window
// as its parent; the user prints from the preview.
void PrintOrderFile(QWidget* owner, const QString& path);
