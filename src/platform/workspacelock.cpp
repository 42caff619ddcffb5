#include "workspacelock.h"

#include <QDir>
#include <QFile>
#include <QHash>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QThread>

#include "platform/faults.h"

#include <csignal>

namespace workspacelock {

const QString FileName = QStringLiteral("pelmar.~lk");

namespace {

// The folders this process holds; their lock files stay open until the
// process ends.
QHash<QString, bool>& held()
{
    static QHash<QString, bool> folders;
    return folders;
}

} // namespace

Result Acquire(const QString& folder)
{
    const QString dir = QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath();
    if (held().contains(dir))
        return Result::Taken;
    const QString path = QDir(dir).filePath(FileName);
#ifdef Q_OS_WIN
    // A file opened without sharing cannot be opened again until its handle
    // closes, which the system does when the process ends.
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                           GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
            return Result::Busy;
        return Result::Failed;
    }
#else
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Result::Failed;
    // flock belongs to the open file: another open of the file, in this
    // process or another, cannot take it while this one is open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        return code == EWOULDBLOCK ? Result::Busy : Result::Failed;
    }
#endif
    held().insert(dir, true);
    return Result::Taken;
}

namespace {

// ---- who made a lock ---------------------------------------------------------------

QByteArray firstLine(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readLine(256).trimmed();
}

// A process as the system shows it: when it started, in clock ticks since
// the boot (0 when unknown), and whether it has ended but is not yet
// collected by its parent.
struct ProcessState {
    quint64 start = 0;
    bool ended = false;
};

ProcessState stateOf(qint64 pid)
{
    ProcessState state;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return state;
    const QByteArray stat = f.read(4096);
    // the fields after the program's name, which may hold anything
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return state;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // the 3rd field of the line, its state, and the 22nd
    state.ended = !fields.isEmpty() && (fields[0] == "Z" || fields[0] == "X");
    state.start = fields.size() > 19 ? fields[19].toULongLong() : 0;
    return state;
}

} // namespace

TOwner TOwner::Self()
{
    // taken again in a forked process, whose number is its own
    static TOwner self;
    const qint64 pid = qint64(::getpid());
    if (self.Pid != pid) {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        self.Host = QString::fromLocal8Bit(host);
        self.Machine = QString::fromLatin1(firstLine("/etc/machine-id"));
        self.Boot = QString::fromLatin1(firstLine("/proc/sys/kernel/random/boot_id"));
        self.Pid = pid;
        self.Start = stateOf(pid).start;
    }
    return self;
}

QByteArray TOwner::Bytes() const
{
    return "host=" + Host.toUtf8() + "\nmachine=" + Machine.toUtf8() + "\nboot=" + Boot.toUtf8()
           + "\npid=" + QByteArray::number(Pid) + "\nstart=" + QByteArray::number(Start) + "\n";
}

bool TOwner::Parse(const QByteArray& bytes, TOwner& out)
{
    out = TOwner();
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "host")
            out.Host = QString::fromUtf8(value);
        else if (key == "machine")
            out.Machine = QString::fromUtf8(value);
        else if (key == "boot")
            out.Boot = QString::fromUtf8(value);
        else if (key == "pid")
            out.Pid = value.toLongLong();
        else if (key == "start")
            out.Start = value.toULongLong();
    }
    return !out.Host.isEmpty() && out.Pid > 0;
}

TOwner::State TOwner::Judge() const
{
    const TOwner self = Self();
    if (Host != self.Host || (!Machine.isEmpty() && !self.Machine.isEmpty() && Machine != self.Machine))
        return State::Elsewhere;
    // the computer was started again since
    if (!Boot.isEmpty() && !self.Boot.isEmpty() && Boot != self.Boot)
        return State::Gone;
    if (::kill(pid_t(Pid), 0) != 0 && errno == ESRCH)
        return State::Gone;
    // the number is in use: by the same process unless it started at
    // another moment or has ended
    const ProcessState now = stateOf(Pid);
    if (now.ended || (Start != 0 && now.start != 0 && now.start != Start))
        return State::Gone;
    return State::Running;
}

QString TOwner::Text() const
{
    return QStringLiteral("компьютер %1, процесс %2").arg(Host).arg(Pid);
}

const QString LockFolderName = QStringLiteral(".~pelmar-lock");

namespace {

TFolderWaiter* g_waiter = nullptr;

} // namespace

void SetFolderWaiter(TFolderWaiter* waiter)
{
    g_waiter = waiter;
}

TFolderWaiter* FolderWaiter()
{
    return g_waiter;
}

namespace {

// ---- the lock folder -------------------------------------------------------------------

const QByteArray kOwnerFile = "owner";

// The owner file's bytes of the lock folder in `dir`; empty when there is
// none or it cannot be read.
QByteArray lockOwnerBytes(int dir)
{
    const int lock = ::openat(dir, QFile::encodeName(LockFolderName).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0)
        return QByteArray();
    const int fd = ::openat(lock, kOwnerFile.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(lock);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes(4096, '\0');
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    bytes.resize(n > 0 ? qsizetype(n) : 0);
    return bytes;
}

// Removes the lock folder in `dir`: its owner file, then the folder. A lock
// folder another program made in its place meanwhile holds its own owner
// and stays.
void removeLockFolder(int dir)
{
    const QByteArray name = QFile::encodeName(LockFolderName);
    const int lock = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0)
        return;
    ::unlinkat(lock, kOwnerFile.constData(), 0);
    ::close(lock);
    ::unlinkat(dir, name.constData(), AT_REMOVEDIR);
}

// A name for a lock folder in the making, new in the folder.
QByteArray preparedName(int n)
{
    return QFile::encodeName(LockFolderName + QStringLiteral("-%1-%2.tmp").arg(qint64(::getpid())).arg(n));
}

// Takes the lock of a program of this computer that no longer runs away,
// as it was judged (`judged`, its owner file). Two programs of this
// computer that judge one lock at once take turns through a lock of the
// computer's own, so that neither removes the lock the other made since.
void takeOverStale(int dir, const QByteArray& judged)
{
    const QByteArray turn = QFile::encodeName(QDir::tempPath() + QStringLiteral("/.pelmar-lock-takeover"));
    int fd = ::open(turn.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(turn.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::fchmod(fd, 0666);
    }
    // held for an instant by whoever holds it; one that keeps it (another
    // user's) is not waited for long
    bool turnTaken = false;
    for (int i = 0; fd >= 0 && i < 100 && !turnTaken; ++i) {
        turnTaken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!turnTaken)
            QThread::msleep(10);
    }
    if (lockOwnerBytes(dir) == judged)
        removeLockFolder(dir);
    if (fd >= 0)
        ::close(fd);
}

enum class Attempt { Taken, Busy, CountsHeld };

// One try for the lock folder in `dir`.
Attempt tryLockFolder(int dir)
{
    const QByteArray lockName = QFile::encodeName(LockFolderName);
    const QByteArray owner = TOwner::Self().Bytes();
    for (int n = 0; n < 8; ++n) {
        // made whole under a name of its own, then named: a lock folder is
        // never without its owner
        const QByteArray prep = preparedName(n);
        if (::mkdirat(dir, prep.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return Attempt::CountsHeld;
        }
        bool made = false;
        const int p = ::openat(dir, prep.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (p >= 0) {
            const int fd = ::openat(p, kOwnerFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            made = fd >= 0 && ::write(fd, owner.constData(), size_t(owner.size())) == ssize_t(owner.size())
                   && ::fsync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            ::close(p);
        }
        if (made && ::renameat(dir, prep.constData(), dir, lockName.constData()) == 0)
            return Attempt::Taken;
        const int e = errno;
        // the folder in the making goes
        const int q = ::openat(dir, prep.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (q >= 0) {
            ::unlinkat(q, kOwnerFile.constData(), 0);
            ::close(q);
        }
        ::unlinkat(dir, prep.constData(), AT_REMOVEDIR);
        if (!made)
            return Attempt::CountsHeld;
        if (e == ENOENT)
            continue; // taken away meanwhile by a sweep: made again
        if (e != EEXIST && e != ENOTEMPTY && e != ENOTDIR && e != EISDIR)
            return Attempt::CountsHeld;
        const QByteArray held = lockOwnerBytes(dir);
        TOwner holder;
        if (!TOwner::Parse(held, holder) || holder.Judge() != TOwner::State::Gone)
            return Attempt::Busy;
        takeOverStale(dir, held);
    }
    return Attempt::Busy;
}

struct FolderHold {
    int fd;
    int count;
    bool system;
};

// The folders whose change locks this process holds, by device and inode.
QHash<QString, FolderHold>& folderHolds()
{
    static QHash<QString, FolderHold> holds;
    return holds;
}

} // namespace

TFolderLock::TFolderLock(const QString& folder, int waitMs)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    Q_UNUSED(waitMs);
    m_held = true;
#else
    const QString shown = folder.isEmpty() ? QStringLiteral(".") : folder;
    const int fd = ::open(QFile::encodeName(shown).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        m_error = errno;
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_key = QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
    auto it = folderHolds().find(m_key);
    if (it != folderHolds().end()) {
        ++it->count;
        ::close(fd);
        m_held = true;
        m_system = it->system;
        return;
    }
    TFolderWaiter* const waiter = waitMs > 0 ? g_waiter : nullptr;
    bool told = false;
    Attempt got = Attempt::Busy;
    for (int waited = 0;;) {
        int rc = -1;
        int code = faults::Injected(faults::Call::FolderLock, shown);
        if (!code) {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
            code = rc == 0 ? 0 : errno;
        }
        if (code == EINTR)
            continue;
        if (rc == 0) {
            got = Attempt::Taken;
            m_system = true;
            break;
        }
        // a file system without such locks: the lock folder
        got = code == EWOULDBLOCK ? Attempt::Busy : tryLockFolder(fd);
        if (got != Attempt::Busy)
            break;
        if (waiter) {
            told = true;
            if (!waiter->Waiting(shown))
                break;
        } else {
            if (waited >= waitMs)
                break;
            QThread::msleep(10);
            waited += 10;
        }
    }
    if (told)
        waiter->WaitOver();
    if (got == Attempt::Busy) {
        ::close(fd);
        m_error = EWOULDBLOCK;
        m_key.clear();
        return;
    }
    m_held = true;
    if (got == Attempt::CountsHeld) {
        ::close(fd);
        m_key.clear();
        return;
    }
    folderHolds().insert(m_key, FolderHold{fd, 1, m_system});
#endif
}

TFolderLock::~TFolderLock()
{
#ifndef Q_OS_WIN
    if (m_key.isEmpty())
        return;
    auto it = folderHolds().find(m_key);
    if (it == folderHolds().end())
        return;
    if (--it->count == 0) {
        // a lock folder goes when it is still this program's
        if (!it->system && lockOwnerBytes(it->fd) == TOwner::Self().Bytes())
            removeLockFolder(it->fd);
        ::close(it->fd);
        folderHolds().erase(it);
    }
#endif
}

} // namespace workspacelock
