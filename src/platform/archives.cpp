#include "archives.h"

#include "paths.h"
#include "process.h"
#include "receivedfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <QTemporaryDir>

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

// A hidden folder inside the target that is removed with everything left in
// it when the object goes.
class Staging {
public:
    explicit Staging(const QString& targetDir)
    {
        QDir().mkpath(targetDir);
        m_dir = std::make_unique<QTemporaryDir>(QDir(targetDir).filePath(QStringLiteral(".unpack-XXXXXX")));
    }
    bool isValid() const { return m_dir && m_dir->isValid(); }
    QString path() const { return m_dir->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// How much the files of an archive may take once unpacked.
struct SizeLimit {
    qint64 bytes = 0;
    bool byRoom = false; // the free room of the disk sets it
};

SizeLimit unpackLimit(const QString& archivePath, const QString& targetDir)
{
    SizeLimit limit;
    limit.bytes = std::max(kAbsurdFloor, QFileInfo(archivePath).size() * kAbsurdRatio);
    QStorageInfo disk(targetDir);
    if (disk.isValid()) {
        const qint64 room = std::max<qint64>(0, disk.bytesAvailable() - kFreeRoomMargin);
        if (room < limit.bytes) {
            limit.bytes = room;
            limit.byRoom = true;
        }
    }
    return limit;
}

Outcome tooLarge(const SizeLimit& limit, qint64 needed, const QString& command = QString())
{
    return failed(Result::TooLarge,
                  QStringLiteral("%1 bytes unpacked, %2 allowed").arg(needed).arg(limit.bytes),
                  limit.byRoom ? kDiskFullCode : 0, command);
}

// Puts the plain files unpacked into the staging folder into the target
// folder: each replaces its namesake whatever the letter case and gets the
// permissions of a received file. Either every file takes its place or, on
// the first one that cannot, those placed so far are taken back and the old
// files return.
class Placement {
public:
    Placement(const QString& staging, const QString& targetDir) : m_staging(staging), m_target(targetDir) {}
    ~Placement()
    {
        if (!m_committed)
            rollBack();
    }

    // Result::Ok, or why the archive is refused or failed (with why set).
    Result run(QStringList& placed, QString& why)
    {
        openFolders(m_staging);
        const QDir from(m_staging);
        QStringList files;
        QStringList dirs;
        QDirIterator it(m_staging, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileInfo().isSymLink())
                continue;
            if (it.fileInfo().isDir())
                dirs << from.relativeFilePath(path);
            else if (it.fileInfo().isFile())
                files << from.relativeFilePath(path);
        }
        files.sort();
        dirs.sort();
        // Nothing moves when any file may not be placed at all.
        for (const QString& rel : files) {
            const QString dest = QDir(m_target).filePath(rel);
            if (received::IsProgramFile(dest)) {
                why = QStringLiteral("member %1 would replace a program file").arg(rel);
                return Result::Refused;
            }
        }
        m_backups = std::make_unique<Staging>(m_target);
        if (!m_backups->isValid()) {
            why = QStringLiteral("cannot create a folder in %1").arg(m_target);
            return Result::Failed;
        }
        for (const QString& rel : files) {
            const QString staged = from.filePath(rel);
            const QString name = QFileInfo(staged).fileName();
            ::chmod(QFile::encodeName(staged).constData(),
                    mode_t(received::ReceivedMode(name, received::NewFileMode() | (fileMode(staged) & 0111))));
            QString dest;
            if (!place(staged, rel, dest, why))
                return Result::Failed;
            placed << QDir(m_target).relativeFilePath(dest);
        }
        // folders the archive holds empty
        for (const QString& rel : dirs) {
            QString folder;
            if (!folderFor(rel + QStringLiteral("/."), folder, why))
                return Result::Failed;
        }
        m_committed = true;
        for (const Placed& p : std::as_const(m_placed))
            received::DropNamesakes(p.dest);
        return Result::Ok;
    }

private:
    struct Placed {
        QString dest;
        QString backup; // where the file it replaced waits; empty when none
    };

    // Folders keep the modes the archive stored; each is opened to its
    // owner, so that no member stays unseen in a folder that cannot be read.
    static void openFolders(const QString& dir)
    {
        const auto filter = QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks;
        for (const QString& name : QDir(dir).entryList(filter)) {
            const QString sub = QDir(dir).filePath(name);
            ::chmod(QFile::encodeName(sub).constData(), 0700);
            openFolders(sub);
        }
    }

    static unsigned fileMode(const QString& path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode) : 0u;
    }

    static bool renameFile(const QString& from, const QString& to)
    {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    }

    // The folder of a member below the target, made when missing; its
    // parts match existing folders whatever their letter case, and a link
    // is never gone through.
    bool folderFor(const QString& rel, QString& folder, QString& why)
    {
        folder = m_target;
        const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const QString next = QDir(folder).filePath(received::NamesakeIn(folder, parts.at(i)));
            const QFileInfo fi(next);
            if (fi.isSymLink()) {
                why = QStringLiteral("%1 is a link").arg(next);
                return false;
            }
            if (!fi.exists()) {
                if (!QDir().mkdir(next)) {
                    why = QStringLiteral("cannot create folder %1").arg(next);
                    return false;
                }
                m_madeDirs << next;
            } else if (!fi.isDir()) {
                why = QStringLiteral("%1 is not a folder").arg(next);
                return false;
            }
            folder = next;
        }
        return true;
    }

    bool place(const QString& staged, const QString& rel, QString& dest, QString& why)
    {
        QString folder;
        if (!folderFor(rel, folder, why))
            return false;
        dest = QDir(folder).filePath(received::NamesakeIn(folder, QFileInfo(rel).fileName()));
        Placed p{dest, QString()};
        const QFileInfo old(dest);
        if (old.exists() || old.isSymLink()) {
            if (old.isDir() && !old.isSymLink()) {
                why = QStringLiteral("%1 is a folder").arg(dest);
                return false;
            }
            p.backup = QDir(m_backups->path()).filePath(QString::number(m_placed.size()));
            if (!renameFile(dest, p.backup)) {
                why = QStringLiteral("cannot replace %1: %2").arg(dest, QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
        }
        if (!renameFile(staged, dest)) {
            why = QStringLiteral("cannot place %1: %2").arg(dest, QString::fromLocal8Bit(std::strerror(errno)));
            if (!p.backup.isEmpty())
                renameFile(p.backup, dest);
            return false;
        }
        m_placed << p;
        return true;
    }

    void rollBack()
    {
        for (auto it = m_placed.crbegin(); it != m_placed.crend(); ++it) {
            if (it->backup.isEmpty())
                QFile::remove(it->dest);
            else
                renameFile(it->backup, it->dest);
        }
        m_placed.clear();
        for (auto it = m_madeDirs.crbegin(); it != m_madeDirs.crend(); ++it)
            QDir().rmdir(*it);
        m_madeDirs.clear();
    }

    QString m_staging;
    QString m_target;
    std::unique_ptr<Staging> m_backups;
    QList<Placed> m_placed;
    QStringList m_madeDirs;
    bool m_committed = false;
};

Outcome placeUnpacked(const QString& staging, const QString& targetDir, const QString& command = QString())
{
    Outcome o;
    o.command = command;
    Placement placement(staging, targetDir);
    o.result = placement.run(o.files, o.detail);
    if (o.result != Result::Ok)
        o.files.clear();
    return o;
}

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

QString archiveError(archive* a)
{
    const char* s = archive_error_string(a);
    return s ? QString::fromLocal8Bit(s) : QStringLiteral("archive error");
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
        if (part == QLatin1String("..") || part.contains(QChar(0)))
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

    Staging staging(targetDir);
    if (!staging.isValid())
        return failed(Result::Failed, QStringLiteral("cannot create a folder in %1").arg(targetDir));
    const QString stage = staging.path();
    const SizeLimit limit = unpackLimit(archiveAbs, targetDir);
    qint64 total = 0;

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
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > limit.bytes - total)
            return tooLarge(limit, total + archive_entry_size(e));
        // A later member replaces an earlier one of the same name, whatever
        // the letter case.
        QFile f(QDir(stage).filePath(received::NamesakeIn(stage, flat)));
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
                return tooLarge(limit, total);
            if (f.write(buffer.constData(), n) != n)
                return failed(Result::Failed, f.errorString());
        }
        if (!f.flush())
            return failed(Result::Failed, f.errorString());
        f.close();
    }
    if (archive_read_close(a.get()) != ARCHIVE_OK)
        return failed(Result::Failed, archiveError(a.get()));
    return placeUnpacked(stage, targetDir);
}

Outcome UnpackWithUnar(const QString& archivePath, const QString& targetDir)
{
    const QString archiveAbs = QDir::cleanPath(QFileInfo(archivePath).absoluteFilePath());
    const QString targetAbs =
        QDir::cleanPath(QFileInfo(targetDir.isEmpty() ? QStringLiteral(".") : targetDir).absoluteFilePath());

    // Without the unpacker nothing can be done: say so with its command.
    const QString plannedCmd = CommandLineText(
        QStringLiteral("unar"), {QStringLiteral("-f"), QStringLiteral("-D"), QStringLiteral("-q"), QStringLiteral("-o"),
                                 targetAbs, archiveAbs});
    if (ResolveProgram(QStringLiteral("unar")).isEmpty())
        return failed(Result::NotStarted, QString(), 2, plannedCmd);

    // The listing first: every name is checked before anything is written.
    const QStringList listArgs{QStringLiteral("-j"), archiveAbs};
    const QString listCmd = CommandLineText(QStringLiteral("lsar"), listArgs);
    const RunResult listed = RunAndWait(QStringLiteral("lsar"), listArgs, QString(), kArchiverTimeoutMs);
    if (!listed.started)
        return failed(Result::NotStarted, QString(), listed.errorCode, listCmd);
    if (!listed.finished || listed.exitCode != 0)
        return failed(Result::Failed, QString::fromLocal8Bit(listed.output).trimmed(),
                      listed.finished ? listed.exitCode : kTimeoutCode, listCmd);
    // lsar may print warnings before its listing
    const QByteArray out = listed.output;
    const qsizetype first = out.indexOf('{');
    const qsizetype last = out.lastIndexOf('}');
    const QJsonDocument doc =
        QJsonDocument::fromJson(first < 0 || last < first ? QByteArray() : out.mid(first, last - first + 1));
    if (!doc.isObject())
        return failed(Result::Failed, QStringLiteral("unreadable listing"), 0, listCmd);
    const QJsonObject top = doc.object();
    QStringList names;
    QStringList links;
    qint64 unpackedSize = 0;
    for (const QJsonValue v : top.value(QStringLiteral("lsarContents")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QJsonValue n = entry.value(QStringLiteral("XADFileName"));
        if (!n.isString() || !IsSafeMemberName(n.toString()))
            return failed(Result::Refused, QStringLiteral("member name %1").arg(n.toString()), 0, listCmd);
        const QString rel = memberPath(n.toString());
        names << rel;
        unpackedSize += qint64(entry.value(QStringLiteral("XADFileSize")).toDouble());
        if (entry.value(QStringLiteral("XADIsLink")).toInt() || entry.value(QStringLiteral("XADIsHardLink")).toInt())
            links << rel;
    }
    // Nothing may be written through a link that the archive itself makes.
    for (const QString& link : links)
        for (const QString& n : names)
            if (n.startsWith(link + QLatin1Char('/')))
                return failed(Result::Refused, QStringLiteral("member %1 lies under link %2").arg(n, link), 0,
                              listCmd);
    Staging staging(targetAbs);
    if (!staging.isValid())
        return failed(Result::Failed, QStringLiteral("cannot create a folder in %1").arg(targetAbs));
    const SizeLimit limit = unpackLimit(archiveAbs, targetAbs);
    if (unpackedSize > limit.bytes)
        return tooLarge(limit, unpackedSize, listCmd);

    QStringList args{QStringLiteral("-f"), QStringLiteral("-D"), QStringLiteral("-q")};
    // Old RAR headers without Unicode names carry the DOS code page; newer
    // headers and UTF-8 names are not touched by the guess.
    const QString enc = top.value(QStringLiteral("lsarEncoding")).toString();
    if (top.value(QStringLiteral("lsarFormatName")).toString() == QLatin1String("RAR")
        && enc != QLatin1String("UTF-8") && enc != QLatin1String("US-ASCII"))
        args << QStringLiteral("-e") << QStringLiteral("cp866");
    args << QStringLiteral("-o") << staging.path() << archiveAbs;
    // What the user is shown names the target folder, not the staging one.
    QStringList shownArgs = args;
    shownArgs[shownArgs.indexOf(staging.path())] = targetAbs;
    const QString cmd = CommandLineText(QStringLiteral("unar"), shownArgs);

    const RunResult run = RunAndWait(QStringLiteral("unar"), args, QString(), kArchiverTimeoutMs);
    if (!run.started)
        return failed(Result::NotStarted, QString(), run.errorCode, cmd);
    if (!run.finished || run.exitCode != 0)
        return failed(Result::Failed, QString::fromLocal8Bit(run.output).trimmed(),
                      run.finished ? run.exitCode : kTimeoutCode, cmd);

    return placeUnpacked(staging.path(), targetAbs, cmd);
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
