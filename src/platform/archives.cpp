#include "archives.h"

#include "paths.h"
#include "process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <langinfo.h>
#include <memory>
#include <system_error>

namespace archives {
namespace {

// The system's code for a program stopped at the time limit.
constexpr int kTimeoutCode = 1460;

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

// Moves the plain files and folders unpacked into the staging folder into the
// target folder; links and special files stay behind.
bool moveIntoPlace(const QString& staging, const QString& targetDir, QStringList& moved, QString& why)
{
    const QDir from(staging);
    const QDir to(targetDir);
    QDirIterator it(staging, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList dirs;
    QStringList files;
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink())
            continue;
        const QString rel = from.relativeFilePath(path);
        if (fi.isDir())
            dirs << rel;
        else if (fi.isFile())
            files << rel;
    }
    for (const QString& d : dirs) {
        if (!to.mkpath(d)) {
            why = QStringLiteral("cannot create folder %1").arg(to.filePath(d));
            return false;
        }
    }
    for (const QString& f : files) {
        const QString dest = to.filePath(f);
        if (!to.mkpath(QFileInfo(dest).path())) {
            why = QStringLiteral("cannot create folder %1").arg(QFileInfo(dest).path());
            return false;
        }
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(from.filePath(f)).toStdString(),
                                QFile::encodeName(dest).toStdString(), ec);
        if (ec) {
            why = QStringLiteral("cannot place %1: %2").arg(dest, QString::fromStdString(ec.message()));
            return false;
        }
        moved << f;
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
    const QDir stage(staging.path());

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
        const QString rel = memberPath(name);
        const auto type = archive_entry_filetype(e);
        if (type == AE_IFDIR) {
            if (!stage.mkpath(rel))
                return failed(Result::Failed, QStringLiteral("cannot create folder %1").arg(rel));
            continue;
        }
        if (type != AE_IFREG)
            continue;
        if (archive_entry_is_encrypted(e))
            return failed(Result::Failed, QStringLiteral("%1 is encrypted").arg(name));
        const QString out = stage.filePath(rel);
        if (!stage.mkpath(QFileInfo(out).path()))
            return failed(Result::Failed, QStringLiteral("cannot create folder for %1").arg(rel));
        QFile f(out);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failed(Result::Failed, f.errorString());
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer.data(), size_t(buffer.size()));
            if (n == 0)
                break;
            if (n < 0)
                return failed(Result::Failed, QStringLiteral("%1: %2").arg(name, archiveError(a.get())));
            if (f.write(buffer.constData(), n) != n)
                return failed(Result::Failed, f.errorString());
        }
        if (!f.flush())
            return failed(Result::Failed, f.errorString());
        f.close();
    }
    if (archive_read_close(a.get()) != ARCHIVE_OK)
        return failed(Result::Failed, archiveError(a.get()));

    Outcome o;
    if (!moveIntoPlace(staging.path(), targetDir, o.files, o.detail)) {
        o.result = Result::Failed;
        return o;
    }
    o.result = Result::Ok;
    return o;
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
    for (const QJsonValue v : top.value(QStringLiteral("lsarContents")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QJsonValue n = entry.value(QStringLiteral("XADFileName"));
        if (!n.isString() || !IsSafeMemberName(n.toString()))
            return failed(Result::Refused, QStringLiteral("member name %1").arg(n.toString()), 0, listCmd);
        const QString rel = memberPath(n.toString());
        names << rel;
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

    Outcome o;
    o.command = cmd;
    if (!moveIntoPlace(staging.path(), targetAbs, o.files, o.detail)) {
        o.result = Result::Failed;
        return o;
    }
    o.result = Result::Ok;
    return o;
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
