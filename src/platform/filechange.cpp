#include "filechange.h"

#include "platform/tempnames.h"
#include "platform/writeerrors.h"

#include "platform/faults.h"
#include "platform/folderlisting.h"
#include "platform/killpoint.h"
#include "platform/nofollow.h"
#include "platform/outcome.h"
#include "platform/receivedfiles.h"
#include "platform/workspacelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kChangeSuffix = QStringLiteral(".chg");
// In a change's work folder: the journal while the change is being made,
// and the same file under the second name while it is being put back.
const QString kJournal = QStringLiteral("journal");
const QString kRollback = QStringLiteral("rollback");
// A journal is a few lines per file; anything larger is no journal of ours.
constexpr qint64 kJournalRoom = 16 * 1024 * 1024;

int g_stopAfter = -1;
bool g_stopped = false;
int g_syncs = 0;
int g_folderSyncs = 0;
QStringList g_foreign;
TTeller* g_teller = nullptr;
// The work folders of this process's changes under way.
QSet<QString> g_live;

// The steps of a change bear names that begin so, for the kill hook.
constexpr const char kStepPrefix[] = "change-";

// False when the kill hook stops the change before this step.
bool nextStep(const char* step)
{
    if (!killpoint::Reached(step))
        return true;
    g_stopped = true;
    return false;
}

// The kill hook of StopAfter: it counts the steps of changes and stops
// every one from the counted one on.
bool countSteps(const char* step)
{
    if (std::strncmp(step, kStepPrefix, sizeof kStepPrefix - 1) != 0)
        return false;
    if (g_stopAfter == 0)
        return true;
    --g_stopAfter;
    return false;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A path in absolute clean form; a relative one is taken from the current
// folder, as plain names.
QString absolutePlain(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    return QDir::cleanPath(JoinPath(QDir::currentPath(), path));
}

// Whether anything, a dangling link included, is at the path.
bool present(const QString& path)
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0;
}

bool isRealDir(const QString& path)
{
    struct stat st;
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool renamePath(const QString& from, const QString& to)
{
    return ::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

// Renames a file without replacing anything at the destination. A file
// system that cannot rename so (a network share) gets a second name for the
// file, which fails where a name is taken, and the first name goes; one
// that knows no second names either is asked first whether the place is
// free, the folder's lock keeping the program's other changes out between.
bool renameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to,
                     const QString& shown = QString())
{
    // the tests' fault hook sees the place as the caller names it
    const int refused = faults::Injected(faults::Call::RenameNoReplace, shown.isEmpty() ? QFile::decodeName(to) : shown);
    if (!refused && ::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (refused)
        errno = refused;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    if (::linkat(fromDir, from.constData(), toDir, to.constData(), 0) == 0) {
        ::unlinkat(fromDir, from.constData(), 0);
        return true;
    }
    if (errno == EEXIST || errno == ENOENT || errno == EACCES || errno == ENOSPC || errno == EDQUOT)
        return false;
    struct stat st;
    if (::fstatat(toDir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromDir, from.constData(), toDir, to.constData()) == 0;
}

bool syncFd(int fd)
{
    ++g_syncs;
    return ::fsync(fd) == 0;
}

// A folder's names pushed to the disk; the program's switch for folder syncs
// (nofollow::SetFolderSyncs) holds here too. False, errno set, when they
// could not be.
bool syncFolderFd(int fd)
{
    ++g_syncs;
    ++g_folderSyncs;
    if (!nofollow::FolderSyncsOn())
        return true;
    return ::fsync(fd) == 0;
}

// The same by the folder's path; `call` names the step for the tests' fault
// hook. A file system that cannot sync a folder (a share) syncs its names
// with its files.
bool syncFolder(const QString& folder, faults::Call call = faults::Call::FolderSync)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // a sync of a particular step is a folder sync too
    int e = faults::Injected(call, folder);
    if (!e && call != faults::Call::FolderSync)
        e = faults::Injected(faults::Call::FolderSync, folder);
    if (e) {
        ++g_syncs;
        ++g_folderSyncs;
    } else if (!syncFolderFd(fd)) {
        e = errno;
    }
    ::close(fd);
    errno = e;
    return e == 0 || e == EINVAL || e == EROFS;
}

// Staged files from this many on are pushed to the disk with one sync of
// the file system that holds them, not one by one.
constexpr int kManyStagedFiles = 16;

// A path below `base` from the journal: plain relative names only, none of
// them one of the program's temporary names.
bool isConfined(const QString& rel)
{
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) || rel.contains(QChar(0)))
        return false;
    for (qsizetype at = 0; at <= rel.size();) {
        qsizetype end = rel.indexOf(QLatin1Char('/'), at);
        if (end < 0)
            end = rel.size();
        const QStringView part = QStringView(rel).mid(at, end - at);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        at = end + 1;
    }
    return true;
}

// A text as a JSON string, quotes included.
void appendJsonString(QByteArray& out, const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        if (c.unicode() < 0x20)
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    out += '"';
    out += escaped.toUtf8();
    out += '"';
}

bool holdsTempName(const QString& rel)
{
    for (const QString& part : rel.split(QLatin1Char('/')))
        if (IsTempName(part))
            return true;
    return false;
}

QString relativeTo(const QString& base, const QString& path)
{
    return path.startsWith(base + QLatin1Char('/')) ? path.mid(base.size() + 1) : QString();
}

QString asideName(qsizetype i)
{
    return QStringLiteral("o%1").arg(i);
}

// ---- files beneath a folder, no link followed ----------------------------------

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : m_fd(std::exchange(o.m_fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            reset();
            m_fd = std::exchange(o.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd;
};

Fd openFolder(const QString& path)
{
    return Fd(::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A folder below `base`, opened name by name without following a link.
Fd openBeneath(int base, const QStringList& parts)
{
    Fd at(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    for (const QString& part : parts) {
        if (!at.ok())
            break;
        at = Fd(::openat(at.get(), encoded(part).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return at;
}

enum class Kind { None, File, Dir, Link, Other };

Kind kindAt(int dir, const QByteArray& name)
{
    struct stat st;
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::None;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISDIR(st.st_mode))
        return Kind::Dir;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

// The names in a folder that begin with `prefix`: one pass of the folder,
// unsorted, names only.
QList<QByteArray> namesIn(int dir, const QByteArray& prefix)
{
    QList<QByteArray> out;
    folderlisting::ForEach(dir, [&](const folderlisting::TEntry& e) {
        if (std::strncmp(e.Bytes(), prefix.constData(), size_t(prefix.size())) == 0)
            out << QByteArray(e.Bytes());
    });
    return out;
}

QList<QByteArray> tempNamesIn(int dir)
{
    return namesIn(dir, QByteArray(kTempPrefix));
}

// Removes a folder and everything in it; a link inside is removed as a
// link, never followed.
void removeTreeAt(int parent, const QByteArray& name)
{
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name.constData(), 0);
        return;
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    QList<QByteArray> names;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names << QByteArray(e->d_name);
    for (const QByteArray& n : std::as_const(names)) {
        if (kindAt(::dirfd(d), n) == Kind::Dir)
            removeTreeAt(::dirfd(d), n);
        else
            ::unlinkat(::dirfd(d), n.constData(), 0);
    }
    ::closedir(d);
    ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

// A place below a folder: its parent folder opened without following a link,
// and its last name.
struct Spot {
    Fd dir;
    QByteArray name;
    Kind kind() const { return dir.ok() ? kindAt(dir.get(), name) : Kind::None; }
};

Spot spotBeneath(int base, const QString& rel)
{
    QStringList parts = rel.split(QLatin1Char('/'));
    const QString last = parts.takeLast();
    return Spot{openBeneath(base, parts), encoded(last)};
}

// Whether two places hold one file.
bool sameFile(const Spot& a, const Spot& b)
{
    struct stat sa, sb;
    return ::fstatat(a.dir.get(), a.name.constData(), &sa, AT_SYMLINK_NOFOLLOW) == 0
           && ::fstatat(b.dir.get(), b.name.constData(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

} // namespace

namespace filechange {

// A change as its journal records it: paths relative to the folder, staged
// files relative to the work folder ("" for a removal), and whether a file
// was at the place when the change began (-1 in journals that do not say).
struct Journal {
    struct Item {
        QString target;
        QString staged;
        int old = -1;
    };
    QList<Item> items;
    QStringList folders;

    // Written as the JSON reader reads it, without building the document.
    QByteArray bytes() const
    {
        QByteArray out("{\"files\":[");
        out.reserve(64 + items.size() * 64);
        for (qsizetype n = 0; n < items.size(); ++n) {
            const Item& i = items[n];
            out += n ? ",{\"target\":" : "{\"target\":";
            appendJsonString(out, i.target);
            out += ",\"staged\":";
            appendJsonString(out, i.staged);
            out += i.old == 1 ? ",\"old\":true}" : ",\"old\":false}";
        }
        out += "],\"folders\":[";
        for (qsizetype n = 0; n < folders.size(); ++n) {
            if (n)
                out += ',';
            appendJsonString(out, folders[n]);
        }
        out += "]}";
        return out;
    }

    bool parse(const QByteArray& text)
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return false;
        const QJsonObject top = doc.object();
        for (const QJsonValue v : top.value(QStringLiteral("files")).toArray()) {
            const QJsonObject o = v.toObject();
            Item i{o.value(QStringLiteral("target")).toString(), o.value(QStringLiteral("staged")).toString()};
            const QJsonValue old = o.value(QStringLiteral("old"));
            if (old.isBool())
                i.old = old.toBool() ? 1 : 0;
            items << i;
        }
        for (const QJsonValue v : top.value(QStringLiteral("folders")).toArray())
            folders << v.toString();
        return true;
    }

    // Why the journal may not be acted on, as the user reads it; empty when
    // it may. Every place is a plain path below its folder, none named
    // twice, none of them the program's temporaries.
    QString fault() const
    {
        QSet<QString> targets, staged;
        for (const Item& i : items) {
            if (!isConfined(i.target) || holdsTempName(i.target))
                return QStringLiteral("место «%1» не в папке изменения").arg(i.target);
            if (!i.staged.isEmpty() && !isConfined(i.staged))
                return QStringLiteral("место «%1» не в рабочей папке").arg(i.staged);
            if (targets.contains(i.target) || (!i.staged.isEmpty() && staged.contains(i.staged)))
                return QStringLiteral("место «%1» названо дважды").arg(i.target);
            targets << i.target;
            if (!i.staged.isEmpty())
                staged << i.staged;
        }
        for (const QString& f : folders)
            if (!isConfined(f) || holdsTempName(f))
                return QStringLiteral("папка «%1» не в папке изменения").arg(f);
        return QString();
    }
};

} // namespace filechange

namespace {

using filechange::Journal;

// Whether a place below `base` leads through a link: any part of its path
// that exists, the last one included.
bool throughLink(int base, const QString& rel)
{
    Fd at(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    const QStringList parts = rel.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size() && at.ok(); ++i) {
        const QByteArray name = encoded(parts[i]);
        const Kind k = kindAt(at.get(), name);
        if (k == Kind::Link)
            return true;
        if (k != Kind::Dir)
            return false;
        at = Fd(::openat(at.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return false;
}

// The journal's places as they are on the disk: none may be a link or lie
// behind one.
QString linkFault(int folder, int work, const Journal& j)
{
    for (qsizetype i = 0; i < j.items.size(); ++i) {
        const Journal::Item& item = j.items[i];
        if (throughLink(folder, item.target))
            return QStringLiteral("«%1» — символическая ссылка").arg(item.target);
        if (!item.staged.isEmpty() && throughLink(work, item.staged))
            return QStringLiteral("«%1» — символическая ссылка").arg(item.staged);
        if (kindAt(work, encoded(asideName(i))) == Kind::Link)
            return QStringLiteral("«%1» — символическая ссылка").arg(asideName(i));
    }
    for (const QString& f : j.folders)
        if (throughLink(folder, f))
            return QStringLiteral("«%1» — символическая ссылка").arg(f);
    return QString();
}

// The journal's places that are the program's own files: a change never
// writes, replaces, moves or deletes one of them, neither as what it
// places nor as where it places it.
QString programFileFault(const QString& folder, const QString& work, const Journal& j)
{
    const auto own = [](const QString& base, const QString& rel) {
        return received::IsProgramFile(JoinPath(base, rel));
    };
    for (qsizetype i = 0; i < j.items.size(); ++i) {
        const Journal::Item& item = j.items[i];
        if (own(folder, item.target))
            return QStringLiteral("«%1» — файл самой программы").arg(item.target);
        if (!item.staged.isEmpty() && own(work, item.staged))
            return QStringLiteral("«%1» — файл самой программы").arg(item.staged);
    }
    for (const QString& f : j.folders)
        if (own(folder, f))
            return QStringLiteral("«%1» — файл самой программы").arg(f);
    return QString();
}

// Reads the journal file of a work folder, a plain file opened without
// following a link.
bool readJournal(int work, const QString& name, QByteArray& text)
{
    Fd fd(::openat(work, encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kJournalRoom)
        return false;
    text.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

// The place a change could not settle, and why.
struct Failure {
    QString target;
    int err = 0;
};

// Makes a folder below `base` with its missing parents; no link is gone
// through.
void makeBeneath(int base, const QString& rel)
{
    Fd at(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    for (const QString& part : rel.split(QLatin1Char('/'))) {
        if (!at.ok())
            return;
        const QByteArray name = encoded(part);
        ::mkdirat(at.get(), name.constData(), 0777);
        at = Fd(::openat(at.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
}

void syncPlaces(int folder, const Journal& j)
{
    QSet<QString> done;
    for (const Journal::Item& item : j.items) {
        const QString parent = item.target.contains(QLatin1Char('/'))
                                   ? item.target.left(item.target.lastIndexOf(QLatin1Char('/')))
                                   : QString();
        if (parent.isEmpty() || done.contains(parent))
            continue;
        done << parent;
        const Fd dir = openBeneath(folder, parent.split(QLatin1Char('/')));
        if (dir.ok())
            syncFolderFd(dir.get());
    }
    syncFolderFd(folder);
}

// Puts back what a change did: each old file returns from the work folder,
// each new file goes back to where it was staged, the folders it made go
// when empty. Put back again after a kill on the way, it does the same; a
// new file only leaves a place that holds no old file, and nothing is
// replaced. False when the test hook stopped it, or when a file could not
// return (`failure` says which).
bool rollBack(int folder, int work, const Journal& j, Failure& failure)
{
    bool whole = true;
    for (qsizetype i = j.items.size() - 1; i >= 0; --i) {
        if (!nextStep("change-put-back"))
            return false;
        const Journal::Item& item = j.items[i];
        const Spot target = spotBeneath(folder, item.target);
        const QByteArray aside = encoded(asideName(i));
        const bool asidePresent = kindAt(work, aside) != Kind::None;
        if (!item.staged.isEmpty() && target.kind() != Kind::None && (asidePresent || item.old == 0)) {
            const Spot staged = spotBeneath(work, item.staged);
            if (staged.kind() == Kind::None
                && (!staged.dir.ok()
                    || !renameNoReplace(target.dir.get(), target.name, staged.dir.get(), staged.name))) {
                whole = false;
                failure = {item.target, errno};
            }
        }
        if (asidePresent
            && (!target.dir.ok() || !renameNoReplace(work, aside, target.dir.get(), target.name))) {
            whole = false;
            failure = {item.target, target.dir.ok() ? errno : ENOENT};
        }
    }
    for (qsizetype i = j.folders.size() - 1; i >= 0; --i) {
        const Spot f = spotBeneath(folder, j.folders[i]);
        if (f.dir.ok())
            ::unlinkat(f.dir.get(), f.name.constData(), AT_REMOVEDIR);
    }
    syncPlaces(folder, j);
    return whole;
}

bool rollBack(const QString& folder, const QString& work, const Journal& j, Failure& failure)
{
    const Fd f = openFolder(folder);
    const Fd w = openFolder(work);
    if (!f.ok() || !w.ok()) {
        // the folder itself, or the work folder, is not there
        failure = {f.ok() ? QFileInfo(work).fileName() : QString(), errno};
        return false;
    }
    return rollBack(f.get(), w.get(), j, failure);
}

// Completes a change whose journal was written, the way Commit makes it:
// each old file is set aside, then the new one takes its place. False, at
// the first file that cannot, when the change cannot be completed: a new
// file that is missing, a file that appeared where there was none, a
// place taken.
bool rollForward(int folder, int work, const Journal& j, Failure& failure)
{
    for (const QString& f : j.folders)
        makeBeneath(folder, f);
    for (qsizetype i = 0; i < j.items.size(); ++i) {
        const Journal::Item& item = j.items[i];
        const Spot target = spotBeneath(folder, item.target);
        if (!target.dir.ok()) {
            failure = {item.target, errno ? errno : ENOENT};
            return false;
        }
        const QByteArray aside = encoded(asideName(i));
        const bool asidePresent = kindAt(work, aside) != Kind::None;
        const Kind at = target.kind();
        Spot staged;
        if (!item.staged.isEmpty()) {
            staged = spotBeneath(work, item.staged);
            // placed under a second name by a file system that cannot
            // rename without replacing: only the first name is left to go
            if (at == Kind::File && staged.kind() == Kind::File && sameFile(target, staged)) {
                ::unlinkat(staged.dir.get(), staged.name.constData(), 0);
                continue;
            }
            if (staged.kind() == Kind::None) {
                // in its place already, unless the new file is missing
                if (at == Kind::None || (item.old == 1 && !asidePresent)) {
                    failure = {item.target, ENOENT};
                    return false;
                }
                continue;
            }
        }
        if (at != Kind::None && !asidePresent) {
            if (at == Kind::Dir || item.old == 0) {
                failure = {item.target, at == Kind::Dir ? EISDIR : EEXIST};
                return false;
            }
            if (!renameNoReplace(target.dir.get(), target.name, work, aside)) {
                failure = {item.target, errno};
                return false;
            }
        }
        if (!item.staged.isEmpty() && !renameNoReplace(staged.dir.get(), staged.name, target.dir.get(), target.name)) {
            failure = {item.target, errno};
            return false;
        }
    }
    syncPlaces(folder, j);
    return true;
}

// The place of a failure as the user reads it: the folder and the place's
// path below it (none: the folder itself).
QString failurePath(const QString& folder, const Failure& f)
{
    return f.target.isEmpty() ? folder : JoinPath(folder, f.target);
}

QString waitingText(const QString& folder, const QString& work, const Failure& f)
{
    // the work folder itself is gone: nothing is kept there
    if (failurePath(folder, f) == work)
        return QStringLiteral("Изменение файлов в папке %1 не удалось ни завершить, ни отменить: рабочая папка "
                              "изменения %2 не найдена.")
            .arg(folder, work);
    return QStringLiteral("Изменение файла %1 не удалось ни завершить, ни отменить: %2.\r\n"
                          "Новый и прежний файлы сохранены в папке %3.")
        .arg(failurePath(folder, f), WriteErrorReason(f.err), work);
}

QString refusedText(const QString& work, const QString& why)
{
    return QStringLiteral("Незавершённое изменение файлов %1 оставлено как есть: %2.").arg(work, why);
}

// Each change's work folder names the program that made it.
const QByteArray kOwnerFile = "owner";

// Where the folder's lock does not tell that no other program changes the
// folder (a file system without folder locks), why the change of a work
// folder must be left as it is: the program that made it may still run.
// Empty when that program is known to be gone.
QString stillOwned(int work)
{
    QByteArray bytes;
    Fd fd(::openat(work, kOwnerFile.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.ok()) {
        bytes.resize(4096);
        const ssize_t n = ::read(fd.get(), bytes.data(), size_t(bytes.size()));
        bytes.resize(n > 0 ? qsizetype(n) : 0);
    }
    workspacelock::TOwner owner;
    if (!workspacelock::TOwner::Parse(bytes, owner))
        return QStringLiteral("в папке без блокировок нельзя узнать, работает ли ещё программа, которая его начала");
    switch (owner.Judge()) {
    case workspacelock::TOwner::State::Gone: return QString();
    case workspacelock::TOwner::State::Running:
        return QStringLiteral("его выполняет программа, которая ещё работает (%1)").arg(owner.Text());
    case workspacelock::TOwner::State::Elsewhere:
        return QStringLiteral("его начала программа другого компьютера (%1)").arg(owner.Text());
    }
    return QString();
}

// Completes or puts back the change of the work folder `name` in the
// folder; removes the work folder once nothing outside it depends on it.
// The text for the user when the change is left as it is; empty when it
// was dealt with (or the test hook stopped it).
QString recoverWork(const QString& folderPath, int folder, const QByteArray& name, bool ownerMustBeGone)
{
    const QString workPath = JoinPath(folderPath, QFile::decodeName(name));
    Fd work(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!work.ok())
        return QString();
    if (ownerMustBeGone) {
        const QString owned = stillOwned(work.get());
        if (!owned.isEmpty())
            return refusedText(workPath, owned);
    }
    const bool journal = kindAt(work.get(), encoded(kJournal)) != Kind::None;
    const bool rollback = !journal && kindAt(work.get(), encoded(kRollback)) != Kind::None;
    if (journal || rollback) {
        QByteArray text;
        Journal j;
        if (!readJournal(work.get(), journal ? kJournal : kRollback, text) || !j.parse(text))
            return refusedText(workPath, QStringLiteral("журнал изменения не читается"));
        QString fault = j.fault();
        if (fault.isEmpty())
            fault = linkFault(folder, work.get(), j);
        if (fault.isEmpty())
            fault = programFileFault(folderPath, workPath, j);
        if (!fault.isEmpty())
            return refusedText(workPath, fault);
        Failure failure;
        bool back = rollback;
        if (journal && !rollForward(folder, work.get(), j, failure)) {
            // a change that cannot be completed is put back
            if (::renameat(work.get(), encoded(kJournal).constData(), work.get(), encoded(kRollback).constData()) != 0)
                return waitingText(folderPath, workPath, Failure{failure.target, errno});
            syncFolderFd(work.get());
            back = true;
        }
        if (back && !rollBack(folder, work.get(), j, failure))
            return g_stopped ? QString() : waitingText(folderPath, workPath, failure);
        // the journal goes first: without it the rest is only leftovers
        ::unlinkat(work.get(), encoded(kJournal).constData(), 0);
        ::unlinkat(work.get(), encoded(kRollback).constData(), 0);
        syncFolderFd(work.get());
    }
    work = Fd();
    removeTreeAt(folder, name);
    return QString();
}

// Whether the folder lies in one of the folders no change is recovered in.
bool isForeign(const QString& folder)
{
    if (g_foreign.isEmpty())
        return false;
    const QString real = QFileInfo(folder).canonicalFilePath();
    for (const QString& f : std::as_const(g_foreign))
        if (!real.isEmpty() && (real == f || real.startsWith(f + QLatin1Char('/'))))
            return true;
    return false;
}

// The work folder names of this version's changes: a change holds its
// folder's lock, so the first free number is all a change needs.
QByteArray workName(int n)
{
    return encoded(QLatin1String(kTempPrefix) + QString::number(n) + kChangeSuffix);
}

void tell(const QString& notice)
{
    if (!notice.isEmpty() && g_teller)
        g_teller->Tell(TNotice::Simple(QString(), notice));
}

} // namespace

namespace {

// Removes a change's work folder: its journal first, then the rest.
void removeWork(const QString& work)
{
    const QFileInfo fi(work);
    const Fd parent = openFolder(fi.path());
    if (!parent.ok())
        return;
    const QByteArray name = encoded(fi.fileName());
    {
        const Fd w(::openat(parent.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (w.ok()) {
            ::unlinkat(w.get(), encoded(kJournal).constData(), 0);
            ::unlinkat(w.get(), encoded(kRollback).constData(), 0);
        }
    }
    removeTreeAt(parent.get(), name);
}

} // namespace
QStringList NamesIn(const QString& folder)
{
    QStringList out;
    const Fd dir = openFolder(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.ok())
        return out;
    for (const QByteArray& name : namesIn(dir.get(), QByteArray()))
        if (name != "." && name != "..")
            out << QFile::decodeName(name);
    return out;
}

bool SyncFile(int fd, const QString& path)
{
    ++g_syncs;
    if (const int e = faults::Injected(faults::Call::FileSync, path)) {
        errno = e;
        return false;
    }
    int rc;
    do
        rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// ---- TFolderChange ---------------------------------------------------------------

TFolderChange::TFolderChange(const QString& folder) : m_folder(absolutePlain(folder)), m_lock(m_folder)
{
    if (!m_lock.Held() || isForeign(m_folder))
        return;
    // what an interrupted change of this version left here: the work
    // folders from the first number on
    const Fd dir = openFolder(m_folder);
    if (!dir.ok())
        return;
    for (int n = 0;; ++n) {
        const QByteArray name = workName(n);
        const Kind k = kindAt(dir.get(), name);
        if (k == Kind::None)
            break;
        if (k == Kind::Dir && !g_live.contains(JoinPath(m_folder, QFile::decodeName(name))))
            tell(recoverWork(m_folder, dir.get(), name, !m_lock.SystemLock()));
    }
}

TFolderChange::~TFolderChange()
{
    if (m_workFd >= 0)
        ::close(m_workFd);
    if (!m_work.isEmpty())
        g_live.remove(m_work);
    if (!m_abandoned && !m_work.isEmpty())
        removeWork(m_work);
}

bool TFolderChange::Open(int* err)
{
    if (!m_work.isEmpty())
        return true;
    if (m_abandoned || !nextStep("change-open")) {
        m_abandoned = true;
        if (err)
            *err = EINTR;
        return false;
    }
    if (!m_lock.Held()) {
        if (err)
            *err = m_lock.Error();
        return false;
    }
    const Fd dir = openFolder(m_folder);
    if (!dir.ok()) {
        if (err)
            *err = errno;
        return false;
    }
    for (int n = 0;; ++n) {
        const QByteArray name = workName(n);
        if (::mkdirat(dir.get(), name.constData(), 0700) == 0) {
            m_work = JoinPath(m_folder, QFile::decodeName(name));
            g_live.insert(m_work);
            m_workFd = ::openat(dir.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // who makes the change: where the file system has no folder
            // locks, nothing else tells whether its program is gone
            const QByteArray owner = workspacelock::TOwner::Self().Bytes();
            const Fd file(m_workFd >= 0 ? ::openat(m_workFd, kOwnerFile.constData(),
                                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                                        : -1);
            const bool written =
                file.ok() && ::write(file.get(), owner.constData(), size_t(owner.size())) == ssize_t(owner.size());
            if (file.ok() && !written)
                ::ftruncate(file.get(), 0);
            // it must outlast a power cut where it is all there is to tell
            else if (written && !m_lock.SystemLock())
                syncFd(file.get());
            return true;
        }
        if (errno != EEXIST) {
            if (err)
                *err = errno ? errno : EACCES;
            return false;
        }
    }
}
QString TFolderChange::StagingFolder() const
{
    return m_work.isEmpty() ? QString() : JoinPath(m_work, QStringLiteral("new"));
}

QString TFolderChange::shownFile() const
{
    return m_entries.isEmpty() ? m_folder : m_entries.first().shown;
}

TOutcome TFolderChange::refused(const QString& file, int err)
{
    return TNotice::Simple(file, WriteErrorText(file, err));
}

TOutcome TFolderChange::WriteNew(const QString& target, const QByteArray& bytes)
{
    const TOutcome written = Write(target, bytes);
    if (!written.Ok())
        return written;
    m_entries.last().fresh = true;
    return {};
}

TOutcome TFolderChange::Write(const QString& target, const QByteArray& bytes, int mode)
{
    const QString shown = target;
    // a file in a folder the change makes has nothing against it yet
    const QString abs = absolutePlain(target);
    if (!m_folders.contains(QFileInfo(abs).absolutePath()))
        if (const int refusal = WriteRefusal(abs))
            return refused(shown, refusal);
    int err = 0;
    if (!Open(&err))
        return m_abandoned ? TOutcome::Failure() : refused(shown, err);
    if (!nextStep("change-write")) {
        m_abandoned = true;
        return TOutcome::Failure();
    }
    const QString staged = JoinPath(m_work, QStringLiteral("n%1").arg(m_entries.size()));
    const int fd = ::open(encoded(staged).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return refused(shown, errno);
    // the file keeps the permissions of the one it replaces
    struct stat st;
    if (mode >= 0)
        ::fchmod(fd, mode_t(mode));
    else if (::stat(encoded(abs).constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    errno = 0;
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    // the bytes must be on the disk before the journal names the file
    ok = ok && SyncFile(fd, shown);
    const int writeErr = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        const int e = writeErr ? writeErr : errno;
        QFile::remove(staged);
        return refused(shown, e);
    }
    m_entries << Entry{abs, staged, true, shown, false};
    return {};
}

void TFolderChange::Place(const QString& staged, const QString& target, int present)
{
    m_entries << Entry{absolutePlain(target), absolutePlain(staged), false, target, false, present};
}

void TFolderChange::Remove(const QString& target)
{
    m_entries << Entry{absolutePlain(target), QString(), true, target, false};
}

void TFolderChange::MakeFolder(const QString& folder)
{
    m_folders << absolutePlain(folder);
}

TOutcome TFolderChange::Commit()
{
    if (m_abandoned)
        return TOutcome::Failure();
    int err = 0;
    if (!Open(&err))
        return m_abandoned ? TOutcome::Failure() : refused(shownFile(), err);
    Journal journal;
    if (TOutcome planned = planJournal(journal); !planned.Ok())
        return planned;
    if (TOutcome synced = syncStaged(); !synced.Ok())
        return synced;
    // From the journal's naming on the change counts as made.
    if (!nextStep("change-journal"))
        return stopped();
    if (TOutcome written = writeJournal(journal); !written.Ok())
        return written;
    if (!nextStep("change-name-journal"))
        return stopped();
    if (TOutcome named = nameJournal(); !named.Ok())
        return named;
    if (TOutcome placed = placeFiles(journal); !placed.Ok())
        return placed;
    if (TOutcome synced = syncTargets(journal); !synced.Ok())
        return synced;
    // Made: the journal goes first, then what was set aside.
    if (!nextStep("change-drop-journal"))
        return stopped();
    dropJournal();
    if (!nextStep("change-drop-work-folder"))
        return stopped();
    dropWork();
    return {};
}

TOutcome TFolderChange::stopped()
{
    m_abandoned = true;
    return TOutcome::Failure();
}

TOutcome TFolderChange::planJournal(Journal& journal) const
{
    // Each place once: a second name of one place could leave it holding
    // neither its old nor its new file.
    QSet<QString> places;
    for (const Entry& e : m_entries) {
        Journal::Item item{relativeTo(m_folder, e.target), e.staged.isEmpty() ? QString() : relativeTo(m_work, e.staged)};
        if (!isConfined(item.target) || (!e.staged.isEmpty() && !isConfined(item.staged)))
            return refused(e.target, EACCES);
        if (places.contains(item.target))
            return TNotice::Simple(
                e.shown, QStringLiteral("Невозможно записать файл %1: он назван в изменении дважды").arg(e.shown));
        places << item.target;
        // under the folder's lock: what is at the place now is what the
        // change replaces
        item.old = e.present >= 0 ? e.present : present(e.target) ? 1 : 0;
        if (item.old && e.fresh)
            return refused(e.shown, EEXIST);
        journal.items << item;
    }
    for (const QString& f : m_folders) {
        const QString rel = relativeTo(m_folder, f);
        if (!isConfined(rel))
            return refused(f, EACCES);
        journal.folders << rel;
    }
    return {};
}

TOutcome TFolderChange::syncStaged() const
{
    // The files made in the staging folder must be on the disk before the
    // journal names them: each file once, then each folder they are in
    // once (the work folder itself with the journal). Many files go with
    // one sync of their file system, which also reports a write that failed
    // on the way since the work folder was made.
    const Entry* first = nullptr;
    int unsynced = 0;
    for (const Entry& e : m_entries)
        if (!e.staged.isEmpty() && !e.synced) {
            first = first ? first : &e;
            ++unsynced;
        }
    if (const int injected = first ? faults::Injected(faults::Call::StagedSync, first->target) : 0)
        return refused(first->shown, injected);
    if (unsynced >= kManyStagedFiles && m_workFd >= 0) {
        ++g_syncs;
        if (::syncfs(m_workFd) != 0)
            return refused(first->shown, errno);
        return {};
    }
    QStringList stagingFolders;
    for (const Entry& e : m_entries) {
        if (e.staged.isEmpty() || e.synced)
            continue;
        const int fd = ::open(encoded(e.staged).constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && SyncFile(fd, e.shown);
        const int syncErr = errno;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            return refused(e.target, syncErr);
        const QString dir = QFileInfo(e.staged).absolutePath();
        if (dir != m_work && !stagingFolders.contains(dir))
            stagingFolders << dir;
    }
    for (const QString& dir : std::as_const(stagingFolders))
        if (!syncFolder(dir))
            return refused(first->shown, errno);
    return {};
}

TOutcome TFolderChange::writeJournal(const Journal& journal) const
{
    const QString part = JoinPath(m_work, kJournal + QLatin1String(kTempSuffix));
    QFile f(part);
    errno = 0;
    const QByteArray bytes = journal.bytes();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !SyncFile(f.handle(), shownFile())) {
        const int e = errno;
        f.close();
        QFile::remove(part);
        return refused(shownFile(), e ? e : EIO);
    }
    return {};
}

TOutcome TFolderChange::nameJournal() const
{
    const QString part = JoinPath(m_work, kJournal + QLatin1String(kTempSuffix));
    if (!renamePath(part, JoinPath(m_work, kJournal)))
        return refused(shownFile(), errno);
    // A journal whose name may not be on the disk does not count: the
    // change is not made.
    if (!syncFolder(m_work)) {
        const int e = errno;
        renamePath(JoinPath(m_work, kJournal), part);
        return refused(shownFile(), e);
    }
    return {};
}

TOutcome TFolderChange::placeFiles(const Journal& journal)
{
    for (const QString& f : std::as_const(m_folders)) {
        if (!nextStep("change-make-folder"))
            return stopped();
        if (!QDir().mkdir(f) && !isRealDir(f))
            return putBack(journal, f, present(f) ? ENOTDIR : errno);
    }
    // The folders the files move between, each opened once.
    std::map<QString, Fd> opened;
    const auto folderOf = [&opened](const QString& path, QByteArray& name) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        name = encoded(path.mid(slash + 1));
        const QString dir = path.left(std::max<qsizetype>(slash, 1));
        auto it = opened.find(dir);
        if (it == opened.end())
            it = opened.emplace(dir, openFolder(dir)).first;
        return it->second.get();
    };
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        // A place that was free stays so until its file is renamed in
        // without replacing anything: a file that appeared meanwhile stops
        // the change there.
        if (journal.items[i].old && present(e.target)) {
            if (!nextStep("change-set-aside"))
                return stopped();
            if (isRealDir(e.target))
                return putBack(journal, e.target, EISDIR);
            if (!renamePath(e.target, JoinPath(m_work, asideName(i))))
                return putBack(journal, e.target, errno);
        }
        if (e.staged.isEmpty())
            continue;
        if (!nextStep("change-place"))
            return stopped();
        QByteArray from, to;
        const int fromDir = folderOf(e.staged, from);
        const int toDir = folderOf(e.target, to);
        if (fromDir < 0 || toDir < 0 || !renameNoReplace(fromDir, from, toDir, to, e.target))
            return putBack(journal, e.target, errno);
    }
    return {};
}

TOutcome TFolderChange::putBack(const Journal& journal, const QString& path, int err)
{
    renamePath(JoinPath(m_work, kJournal), JoinPath(m_work, kRollback));
    syncFolder(m_work);
    Failure failure;
    if (!rollBack(m_folder, m_work, journal, failure)) {
        // stopped by the test hook, or a file could not return: the next
        // start puts back the rest
        m_abandoned = true;
        if (g_stopped)
            return TOutcome::Failure();
        return TNotice::Simple(path, WriteErrorText(path, err) + QStringLiteral("\r\n")
                                         + waitingText(m_folder, m_work, failure));
    }
    dropWork();
    return refused(path, err);
}

TOutcome TFolderChange::syncTargets(const Journal& journal)
{
    // A file whose place may not be on the disk is not placed: the change is
    // put back, and the file and the reason named (SyncError keeps it).
    QSet<QString> synced;
    for (const Entry& e : m_entries) {
        const qsizetype slash = e.target.lastIndexOf(QLatin1Char('/'));
        const QString dir = e.target.left(std::max<qsizetype>(slash, 1));
        if (synced.contains(dir))
            continue;
        synced << dir;
        if (!syncFolder(dir, faults::Call::PlacedSync)) {
            m_syncError = errno ? errno : EIO;
            return putBack(journal, e.shown, m_syncError);
        }
    }
    return {};
}

void TFolderChange::dropJournal() const
{
    QFile::remove(JoinPath(m_work, kJournal));
    syncFolder(m_work);
}

void TFolderChange::dropWork()
{
    if (m_workFd >= 0)
        ::close(m_workFd);
    m_workFd = -1;
    removeWork(m_work);
    g_live.remove(m_work);
    m_work.clear();
}

// ---- recovery and sweeping ------------------------------------------------------------

namespace {

// The program's temporaries in the folder: the changes it left are
// recovered, and with `sweep` every other temporary goes. One pass over the
// folder's names, under the folder's lock; nothing is done while another
// program holds it.
void recoverIn(const QString& folder, bool sweep)
{
    const QString abs = absolutePlain(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (isForeign(abs))
        return;
    const workspacelock::TFolderLock lock(abs, 0);
    if (!lock.Held())
        return;
    const Fd dir = openFolder(abs);
    if (!dir.ok())
        return;
    const QByteArray suffix = encoded(kChangeSuffix);
    const QByteArray lockFolder = encoded(workspacelock::LockFolderName);
    for (const QByteArray& name : tempNamesIn(dir.get())) {
        const Kind k = kindAt(dir.get(), name);
        // the lock folder this sweep holds, where the file system has no
        // folder locks
        if (name == lockFolder || g_live.contains(JoinPath(abs, QFile::decodeName(name))))
            continue;
        if (k == Kind::Dir && name.endsWith(suffix)) {
            const QString notice = recoverWork(abs, dir.get(), name, !lock.SystemLock());
            // a change left as it is keeps its files for the next start
            tell(notice);
            continue;
        }
        if (!sweep)
            continue;
        if (k == Kind::Dir)
            removeTreeAt(dir.get(), name);
        else if (k != Kind::None)
            ::unlinkat(dir.get(), name.constData(), 0);
    }
}

} // namespace

void RecoverFolder(const QString& folder)
{
    recoverIn(folder, false);
}

void SweepFolder(const QString& folder)
{
    recoverIn(folder, true);
}

void SetRecoveryTeller(TTeller* teller)
{
    g_teller = teller;
}

void SetForeignFolders(const QStringList& folders)
{
    g_foreign = folders;
}

void RemoveTempsFor(const QString& folder, const QString& name)
{
    // ours, and the hidden "." + name + "." + six characters that earlier
    // versions made; one pass over the folder's names, nothing followed, a
    // folder of such a name stays
    const QString oldHead = QLatin1Char('.') + name + QLatin1Char('.');
    const Fd dir = openFolder(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.ok())
        return;
    for (const QByteArray& raw : namesIn(dir.get(), QByteArray("."))) {
        const QString entry = QFile::decodeName(raw);
        const bool ours = IsTempNameFor(entry, name);
        const bool earlier = entry.size() == oldHead.size() + 6 && entry.startsWith(oldHead, Qt::CaseInsensitive);
        if ((ours || earlier) && kindAt(dir.get(), raw) != Kind::Dir)
            ::unlinkat(dir.get(), raw.constData(), 0);
    }
}

namespace filechange::testing {

void StopAfter(int steps)
{
    g_stopAfter = steps;
    g_stopped = false;
    if (steps >= 0)
        killpoint::SetHook(countSteps);
    else if (killpoint::CurrentHook() == countSteps)
        killpoint::SetHook(nullptr);
}

bool Stopped()
{
    return g_stopped;
}

int Syncs()
{
    return g_syncs;
}

int FolderSyncs()
{
    return g_folderSyncs;
}

int Listings()
{
    return folderlisting::Listings();
}

void ResetCounts()
{
    g_syncs = 0;
    g_folderSyncs = 0;
    folderlisting::ResetListings();
}

} // namespace filechange::testing
