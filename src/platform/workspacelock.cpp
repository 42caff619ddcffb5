#include "workspacelock.h"

#include <QDir>
#include <QFile>
#include <QHash>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace workspacelock {

const QString FileName = QStringLiteral("pelmar.~lk");

namespace {

// The folders this process holds; their lock files stay open until the
// process ends.
QHash<QString, bool>& held()
{
    static QHash<QString, bool> folders;
    return folders;
}

} // namespace

Result Acquire(const QString& folder, QString* error)
{
    const QString dir = QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath();
    if (held().contains(dir))
        return Result::Taken;
    const QString path = QDir(dir).filePath(FileName);
#ifdef Q_OS_WIN
    // A file opened without sharing cannot be opened again until its handle
    // closes, which the system does when the process ends.
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                           GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
            return Result::Busy;
        if (error)
            *error = QStringLiteral("ошибка #%1").arg(code);
        return Result::Failed;
    }
#else
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    // flock belongs to the open file: another open of the file, in this
    // process or another, cannot take it while this one is open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Result::Busy;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return Result::Failed;
    }
#endif
    held().insert(dir, true);
    return Result::Taken;
}

} // namespace workspacelock
