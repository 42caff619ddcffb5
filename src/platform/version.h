#pragma once
// The program's version, compiled in.

#include <QString>

// "4.1.0.7"
QString ProgramVersionText();
// a*1000 + b*100 + c*10 + d of the version a.b.c.d: 4107
int ProgramVersionNumber();
