#pragma once
// Settings files from the supplier: merged into the INI file when their date
// has come, then deleted.

#include <QString>

// Merges one settings file into the program's INI file; showMessage enables
// the count message.
void ApplySettingsFile(const QString& fileName, bool showMessage);
// What follows a successful receive.
void AfterReceive(bool showMessage);
