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
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QThread>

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

namespace {

struct FolderHold {
    int fd;
    int count;
};

// The folders whose change locks this process holds, by device and inode.
QHash<QString, FolderHold>& folderHolds()
{
    static QHash<QString, FolderHold> holds;
    return holds;
}

} // namespace

TFolderLock::TFolderLock(const QString& folder, int waitMs)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    Q_UNUSED(waitMs);
    m_held = true;
#else
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        m_error = errno;
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_key = QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
    auto it = folderHolds().find(m_key);
    if (it != folderHolds().end()) {
        ++it->count;
        ::close(fd);
        m_held = true;
        return;
    }
    for (int waited = 0;; waited += 10) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int code = errno;
        if (code == EINTR)
            continue;
        if (code != EWOULDBLOCK) {
            // a file system without such locks: the change goes on as before
            ::close(fd);
            m_key.clear();
            m_held = true;
            return;
        }
        if (waited >= waitMs) {
            ::close(fd);
            m_error = code;
            m_key.clear();
            return;
        }
        QThread::msleep(10);
    }
    folderHolds().insert(m_key, FolderHold{fd, 1});
    m_held = true;
#endif
}

TFolderLock::~TFolderLock()
{
#ifndef Q_OS_WIN
    if (m_key.isEmpty())
        return;
    auto it = folderHolds().find(m_key);
    if (it == folderHolds().end())
        return;
    if (--it->count == 0) {
        ::close(it->fd);
        folderHolds().erase(it);
    }
#endif
}

} // namespace workspacelock
