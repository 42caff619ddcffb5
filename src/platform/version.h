#pragma once
// The program's name and version, compiled in.

#include <QString>

// "4.1.0.7"
QString ProgramVersionText();
// a*1000 + b*100 + c*10 + d of the version a.b.c.d: 4107
int ProgramVersionNumber();

// The program's title: the caption of simple boxes and of the standard
// error box, and the head of a print job's title.
QString ApplicationTitle();
