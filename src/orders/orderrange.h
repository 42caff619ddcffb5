#pragma once
// The order files that the send commands offer: those of the current
// order-number range, from [Setting] CustomOpen (or Custom) to CustomLast,
// in the order folder.

#include <QString>
#include <QStringList>

// [Order] LocalOrdDir (default ".\Ord\") in this machine's form, with a
// trailing separator.
QString OrderFolder();

// [Order] LocalOrdDir (default ".\Ord\") in this machine's form, as it is
// stored: where the open dialogs of the order lists start.
QString OrderDialogFolder();

// The existing order files of the current range, by number, each as the
// folder followed by its name as it is on disk. A customer code that is not
// a whole number throws EConvertError.
QStringList OrderFilesOfCurrentRange();
