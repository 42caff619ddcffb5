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

// How many links one path may lead through, as the system allows.
constexpr int kMaxLinks = 40;

QString joined(const QString& head, const QString& tail)
{
    return head.isEmpty() ? tail : head + QLatin1Char('/') + tail;
}

// Opens rel (steps separated by "/") below the folder rootFd step by step,
// as the system's beneath-resolution does: a link is followed when where
// it leads stays below the folder, "." and ".." are steps like any other
// and ".." never climbs above the folder. `flags` are those of the last
// step (O_DIRECTORY for a folder). On failure -1 with errno set; a link
// that leads out (or too many links) gives ELOOP, and linkStep names that
// link below the folder.
int resolveStepwise(int rootFd, const QString& rel, int flags, QString& linkStep)
{
    // The folders walked so far, the root first; each held open, so that
    // ".." goes back to the very folder it came from.
    struct Level {
        int fd;
        QString path; // below the root
    };
    QList<Level> levels;
    const auto closeAll = [&levels] {
        for (const Level& l : std::as_const(levels))
            ::close(l.fd);
        levels.clear();
    };
    const int root = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    if (root < 0)
        return -1;
    levels.append({root, QString()});
    QStringList todo = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int links = 0;
    int swaps = 0;
    // the link followed last: a way out found in where it leads is its
    QString lastLink;
    const auto leadsOut = [&](const QString& link) {
        linkStep = link;
        closeAll();
        errno = ELOOP;
        return -1;
    };
    while (!todo.isEmpty()) {
        const QString part = todo.takeFirst();
        const bool last = todo.isEmpty();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (levels.size() == 1)
                return leadsOut(lastLink);
            ::close(levels.takeLast().fd);
            continue;
        }
        const QByteArray name = QFile::encodeName(part);
        const Level& at = levels.last();
        const QString path = joined(at.path, part);
        if (stepIsLink(at.fd, name)) {
            if (++links > kMaxLinks)
                return leadsOut(path);
            QByteArray target(4096, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(at.fd, name.constData(), target.data(), size_t(target.size()));
            if (n <= 0 || n >= target.size() || target.startsWith('/'))
                return leadsOut(path);
            target.truncate(n);
            todo = QFile::decodeName(target).split(QLatin1Char('/'), Qt::SkipEmptyParts) + todo;
            lastLink = path;
            continue;
        }
        const int fd =
            ::openat(at.fd, name.constData(), (last ? flags : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            // turned into a link since it was looked at: look again
            if ((e == ELOOP || e == ENOTDIR) && stepIsLink(at.fd, name) && ++swaps < kMaxLinks) {
                todo.prepend(part);
                continue;
            }
            closeAll();
            errno = e;
            return -1;
        }
        if (last) {
            closeAll();
            return fd;
        }
        levels.append({fd, path});
    }
    // the folder reached by "." and ".." steps, or the root itself
    const int fd = ::openat(levels.last().fd, ".", flags | O_CLOEXEC);
    const int e = errno;
    closeAll();
    errno = e;
    return fd;
}

// Opens rel below the folder rootFd as resolveStepwise does, by the
// system's beneath-resolution where the kernel has it.
int resolveBeneath(int rootFd, const QString& rel, int flags, QString& linkStep)
{
    linkStep.clear();
#ifdef SYS_openat2
    if (!g_stepwise) {
        struct open_how how = {};
        how.flags = quint64(flags | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const QByteArray encoded = QFile::encodeName(rel.isEmpty() ? QStringLiteral(".") : rel);
        for (int tries = 0; tries < 8; ++tries) {
            const long fd = ::syscall(SYS_openat2, rootFd, encoded.constData(), &how, sizeof how);
            if (fd >= 0)
                return int(fd);
            // a rename raced with the walk: again
            if (errno == EAGAIN)
                continue;
            // an old kernel, or a sandbox that forbids the call: by hand
            if (errno == ENOSYS || errno == EPERM)
                break;
            if (errno != EXDEV && errno != ELOOP)
                return -1;
            // which link leads out: walk by hand to name it
            const int e = errno;
            const int again = resolveStepwise(rootFd, rel, flags, linkStep);
            if (again >= 0) {
                ::close(again);
                linkStep.clear();
            }
            errno = linkStep.isEmpty() ? e : ELOOP;
            if (errno == EXDEV)
                errno = ELOOP;
            return -1;
        }
    }
#endif
    return resolveStepwise(rootFd, rel, flags, linkStep);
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
    m_rootFd = openFollowing(root);
    if (m_rootFd < 0) {
        m_error = errno;
        return;
    }
    m_rel = Clean(given).mid(root.size());
    while (m_rel.startsWith(QLatin1Char('/')))
        m_rel.remove(0, 1);
    m_fd = resolveBeneath(m_rootFd, m_rel, O_RDONLY | O_DIRECTORY, m_linkStep);
    m_error = m_fd < 0 ? errno : 0;
    if (!m_linkStep.isEmpty())
        m_linkStep = root + QLatin1Char('/') + m_linkStep;
}

Folder::~Folder()
{
    if (m_fd >= 0) {
        pinned().remove(m_fd);
        ::close(m_fd);
    }
    if (m_rootFd >= 0)
        ::close(m_rootFd);
}

int Folder::openBeneathRoot(const QString& name, int flags) const
{
    QString linkStep;
    return resolveBeneath(m_rootFd, joined(m_rel, name), flags, linkStep);
}

bool Folder::isForeignLink(const QString& name) const
{
    if (!m_guarded || m_fd < 0 || !stepIsLink(m_fd, QFile::encodeName(name)))
        return false;
    const int fd = openBeneathRoot(name, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return true;
    struct stat st;
    const bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return !file;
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
            // a link that stays in the supplier's folder stands for its file
            if (!isForeignLink(name))
                out << name;
            else if (links)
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
    int fd = ::openat(m_fd, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A link in the supplier's folder is followed as long as it stays there.
    if (fd < 0 && errno == ELOOP && m_guarded)
        fd = openBeneathRoot(name, O_RDONLY | O_NONBLOCK);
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
    // A link that leads out is left alone; one that stays goes as a name
    // (what it leads to stays).
    if (isForeignLink(name)) {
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
