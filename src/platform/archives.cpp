#include "archives.h"

#include "filechange.h"
#include "tempnames.h"
#include "paths.h"
#include "process.h"
#include "receivedfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStorageInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <sys/stat.h>

namespace archives {
namespace {

// The system's code for a program stopped at the time limit.
constexpr int kTimeoutCode = 1460;
// The system's code for a full disk.
constexpr int kDiskFullCode = 112;

// Member names are converted through the C library's character type; it has
// to be UTF-8 for Cyrillic names to come through.
void ensureUtf8Ctype()
{
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0)
        return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

Outcome failed(Result r, const QString& detail, int code = 0, const QString& command = QString())
{
    Outcome o;
    o.result = r;
    o.detail = detail;
    o.code = code;
    o.command = command;
    return o;
}

QString memberPath(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

// The member's own name without the folders it is stored under; empty for
// a folder entry.
QString flatName(const QString& name)
{
    const QString path = memberPath(name);
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return last == QLatin1String(".") ? QString() : last;
}

// The target folder as an absolute path.
QString absoluteFolder(const QString& targetDir)
{
    return QDir::cleanPath(QFileInfo(targetDir.isEmpty() ? QStringLiteral(".") : targetDir).absoluteFilePath());
}

// The free room the tests give the disk; negative: the disk's own.
qint64 g_freeRoom = -1;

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

// What lsar lists of an archive.
struct Listing {
    QStringList names;              // every member, in the archive's order
    QStringList links;              // the members that are links
    QStringList order;              // the plain files, in the archive's order
    QHash<QString, qint64> sizes;   // each plain file's size (the later member of a name)
    qint64 total = 0;               // the sizes of all members
};

// Puts the plain files unpacked into the staging folder of a change into
// the target folder, flat: each under its own name, without the folders it
// was stored under, replacing its namesake whatever the letter case, with
// the permissions of a received file. A received archive leaves plain files
// only: no folder, no link, and nothing named like one of the program's own
// files or temporaries. Of members of one name the last in the archive's
// order (as its listing gives it; unlisted ones by name) wins. The
// change puts every file in its place or none (see filechange.h).
class Placement {
public:
    // `listing`: what the archive's own listing says, where known.
    Placement(TFolderChange& change, const Listing* listing)
        : m_change(change), m_staging(change.StagingFolder()), m_listing(listing)
    {
    }

    // Result::Ok, or why the archive is refused or failed (with why set).
    Result run(QStringList& placed, QString& why)
    {
        openFolders(m_staging);
        QStringList files;
        QDirIterator it(m_staging, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileInfo().isSymLink() || !it.fileInfo().isFile())
                continue;
            // names are taken as plain names below the staging folder
            files << path.mid(m_staging.size() + 1);
        }
        // The outside unpacker may end well after a write that the disk
        // refused (full, over quota): every file is as large as the listing
        // says, or none is placed.
        if (m_listing)
            for (auto it = m_listing->sizes.cbegin(); it != m_listing->sizes.cend(); ++it) {
                const QFileInfo fi(JoinPath(m_staging, it.key()));
                const bool there = fi.isFile() && !fi.isSymLink();
                if (!there || fi.size() != it.value()) {
                    why = QStringLiteral("%1: %2 bytes unpacked, %3 in the archive")
                              .arg(it.key())
                              .arg(there ? fi.size() : qint64(-1))
                              .arg(it.value());
                    return Result::TooLarge;
                }
            }
        files.sort();
        std::stable_sort(files.begin(), files.end(), [this](const QString& a, const QString& b) {
            return rank(a) < rank(b);
        });
        // Nothing moves when any file may not be placed at all.
        for (const QString& rel : files) {
            if (!IsSafeMemberName(rel)) {
                why = QStringLiteral("member name %1").arg(rel);
                return Result::Refused;
            }
            if (received::IsProgramFileName(target(), nameOf(rel))) {
                why = QStringLiteral("member %1 would replace a program file").arg(rel);
                return Result::Refused;
            }
        }
        // the target's names are read once for all the files
        const received::TFolderNames present(target());
        QSet<QString> taken; // the names placed, free of letter case
        for (auto at = files.crbegin(); at != files.crend(); ++at) {
            const QString& rel = *at;
            const QString staged = JoinPath(m_staging, rel);
            const QString name = nameOf(rel);
            const QString destName = present.NamesakeOf(name);
            const QString dest = JoinPath(target(), destName);
            if (taken.contains(destName.toCaseFolded()))
                continue;
            ::chmod(QFile::encodeName(staged).constData(),
                    mode_t(received::ReceivedMode(name, received::NewFileMode() | (fileMode(staged) & 0111))));
            const QFileInfo di(dest);
            if (di.isDir() && !di.isSymLink()) {
                why = QStringLiteral("%1 is a folder").arg(dest);
                return Result::Failed;
            }
            m_change.Place(staged, dest);
            taken << destName.toCaseFolded();
            placed << destName;
        }
        if (!m_change.Commit(&why))
            return Result::Failed;
        received::DropNamesakes(target(), placed);
        return Result::Ok;
    }

private:
    const QString& target() const { return m_change.Folder(); }

    static QString nameOf(const QString& rel) { return rel.mid(rel.lastIndexOf(QLatin1Char('/')) + 1); }

    // The member's place in the archive's order, as its listing gives it;
    // unlisted members first.
    qsizetype rank(const QString& rel) const { return m_listing ? m_listing->order.lastIndexOf(rel) : -1; }

    // Folders keep the modes the archive stored; each is opened to its
    // owner, so that no member stays unseen in a folder that cannot be read.
    static void openFolders(const QString& dir)
    {
        const auto filter = QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks;
        for (const QString& name : QDir(dir).entryList(filter)) {
            const QString sub = JoinPath(dir, name);
            ::chmod(QFile::encodeName(sub).constData(), 0700);
            openFolders(sub);
        }
    }

    static unsigned fileMode(const QString& path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode) : 0u;
    }

    TFolderChange& m_change;
    QString m_staging;
    const Listing* m_listing;
};

Outcome placeUnpacked(TFolderChange& change, const QString& command = QString(), const Listing* listing = nullptr)
{
    Outcome o;
    o.command = command;
    Placement placement(change, listing);
    o.result = placement.run(o.files, o.detail);
    if (o.result != Result::Ok)
        o.files.clear();
    // a file cut short: the disk took no more
    if (o.result == Result::TooLarge)
        o.code = kDiskFullCode;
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

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

QString archiveError(archive* a)
{
    const char* s = archive_error_string(a);
    return s ? QString::fromLocal8Bit(s) : QStringLiteral("archive error");
}


// Lists an archive with lsar ("-j" and `options`). False, with the outcome
// to return, when it cannot be listed or a member name is not safe.
bool readListing(const QString& archiveAbs, const QStringList& options, QJsonObject& top, Listing& listing,
                 Outcome& failure)
{
    const QStringList listArgs = QStringList{QStringLiteral("-j")} + options + QStringList{archiveAbs};
    const QString listCmd = CommandLineText(QStringLiteral("lsar"), listArgs);
    const RunResult listed = RunAndWait(QStringLiteral("lsar"), listArgs, QString(), kArchiverTimeoutMs);
    if (!listed.started) {
        failure = failed(Result::NotStarted, QString(), listed.errorCode, listCmd);
        return false;
    }
    if (!listed.finished || listed.exitCode != 0) {
        failure = failed(Result::Failed, QString::fromLocal8Bit(listed.output).trimmed(),
                         listed.finished ? listed.exitCode : kTimeoutCode, listCmd);
        return false;
    }
    // lsar may print warnings before its listing
    const QByteArray out = listed.output;
    const qsizetype first = out.indexOf('{');
    const qsizetype last = out.lastIndexOf('}');
    const QJsonDocument doc =
        QJsonDocument::fromJson(first < 0 || last < first ? QByteArray() : out.mid(first, last - first + 1));
    if (!doc.isObject()) {
        failure = failed(Result::Failed, QStringLiteral("unreadable listing"), 0, listCmd);
        return false;
    }
    top = doc.object();
    listing = Listing();
    for (const QJsonValue v : top.value(QStringLiteral("lsarContents")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QJsonValue n = entry.value(QStringLiteral("XADFileName"));
        if (!n.isString() || !IsSafeMemberName(n.toString())) {
            failure = failed(Result::Refused, QStringLiteral("member name %1").arg(n.toString()), 0, listCmd);
            return false;
        }
        const QString rel = memberPath(n.toString());
        listing.names << rel;
        const qint64 size = qint64(entry.value(QStringLiteral("XADFileSize")).toDouble());
        listing.total += size;
        const bool link =
            entry.value(QStringLiteral("XADIsLink")).toInt() || entry.value(QStringLiteral("XADIsHardLink")).toInt();
        if (link)
            listing.links << rel;
        else if (!entry.value(QStringLiteral("XADIsDirectory")).toInt()
                 && !entry.value(QStringLiteral("XADIsResourceFork")).toInt()) {
            listing.order << rel;
            listing.sizes.insert(rel, size);
        }
    }
    return true;
}

} // namespace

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

Outcome UnpackZip(const QString& archivePath, const QString& targetDir)
{
    ensureUtf8Ctype();
    const QString archiveAbs = QFileInfo(archivePath).absoluteFilePath();
    std::unique_ptr<archive, ArchiveDeleter> a(archive_read_new());
    archive_read_support_format_zip(a.get());
    // Names of DOS and Windows zippers are in the OEM code page; entries
    // flagged as UTF-8 keep UTF-8.
    archive_read_set_options(a.get(), "hdrcharset=CP866");
    if (archive_read_open_filename(a.get(), QFile::encodeName(archiveAbs).constData(), 65536) != ARCHIVE_OK)
        return failed(Result::Failed, archiveError(a.get()));

    const QString targetAbs = absoluteFolder(targetDir);
    QDir().mkpath(targetAbs);
    TFolderChange change(targetAbs);
    QString why;
    if (!openChange(change, why))
        return failed(Result::Failed, why);
    const QString stage = change.StagingFolder();
    const SizeLimit limit = unpackLimit(archiveAbs, targetAbs);
    qint64 total = 0;
    // The staging folder holds only what is written here: each name, free
    // of letter case, and the file it went to.
    QHash<QString, QString> staged;

    QByteArray buffer(65536, Qt::Uninitialized);
    for (;;) {
        archive_entry* e = nullptr;
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            return failed(Result::Failed, archiveError(a.get()));
        const char* utf8 = archive_entry_pathname_utf8(e);
        const char* raw = archive_entry_pathname(e);
        const QString name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(raw ? raw : "");
        if (!IsSafeMemberName(name))
            return failed(Result::Refused, QStringLiteral("member name %1").arg(name));
        if (archive_entry_hardlink(e) || archive_entry_symlink(e))
            continue;
        if (archive_entry_filetype(e) != AE_IFREG)
            continue;
        const QString flat = flatName(name);
        if (flat.isEmpty())
            continue;
        if (archive_entry_is_encrypted(e))
            return failed(Result::Failed, QStringLiteral("%1 is encrypted").arg(name));
        // Too large for the disk: the message tells the room the whole
        // archive needs, by the sizes its members declare.
        const qint64 before = total;
        const auto refuse = [&] {
            qint64 needed = before + (archive_entry_size_is_set(e) ? archive_entry_size(e) : 0);
            archive_entry* next = nullptr;
            while (limit.byRoom && archive_read_next_header(a.get(), &next) == ARCHIVE_OK)
                if (archive_entry_filetype(next) == AE_IFREG && archive_entry_size_is_set(next))
                    needed += archive_entry_size(next);
            return tooLarge(limit, std::max(needed, total));
        };
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > limit.bytes - total)
            return refuse();
        // A later member replaces an earlier one of the same name, whatever
        // the letter case.
        const QString key = flat.toCaseFolded();
        if (!staged.contains(key))
            staged.insert(key, flat);
        QFile f(JoinPath(stage, staged.value(key)));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failed(Result::Failed, f.errorString());
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer.data(), size_t(buffer.size()));
            if (n == 0)
                break;
            if (n < 0)
                return failed(Result::Failed, QStringLiteral("%1: %2").arg(name, archiveError(a.get())));
            total += n;
            if (total > limit.bytes)
                return refuse();
            if (f.write(buffer.constData(), n) != n)
                return failed(Result::Failed, f.errorString());
        }
        if (!f.flush())
            return failed(Result::Failed, f.errorString());
        f.close();
    }
    if (archive_read_close(a.get()) != ARCHIVE_OK)
        return failed(Result::Failed, archiveError(a.get()));
    return placeUnpacked(change);
}

Outcome UnpackWithUnar(const QString& archivePath, const QString& targetDir)
{
    const QString archiveAbs = QDir::cleanPath(QFileInfo(archivePath).absoluteFilePath());
    const QString targetAbs = absoluteFolder(targetDir);

    // Without the unpacker nothing can be done: say so with its command.
    const QString plannedCmd = CommandLineText(
        QStringLiteral("unar"), {QStringLiteral("-f"), QStringLiteral("-D"), QStringLiteral("-q"), QStringLiteral("-o"),
                                 targetAbs, archiveAbs});
    if (ResolveProgram(QStringLiteral("unar")).isEmpty())
        return failed(Result::NotStarted, QString(), 2, plannedCmd);

    // The listing first: every name is checked before anything is written.
    QJsonObject top;
    Listing listing;
    Outcome refused;
    if (!readListing(archiveAbs, {}, top, listing, refused))
        return refused;
    const QStringList& names = listing.names;
    const QStringList& links = listing.links;
    const qint64 unpackedSize = listing.total;
    const QString listCmd = CommandLineText(QStringLiteral("lsar"), {QStringLiteral("-j"), archiveAbs});
    // Nothing may be written through a link that the archive itself makes.
    for (const QString& link : links)
        for (const QString& n : names)
            if (n.startsWith(link + QLatin1Char('/')))
                return failed(Result::Refused, QStringLiteral("member %1 lies under link %2").arg(n, link), 0,
                              listCmd);
    QDir().mkpath(targetAbs);
    TFolderChange change(targetAbs);
    QString why;
    if (!openChange(change, why))
        return failed(Result::Failed, why);
    const QString staging = change.StagingFolder();
    const SizeLimit limit = unpackLimit(archiveAbs, targetAbs);
    if (unpackedSize > limit.bytes)
        return tooLarge(limit, unpackedSize, listCmd);

    QStringList args{QStringLiteral("-f"), QStringLiteral("-D"), QStringLiteral("-q")};
    // Old RAR headers without Unicode names carry the DOS code page; newer
    // headers and UTF-8 names are not touched by the guess.
    const QString enc = top.value(QStringLiteral("lsarEncoding")).toString();
    if (top.value(QStringLiteral("lsarFormatName")).toString() == QLatin1String("RAR")
        && enc != QLatin1String("UTF-8") && enc != QLatin1String("US-ASCII")) {
        args << QStringLiteral("-e") << QStringLiteral("cp866");
        // the sizes are checked by the names unar gives the files
        QJsonObject again;
        if (!readListing(archiveAbs, {QStringLiteral("-e"), QStringLiteral("cp866")}, again, listing, refused))
            return refused;
    }
    args << QStringLiteral("-o") << staging << archiveAbs;
    // What the user is shown names the target folder, not the staging one.
    QStringList shownArgs = args;
    shownArgs[shownArgs.indexOf(staging)] = targetAbs;
    const QString cmd = CommandLineText(QStringLiteral("unar"), shownArgs);

    const RunResult run = RunAndWait(QStringLiteral("unar"), args, QString(), kArchiverTimeoutMs);
    if (!run.started)
        return failed(Result::NotStarted, QString(), run.errorCode, cmd);
    if (!run.finished || run.exitCode != 0)
        return failed(Result::Failed, QString::fromLocal8Bit(run.output).trimmed(),
                      run.finished ? run.exitCode : kTimeoutCode, cmd);

    // unar may end well after a write that the disk refused (full, over
    // quota): every file has to be as large as the listing says.
    return placeUnpacked(change, cmd, &listing);
}

void SetFreeRoomForTests(qint64 bytes)
{
    g_freeRoom = bytes;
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
