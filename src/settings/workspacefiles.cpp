/*
 * Each path is kept in the INI file's backslash form, relative to the current folder, and its
 * Local function turns it into this machine's form through NativePath.
 */
#include "workspacefiles.h"

#include "platform/paths.h"

const QString IniPath = QStringLiteral(".\\Pelmar.ini");

QString LocalIniPath()
{
    return NativePath(IniPath);
}

const QString IniBackupPath = QStringLiteral(".\\pelmar.~in");

QString LocalIniBackupPath()
{
    return NativePath(IniBackupPath);
}

const QString IniRecordPendingPath = QStringLiteral(".\\pelmar.~ok");

QString LocalIniRecordPendingPath()
{
    return NativePath(IniRecordPendingPath);
}
