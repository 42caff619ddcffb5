#pragma once
// Reading a fixed pattern of integers out of a text, as the C library's
// scan with "%d" fields and one separator character between them does.

#include <QChar>
#include <QString>

// Reads up to count integers separated by the separator ("%d.%d.%d" for a
// point): each number may follow blanks and carry a sign. Stops at the first
// field that does not match and returns how many were read; values beyond
// that are left unchanged.
int ScanSeparatedInts(const QString& text, QChar separator, int* values, int count);
