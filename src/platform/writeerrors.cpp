/*
 * Turns a system error code into a short Russian reason for a failed write and a full message, and
 * predicts from existence and write bits which code a write to a path would meet.
 */
#include "writeerrors.h"

#include <QFileInfo>

#include <cerrno>

namespace {

bool hasWriteBits(const QFileInfo& fi)
{
    return fi.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

} // namespace

QString WriteErrorReason(int err, const QString& system)
{
    switch (err) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return QStringLiteral("недостаточно места на диске");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return QStringLiteral("нет доступа");
    case EBUSY:
    case EWOULDBLOCK: return QStringLiteral("папка занята другой программой");
    case EEXIST: return QStringLiteral("файл с этим именем уже есть");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("папка не найдена");
    case EIO: return QStringLiteral("ошибка записи на диск");
    // Codes not listed keep the caller's system text, or Qt's text for the code when none is
    // given.
    default: return system.isEmpty() ? qt_error_string(err) : system;
    }
}

QString WriteErrorText(const QString& path, int err, const QString& system)
{
    return QStringLiteral("Невозможно записать файл %1: %2").arg(path, WriteErrorReason(err, system));
}

int WriteRefusal(const QString& path)
{
    // Folder checks come before file checks; a file that does not exist yet passes, and 0 means no
    // refusal was found.
    const QFileInfo fi(path);
    const QFileInfo dir(fi.absolutePath());
    if (!dir.exists())
        return ENOENT;
    if (!dir.isDir())
        return ENOTDIR;
    if (!hasWriteBits(dir))
        return EACCES;
    if (fi.exists() && !fi.isFile())
        return EISDIR;
    if (fi.exists() && !hasWriteBits(fi))
        return EACCES;
    return 0;
}
