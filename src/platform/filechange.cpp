#include "filechange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kChangeSuffix = QStringLiteral(".chg");
const QString kTempSuffix = QStringLiteral(".tmp");
// In a change's work folder: the journal while the change is being made,
// and the same file under the second name while it is being put back.
const QString kJournal = QStringLiteral("journal");
const QString kRollback = QStringLiteral("rollback");
// Longest part of a file name a temporary name takes over.
constexpr qsizetype kHintRoom = 100;

int g_stopAfter = -1;
bool g_stopped = false;

// False when the test hook stops the change before this step.
bool nextStep()
{
    if (g_stopAfter < 0)
        return true;
    if (g_stopAfter == 0) {
        g_stopped = true;
        return false;
    }
    --g_stopAfter;
    return true;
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

void syncFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool hasWriteBits(const QFileInfo& fi)
{
    return fi.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

// A path below `base` from the journal: plain relative names only.
bool isConfined(const QString& rel)
{
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : rel.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

QString relativeTo(const QString& base, const QString& path)
{
    return path.startsWith(base + QLatin1Char('/')) ? path.mid(base.size() + 1) : QString();
}

QString asideName(qsizetype i)
{
    return QStringLiteral("o%1").arg(i);
}

// A change as its journal records it: paths relative to the folder, staged
// files relative to the work folder ("" for a removal).
struct Journal {
    struct Item {
        QString target;
        QString staged;
    };
    QList<Item> items;
    QStringList folders;

    QByteArray bytes() const
    {
        QJsonArray files;
        for (const Item& i : items)
            files.append(QJsonObject{{QStringLiteral("target"), i.target}, {QStringLiteral("staged"), i.staged}});
        return QJsonDocument(QJsonObject{{QStringLiteral("files"), files},
                                         {QStringLiteral("folders"), QJsonArray::fromStringList(folders)}})
            .toJson(QJsonDocument::Compact);
    }

    bool read(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QJsonObject top = QJsonDocument::fromJson(f.readAll()).object();
        for (const QJsonValue v : top.value(QStringLiteral("files")).toArray()) {
            const QJsonObject o = v.toObject();
            Item i{o.value(QStringLiteral("target")).toString(), o.value(QStringLiteral("staged")).toString()};
            if (!isConfined(i.target) || (!i.staged.isEmpty() && !isConfined(i.staged)))
                return false;
            items << i;
        }
        for (const QJsonValue v : top.value(QStringLiteral("folders")).toArray()) {
            if (!isConfined(v.toString()))
                return false;
            folders << v.toString();
        }
        return true;
    }
};

// Puts back what a change did: each old file returns from the work folder,
// each new file goes back to where it was staged, the folders it made go
// when empty. Put back again after a kill on the way, it does the same; a
// new file only leaves a place that its staged copy came from. False when
// the test hook stopped it, or when a file could not return.
bool rollBack(const QString& folder, const QString& work, const Journal& j)
{
    bool whole = true;
    for (qsizetype i = j.items.size() - 1; i >= 0; --i) {
        if (!nextStep())
            return false;
        const Journal::Item& item = j.items[i];
        const QString target = JoinPath(folder, item.target);
        const QString aside = JoinPath(work, asideName(i));
        const QString staged = item.staged.isEmpty() ? QString() : JoinPath(work, item.staged);
        if (!staged.isEmpty() && !present(staged) && present(target) && !renamePath(target, staged))
            whole = false;
        if (present(aside) && !renamePath(aside, target))
            whole = false;
    }
    for (qsizetype i = j.folders.size() - 1; i >= 0; --i)
        QDir().rmdir(JoinPath(folder, j.folders[i]));
    syncFolder(folder);
    return whole;
}

// Completes a change whose journal was written, the way Commit makes it:
// each old file is set aside, then the new one takes its place. False, at
// the first file that cannot, when the change cannot be completed.
bool rollForward(const QString& folder, const QString& work, const Journal& j)
{
    for (const QString& f : j.folders)
        if (!isRealDir(JoinPath(folder, f)))
            QDir().mkpath(JoinPath(folder, f));
    for (qsizetype i = 0; i < j.items.size(); ++i) {
        const Journal::Item& item = j.items[i];
        const QString target = JoinPath(folder, item.target);
        const QString aside = JoinPath(work, asideName(i));
        const QString staged = item.staged.isEmpty() ? QString() : JoinPath(work, item.staged);
        if (!staged.isEmpty() && !present(staged))
            continue; // in its place already
        if (present(target) && !present(aside) && (isRealDir(target) || !renamePath(target, aside)))
            return false;
        if (!staged.isEmpty() && !renamePath(staged, target))
            return false;
    }
    syncFolder(folder);
    return true;
}

void removeWork(const QString& work)
{
    QFile::remove(JoinPath(work, kJournal));
    QFile::remove(JoinPath(work, kRollback));
    QDir(work).removeRecursively();
}

void recoverWork(const QString& folder, const QString& work)
{
    Journal j;
    const QString journal = JoinPath(work, kJournal);
    const QString rollback = JoinPath(work, kRollback);
    if (present(journal)) {
        if (!j.read(journal))
            return;
        // a change that cannot be completed is put back
        if (!rollForward(folder, work, j)) {
            if (!renamePath(journal, rollback))
                return;
            syncFolder(work);
            if (!rollBack(folder, work, j))
                return;
        }
    } else if (present(rollback)) {
        if (!j.read(rollback) || !rollBack(folder, work, j))
            return;
    }
    // without a journal nothing outside the work folder was touched
    removeWork(work);
}

QStringList tempEntries(const QString& folder)
{
    QStringList out;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (IsTempName(name))
            out << name;
    return out;
}

} // namespace

bool IsTempName(const QString& name)
{
    return name.startsWith(QLatin1String(kTempPrefix));
}

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return QStringLiteral("./") + name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString TempTemplate(const QString& folder, const QString& hint)
{
    // the last run of six X is the one that is replaced
    QString name = QLatin1String(kTempPrefix);
    if (!hint.isEmpty())
        name += hint.left(kHintRoom) + QLatin1Char('-');
    return JoinPath(folder, name + QStringLiteral("XXXXXX") + kTempSuffix);
}

QString WriteErrorReason(int err, const QString& system)
{
    switch (err) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return QStringLiteral("недостаточно места на диске");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return QStringLiteral("нет доступа");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("папка не найдена");
    default: return system.isEmpty() ? qt_error_string(err) : system;
    }
}

QString WriteErrorText(const QString& path, int err, const QString& system)
{
    return QStringLiteral("Невозможно записать файл %1: %2").arg(path, WriteErrorReason(err, system));
}

int WriteRefusal(const QString& path)
{
    const QFileInfo fi(path);
    const QFileInfo dir(fi.absolutePath());
    if (!dir.exists())
        return ENOENT;
    if (!dir.isDir())
        return ENOTDIR;
    if (!hasWriteBits(dir))
        return EACCES;
    if (fi.exists() && !fi.isFile())
        return EISDIR;
    if (fi.exists() && !hasWriteBits(fi))
        return EACCES;
    return 0;
}

bool SyncFile(int fd)
{
    int rc;
    do
        rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// ---- TFolderChange ---------------------------------------------------------------

TFolderChange::TFolderChange(const QString& folder) : m_folder(absolutePlain(folder))
{
    RecoverFolder(m_folder);
}

TFolderChange::~TFolderChange()
{
    if (!m_abandoned && !m_work.isEmpty())
        removeWork(m_work);
}

bool TFolderChange::Open(int* err)
{
    if (!m_work.isEmpty())
        return true;
    if (m_abandoned || !nextStep()) {
        m_abandoned = true;
        if (err)
            *err = EINTR;
        return false;
    }
    errno = 0;
    QTemporaryDir dir(JoinPath(m_folder, QLatin1String(kTempPrefix) + QStringLiteral("XXXXXX") + kChangeSuffix));
    if (!dir.isValid()) {
        if (err)
            *err = errno ? errno : EACCES;
        return false;
    }
    dir.setAutoRemove(false);
    m_work = dir.path();
    return true;
}

QString TFolderChange::StagingFolder() const
{
    return m_work.isEmpty() ? QString() : JoinPath(m_work, QStringLiteral("new"));
}

QString TFolderChange::shownFile() const
{
    return m_entries.isEmpty() ? m_folder : m_entries.first().shown;
}

bool TFolderChange::fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool TFolderChange::Write(const QString& target, const QByteArray& bytes, QString* error, int mode)
{
    const QString shown = target;
    // a file in a folder the change makes has nothing against it yet
    const QString abs = absolutePlain(target);
    if (!m_folders.contains(QFileInfo(abs).absolutePath()))
        if (const int refused = WriteRefusal(abs))
            return fail(error, WriteErrorText(shown, refused));
    int err = 0;
    if (!Open(&err))
        return fail(error, m_abandoned ? QString() : WriteErrorText(shown, err));
    if (!nextStep()) {
        m_abandoned = true;
        return fail(error, QString());
    }
    const QString staged = JoinPath(m_work, QStringLiteral("n%1").arg(m_entries.size()));
    const int fd = ::open(encoded(staged).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(error, WriteErrorText(shown, errno));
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
    ok = ok && SyncFile(fd);
    const int writeErr = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        const int e = writeErr ? writeErr : errno;
        QFile::remove(staged);
        return fail(error, WriteErrorText(shown, e));
    }
    m_entries << Entry{abs, staged, true, shown};
    return true;
}

void TFolderChange::Place(const QString& staged, const QString& target)
{
    m_entries << Entry{absolutePlain(target), absolutePlain(staged), false, target};
}

void TFolderChange::Remove(const QString& target)
{
    m_entries << Entry{absolutePlain(target), QString(), true, target};
}

void TFolderChange::MakeFolder(const QString& folder)
{
    m_folders << absolutePlain(folder);
}

bool TFolderChange::Commit(QString* error)
{
    if (m_abandoned)
        return fail(error, QString());
    int err = 0;
    if (!Open(&err))
        return fail(error, m_abandoned ? QString() : WriteErrorText(shownFile(), err));
    const auto stopped = [&] {
        m_abandoned = true;
        return fail(error, QString());
    };

    Journal j;
    for (const Entry& e : std::as_const(m_entries)) {
        Journal::Item item{relativeTo(m_folder, e.target), e.staged.isEmpty() ? QString() : relativeTo(m_work, e.staged)};
        if (!isConfined(item.target) || (!e.staged.isEmpty() && !isConfined(item.staged)))
            return fail(error, WriteErrorText(e.target, EACCES));
        j.items << item;
    }
    for (const QString& f : std::as_const(m_folders)) {
        const QString rel = relativeTo(m_folder, f);
        if (!isConfined(rel))
            return fail(error, WriteErrorText(f, EACCES));
        j.folders << rel;
    }

    // The files made in the staging folder must be on the disk before the
    // journal names them.
    for (const Entry& e : std::as_const(m_entries)) {
        if (e.staged.isEmpty() || e.synced)
            continue;
        const int fd = ::open(encoded(e.staged).constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        const int syncErr = errno;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            return fail(error, WriteErrorText(e.target, syncErr));
        syncFolder(QFileInfo(e.staged).absolutePath());
    }

    // The journal: from here on the change counts as made.
    if (!nextStep())
        return stopped();
    {
        const QString part = JoinPath(m_work, kJournal + kTempSuffix);
        QFile f(part);
        errno = 0;
        const QByteArray bytes = j.bytes();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !SyncFile(f.handle())) {
            const int e = errno;
            f.close();
            QFile::remove(part);
            return fail(error, WriteErrorText(shownFile(), e ? e : EIO));
        }
        f.close();
        if (!nextStep())
            return stopped();
        if (!renamePath(part, JoinPath(m_work, kJournal)))
            return fail(error, WriteErrorText(shownFile(), errno));
        syncFolder(m_work);
    }

    // A rename refused puts everything back.
    const auto undo = [&](const QString& path, int e) {
        renamePath(JoinPath(m_work, kJournal), JoinPath(m_work, kRollback));
        syncFolder(m_work);
        if (!rollBack(m_folder, m_work, j)) {
            // stopped by the test hook, or a file could not return: the
            // next start puts back the rest
            m_abandoned = true;
            return fail(error, g_stopped ? QString() : WriteErrorText(path, e));
        }
        removeWork(m_work);
        m_work.clear();
        return fail(error, WriteErrorText(path, e));
    };
    for (const QString& f : std::as_const(m_folders)) {
        if (!nextStep())
            return stopped();
        if (!QDir().mkdir(f) && !isRealDir(f))
            return undo(f, present(f) ? ENOTDIR : errno);
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (present(e.target)) {
            if (!nextStep())
                return stopped();
            if (isRealDir(e.target))
                return undo(e.target, EISDIR);
            if (!renamePath(e.target, JoinPath(m_work, asideName(i))))
                return undo(e.target, errno);
        }
        if (e.staged.isEmpty())
            continue;
        if (!nextStep())
            return stopped();
        if (!renamePath(e.staged, e.target))
            return undo(e.target, errno);
    }
    QStringList synced;
    for (const Entry& e : std::as_const(m_entries)) {
        const QString dir = QFileInfo(e.target).absolutePath();
        if (!synced.contains(dir)) {
            syncFolder(dir);
            synced << dir;
        }
    }

    // Made: the journal goes first, then what was set aside.
    if (!nextStep())
        return stopped();
    QFile::remove(JoinPath(m_work, kJournal));
    syncFolder(m_work);
    if (!nextStep())
        return stopped();
    removeWork(m_work);
    m_work.clear();
    return true;
}

// ---- recovery and sweeping ------------------------------------------------------------

void RecoverFolder(const QString& folder)
{
    const QString abs = absolutePlain(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString& name : tempEntries(abs)) {
        const QString path = JoinPath(abs, name);
        if (name.endsWith(kChangeSuffix) && isRealDir(path))
            recoverWork(abs, path);
    }
}

void SweepFolder(const QString& folder)
{
    if (!isRealDir(folder.isEmpty() ? QStringLiteral(".") : folder))
        return;
    RecoverFolder(folder);
    const QString abs = absolutePlain(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString& name : tempEntries(abs)) {
        const QString path = JoinPath(abs, name);
        // a change that could not be completed nor put back keeps its files
        // for the next start
        if (name.endsWith(kChangeSuffix) && isRealDir(path)
            && (present(JoinPath(path, kJournal)) || present(JoinPath(path, kRollback))))
            continue;
        if (isRealDir(path))
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

void RemoveTempsFor(const QString& folder, const QString& name)
{
    // ours, and the hidden "." + name + "." + six characters that earlier
    // versions made
    const QString head = QLatin1String(kTempPrefix) + name.left(kHintRoom) + QLatin1Char('-');
    const qsizetype length = head.size() + 6 + kTempSuffix.size();
    const QString oldHead = QLatin1Char('.') + name + QLatin1Char('.');
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const bool ours =
            entry.size() == length && entry.startsWith(head, Qt::CaseInsensitive) && entry.endsWith(kTempSuffix);
        const bool earlier = entry.size() == oldHead.size() + 6 && entry.startsWith(oldHead, Qt::CaseInsensitive);
        if (ours || earlier) {
            const QString path = JoinPath(folder, entry);
            if (!isRealDir(path))
                QFile::remove(path);
        }
    }
}

namespace filechange::testing {

void StopAfter(int steps)
{
    g_stopAfter = steps;
    g_stopped = false;
}

bool Stopped()
{
    return g_stopped;
}

} // namespace filechange::testing
