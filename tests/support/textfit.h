#pragma once
// Whether the texts of a window, or of a report's pages, fit their boxes:
// each text that is cut, elided, wrapped inside a word or pushed out of its
// window is named with the widget or report element it belongs to.

#include <QStringList>

class QWidget;
class TBandReport;

namespace pelmartest {

// The window's title against its frame, and every shown caption, label,
// button, check box, radio button, tab, group title, column and row title,
// grid cell, combo box text and status message of the window. Every page of
// a page control is looked at.
QStringList ClippedTexts(QWidget* window);

// The texts printed on a page of a prepared report against their label
// boxes and the page's width; wrapped titles may break only between words.
QStringList ClippedTexts(const TBandReport& report, int page);

} // namespace pelmartest
