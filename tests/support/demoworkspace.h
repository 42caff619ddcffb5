#pragma once
// The demo workspace (demo/Pelmar.ini with its folders and the supplier's
// shared folder "Supplier") and a small language for what a test puts into
// it and expects to find there.

#include "testsupport.h"

#include <QStringList>

namespace pelmartest {

// Copies demo/Pelmar.ini into the workspace and makes its folders, the
// supplier's folders included. With forMainForm set the INI file also
// records this program's folder, so that the main form asks no question
// about it when it is created.
void SetUpDemo(const Workspace& ws, bool forMainForm = true);

// Applies set-up lines, in order:
//   "path=text"                       a file with that text (UTF-8)
//   "text:path=text"                  a text file (Windows-1251, CR LF)
//   "big:path=N"                      a file of N bytes of noise
//   "zip:path=member:text|member:text" a ZIP archive ("@N" as a text: N
//                                     bytes of noise)
//   "rar:path=member:text|folder\\"   a stored RAR archive ("\\" between
//                                     folders; a name ending in it is a
//                                     folder entry)
//   "fail:call=path"                  the first such call on a path that
//                                     holds `path` fails (FailAt, EIO)
//   "copy:path=name"                  a copy of a file of the shared fixtures
//   "dir:path", "rmdir:path"          a folder made or removed
//   "link:path=target"                a symbolic link to target in place of
//                                     what was at path
//   "readonly:path"                   a file or folder without write bits
//   "ini:Section/Key=value"           a key written into the INI file
//   "inidel:Section/Key"              a key deleted from the INI file
//   "aged:path=N"                     the file's time set to noon N days ago
//   "input:answer"                    the answer to the next input query
// The noise is the same for the same N.
void ApplySetup(const Workspace& ws, const QStringList& lines);

// Checks "path" (a file is there) or "path=text" (with that text) for each
// present line and that no file is at each absent path.
void CheckFiles(const Workspace& ws, const QStringList& present, const QStringList& absent);

} // namespace pelmartest
