#pragma once
// Colours stored in the INI file as the class library stores them: an
// integer 0x00BBGGRR, or 0x800000nn for system colour nn (0x80000018 the
// tool-tip background, 0x80000005 the window background, ...), mapped to
// this desktop's palette.

#include <QColor>

// The colour to paint with; a system colour comes from the application
// palette, as it is when asked.
QColor ColorFromTColor(int value);
// The stored value of a colour.
int TColorFromColor(const QColor& color);
