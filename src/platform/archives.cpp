#include "archives.h"

#include "filechange.h"
#include "paths.h"
#include "process.h"
#include "receivedfiles.h"
#include "tempnames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStorageInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits>
#include <linux/landlock.h>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace archives {
namespace {

// The system's code for a program stopped at the time limit.
constexpr int kTimeoutCode = 1460;
// The system's code for a full disk.
constexpr int kDiskFullCode = 112;

Outcome failed(Result r, const QString& detail, int code = 0, const QString& command = QString())
{
    Outcome o;
    o.result = r;
    o.detail = detail;
    o.code = code;
    o.command = command;
    return o;
}

// A member's name with "/" between its steps and no trailing separator.
QString memberPath(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

// The last step of a path below a folder; the folder part of it.
QString lastStep(const QString& rel)
{
    return rel.mid(rel.lastIndexOf(QLatin1Char('/')) + 1);
}
QString folderOf(const QString& rel)
{
    const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : rel.left(slash);
}
QString below(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

// The target folder as an absolute path.
QString absoluteFolder(const QString& targetDir)
{
    return QDir::cleanPath(QFileInfo(targetDir.isEmpty() ? QStringLiteral(".") : targetDir).absoluteFilePath());
}

// The free room the tests give the disk; negative: the disk's own.
qint64 g_freeRoom = -1;
// Whether unar may run confined (when the system allows it).
bool g_confinement = true;

// How much the files of an archive may take once unpacked.
struct SizeLimit {
    qint64 bytes = 0;
    bool byRoom = false; // the free room of the disk sets it
    qint64 room = -1;    // the free room of the disk
};

SizeLimit unpackLimit(const QString& archivePath, const QString& targetDir)
{
    SizeLimit limit;
    limit.bytes = std::max(kAbsurdFloor, QFileInfo(archivePath).size() * kAbsurdRatio);
    QStorageInfo disk(targetDir);
    if (g_freeRoom >= 0 || disk.isValid()) {
        limit.room = g_freeRoom >= 0 ? g_freeRoom : disk.bytesAvailable();
        const qint64 room = std::max<qint64>(0, limit.room - kFreeRoomMargin);
        if (room < limit.bytes) {
            limit.bytes = room;
            limit.byRoom = true;
        }
    }
    return limit;
}

// An unpacker stopped while it wrote more than the archive told: the disk's
// room or the size any archive may have.
Outcome capped(const SizeLimit& limit, const QString& command)
{
    return failed(Result::TooLarge, QStringLiteral("more than %1 bytes written").arg(limit.bytes),
                  limit.byRoom ? kDiskFullCode : 0, command);
}

Outcome tooLarge(const SizeLimit& limit, qint64 needed, const QString& command = QString())
{
    Outcome o = failed(Result::TooLarge, QStringLiteral("%1 bytes unpacked, %2 allowed").arg(needed).arg(limit.bytes),
                       limit.byRoom ? kDiskFullCode : 0, command);
    if (limit.byRoom) {
        o.needed = needed + kFreeRoomMargin;
        o.available = limit.room;
    }
    return o;
}

// One entry of an archive as its listing tells it.
struct Member {
    enum Kind { File, Folder, Link, Other };
    QString name; // as stored, "/" between its steps
    Kind kind = Other;
    qint64 size = -1; // told size; -1 with `sized` false: not told
    bool sized = false;
};

// The names of an archive's members stay in the target folder and bear no
// temporary name at any step, and none lies below a link the archive makes
// (`folders`: the archive keeps its folders).
bool checkNames(const QList<Member>& members, bool folders, const QString& command, Outcome& failure)
{
    QStringList links;
    for (const Member& m : members) {
        if (!IsSafeMemberName(m.name)) {
            failure = failed(Result::Refused, QStringLiteral("member name %1").arg(m.name), 0, command);
            return false;
        }
        if (m.kind == Member::Link)
            links << memberPath(m.name);
    }
    if (folders)
        for (const QString& link : std::as_const(links))
            for (const Member& m : members)
                if (memberPath(m.name).startsWith(link + QLatin1Char('/'))) {
                    failure = failed(Result::Refused,
                                     QStringLiteral("member %1 lies under link %2").arg(m.name, link), 0, command);
                    return false;
                }
    return true;
}

// Every file's size is told, not negative, and all of them add up within 64
// bits and within the limit.
bool checkSizes(const QList<Member>& members, const SizeLimit& limit, const QString& command, Outcome& failure)
{
    qint64 total = 0;
    for (const Member& m : members) {
        if (m.kind != Member::File)
            continue;
        if (!m.sized || m.size < 0 || __builtin_add_overflow(total, m.size, &total)) {
            failure =
                failed(Result::Unsized, QStringLiteral("member %1: size %2").arg(m.name).arg(m.size), 0, command);
            return false;
        }
    }
    if (total > limit.bytes) {
        failure = tooLarge(limit, total, command);
        return false;
    }
    return true;
}

// The program's own names at every step of the members' places, as far as
// the names tell them (Placement looks again where they really land).
bool checkOwnNames(const QList<Member>& members, bool folders, const QString& target, const QString& command,
                   Outcome& failure)
{
    received::TProgramFiles own;
    for (const Member& m : members) {
        if (m.kind != Member::File && !(folders && m.kind == Member::Folder))
            continue;
        const QString path = memberPath(m.name);
        QString folder;
        for (const QString& step : (folders ? path : lastStep(path)).split(QLatin1Char('/'))) {
            if (own.Holds(JoinPath(target, folder), step)) {
                failure = failed(Result::Refused,
                                 QStringLiteral("member %1 would replace a program file").arg(m.name), 0, command);
                return false;
            }
            folder = below(folder, step);
        }
    }
    return true;
}

// One file unpacked into the staging folder of a change.
struct Piece {
    QString staged; // below the staging folder
    QString place;  // where it goes below the target folder, as named
    QString member; // its name in the archive
    int mode = -1;  // the permissions it is to get, when it has others
};

// Puts what was unpacked into the staging folder of a change into the
// target folder: each file under the place its piece names, each folder
// made, with the names the target already has (letter case ignored) and
// the permissions of a received file. Nothing is placed when any step of a
// place is one of the program's own files or temporaries; a place a file
// of this archive or of the same receive took before is left to that file.
// The change puts every file in its place or none (see filechange.h).
class Placement {
public:
    Placement(TFolderChange& change, const Context& context, Outcome& outcome)
        : m_change(change), m_context(context), m_outcome(outcome)
    {
    }

    // Result::Ok, or why the archive is refused or failed (with why set).
    Result run(const QStringList& folders, const QList<Piece>& pieces, QString& why)
    {
        const QString staging = m_change.StagingFolder();
        for (const QString& f : folders)
            if (placeOfFolder(f, why).isNull())
                return Result::Refused;
        QHash<QString, QString> placedHere;  // free of letter case -> as placed
        QHash<QString, QStringList> twinsIn; // folder -> names placed there that have twins
        for (const Piece& piece : pieces) {
            const QString folder = placeOfFolder(folderOf(piece.place), why);
            if (folder.isNull())
                return Result::Refused;
            const QString name = lastStep(piece.place);
            if (m_own.Holds(target(folder), name)) {
                why = QStringLiteral("member %1 would replace a program file").arg(piece.member);
                return Result::Refused;
            }
            const received::TFolderNames& there = namesIn(folder);
            const QString existing = there.NamesakeOf(name);
            const bool present = there.Holds(existing);
            const QString rel = below(folder, existing);
            const QString key = rel.toCaseFolded();
            QString first = placedHere.value(key);
            if (first.isEmpty() && m_context.names)
                first = m_context.names->TakenBy(m_change.Folder(), rel);
            if (!first.isEmpty()) {
                m_outcome.leftOut.append({piece.member, first});
                continue;
            }
            const QString staged = JoinPath(staging, piece.staged);
            const QString dest = JoinPath(m_change.Folder(), rel);
            struct stat st;
            if (present && ::lstat(QFile::encodeName(dest).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
                why = QStringLiteral("%1 is a folder").arg(dest);
                return Result::Failed;
            }
            if (piece.mode >= 0)
                ::chmod(QFile::encodeName(staged).constData(), mode_t(piece.mode));
            // the folder was read under the change's lock: what is there
            m_change.Place(staged, dest, present ? 1 : 0);
            placedHere.insert(key, rel);
            // a name there in more letter cases than one keeps only this one
            if (there.HasTwins(name))
                twinsIn[folder] << lastStep(rel);
            m_outcome.files << rel;
        }
        if (const TOutcome committed = m_change.Commit(); !committed.Ok()) {
            why = committed.Text();
            m_outcome.syncError = m_change.SyncError();
            return Result::Failed;
        }
        for (auto it = twinsIn.cbegin(); it != twinsIn.cend(); ++it)
            received::DropNamesakes(target(it.key()), it.value());
        if (m_context.names)
            for (const QString& rel : std::as_const(m_outcome.files))
                m_context.names->Take(m_change.Folder(), rel);
        return Result::Ok;
    }

private:
    QString target(const QString& folder) const
    {
        return folder.isEmpty() ? m_change.Folder() : JoinPath(m_change.Folder(), folder);
    }

    // The names of a folder below the target, read once.
    const received::TFolderNames& namesIn(const QString& folder)
    {
        auto it = m_names.find(folder);
        if (it == m_names.end())
            it = m_names.insert(folder, std::make_shared<received::TFolderNames>(target(folder)));
        return **it;
    }

    // Where a folder of the archive lies below the target: each step under
    // the name the target already has for it (letter case ignored), or the
    // name the archive gave it first; a folder not there yet is made with
    // the change. A null text, with why set, when a step is one of the
    // program's own names.
    QString placeOfFolder(const QString& rel, QString& why)
    {
        if (rel.isEmpty())
            return QLatin1String("");
        const QString key = rel.toCaseFolded();
        const auto known = m_folders.constFind(key);
        if (known != m_folders.cend())
            return *known;
        const QString parent = placeOfFolder(folderOf(rel), why);
        if (parent.isNull())
            return parent;
        const QString step = lastStep(rel);
        if (m_own.Holds(target(parent), step)) {
            why = QStringLiteral("folder %1 would replace a program file").arg(rel);
            return QString();
        }
        const QString name = namesIn(parent).NamesakeOf(step);
        const QString place = below(parent, name);
        struct stat st;
        if (::lstat(QFile::encodeName(target(place)).constData(), &st) != 0)
            m_change.MakeFolder(target(place));
        m_folders.insert(key, place);
        return place;
    }

    TFolderChange& m_change;
    const Context& m_context;
    Outcome& m_outcome;
    received::TProgramFiles m_own;
    QHash<QString, std::shared_ptr<received::TFolderNames>> m_names;
    QHash<QString, QString> m_folders; // free of letter case -> place
};

Outcome place(TFolderChange& change, const Context& context, const QStringList& folders, const QList<Piece>& pieces,
              const QString& command = QString())
{
    Outcome o;
    o.command = command;
    Placement placement(change, context, o);
    o.result = placement.run(folders, pieces, o.detail);
    if (o.result != Result::Ok) {
        o.files.clear();
        o.leftOut.clear();
    }
    return o;
}

// A change of the target folder with its staging folder made; false when
// the folder cannot take one.
bool openChange(TFolderChange& change, QString& why)
{
    int err = 0;
    if (!change.Open(&err) || !QDir().mkdir(change.StagingFolder())) {
        why = QStringLiteral("cannot create a folder in %1: %2").arg(change.Folder(), qt_error_string(err));
        return false;
    }
    return true;
}

bool cancelled(const Context& context)
{
    return context.progress && context.progress->Cancelled();
}

void report(const Context& context, qint64 done, qint64 total)
{
    if (context.progress)
        context.progress->Unpacked(done, total);
}

// ---- ZIP, in process ----------------------------------------------------------------

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ArchiveDeleter>;

QString archiveError(archive* a)
{
    const char* s = archive_error_string(a);
    return s ? QString::fromLocal8Bit(s) : QStringLiteral("archive error");
}

// The ZIP reader that goes by the archive's central directory, over the
// open file from its start.
Reader openZip(int fd)
{
    Reader a(archive_read_new());
    archive_read_support_format_zip_seekable(a.get());
    // Names of DOS and Windows zippers are in the OEM code page; entries
    // flagged as UTF-8 keep UTF-8.
    archive_read_set_options(a.get(), "hdrcharset=CP866");
    ::lseek(fd, 0, SEEK_SET);
    if (archive_read_open_fd(a.get(), fd, 65536) != ARCHIVE_OK)
        return Reader();
    return a;
}

Member zipMember(archive_entry* e)
{
    Member m;
    const char* utf8 = archive_entry_pathname_utf8(e);
    const char* raw = archive_entry_pathname(e);
    m.name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(raw ? raw : "");
    if (archive_entry_hardlink(e) || archive_entry_symlink(e) || archive_entry_filetype(e) == AE_IFLNK)
        m.kind = Member::Link;
    else if (archive_entry_filetype(e) == AE_IFDIR)
        m.kind = Member::Folder;
    else if (archive_entry_filetype(e) == AE_IFREG)
        m.kind = Member::File;
    m.sized = archive_entry_size_is_set(e);
    m.size = m.sized ? archive_entry_size(e) : -1;
    return m;
}

// Writes the data of the current entry into a new file of the folder; false
// with why set (ENOSPC and the like in `err`).
bool writeEntry(archive* a, int dir, const QByteArray& name, qint64 expected, qint64& total, qint64 limit,
                bool& tooMuch, QString& why)
{
    const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = qt_error_string(errno);
        return false;
    }
    qint64 written = 0;
    bool ok = true;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        // a damaged member reads with a warning (a wrong checksum)
        if (r != ARCHIVE_OK) {
            why = archiveError(a);
            ok = false;
            break;
        }
        // a block may begin beyond the written bytes (a hole)
        if (offset > written) {
            if (offset > limit || offset - written > limit - total) {
                tooMuch = true;
                ok = false;
                break;
            }
            total += offset - written;
            if (::ftruncate(fd, offset) != 0) {
                why = qt_error_string(errno);
                ok = false;
                break;
            }
            written = offset;
        }
        if (qint64(size) > limit - total) {
            tooMuch = true;
            ok = false;
            break;
        }
        const char* p = static_cast<const char*>(block);
        size_t left = size;
        while (left > 0) {
            const ssize_t n = ::pwrite(fd, p, left, offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                why = qt_error_string(n == 0 ? ENOSPC : errno);
                ok = false;
                break;
            }
            p += n;
            left -= size_t(n);
            offset += n;
        }
        if (!ok)
            break;
        total += qint64(size);
        written = std::max<qint64>(written, offset);
    }
    if (ok && written != expected) {
        why = QStringLiteral("%1 bytes unpacked, %2 in the archive").arg(written).arg(expected);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = qt_error_string(errno);
        ok = false;
    }
    return ok;
}

// Reads `size` bytes at `offset` of the file; false when it holds fewer.
bool readAt(int fd, qint64 offset, qint64 size, QByteArray& out)
{
    out.resize(qsizetype(size));
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out.data() + got, size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

template <class T> T littleEndian(const QByteArray& bytes, qsizetype at)
{
    T v = 0;
    for (qsizetype i = qsizetype(sizeof(T)) - 1; i >= 0; --i)
        v = T(v << 8) | T(quint8(bytes[at + i]));
    return v;
}

// What the central directory of a ZIP archive tells of its members, read
// straight from it (through the end record, and the ZIP64 one where the
// counts do not fit): each one's kind and unpacked size, without its name.
// False, with why set, when the archive has no readable directory or a
// member is encrypted.
bool readZipDirectory(int fd, QList<Member>& members, QString& why)
{
    why = QStringLiteral("not a ZIP archive");
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 22)
        return false;
    const qint64 fileSize = st.st_size;
    // the end record, within the last 64 KB and its own 22 bytes
    const qint64 tailSize = std::min<qint64>(fileSize, 22 + 65535);
    QByteArray tail;
    if (!readAt(fd, fileSize - tailSize, tailSize, tail))
        return false;
    qsizetype end = -1;
    for (qsizetype at = tail.size() - 22; at >= 0 && end < 0; --at)
        if (littleEndian<quint32>(tail, at) == 0x06054b50u)
            end = at;
    if (end < 0)
        return false;
    const qint64 endAt = fileSize - tailSize + end;
    quint64 count = littleEndian<quint16>(tail, end + 10);
    quint64 dirSize = littleEndian<quint32>(tail, end + 12);
    qint64 dirEnd = endAt;
    if (count == 0xFFFF || dirSize == 0xFFFFFFFFu || littleEndian<quint32>(tail, end + 16) == 0xFFFFFFFFu) {
        // the ZIP64 end record, named by the locator just before the end record
        QByteArray locator, record;
        if (endAt < 20 || !readAt(fd, endAt - 20, 20, locator) || littleEndian<quint32>(locator, 0) != 0x07064b50u)
            return false;
        const quint64 recordAt = littleEndian<quint64>(locator, 8);
        if (recordAt > quint64(endAt - 20) || !readAt(fd, qint64(recordAt), 56, record)
            || littleEndian<quint32>(record, 0) != 0x06064b50u)
            return false;
        count = littleEndian<quint64>(record, 32);
        dirSize = littleEndian<quint64>(record, 40);
        dirEnd = qint64(recordAt);
    }
    // the directory lies right before its end records (bytes before the
    // archive, as in a self-unpacking one, shift only its stated offset)
    if (dirSize > quint64(dirEnd) || dirSize > quint64(1) << 30 || count > dirSize / 46)
        return false;
    QByteArray dir;
    if (!readAt(fd, dirEnd - qint64(dirSize), qint64(dirSize), dir))
        return false;
    members.clear();
    members.reserve(qsizetype(count));
    qsizetype at = 0;
    for (quint64 n = 0; n < count; ++n) {
        if (at + 46 > dir.size() || littleEndian<quint32>(dir, at) != 0x02014b50u)
            return false;
        const quint16 flags = littleEndian<quint16>(dir, at + 8);
        quint64 size = littleEndian<quint32>(dir, at + 24);
        const qsizetype nameLength = littleEndian<quint16>(dir, at + 28);
        const qsizetype extraLength = littleEndian<quint16>(dir, at + 30);
        const qsizetype commentLength = littleEndian<quint16>(dir, at + 32);
        const quint32 attributes = littleEndian<quint32>(dir, at + 38);
        const bool unix = quint8(dir[at + 5]) == 3;
        const qsizetype name = at + 46;
        const qsizetype extra = name + nameLength;
        if (extra + extraLength + commentLength > dir.size())
            return false;
        if (flags & 1) {
            why = QStringLiteral("a member is encrypted");
            return false;
        }
        // the ZIP64 field holds the sizes that do not fit, the unpacked first
        if (size == 0xFFFFFFFFu)
            for (qsizetype e = extra; e + 4 <= extra + extraLength;) {
                const quint16 id = littleEndian<quint16>(dir, e);
                const qsizetype length = littleEndian<quint16>(dir, e + 2);
                if (id == 0x0001 && length >= 8 && e + 4 + 8 <= extra + extraLength) {
                    size = littleEndian<quint64>(dir, e + 4);
                    break;
                }
                e += 4 + length;
            }
        Member m;
        if (nameLength > 0 && (dir[extra - 1] == '/' || dir[extra - 1] == '\\'))
            m.kind = Member::Folder;
        else if (unix && ((attributes >> 16) & 0170000) == 0120000)
            m.kind = Member::Link;
        else
            m.kind = Member::File;
        m.sized = size <= quint64(std::numeric_limits<qint64>::max());
        m.size = m.sized ? qint64(size) : -1;
        members << m;
        at = extra + extraLength + commentLength;
    }
    why.clear();
    return true;
}

// Calls `entry` with each name of the open folder but "." and "..", and what
// is there (a link as a link).
template <class Entry> void eachEntry(int dir, Entry entry)
{
    const int fd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!d) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            entry(QByteArray(e->d_name), st);
    }
    ::closedir(d);
}

// ---- unar, a program outside --------------------------------------------------------

// Whether the system can confine a program to the folders it may write
// (Landlock), and the rights it knows.
quint64 confinableRights()
{
    static const quint64 rights = [] {
#if defined(SYS_landlock_create_ruleset) && defined(SYS_landlock_restrict_self)
        const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
        if (abi < 1)
            return quint64(0);
        quint64 r = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE
                    | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG
                    | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK
                    | LANDLOCK_ACCESS_FS_MAKE_SYM;
        if (abi >= 2)
            r |= quint64(1) << 13; // moving files between folders
        if (abi >= 3)
            r |= quint64(1) << 14; // cutting files short
        // A sandbox may let a rule set be made and still forbid taking it on:
        // a child of this process tries, once.
        struct landlock_ruleset_attr attr = {};
        attr.handled_access_fs = r;
        const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
        if (ruleset < 0)
            return quint64(0);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                            && ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0
                        ? 0
                        : 1);
        ::close(ruleset);
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return quint64(0);
        return r;
#else
        return quint64(0);
#endif
    }();
    return rights;
}

// A rule set that lets a program write below `folder` only; -1 when the
// system cannot confine.
int confinement(const QString& folder)
{
#if defined(SYS_landlock_create_ruleset)
    const quint64 rights = confinableRights();
    if (!rights)
        return -1;
    struct landlock_ruleset_attr attr = {};
    attr.handled_access_fs = rights;
    const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
    if (ruleset < 0)
        return -1;
    const int dir = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct landlock_path_beneath_attr beneath = {};
    beneath.allowed_access = rights;
    beneath.parent_fd = dir;
    const bool added =
        dir >= 0 && ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
    if (dir >= 0)
        ::close(dir);
    if (!added) {
        ::close(ruleset);
        return -1;
    }
    return ruleset;
#else
    Q_UNUSED(folder);
    return -1;
#endif
}

// An outside archiver at work: started, its output read as it comes,
// stopped.
class Child {
public:
    ~Child() { stop(); }

    // Starts the program with the arguments. With `fileLimit` each file it
    // writes may grow up to that many bytes.
    bool start(const QString& program, const QStringList& args, qint64 fileLimit = -1)
    {
        m_p.setProgram(program);
        m_p.setArguments(args);
        m_p.setProcessChannelMode(QProcess::MergedChannels);
        m_p.setStandardInputFile(QProcess::nullDevice());
        if (fileLimit >= 0)
            limitChild(fileLimit, -1, {-1, -1});
        m_p.start();
        m_started = m_p.waitForStarted();
        return m_started;
    }

    // Starts the program confined to writing below `folder`, on the file
    // `input` and with `folder` as the place it writes to (the arguments'
    // "{in}" and "{out}"): a confined program may not reach them through
    // this process's descriptors, so it gets descriptors of its own.
    bool startConfined(const QString& program, QStringList args, const QString& input, const QString& folder,
                       qint64 fileLimit)
    {
        const int ruleset = confinement(folder);
        const int in = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (ruleset >= 0 && in >= 0 && out >= 0) {
            for (QString& a : args)
                a.replace(QLatin1String("{in}"), QStringLiteral("/proc/self/fd/%1").arg(in))
                    .replace(QLatin1String("{out}"), QStringLiteral("/proc/self/fd/%1").arg(out));
            m_p.setProgram(program);
            m_p.setArguments(args);
            m_p.setProcessChannelMode(QProcess::MergedChannels);
            m_p.setStandardInputFile(QProcess::nullDevice());
            limitChild(fileLimit, ruleset, {in, out});
            m_p.start();
            m_started = m_p.waitForStarted();
        }
        for (const int fd : {ruleset, in, out})
            if (fd >= 0)
                ::close(fd);
        return m_started;
    }

    bool started() const { return m_started; }
    bool running() { return m_started && m_p.state() != QProcess::NotRunning; }

private:
    // In the child: each file it writes may grow up to `fileLimit` bytes;
    // with a rule set it is confined by it, keeping the descriptors `keep`
    // open across the start of the program.
    void limitChild(qint64 fileLimit, int ruleset, std::array<int, 2> keep)
    {
        const rlim_t cap = rlim_t(std::max<qint64>(fileLimit, 1));
        m_p.setChildProcessModifier([ruleset, cap, keep] {
            // it ends with the program that started it: a killed program
            // leaves no unpacker writing on
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // a write beyond the cap fails instead of ending the program
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {cap, cap};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            for (const int fd : keep)
                if (fd >= 0)
                    ::fcntl(fd, F_SETFD, 0);
#if defined(SYS_landlock_restrict_self)
            if (ruleset >= 0
                && (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
                    || ::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0))
                ::_exit(126);
#else
            Q_UNUSED(ruleset);
#endif
        });
    }

public:
    void stop()
    {
        if (running()) {
            m_p.kill();
            m_p.waitForFinished();
        }
    }

    // Waits up to `ms` for the program to end, and takes what it wrote;
    // `line` gets each whole line. True when it ended.
    template <class Line> bool wait(int ms, Line line)
    {
        const bool ended = !running() || m_p.waitForFinished(ms);
        while (m_p.canReadLine()) {
            const QByteArray l = m_p.readLine();
            m_output += l;
            line(l);
        }
        if (ended || !running()) {
            m_output += m_p.readAll();
            return true;
        }
        return false;
    }

    // Ended by itself with this exit code; -1 when it crashed or was stopped.
    int exitCode() const
    {
        return m_p.exitStatus() == QProcess::NormalExit ? m_p.exitCode() : -1;
    }
    const QByteArray& output() const
    {
        return m_output;
    }

private:
    QProcess m_p;
    QByteArray m_output;
    bool m_started = false;
};

// The disk under a folder while an archiver writes there: what the archiver
// wrote below the folder stays within the limit, and the disk keeps half
// the margin of free room at least, and a hundredth of its places for files
// (inodes).
class RoomWatch {
public:
    RoomWatch(const QString& folder, const SizeLimit& limit) : m_folder(QFile::encodeName(folder)), m_limit(limit)
    {
        struct statvfs vfs;
        if (::statvfs(m_folder.constData(), &vfs) == 0)
            m_atStart = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    }
    bool exceeded() const
    {
        struct statvfs vfs;
        if (m_atStart < 0 || ::statvfs(m_folder.constData(), &vfs) != 0)
            return false;
        const qint64 now = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
        if (now < kFreeRoomMargin / 2 || (vfs.f_files > 0 && vfs.f_favail < vfs.f_files / 100))
            return true;
        // the disk lost more room than the archive may take: other programs
        // may have taken it, the folder says whether the archiver did
        return m_atStart - now > m_limit.bytes && taken(m_folder) > m_limit.bytes;
    }

private:
    // The room the files below a folder take on the disk.
    static qint64 taken(const QByteArray& folder)
    {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return 0;
        qint64 bytes = 0;
        eachEntry(fd, [&](const QByteArray& name, const struct stat& st) {
            bytes += qint64(st.st_blocks) * 512;
            if (S_ISDIR(st.st_mode))
                bytes += taken(folder + '/' + name);
        });
        ::close(fd);
        return bytes;
    }

    QByteArray m_folder;
    SizeLimit m_limit;
    qint64 m_atStart = -1;
};

// Waits for `child` to end while `writer` (the same or another child) may
// be writing under the watch. Both stop when the user cancels or at the
// time limit; the writer alone stops when it takes too much room, and
// `writerStopped` says so. Result::Ok when `child` ended by itself.
template <class Line> Result watch(Child& child, Child& writer, const RoomWatch& room, const Context& context,
                                   Line line, bool& writerStopped)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (child.wait(50, line))
            return &writer == &child && writerStopped ? Result::TooLarge : Result::Ok;
        Result stopped = Result::Ok;
        if (cancelled(context))
            stopped = Result::Cancelled;
        else if (clock.elapsed() > kArchiverTimeoutMs)
            stopped = Result::Failed;
        else if (writer.running() && room.exceeded()) {
            writer.stop();
            writerStopped = true;
        }
        if (stopped != Result::Ok) {
            child.stop();
            writer.stop();
            return stopped;
        }
    }
}

// What lsar lists of an archive.
struct Listing {
    QList<Member> members; // in the archive's order
    QString format;
    QString encoding;
    // lsar could not read the archive to its end: why
    std::optional<Outcome> stopped;
};

// Reads the listing lsar (started with "-j") printed; what it listed of an
// archive it could not read to the end counts too (its sizes may say why).
// False, with the outcome to return, when it printed no listing.
bool readListing(const Child& lsar, const QString& listCmd, Listing& listing, Outcome& failure)
{
    const Outcome unreadable = failed(Result::Failed, QString::fromLocal8Bit(lsar.output()).trimmed(),
                                      lsar.exitCode() < 0 ? kTimeoutCode : lsar.exitCode(), listCmd);
    // lsar may print warnings before its listing
    const QByteArray& out = lsar.output();
    const qsizetype first = out.indexOf('{');
    const qsizetype last = out.lastIndexOf('}');
    const QJsonDocument doc =
        QJsonDocument::fromJson(first < 0 || last < first ? QByteArray() : out.mid(first, last - first + 1));
    if (!doc.isObject()) {
        failure = lsar.exitCode() == 0 ? failed(Result::Failed, QStringLiteral("unreadable listing"), 0, listCmd)
                                       : unreadable;
        return false;
    }
    const QJsonObject top = doc.object();
    listing = Listing();
    if (lsar.exitCode() != 0 || top.contains(QStringLiteral("lsarError")))
        listing.stopped = unreadable;
    listing.format = top.value(QStringLiteral("lsarFormatName")).toString();
    listing.encoding = top.value(QStringLiteral("lsarEncoding")).toString();
    for (const QJsonValue v : top.value(QStringLiteral("lsarContents")).toArray()) {
        const QJsonObject entry = v.toObject();
        Member m;
        const QJsonValue n = entry.value(QStringLiteral("XADFileName"));
        if (!n.isString()) {
            failure = failed(Result::Refused, QStringLiteral("member without a name"), 0, listCmd);
            return false;
        }
        m.name = n.toString();
        if (entry.value(QStringLiteral("XADIsLink")).toInt() || entry.value(QStringLiteral("XADIsHardLink")).toInt())
            m.kind = Member::Link;
        else if (entry.value(QStringLiteral("XADIsDirectory")).toInt())
            m.kind = Member::Folder;
        else if (!entry.value(QStringLiteral("XADIsResourceFork")).toInt())
            m.kind = Member::File;
        // a size beyond what 64 bits hold counts as none told
        const QJsonValue size = entry.value(QStringLiteral("XADFileSize"));
        if (size.isDouble() && size.toDouble() < 9.2e18) {
            m.sized = true;
            m.size = qint64(size.toDouble());
        }
        listing.members << m;
    }
    return true;
}

// What unar wrote below a folder: files with their sizes and modes, and
// folders, parents first. Folders keep the modes the archive stored; each
// is opened to its owner first, so that no member stays unseen in a folder
// that cannot be read. Links and other kinds of entry are passed over.
struct Unpacked {
    struct File {
        qint64 size;
        unsigned mode;
    };
    QHash<QString, File> files;
    QStringList order; // the files as found
    QStringList folders;
};

void walk(int dir, const QString& rel, Unpacked& out)
{
    QList<QByteArray> subs;
    eachEntry(dir, [&](const QByteArray& name, const struct stat& st) {
        const QString path = below(rel, QFile::decodeName(name));
        if (S_ISREG(st.st_mode)) {
            out.files.insert(path, {qint64(st.st_size), unsigned(st.st_mode)});
            out.order << path;
        } else if (S_ISDIR(st.st_mode)) {
            ::fchmodat(dir, name.constData(), 0700, 0);
            out.folders << path;
            subs << name;
        }
    });
    for (const QByteArray& sub : std::as_const(subs)) {
        const int subFd = ::openat(dir, sub.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (subFd >= 0) {
            walk(subFd, below(rel, QFile::decodeName(sub)), out);
            ::close(subFd);
        }
    }
}

} // namespace

// Member names are converted through the C library's character type; it has
// to be UTF-8 for Cyrillic names to come through.
void EnsureUtf8Names()
{
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0)
        return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

bool IsSafeMemberName(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QString p = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        return false;
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':'))
        return false;
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts)
        if (part == QLatin1String("..") || part.contains(QChar(0)) || IsTempName(part))
            return false;
    return true;
}

QString CommandLineText(const QString& program, const QStringList& arguments)
{
    QStringList parts{program};
    for (const QString& a : arguments)
        parts << ((a.isEmpty() || a.contains(QLatin1Char(' '))) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

Outcome UnpackZip(const QString& archivePath, const QString& targetDir, const Context& context)
{
    EnsureUtf8Names();
    const QString archiveAbs = QFileInfo(archivePath).absoluteFilePath();
    const int fd = ::open(QFile::encodeName(archiveAbs).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed(Result::Failed, qt_error_string(errno));
    const auto closeArchive = qScopeGuard([fd] { ::close(fd); });
    const QString targetAbs = absoluteFolder(targetDir);
    const SizeLimit limit = unpackLimit(archiveAbs, targetAbs);

    // The sizes are checked before anything is written, by the archive's
    // own directory; every name once it is read, before anything is placed.
    QList<Member> members;
    QString why;
    if (!readZipDirectory(fd, members, why))
        return failed(Result::Failed, why);
    Outcome refused;
    if (!checkSizes(members, limit, QString(), refused))
        return refused;

    QDir().mkpath(targetAbs);
    TFolderChange change(targetAbs);
    if (!openChange(change, why))
        return failed(Result::Failed, why);
    const int stage =
        ::open(QFile::encodeName(change.StagingFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (stage < 0)
        return failed(Result::Failed, qt_error_string(errno));
    const auto closeStage = qScopeGuard([stage] { ::close(stage); });

    // The files, without their folders, each under a name of its own in the
    // staging folder; the placement decides which of one name is placed.
    qint64 files = 0;
    for (const Member& m : std::as_const(members))
        files += m.kind == Member::File;
    QList<Piece> pieces;
    qint64 total = 0;
    const Reader a = openZip(fd);
    if (!a)
        return failed(Result::Failed, QStringLiteral("not a ZIP archive"));
    received::TProgramFiles own;
    for (qsizetype i = 0;; ++i) {
        archive_entry* e = nullptr;
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF && i == members.size())
            break;
        if (r < ARCHIVE_WARN)
            return failed(Result::Failed, archiveError(a.get()));
        // the reader goes by the same directory
        const Member m = r == ARCHIVE_EOF ? Member() : zipMember(e);
        if (i >= members.size() || r == ARCHIVE_EOF || archive_entry_is_encrypted(e)
            || (m.kind == Member::File && m.size != members[i].size))
            return failed(Result::Failed, QStringLiteral("the archive's directory and members differ"));
        if (!checkNames({m}, false, QString(), refused))
            return refused;
        if (cancelled(context))
            return failed(Result::Cancelled, QString());
        if (m.kind != Member::File)
            continue;
        const QString name = lastStep(memberPath(m.name));
        if (own.Holds(targetAbs, name))
            return failed(Result::Refused, QStringLiteral("member %1 would replace a program file").arg(m.name));
        const QByteArray staged = QByteArray::number(i);
        bool tooMuch = false;
        if (!writeEntry(a.get(), stage, staged, m.size, total, limit.bytes, tooMuch, why)) {
            if (tooMuch)
                return capped(limit, QString());
            return failed(Result::Failed, QStringLiteral("%1: %2").arg(m.name, why));
        }
        pieces.append({QString::fromLatin1(staged), name, m.name, -1});
        report(context, pieces.size(), files);
    }
    if (archive_read_close(a.get()) != ARCHIVE_OK)
        return failed(Result::Failed, archiveError(a.get()));
    return place(change, context, {}, pieces);
}

Outcome UnpackWithUnar(const QString& archivePath, const QString& targetDir, const Context& context)
{
    const QString archiveAbs = QDir::cleanPath(QFileInfo(archivePath).absoluteFilePath());
    const QString targetAbs = absoluteFolder(targetDir);

    // Every entry is told as unar goes (for the progress); resource forks
    // are not unpacked, nor archives inside the archive.
    const QStringList options{QStringLiteral("-f"), QStringLiteral("-D"), QStringLiteral("-nr"), QStringLiteral("-k"),
                              QStringLiteral("skip")};
    const auto shownCommand = [&](const QStringList& extra) {
        return CommandLineText(QStringLiteral("unar"),
                               options + extra + QStringList{QStringLiteral("-o"), targetAbs, archiveAbs});
    };
    // Without the unpacker nothing can be done: say so with its command.
    const QString unar = ResolveProgram(QStringLiteral("unar"));
    if (unar.isEmpty())
        return failed(Result::NotStarted, QString(), 2, shownCommand({}));

    const QString lsar = ResolveProgram(QStringLiteral("lsar"));
    QDir().mkpath(targetAbs);
    TFolderChange change(targetAbs);
    QString why;
    if (!openChange(change, why))
        return failed(Result::Failed, why);
    const SizeLimit limit = unpackLimit(archiveAbs, targetAbs);
    const RoomWatch room(change.StagingFolder(), limit);
    const bool confined = UnpackerConfined();

    // Where unar writes: a folder of the staging folder, one per try.
    int tries = 0;
    QString staging;
    auto unpacker = std::make_unique<Child>();
    const auto startUnar = [&](const QStringList& extra) {
        unpacker = std::make_unique<Child>();
        staging = JoinPath(change.StagingFolder(), QString::number(++tries));
        if (!QDir().mkdir(staging))
            return false;
        if (confined)
            return unpacker->startConfined(
                unar,
                options + extra + QStringList{QStringLiteral("-o"), QStringLiteral("{out}"), QStringLiteral("{in}")},
                archiveAbs, staging, limit.bytes);
        return unpacker->start(unar, options + extra + QStringList{QStringLiteral("-o"), staging, archiveAbs},
                               limit.bytes);
    };
    // Confined, unar need not wait for the listing: what it writes goes
    // nowhere until the listing is checked, and the disk is watched.
    if (confined && !startUnar({}))
        return failed(Result::NotStarted, QString(), 193, shownCommand({}));

    // unar, started at once, stopped for taking too much room meanwhile
    bool roomTaken = false;
    // The listing: every name and size is checked before anything is used.
    Listing listing;
    Outcome refused;
    const QString target = change.Folder();
    const auto listed = [&](const QStringList& extra) {
        const QStringList args =
            QStringList{QStringLiteral("-j"), QStringLiteral("-nr")} + extra + QStringList{archiveAbs};
        const QString listCmd = CommandLineText(QStringLiteral("lsar"), args);
        Child lister;
        if (lsar.isEmpty() || !lister.start(lsar, args)) {
            refused = failed(Result::NotStarted, QString(), lsar.isEmpty() ? 2 : 193, listCmd);
            return false;
        }
        const Result r = watch(
            lister, *unpacker, room, context, [](const QByteArray&) {}, roomTaken);
        if (r != Result::Ok) {
            refused = r == Result::TooLarge ? capped(limit, listCmd)
                                            : failed(r, QString(), r == Result::Failed ? kTimeoutCode : 0, listCmd);
            return false;
        }
        if (!readListing(lister, listCmd, listing, refused) || !checkNames(listing.members, true, listCmd, refused)
            || !checkSizes(listing.members, limit, listCmd, refused)
            || !checkOwnNames(listing.members, true, target, listCmd, refused))
            return false;
        if (listing.stopped)
            refused = *listing.stopped;
        return !listing.stopped;
    };
    if (!listed({}))
        return refused;
    QStringList extra;
    // Old RAR headers without Unicode names carry the DOS code page; newer
    // headers and UTF-8 names are not touched by the guess. Then unar starts
    // (again) with the code page, and the listing is read with it.
    if (listing.format == QLatin1String("RAR") && listing.encoding != QLatin1String("UTF-8")
        && listing.encoding != QLatin1String("US-ASCII")) {
        extra = {QStringLiteral("-e"), QStringLiteral("cp866")};
        unpacker->stop();
        if (!listed(extra))
            return refused;
    }
    const QString cmd = shownCommand(extra);
    if (roomTaken && extra.isEmpty())
        return capped(limit, cmd);
    roomTaken = false;
    if ((!unpacker->started() || !extra.isEmpty()) && !startUnar(extra))
        return failed(Result::NotStarted, QString(), 193, cmd);

    qint64 entries = 0;
    for (const Member& m : std::as_const(listing.members))
        entries += m.kind != Member::Other;
    qint64 done = 0;
    const Result ran = watch(
        *unpacker, *unpacker, room, context,
        [&](const QByteArray& line) {
            // each entry is told on a line of its own, indented
            if (line.startsWith("  "))
                report(context, ++done, entries);
        },
        roomTaken);
    if (ran == Result::Cancelled)
        return failed(Result::Cancelled, QString(), 0, cmd);
    if (ran == Result::TooLarge)
        return capped(limit, cmd);
    if (ran != Result::Ok || unpacker->exitCode() != 0)
        return failed(Result::Failed, QString::fromLocal8Bit(unpacker->output()).trimmed(),
                      ran == Result::Ok && unpacker->exitCode() >= 0 ? unpacker->exitCode() : kTimeoutCode, cmd);

    Unpacked unpacked;
    {
        const int dir = ::open(QFile::encodeName(staging).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return failed(Result::Failed, qt_error_string(errno), 0, cmd);
        walk(dir, QString(), unpacked);
        ::close(dir);
    }
    // unar may end well after a write that the disk refused (full, over
    // quota): every file is as large as the listing says, or none is placed.
    // The files go in the archive's order.
    QList<Piece> pieces;
    QSet<QString> inListing;
    const unsigned fresh = received::NewFileMode();
    const QString stagingRel = QString::number(tries);
    for (const Member& m : std::as_const(listing.members)) {
        if (m.kind != Member::File)
            continue;
        const QString rel = memberPath(m.name);
        const auto file = unpacked.files.constFind(rel);
        if (file == unpacked.files.cend() || file->size != m.size) {
            Outcome cut = failed(Result::TooLarge,
                                 QStringLiteral("%1: %2 bytes unpacked, %3 in the archive")
                                     .arg(rel)
                                     .arg(file == unpacked.files.cend() ? qint64(-1) : file->size)
                                     .arg(m.size),
                                 kDiskFullCode, cmd);
            return cut;
        }
        if (inListing.contains(rel))
            continue;
        inListing << rel;
        const unsigned mode = received::ReceivedMode(lastStep(rel), fresh | (file->mode & 0111));
        pieces.append({below(stagingRel, rel), rel, m.name, (file->mode & 07777) == mode ? -1 : int(mode)});
    }
    // a file the listing did not tell of is no file of this archive
    for (const QString& rel : std::as_const(unpacked.order))
        if (!inListing.contains(rel))
            return failed(Result::Failed, QStringLiteral("%1 is not in the listing").arg(rel), 0, cmd);
    // The folders in the order the archive names them (the first name of a
    // folder is the one it gets), any other that unar made after them.
    const QSet<QString> made(unpacked.folders.cbegin(), unpacked.folders.cend());
    QStringList folders;
    QSet<QString> named;
    const auto name = [&](const QString& rel) {
        if (made.contains(rel) && !named.contains(rel)) {
            named << rel;
            folders << rel;
        }
    };
    for (const Member& m : std::as_const(listing.members)) {
        const QString rel = memberPath(m.name);
        for (qsizetype slash = rel.indexOf(QLatin1Char('/')); slash > 0;
             slash = rel.indexOf(QLatin1Char('/'), slash + 1))
            name(rel.left(slash));
        if (m.kind == Member::Folder)
            name(rel);
    }
    unpacked.folders.sort();
    for (const QString& rel : std::as_const(unpacked.folders))
        name(rel);
    Outcome o = place(change, context, folders, pieces, cmd);
    // a file cut short: the disk took no more
    if (o.result == Result::TooLarge)
        o.code = kDiskFullCode;
    return o;
}

void SetFreeRoomForTests(qint64 bytes)
{
    g_freeRoom = bytes;
}

void SetConfinementForTests(bool on)
{
    g_confinement = on;
}

bool UnpackerConfined()
{
    return g_confinement && confinableRights() != 0;
}

Outcome RunPacker(const QString& program, const QStringList& arguments)
{
    Outcome o;
    o.command = CommandLineText(program, arguments);
    const RunResult run = RunAndWait(program, arguments, QString(), kArchiverTimeoutMs);
    if (!run.started) {
        o.result = Result::NotStarted;
        o.code = run.errorCode;
        return o;
    }
    if (!run.finished || run.exitCode != 0) {
        o.result = Result::Failed;
        o.code = run.finished ? run.exitCode : kTimeoutCode;
        o.detail = QString::fromLocal8Bit(run.output).trimmed();
        return o;
    }
    o.result = Result::Ok;
    return o;
}

} // namespace archives
