#include "filehelpers.h"

#include "platform/archives.h"
#include "platform/faults.h"
#include "platform/filechange.h"
#include "platform/tempnames.h"
#include "platform/writeerrors.h"
#include "platform/nofollow.h"
#include "platform/outcome.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/receivedfiles.h"
#include "platform/version.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace {

// System error codes the exchange dialogs show.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kCrcError = 23;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kGenFailure = 31;
constexpr int kSharingViolation = 32;
constexpr int kDiskFull = 112;
constexpr int kLinkRefused = kForeignLinkCode;

int codeOfErrno(int e, int fallback)
{
    switch (e) {
    case ENOENT: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EBUSY:
    case ETXTBSY: return kSharingViolation;
    case ELOOP: return kLinkRefused;
    case ENOTDIR: return kPathNotFound;
    case EIO: return kWriteFault;
    default: return e ? fallback : kGenFailure;
    }
}

bool hasWriteBits(const QFileInfo& fi)
{
    return fi.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

bool sameFile(const QFileInfo& a, const QFileInfo& b)
{
    std::error_code ec;
    return std::filesystem::equivalent(QFile::encodeName(a.absoluteFilePath()).toStdString(),
                                       QFile::encodeName(b.absoluteFilePath()).toStdString(), ec)
           && !ec;
}

// The error code a function hands back where its caller asked for one.
class ErrorOut {
public:
    explicit ErrorOut(int* code) : m_code(code ? code : &m_unused) { *m_code = 0; }
    ErrorOut(const ErrorOut&) = delete;
    ErrorOut& operator=(const ErrorOut&) = delete;
    bool fail(int code)
    {
        *m_code = code;
        return false;
    }
    int& code() { return *m_code; }

private:
    int m_unused = 0;
    int* m_code;
};

// Why a file may not be copied or moved from si to ti (a code as CopyOneFile
// gives it), or 0: the source must be a file, the target's folder must be
// there and writable, and a target that is there a writable file other than
// the source.
int refusedTransfer(const QFileInfo& si, const QFileInfo& ti)
{
    if (!si.isFile())
        return QFileInfo(si.absolutePath()).isDir() ? kFileNotFound : kPathNotFound;
    const QFileInfo dir(ti.absolutePath());
    if (!dir.isDir())
        return kPathNotFound;
    if (!hasWriteBits(dir))
        return kAccessDenied;
    if (ti.exists()) {
        if (!ti.isFile() || !hasWriteBits(ti))
            return kAccessDenied;
        if (sameFile(si, ti))
            return kSharingViolation;
    }
    return 0;
}

bool hasWildcards(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// The existing file a path in this machine's form names (letter case
// ignored), or the path itself.
QString existingOrLocal(const QString& local)
{
    const QString found = FindLocalFileNoCase(LocalPath(local));
    return found.isEmpty() ? local : found;
}

// A size as the user reads it: kilobytes up to a megabyte, else megabytes
// with one decimal.
QString sizeText(qint64 bytes)
{
    if (bytes < (qint64(1) << 20))
        return QStringLiteral("%1 КБ").arg((bytes + 1023) / 1024);
    return QStringLiteral("%1 МБ").arg(QString::number(double(bytes) / double(1 << 20), 'f', 1).replace(
        QLatin1Char('.'), QLatin1Char(',')));
}

// A path below a folder as the supplier's side writes it.
QString windowsPath(QString path)
{
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString folderPart(const QString& nativePath)
{
    const QString dir = ExtractFilePath(nativePath);
    return dir.isEmpty() ? QStringLiteral("./") : dir;
}

} // namespace

QStringList OrdinaryFiles(const LocalPath& localFolder, const QString& mask, QStringList* links)
{
    const QString& folder = localFolder.Text();
    if (nofollow::IsGuarded(folder.isEmpty() ? QStringLiteral(".") : folder)) {
        const nofollow::Folder f(folder);
        return f.files(mask, links);
    }
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QStringList out;
    for (const QString& name : ListFiles(localFolder, mask)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QFileInfo fi(dir.filePath(name));
        if (fi.isSymLink() || !fi.isFile())
            continue;
        out << name;
    }
    return out;
}

namespace {

// A file's folder and name. The folder is opened at once: in the supplier's
// folder no step below it follows a link, and the file is reached through
// the open folder.
struct Place {
    explicit Place(const QString& native) : name(ExtractFileName(native)), folder(folderPart(native)) {}
    QString name;
    nofollow::Folder folder;
    // The path through the open folder, the name as found there (letter
    // case ignored).
    QString path() const
    {
        const QString p = folder.path() + name;
        if (folder.isForeignLink(name))
            return p;
        return existingOrLocal(p);
    }
    // Why the place cannot be used, as a code of CopyOneFile, or 0: a link
    // in the supplier's folder is used only when it stays there.
    int refusal() const
    {
        if (!folder.isOpen())
            return codeOfErrno(folder.error(), kPathNotFound);
        if (folder.isForeignLink(name))
            return kLinkRefused;
        return 0;
    }
};

// A copy as CopyOneFile makes it; a received file gets no execute bits
// (the updater excepted).
bool copyOne(const QString& source, const QString& target, int* errorCode, bool isReceived)
{
    ErrorOut err(errorCode);
    auto fail = [&](int code) { return err.fail(code); };

    const Place from(NativePath(source));
    if (const int refused = from.refusal())
        return fail(refused);
    const QString src = from.path();
    const QFileInfo si(src);
    Place to(NativePath(target));
    if (const int refused = to.folder.isOpen() ? 0 : to.refusal())
        return fail(refused);
    // The copy replaces its namesake whatever the letter case.
    const QString dst = received::Target(to.folder.path() + to.name);
    const QFileInfo ti(dst);
    if (to.folder.guarded() && to.folder.isLink(ti.fileName()))
        return fail(kLinkRefused);
    // What the exchange copies and moves are the supplier's files and the
    // buyer's: none is one of the program's own files, nor takes the place
    // of one.
    if (si.isFile() && (received::IsProgramFile(src) || received::IsProgramFile(dst)))
        return fail(kAccessDenied);
    if (const int refused = refusedTransfer(si, ti))
        return fail(refused);

    // In the supplier's folder the file is opened as it is: a link there is
    // not followed, and nothing waits on a pipe.
    QFile in;
    if (from.folder.guarded()) {
        const int fd = from.folder.openRead(ExtractFileName(src));
        if (fd < 0 || !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            const int e = errno;
            if (fd >= 0)
                ::close(fd);
            return fail(codeOfErrno(e, kAccessDenied));
        }
    } else {
        in.setFileName(src);
        if (!in.open(QIODevice::ReadOnly))
            return fail(codeOfErrno(errno, kAccessDenied));
    }
    struct stat st;
    if (::fstat(in.handle(), &st) != 0)
        return fail(kReadFault);
    QTemporaryFile out(TempTemplate(ti.absolutePath(), ti.fileName()));
    out.setAutoRemove(true);
    if (!out.open())
        return fail(codeOfErrno(errno, kAccessDenied));

    QCryptographicHash written(QCryptographicHash::Sha1);
    QByteArray buf(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0)
            return fail(kReadFault);
        if (n == 0)
            break;
        errno = 0;
        if (out.write(buf.constData(), n) != n)
            return fail(codeOfErrno(errno, kWriteFault));
        written.addData(QByteArrayView(buf.constData(), n));
        total += n;
    }
    errno = 0;
    if (!out.flush())
        return fail(codeOfErrno(errno, kWriteFault));
    if (const int e = faults::Injected(faults::Call::FileSync, to.folder.shownPath(dst)))
        return fail(codeOfErrno(e, kWriteFault));
    if (::fsync(out.handle()) != 0)
        return fail(codeOfErrno(errno, kWriteFault));
    // A source that grew or shrank meanwhile was still being written.
    struct stat after;
    if (::fstat(in.handle(), &after) != 0 || after.st_size != total)
        return fail(kSharingViolation);
    in.close();

    // Read the copy back.
    QFile check(out.fileName());
    if (!check.open(QIODevice::ReadOnly))
        return fail(kReadFault);
    QCryptographicHash readBack(QCryptographicHash::Sha1);
    if (!readBack.addData(&check) || check.size() != total || readBack.result() != written.result())
        return fail(kCrcError);
    check.close();

    // The copy is readable and writable by its owner and keeps the source's
    // other permission bits (an executable stays executable, unless it was
    // received).
    unsigned mode = unsigned(st.st_mode & 0777) | 0600u;
    if (isReceived)
        mode = received::ReceivedMode(ti.fileName(), mode);
    ::fchmod(out.handle(), mode_t(mode));
    out.setFileTime(QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000),
                    QFileDevice::FileModificationTime);
    out.close();
    if (const int e = faults::Injected(faults::Call::Rename, to.folder.shownPath(dst)))
        return fail(codeOfErrno(e, kAccessDenied));
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(out.fileName()).toStdString(), QFile::encodeName(dst).toStdString(),
                            ec);
    if (ec)
        return fail(codeOfErrno(ec.value(), kAccessDenied));
    out.setAutoRemove(false);
    received::DropNamesakes(dst);
    // The copy's name is on the disk before anything relies on it (the
    // source moved or deleted, a send or a receive counted). A copy whose
    // name may not be on the disk is no copy, and its source stays: a copy
    // for the supplier goes again, and is taken away now so that it does not
    // arrive twice; a received one, which may have replaced its older
    // namesake, stays where it is.
    errno = 0;
    if (!to.folder.sync()) {
        const int e = errno;
        if (!isReceived) {
            QFile::remove(dst);
            to.folder.sync();
        }
        return fail(codeOfErrno(e, kWriteFault));
    }
    return true;
}

} // namespace

bool CopyOneFile(const QString& source, const QString& target, int* errorCode)
{
    return copyOne(source, target, errorCode, false);
}

bool ReceiveOneFile(const QString& source, const QString& target, int* errorCode)
{
    return copyOne(source, target, errorCode, true);
}

bool MoveOneFile(const QString& source, const QString& targetDir, int* errorCode)
{
    ErrorOut err(errorCode);
    auto fail = [&](int code) { return err.fail(code); };
    if (targetDir.isEmpty())
        return fail(kPathNotFound);
    const Place from(NativePath(source));
    if (const int refused = from.refusal())
        return fail(refused);
    const QString src = from.path();
    const QFileInfo si(src);
    const nofollow::Folder to(NativePath(targetDir));
    if (!to.isOpen())
        return fail(codeOfErrno(to.error(), kPathNotFound));
    // As a copy does: the file replaces its namesake whatever the letter
    // case, and never a file the program runs or loads.
    const QString dst = received::Target(to.path() + ExtractFileName(src));
    if (to.guarded() && to.isLink(ExtractFileName(dst)))
        return fail(kLinkRefused);
    if (si.isFile() && (received::IsProgramFile(src) || received::IsProgramFile(dst)))
        return fail(kAccessDenied);
    if (const int refused = refusedTransfer(si, QFileInfo(dst)))
        return fail(refused);
    // A folder that may not be written keeps its files, whoever runs us.
    if (!hasWriteBits(QFileInfo(si.absolutePath())))
        return fail(kAccessDenied);
    nofollow::Record(QStringLiteral("rename"), src, dst);
    std::error_code ec;
    if (const int e = faults::Injected(faults::Call::Rename, to.shownPath(dst)))
        ec = std::error_code(e, std::generic_category());
    else
        std::filesystem::rename(QFile::encodeName(src).toStdString(), QFile::encodeName(dst).toStdString(), ec);
    if (!ec) {
        received::DropNamesakes(dst);
        // Both names on the disk: the file in its new folder first. A move
        // whose names may not be on the disk does not count: the file goes
        // back where it was.
        if (to.sync() && from.folder.sync())
            return true;
        const int e = errno;
        std::filesystem::rename(QFile::encodeName(dst).toStdString(), QFile::encodeName(src).toStdString(), ec);
        to.sync();
        from.folder.sync();
        return fail(codeOfErrno(e, kWriteFault));
    }
    if (ec.value() != EXDEV)
        return fail(codeOfErrno(ec.value(), kAccessDenied));
    // Another file system: a checked copy, synced with its folder, then the
    // source goes; when it cannot, the copy goes instead.
    if (!CopyOneFile(src, dst, &err.code()))
        return false;
    errno = 0;
    if (!from.folder.remove(ExtractFileName(src))) {
        const int e = errno;
        QFile::remove(dst);
        to.sync();
        return fail(codeOfErrno(e, kAccessDenied));
    }
    if (!from.folder.sync()) {
        // the source's removal may not be on the disk: it comes back from
        // the copy, and the copy goes
        const int e = errno;
        int back = 0;
        if (CopyOneFile(dst, src, &back)) {
            QFile::remove(dst);
            to.sync();
        }
        return fail(codeOfErrno(e, kWriteFault));
    }
    return true;
}

QString FileErrorText(int errorCode)
{
    switch (errorCode) {
    case kFileNotFound: return QStringLiteral("файл не найден");
    // the words a failed write of the program's own files uses
    case kPathNotFound: return WriteErrorReason(ENOENT);
    case kAccessDenied: return WriteErrorReason(EACCES);
    case kCrcError: return QStringLiteral("копия не совпала с оригиналом");
    case kWriteFault: return WriteErrorReason(EIO);
    case kReadFault: return QStringLiteral("ошибка чтения");
    case kSharingViolation: return QStringLiteral("файл занят");
    case kDiskFull: return WriteErrorReason(ENOSPC);
    case kLinkRefused: return QStringLiteral("ссылка в папке поставщика пропущена");
    default: return QStringLiteral("ошибка #%1").arg(errorCode);
    }
}

bool DeleteOneFile(const QString& path, int* errorCode)
{
    ErrorOut err(errorCode);
    const Place place(NativePath(path));
    if (const int refused = place.refusal())
        return err.fail(refused);
    const QString found = FindLocalFileNoCase(LocalPath(place.folder.path() + place.name));
    if (found.isEmpty())
        return err.fail(kFileNotFound);
    if (received::IsProgramFile(found))
        return err.fail(kAccessDenied);
    errno = 0;
    if (!place.folder.remove(ExtractFileName(found)))
        return err.fail(codeOfErrno(errno, kAccessDenied));
    place.folder.sync();
    return true;
}

int CopyFilesByMask(const LocalPath& sourceFolder, const LocalPath& targetFolder, const QString& ext, bool move,
                    QStringList* failed)
{
    const QString& sourceDir = sourceFolder.Text();
    const QString& targetDir = targetFolder.Text();
    if (sourceDir.isEmpty() || targetDir.isEmpty())
        return 0;
    const auto fail = [failed](const QString& name, int code) {
        if (failed)
            *failed << QStringLiteral("%1 (%2)").arg(name, FileErrorText(code));
    };
    int count = 0;
    const nofollow::Folder from(sourceDir);
    QStringList moved;
    for (const QString& name : OrdinaryFiles(sourceFolder, QStringLiteral("*.") + ext)) {
        // each copy is synced with its folder before its source goes (a
        // copy whose folder did not reach the disk is none)
        int code = 0;
        if (!ReceiveOneFile(sourceDir + name, targetDir + name, &code)) {
            fail(name, code);
            continue;
        }
        if (!move) {
            ++count;
            continue;
        }
        errno = 0;
        if (!from.remove(name)) {
            fail(name, codeOfErrno(errno, kAccessDenied));
            continue;
        }
        moved << name;
    }
    // the sources' removal on the disk makes the moves
    if (!moved.isEmpty() && !from.sync()) {
        const int code = codeOfErrno(errno, kWriteFault);
        for (const QString& name : std::as_const(moved))
            fail(name, code);
        moved.clear();
    }
    return count + int(moved.size());
}

int CopyFileTo(const QString& path, const QString& targetDir, bool move)
{
    if (path.isEmpty() || targetDir.isEmpty())
        return 0;
    const Place place(NativePath(path));
    const QString from = place.path();
    if (!CopyOneFile(from, targetDir + ExtractFileName(from)))
        return 0;
    if (move)
        DeleteOneFile(from);
    return 1;
}

int DeleteFilesByMask(const LocalPath& folderPath, const QString& ext, QStringList* failed)
{
    const QString& dir = folderPath.Text();
    if (dir.isEmpty())
        return 0;
    QStringList deleted;
    const nofollow::Folder folder(dir);
    for (const QString& name : OrdinaryFiles(folderPath, QStringLiteral("*.") + ext)) {
        if (received::IsProgramFile(dir + name))
            continue;
        errno = 0;
        if (folder.remove(name))
            deleted << name;
        else if (failed)
            *failed << QStringLiteral("%1 (%2)").arg(name, FileErrorText(codeOfErrno(errno, kAccessDenied)));
    }
    if (!deleted.isEmpty() && !folder.sync()) {
        const QString reason = FileErrorText(codeOfErrno(errno, kWriteFault));
        for (const QString& name : std::as_const(deleted))
            if (failed)
                *failed << QStringLiteral("%1 (%2)").arg(name, reason);
        deleted.clear();
    }
    return int(deleted.size());
}

qint64 GetFileSizeOf(const LocalPath& local)
{
    const QString& path = local.Text();
    if (path.isEmpty())
        return -1;
    const QString native = QFileInfo(path).absoluteFilePath();
    const QString name = ExtractFileName(native);
    if (hasWildcards(name)) {
        const QString dir = ExtractFilePath(native);
        const QStringList found = ListFiles(LocalPath(dir), name);
        return found.isEmpty() ? -1 : QFileInfo(QDir(dir).filePath(found.first())).size();
    }
    const QString found = FindLocalFileNoCase(LocalPath(native));
    if (!found.isEmpty())
        return QFileInfo(found).size();
    return QFileInfo(native).isDir() ? 0 : -1;
}

qint64 FileAge(const QString& path)
{
    const QString found = FindFileNoCase(path);
    return found.isEmpty() ? 0 : QFileInfo(found).lastModified().toSecsSinceEpoch();
}

namespace {

// Why an archive could not be unpacked, in the words the program uses for a
// file that cannot be written.
QString unpackFailureReason(const archives::Outcome& o, const QString& archive, const QString& targetDir)
{
    if (o.result == archives::Result::Refused)
        return QStringLiteral("архив содержит недопустимые имена файлов");
    {
        QFile f(archive);
        if (!f.open(QIODevice::ReadOnly))
            return errno == ENOENT ? QStringLiteral("файл не найден") : WriteErrorReason(errno);
    }
    if (const int refused = WriteRefusal(JoinPath(targetDir, QStringLiteral("x"))))
        return WriteErrorReason(refused);
    struct statvfs vfs;
    if (::statvfs(QFile::encodeName(targetDir).constData(), &vfs) == 0
        && qint64(vfs.f_bavail) * qint64(vfs.f_frsize) < archives::kFreeRoomMargin)
        return WriteErrorReason(ENOSPC);
    // the reason as the placing of the files gave it
    for (const int e : {ENOSPC, EACCES, ENOENT, EIO})
        if (o.detail.contains(WriteErrorReason(e)))
            return WriteErrorReason(e);
    if (o.detail.endsWith(QLatin1String(" is a folder")))
        return WriteErrorReason(EISDIR);
    for (const int e : {ENOSPC, EDQUOT, EFBIG, EACCES, EPERM, EROFS})
        if (o.detail.contains(qt_error_string(e), Qt::CaseInsensitive))
            return WriteErrorReason(e);
    return QStringLiteral("архив повреждён");
}

} // namespace

TOutcome UnpackArchive(const LocalPath& archivePath, const LocalPath& targetFolder, TUnpackRun* run)
{
    const QString& archive = archivePath.Text();
    const QString& targetDir = targetFolder.Text();
    const QString ext = ExtractFileExt(archive).toUpper();
    const bool zip = ext == QLatin1String(".ZIP");
    if (!zip && ext != QLatin1String(".RAR"))
        return TOutcome::Failure();
    // Both folders are reached through their open descriptors: in the
    // supplier's folder no link on the way leads out of it, then or later.
    const nofollow::Folder from(folderPart(archive));
    const nofollow::Folder target(targetDir);
    const QString name = ExtractFileName(archive);
    auto shown = [&](const QString& found) {
        const QString text = from.shown() + found;
        return ExtractFilePath(archive).isEmpty() && text.startsWith(QLatin1String("./")) ? text.mid(2) : text;
    };
    const auto linkRefused = [&] {
        return TNotice::Simple(from.shown() + name, QStringLiteral("Невозможно распаковать файл %1: %2.")
                                                         .arg(from.shown() + name, FileErrorText(kLinkRefused)));
    };
    for (const nofollow::Folder* f : {&from, &target})
        if (!f->isOpen() && f->error() == ELOOP)
            return linkRefused();
    QStringList found;
    if (hasWildcards(name))
        found = from.files(name);
    else if (from.isForeignLink(name))
        return linkRefused();
    else
        found << ExtractFileName(existingOrLocal(from.path() + name));
    const QString targetPath = target.isOpen() ? target.path() : targetDir;
    archives::Context context;
    if (run) {
        context.names = run->Names;
        context.progress = run->Progress;
    }
    TOutcome result;
    for (const QString& file : std::as_const(found)) {
        // A link in the supplier's folder is read where it leads, below it.
        QString a = from.path() + file;
        int linked = -1;
        if (from.guarded() && from.isLink(file)) {
            linked = from.openRead(file);
            if (linked < 0)
                return linkRefused();
            a = QStringLiteral("/proc/%1/fd/%2").arg(qint64(::getpid())).arg(linked);
        }
        const archives::Outcome o =
            zip ? archives::UnpackZip(a, targetPath, context) : archives::UnpackWithUnar(a, targetPath, context);
        if (linked >= 0)
            ::close(linked);
        const QString text = shown(file);
        const auto cannotUnpack = [&](const QString& reason) {
            result.Add(
                TNotice::Simple(text, QStringLiteral("Невозможно распаковать файл %1: %2.").arg(text, reason)));
        };
        switch (o.result) {
        case archives::Result::Ok:
            break;
        case archives::Result::NotStarted:
            result.Add(TNotice::Simple(text, LaunchErrorText(o.code, o.command)));
            return result;
        case archives::Result::Failed:
            if (o.syncError) {
                cannotUnpack(WriteErrorReason(o.syncError));
                break;
            }
            [[fallthrough]];
        case archives::Result::Refused:
            result.Add(TNotice::Simple(
                text,
                QStringLiteral("Невозможно открыть файл %1: %2.").arg(text, unpackFailureReason(o, a, targetPath))));
            break;
        case archives::Result::Unsized:
            cannotUnpack(QStringLiteral("размеры файлов в архиве не указаны или недопустимы"));
            break;
        case archives::Result::TooLarge:
            cannotUnpack(!o.code ? QStringLiteral("распакованные файлы недопустимо велики")
                         : o.available < 0 ? WriteErrorReason(ENOSPC)
                                           : QStringLiteral("недостаточно места на диске (нужно %1, свободно %2)")
                                                 .arg(sizeText(o.needed), sizeText(o.available)));
            break;
        case archives::Result::Cancelled:
            // the user stopped it: nothing changed, nothing to tell
            result.Add(TOutcome::Failure());
            return result;
        }
        if (run)
            for (const archives::LeftOut& left : o.leftOut)
                run->LeftOut << QStringLiteral("%1\\%2 (совпадает по имени с уже полученным файлом %3)")
                                    .arg(ExtractFileName(text), windowsPath(left.member), windowsPath(left.takenBy));
    }
    return result;
}

namespace {

// The packer that fits an archive's extension and its options; false for
// another extension.
bool packerFor(const QString& archive, QString& program, QStringList& options)
{
    const QString ext = ExtractFileExt(archive).toUpper();
    if (ext == QLatin1String(".ZIP")) {
        program = QStringLiteral("zip");
        options = {QStringLiteral("-j"), QStringLiteral("-q")};
    } else if (ext == QLatin1String(".RAR")) {
        program = QStringLiteral("rar");
        options = {QStringLiteral("a"), QStringLiteral("-ep")};
    } else {
        return false;
    }
    return true;
}

} // namespace

bool PackerInstalled(const QString& archive)
{
    QString program;
    QStringList options;
    return packerFor(archive, program, options) && !ResolveProgram(program).isEmpty();
}

TOutcome PackFiles(const LocalPath& archivePath, const QStringList& files)
{
    const QString& archive = archivePath.Text();
    QString program;
    QStringList options;
    if (!packerFor(archive, program, options))
        return TOutcome::Failure();
    if (files.isEmpty())
        return TOutcome::Failure();

    // The message shows the names as given; the packer gets full paths, so
    // that no name can be taken for an option.
    const QString shown = archives::CommandLineText(program, options + QStringList{archive} + files);
    const auto failed = [&](int code) { return TNotice::Simple(archive, LaunchErrorText(code, shown)); };
    if (ResolveProgram(program).isEmpty())
        return failed(kFileNotFound);
    const QFileInfo ai(archive);
    if (!QFileInfo(ai.absolutePath()).isDir())
        return failed(kPathNotFound);
    // The packer works on a copy, in a hidden folder of the archive's, that
    // replaces the archive only when it succeeded; the copy keeps the
    // archive's name, so that the packer adds no extension.
    QTemporaryDir workDir(TempTemplate(ai.absolutePath(), ai.fileName()));
    if (!workDir.isValid())
        return failed(kAccessDenied);
    const QString work = JoinPath(workDir.path(), ai.fileName());
    int err = 0;
    if (ai.exists() && !CopyOneFile(ai.absoluteFilePath(), work, &err))
        return failed(err ? err : kAccessDenied);
    QStringList args = options;
    args << work;
    for (const QString& f : files)
        args << QFileInfo(existingOrLocal(f)).absoluteFilePath();
    const archives::Outcome o = archives::RunPacker(program, args);
    if (o.result != archives::Result::Ok)
        return failed(o.code);
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(work).toStdString(),
                            QFile::encodeName(ai.absoluteFilePath()).toStdString(), ec);
    if (ec)
        return failed(codeOfErrno(ec.value(), kAccessDenied));
    return TOutcome();
}

int ScanDottedNumbers(const QString& text, int* values, int count)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    int read = 0;
    while (read < count) {
        if (read > 0) {
            if (i >= n || text.at(i) != QLatin1Char('.'))
                break;
            ++i;
        }
        while (i < n && text.at(i).isSpace())
            ++i;
        bool negative = false;
        if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
            negative = text.at(i) == QLatin1Char('-');
            ++i;
        }
        const qsizetype start = i;
        qint64 v = 0;
        while (i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
            if (v < 0x7fffffffLL)
                v = v * 10 + (text.at(i).unicode() - '0');
            ++i;
        }
        if (i == start)
            break;
        values[read++] = int(negative ? -v : v);
    }
    return read;
}

int VersionNumberOf(const QString& text)
{
    int v[4] = {0, 0, 0, 0};
    if (ScanDottedNumbers(text, v, 4) != 4)
        return 0;
    return v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
}

int GetProgramVersion(QString& text)
{
    text = ProgramVersionText();
    return VersionNumberOf(text);
}

int DayOfYear(const QDate& date)
{
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = date.year();
    const int month = date.month();
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int days = date.day();
    for (int m = 1; m < month; ++m)
        days += kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0);
    return days;
}
