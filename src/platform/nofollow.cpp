#include "nofollow.h"

#include "platform/faults.h"
#include "platform/folderlisting.h"
#include "platform/paths.h"
#include "platform/tempnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nofollow {

namespace {

QStringList& roots()
{
    static QStringList list;
    return list;
}

Recorder& recorder()
{
    static Recorder r;
    return r;
}

bool g_stepwise = false;
bool g_folderSyncs = true;

// The folders open as guarded, by descriptor: what their paths stand for.
QHash<int, QString>& pinned()
{
    static QHash<int, QString> map;
    return map;
}

QString procHead()
{
    return QStringLiteral("/proc/%1/fd/").arg(qint64(::getpid()));
}

// A path through a guarded folder's descriptor as its caller named it.
QString unpinned(const QString& path)
{
    const QString head = procHead();
    if (!path.startsWith(head))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'), head.size());
    const int fd = path.mid(head.size(), slash < 0 ? -1 : slash - head.size()).toInt();
    const auto it = pinned().constFind(fd);
    if (it == pinned().constEnd())
        return path;
    return *it + (slash < 0 ? QString() : path.mid(slash + 1));
}

bool within(const QString& path, const QString& root)
{
    if (path == root)
        return true;
    const QString head = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(head);
}

int openFollowing(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Names the step below dirfd that stopped an open, when it is a link.
bool stepIsLink(int dirfd, const QByteArray& step)
{
    struct stat st;
    return ::fstatat(dirfd, step.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens the folder rel (steps separated by "/") below dirfd, following no
// link. On failure -1, errno set, and the step that was a link in linkStep.
int openBeneath(int dirfd, const QString& rel, QString& linkStep)
{
#ifdef SYS_openat2
    if (!g_stepwise) {
        struct open_how how = {};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const QByteArray encoded = QFile::encodeName(rel);
        const long fd = ::syscall(SYS_openat2, dirfd, encoded.constData(), &how, sizeof how);
        if (fd >= 0)
            return int(fd);
        // An old kernel, or a sandbox that forbids the call: step by step.
        if (errno != ENOSYS && errno != EPERM) {
            const int e = errno;
            if (e == ELOOP || e == ENOTDIR || e == EXDEV) {
                // which step: walk again to name it
                QString step;
                int cur = ::dup(dirfd);
                for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                    const QByteArray p = QFile::encodeName(part);
                    if (stepIsLink(cur, p)) {
                        linkStep = step.isEmpty() ? part : step + QLatin1Char('/') + part;
                        break;
                    }
                    const int next = ::openat(cur, p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    ::close(cur);
                    cur = next;
                    if (cur < 0)
                        break;
                    step = step.isEmpty() ? part : step + QLatin1Char('/') + part;
                }
                if (cur >= 0)
                    ::close(cur);
            }
            errno = linkStep.isEmpty() ? e : ELOOP;
            return -1;
        }
    }
#endif
    int cur = ::dup(dirfd);
    if (cur < 0)
        return -1;
    ::fcntl(cur, F_SETFD, FD_CLOEXEC);
    QString done;
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray p = QFile::encodeName(part);
        const int next = ::openat(cur, p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int e = errno;
        if (next < 0 && stepIsLink(cur, p)) {
            linkStep = done.isEmpty() ? part : done + QLatin1Char('/') + part;
            e = ELOOP;
        }
        ::close(cur);
        if (next < 0) {
            errno = e;
            return -1;
        }
        cur = next;
        done = done.isEmpty() ? part : done + QLatin1Char('/') + part;
    }
    return cur;
}

} // namespace

void SetGuardedRoots(const QStringList& folders)
{
    QStringList list;
    for (const QString& f : folders)
        if (!f.trimmed().isEmpty())
            list << Clean(f);
    list.removeDuplicates();
    roots() = list;
}

QStringList GuardedRoots()
{
    return roots();
}

QString Clean(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QString c = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    while (c.size() > 1 && c.endsWith(QLatin1Char('/')))
        c.chop(1);
    return c;
}

QString RootOf(const QString& path)
{
    if (path.isEmpty() || roots().isEmpty())
        return QString();
    const QString c = Clean(path);
    QString best;
    for (const QString& r : roots())
        if (within(c, r) && (best.isEmpty() || r.size() < best.size()))
            best = r;
    return best;
}

bool IsGuarded(const QString& path)
{
    return !RootOf(path).isEmpty();
}

Folder::Folder(const QString& path)
{
    // A path through another open folder stands for what its caller named.
    const QString given = path.isEmpty() ? QStringLiteral("./") : unpinned(path);
    m_shown = given.endsWith(QLatin1Char('/')) ? given : given + QLatin1Char('/');
    const QString root = RootOf(given);
    m_guarded = !root.isEmpty();
    if (!m_guarded) {
        m_fd = openFollowing(given);
        m_error = m_fd < 0 ? errno : 0;
        return;
    }
    // The root is the user's: it may be a link.
    const int rootFd = openFollowing(root);
    if (rootFd < 0) {
        m_error = errno;
        return;
    }
    QString rel = Clean(given).mid(root.size());
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    if (rel.isEmpty()) {
        m_fd = rootFd;
        return;
    }
    m_fd = openBeneath(rootFd, rel, m_linkStep);
    m_error = m_fd < 0 ? errno : 0;
    ::close(rootFd);
    if (!m_linkStep.isEmpty())
        m_linkStep = root + QLatin1Char('/') + m_linkStep;
}

Folder::~Folder()
{
    if (m_fd >= 0) {
        pinned().remove(m_fd);
        ::close(m_fd);
    }
}

QString Folder::path() const
{
    if (!m_guarded || m_fd < 0)
        return m_shown;
    // Through the descriptor; a child program (an unpacker) reaches it by the
    // process number.
    static const bool procThere = ::access("/proc/self/fd", X_OK) == 0;
    if (!procThere)
        return m_shown;
    pinned().insert(m_fd, m_shown);
    return procHead() + QString::number(m_fd) + QLatin1Char('/');
}

QString Folder::shownPath(const QString& pathBelow) const
{
    const QString p = path();
    if (p != m_shown && pathBelow.startsWith(p))
        return m_shown + pathBelow.mid(p.size());
    return pathBelow;
}

QStringList Folder::files(const QString& mask, QStringList* links) const
{
    QStringList out;
    if (m_fd < 0)
        return out;
    folderlisting::ForEach(m_fd, [&](const folderlisting::TEntry& e) {
        const QString name = e.Name();
        if (name.startsWith(QLatin1Char('.')) || IsTempName(name) || !IsPlainFileName(name)
            || !MatchesMask(name, mask))
            return;
        struct stat st;
        if (::fstatat(m_fd, e.Bytes(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (S_ISLNK(st.st_mode)) {
            if (links)
                *links << name;
        } else if (S_ISREG(st.st_mode)) {
            out << name;
        }
    });
    std::sort(out.begin(), out.end());
    if (links)
        std::sort(links->begin(), links->end());
    return out;
}

bool Folder::isLink(const QString& name) const
{
    return m_fd >= 0 && stepIsLink(m_fd, QFile::encodeName(name));
}

int Folder::openRead(const QString& name) const
{
    if (m_fd < 0) {
        errno = m_error ? m_error : ENOENT;
        return -1;
    }
    const int fd =
        ::openat(m_fd, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        errno = dir ? EISDIR : EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool Folder::remove(const QString& name) const
{
    if (m_fd < 0) {
        errno = m_error ? m_error : ENOENT;
        return false;
    }
    const QByteArray n = QFile::encodeName(name);
    if (m_guarded && stepIsLink(m_fd, n)) {
        errno = ELOOP;
        return false;
    }
    Record(QStringLiteral("remove"), m_shown + name);
    return ::unlinkat(m_fd, n.constData(), 0) == 0;
}

bool Folder::sync() const
{
    if (m_fd < 0)
        return false;
    int rc = 0;
    if (const int e = faults::Injected(faults::Call::FolderSync, m_shown)) {
        rc = -1;
        errno = e;
    } else if (g_folderSyncs) {
        do
            rc = ::fsync(m_fd);
        while (rc != 0 && errno == EINTR);
    }
    // Some file systems (a share) cannot sync a folder: their entries go
    // with the files' own sync.
    const int e = rc == 0 ? 0 : errno;
    const bool ok = rc == 0 || e == EINVAL || e == EROFS;
    Record(QStringLiteral("sync"), m_shown);
    errno = ok ? 0 : e;
    return ok;
}

bool SyncFolder(const QString& folder)
{
    const Folder f(folder.isEmpty() ? QStringLiteral(".") : folder);
    return f.sync();
}

bool SyncFolderOf(const QString& path)
{
    return SyncFolder(path.endsWith(QLatin1Char('/')) ? path : QFileInfo(path).absolutePath());
}

void SetFolderSyncs(bool on)
{
    g_folderSyncs = on;
}

bool FolderSyncsOn()
{
    return g_folderSyncs;
}

void SetRecorder(Recorder r)
{
    recorder() = std::move(r);
}

void Record(const QString& event, const QString& path, const QString& to)
{
    if (!recorder())
        return;
    QString line = event + QLatin1Char(' ') + Clean(unpinned(path));
    if (!to.isEmpty())
        line += QStringLiteral(" -> ") + Clean(unpinned(to));
    recorder()(line);
}

void SetStepwiseForTests(bool on)
{
    g_stepwise = on;
}

} // namespace nofollow
