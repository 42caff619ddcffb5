/*
 * Keeps the one send under way in g_active and judges its orders' files. The constructor takes the
 * order folder's lock and notes each chosen file's Identity. Finish compares the file with that
 * note before moving it into the sent orders. Notes are keyed by the path passed through
 * NativePath and nofollow::Clean, so paths that clean to one key are noted once.
 */
#include "ordersend.h"

#include "exchange/loadfiles.h"
#include "orders/orderfile.h"
#include "platform/filehelpers.h"
#include "platform/killpoint.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "platform/workspacelock.h"
#include "platform/writeerrors.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TOrderSend* g_active = nullptr;

} // namespace

TOrderSend::TOrderSend(const QStringList& chosen)
{
    const QString folder = orderfile::OrderFolder().Text();
    // An empty order-folder setting locks the current folder instead. A lock that is not held sets
    // the refusal and leaves g_active unchanged.
    m_lock = std::make_unique<workspacelock::TFolderLock>(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!m_lock->Held()) {
        m_refusal = TNotice::Simple(folder, QStringLiteral("Невозможно отправить заказы из папки %1: %2.")
                                                .arg(folder, WriteErrorReason(m_lock->Error())));
        m_lock.reset();
        return;
    }
    // Judged under the lock: what another program sent meanwhile is gone.
    for (const QString& path : chosen) {
        const Identity now = Identify(path);
        // Absent files and repeats of a noted key are skipped. A link or other non-file in the
        // place counts as present, is noted with no digest, and so later ends as Changed.
        if (!now.Present || m_noted.contains(key(path)))
            continue;
        m_noted.insert(key(path), now);
        m_orders << path;
    }
    killpoint::Reached("send-chosen");
    // A later send overwrites g_active; the destructor clears it only while it still points here.
    g_active = this;
}

TOrderSend::~TOrderSend()
{
    if (g_active == this)
        g_active = nullptr;
}

TOrderSend* TOrderSend::Active()
{
    return g_active;
}

QString TOrderSend::key(const QString& path)
{
    return nofollow::Clean(NativePath(path));
}

bool TOrderSend::Holds(const QString& file) const
{
    return m_noted.contains(key(file));
}

TOrderSend::Identity TOrderSend::Identify(const QString& path)
{
    Identity id;
    const int fd = ::open(QFile::encodeName(NativePath(path)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // O_NOFOLLOW makes open fail on a link, so only ENOENT and ENOTDIR mean the place is empty.
    if (fd < 0) {
        // a link or something else in the place of the file is no file of
        // the send's: only a place that holds nothing is empty
        id.Present = errno != ENOENT && errno != ENOTDIR;
        return id;
    }
    QFile f;
    struct stat st;
    // Once QFile opens it, QFile owns fd (AutoCloseHandle); on any failure before that, fd is
    // closed here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        id.Present = true;
        return id;
    }
    id.Present = true;
    id.Device = quint64(st.st_dev);
    id.Inode = quint64(st.st_ino);
    id.Size = qint64(st.st_size);
    // Example: 2 s and 5 ns give 2000000005.
    id.Modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error leaves Digest empty, which Finish treats as a change.
    if (hash.addData(&f))
        id.Digest = hash.result();
    return id;
}

TOrderSend::Finished TOrderSend::Finish(const QString& file, const QString& arcDir)
{
    killpoint::Reached("send-copied");
    const Identity now = Identify(file);
    if (!now.Present)
        return {End::Gone, {}};
    const auto noted = m_noted.constFind(key(file));
    if (noted == m_noted.constEnd() || now.Digest.isEmpty() || !(now == *noted))
        return {End::Changed,
                TNotice::Simple(file, QStringLiteral("Заказ %1 изменился во время отправки.").arg(file))};
    int code = 0;
    if (!MoveOneFile(file, arcDir, &code))
        return {End::Failed, TNotice::Simple(file, NotMovedText(file, arcDir, code)), code};
    killpoint::Reached("send-archived");
    return {End::Archived, {}};
}
