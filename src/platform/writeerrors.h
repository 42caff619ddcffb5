#pragma once
// What the user is told when a file cannot be written.

#include <QString>

// The user's words for the usual reasons a file cannot be written
// ("недостаточно места на диске", "нет доступа", "папка не найдена"),
// else the system's text.
QString WriteErrorReason(int err, const QString& system = QString());
// "Невозможно записать файл <path>: <reason>".
QString WriteErrorText(const QString& path, int err, const QString& system = QString());
// Why a new file may not be written at the path although the system would
// let it (a file or folder without any write permission counts as
// read-only whoever runs the program, as on Windows), as an errno value;
// 0 when nothing stands against it.
int WriteRefusal(const QString& path);
