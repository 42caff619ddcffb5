#pragma once
// The fonts the windows and reports were drawn with, on any desktop.
//
// The layouts name Windows families ("MS Sans Serif" for the windows, Arial
// and Courier New for reports and viewers). A desktop without them would
// draw its own preferred face instead, whose widths and line heights differ,
// and texts would be cut. The program therefore names, for each of them, a
// family with the same metrics (installed with the program), which Qt takes
// whenever the Windows family itself is not installed.

#include <QFont>

namespace fonts {

// Names the metric-compatible families and makes "MS Sans Serif" 8 pt the
// font of every window. Call once, after the application object exists and
// before any window is made.
void SetUp();

// The font the windows are drawn with.
QFont FormFont();

} // namespace fonts
