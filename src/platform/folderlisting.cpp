/*
 * Walks a folder's entries with readdir and hands each to a callback as a TEntry, counting the
 * passes for tests. The path form opens the folder and passes its descriptor to the descriptor
 * form, which reads through a duplicate, so the caller's descriptor stays open. A TEntry points
 * into the directory stream, so it is valid only inside the callback.
 */
#include "folderlisting.h"

#include <QFile>

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folderlisting {

namespace {

// Raised once for each pass that got its stream open.
std::atomic<int> g_listings{0};

// Only A–Z are folded; every other byte, including the bytes of non-ASCII names, is compared as it
// is.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

QString TEntry::Name() const
{
    return QFile::decodeName(m_name);
}

bool TEntry::IsFolder() const
{
    if (m_type == DT_DIR)
        return true;
    // For a link or an unknown type, fstatat with flags 0 follows the link, so a link to a folder
    // counts and a dangling one fails the stat.
    if (m_type != DT_LNK && m_type != DT_UNKNOWN)
        return false;
    struct stat st;
    return ::fstatat(m_dirFd, m_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool ForEach(int dirFd, const std::function<void(const TEntry&)>& take)
{
    // closedir closes this duplicate rather than the caller's descriptor.
    const int fd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    // the duplicate shares its position with the caller's descriptor
    ::rewinddir(d);
    ++g_listings;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        // The name points into readdir's buffer, which the next readdir may overwrite.
        take(TEntry(::dirfd(d), n, e->d_type));
    }
    ::closedir(d);
    return true;
}

bool ForEach(const QString& folder, const std::function<void(const TEntry&)>& take)
{
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ForEach(fd, take);
    ::close(fd);
    return ok;
}

bool StartsWithAscii(const char* name, const QByteArray& head)
{
    // A name shorter than head stops at its NUL: "ab" against head "abc" gives false.
    for (qsizetype i = 0; i < head.size(); ++i)
        if (name[i] == '\0' || asciiLower(name[i]) != asciiLower(head[i]))
            return false;
    return true;
}

int Listings()
{
    return g_listings;
}

void ResetListings()
{
    g_listings = 0;
}

} // namespace folderlisting
