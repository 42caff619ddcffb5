#pragma once
// The program's own icon: the window icon of the main window and of every
// child window, until [List] Icon names another.

#include <QIcon>

QIcon ProgramIcon();
