/*
 * Flushes a folder's entries to disk with fsync on the folder's own descriptor. A test hook can
 * record every folder synced and can also skip the fsync itself.
 */
#include "foldersync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
QStringList* g_log = nullptr;
bool g_sync = true;
} // namespace

bool SyncFolder(const QString& folder)
{
    // An empty folder means the current one; the cleaned absolute form makes logged paths
    // comparable.
    const QString clean = QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
    if (g_log)
        g_log->append(clean);
    // The path is logged before this check, so recorded runs list the same folders as real ones.
    if (!g_sync)
        return true;
    const int fd = ::open(QFile::encodeName(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    // A sync interrupted by a signal is retried.
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    ::close(fd);
    return rc == 0;
}

bool SyncFolderOf(const QString& path)
{
    return SyncFolder(QFileInfo(path).absolutePath());
}

namespace foldersync::testing {
void Record(QStringList* log, bool sync)
{
    g_log = log;
    // The sync switch counts only while a log is set; passing null always restores real syncs.
    g_sync = log ? sync : true;
}
} // namespace foldersync::testing
