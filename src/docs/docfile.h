#pragma once
// Files that the viewers show.

#include "platform/paths.h"

#include <QByteArray>

// The whole content of a file. A file that cannot be opened throws Exception
// with the standard open error: "Невозможно открыть файл "<name>". <reason>".
QByteArray ReadViewerFile(const LocalPath& path);
