#include "platform/ftpclient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

#include <curl/curl.h>

#include <atomic>

namespace {
constexpr qint64 kProgressIntervalMs = 100;
}

// One command: filled by the worker, read on the GUI thread once it ended.
struct FtpClient::Op {
    int command = -1;
    bool transfer = false;
    bool report = false;
    bool ok = false;
    bool done = false;
    QEventLoop* loop = nullptr;
    QStringList items;
    qint64 size = -1;
    int code = 0;
    QString error;

    // progress, written by the worker
    QElapsedTimer clock;
    std::atomic<qint64> down{0}, downTotal{0}, up{0}, upTotal{0};
    std::atomic<qint64> lastPost{-kProgressIntervalMs};
    std::atomic<bool> pending{false};
    // what the signals last showed (GUI thread)
    qint64 shownDown = 0;
    qint64 shownUp = 0;
};

QString FtpClient::CommandName(int command)
{
    static const char* const names[] = {"ChangeDir", "MakeDir", "Delete", "RemoveDir", "List",
                                        "Rename", "UploadRestore", "DownloadRestore", "Download",
                                        "Upload", "UploadAppend", "ReInit", "Allocate", "NList",
                                        "DoCommand"};
    if (command < 0 || command >= int(std::size(names)))
        return QString();
    return QString::fromLatin1(names[command]);
}

FtpClient::FtpClient(QObject* parent) : QObject(parent), m_session(std::make_unique<CurlSession>())
{
}

FtpClient::~FtpClient()
{
    if (m_op) {
        m_session->Cancel();
        m_thread->wait();
        delete m_thread;
        m_op->done = true;
        if (m_op->loop)
            m_op->loop->quit();
        m_op.reset();
    }
    // m_session goes now; a live connection gets its QUIT.
}

bool FtpClient::Connected() const
{
    return m_connected;
}

QString FtpClient::CurrentDir() const
{
    return m_op ? QString() : m_session->CurrentDir();
}

void FtpClient::applySettings()
{
    m_session->SetServer(Host, Port, UserID, Password);
    ProxySettings proxy;
    proxy.host = Proxy;
    proxy.port = ProxyPort;
    proxy.user = ProxyUser;
    proxy.password = ProxyPassword;
    m_session->SetProxy(proxy);
    m_session->SetPassive(Passive);
    m_session->SetAsciiMode(m_ascii);
    m_session->SetStallTimeout(StallTimeout);
    m_session->SetConnectTimeout(ConnectTimeout);
}

bool FtpClient::run(int command, bool transfer, bool report, Work work)
{
    auto refuse = [&](const QString& why) {
        m_lastError = why;
        if (report) {
            emit status(why);
            bool handled = false;
            emit failure(&handled, command);
        }
        return false;
    };
    if (m_op)
        return refuse(QStringLiteral("Предыдущая операция ещё не завершена"));
    if (command >= 0 && !m_connected)
        return refuse(QStringLiteral("Нет соединения с FTP-сервером"));

    if (transfer) {
        QPointer<FtpClient> self(this);
        emit transactionStart();
        if (!self || m_op)
            return false;
    }
    auto op = std::make_shared<Op>();
    op->command = command;
    op->transfer = transfer;
    op->report = report;
    op->clock.start();
    m_op = op;
    m_session->ClearCancel();
    if (transfer) {
        m_session->SetProgressHandler([this, op](qint64 d, qint64 dt, qint64 u, qint64 ut) {
            // One command may take several requests (an upload and its size
            // check): keep the furthest point of the transfer.
            if (d > op->down.load())
                op->down = d;
            if (dt > 0)
                op->downTotal = dt;
            if (u > op->up.load())
                op->up = u;
            if (ut > 0)
                op->upTotal = ut;
            const qint64 now = op->clock.elapsed();
            if (now - op->lastPost.load() < kProgressIntervalMs || op->pending.exchange(true))
                return;
            op->lastPost = now;
            QMetaObject::invokeMethod(
                this,
                [this, op] {
                    op->pending = false;
                    if (m_op == op)
                        postProgress();
                },
                Qt::QueuedConnection);
        });
    } else {
        m_session->SetProgressHandler(nullptr);
    }

    CurlSession* session = m_session.get();
    m_thread = QThread::create([session, op, work] {
        op->ok = work(*session, *op);
        op->code = session->LastCode();
        op->error = op->ok ? QString() : session->LastError();
    });
    const quint64 generation = ++m_generation;
    connect(
        m_thread, &QThread::finished, this,
        [this, generation] {
            if (m_op && generation == m_generation)
                finishOp();
        },
        Qt::QueuedConnection);
    m_thread->start();

    QEventLoop loop;
    op->loop = &loop;
    if (!op->done)
        loop.exec();
    op->loop = nullptr;
    return op->ok;
}

void FtpClient::postProgress()
{
    Op& op = *m_op;
    QPointer<FtpClient> self(this);
    const qint64 down = op.down.load();
    if (down > 0 && down != op.shownDown) {
        op.shownDown = down;
        emit packetReceived(down, op.downTotal.load());
        if (!self || !m_op)
            return;
    }
    const qint64 up = op.up.load();
    if (up > 0 && up != op.shownUp) {
        op.shownUp = up;
        emit packetSent(up, op.upTotal.load());
    }
}

void FtpClient::finishOp()
{
    std::shared_ptr<Op> op = m_op;
    if (!op || op->done)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    op->done = true;
    if (op->loop)
        op->loop->quit();

    QPointer<FtpClient> self(this);
    if (op->transfer) {
        postProgress();
        if (!self)
            return;
    }
    m_op.reset();
    m_session->SetProgressHandler(nullptr);
    m_lastCode = op->code;
    m_lastError = op->error;
    if (op->ok && op->command == cmdList) {
        m_dirList.clear();
        if (ParseList)
            for (const QString& line : std::as_const(op->items)) {
                FtpListEntry entry;
                if (ParseListLine(line, entry) && CurlSession::IsSafeRemoteName(entry.name))
                    m_dirList << entry;
            }
    }

    if (op->transfer) {
        emit transactionStop();
        if (!self)
            return;
    }
    if (!op->report)
        return;
    if (op->ok) {
        for (const QString& item : std::as_const(op->items)) {
            emit listItem(item);
            if (!self)
                return;
        }
        emit success(op->command);
    } else {
        emit status(op->error);
        if (!self)
            return;
        bool handled = false;
        emit failure(&handled, op->command);
    }
}

bool FtpClient::Connect()
{
    for (;;) {
        applySettings();
        emit status(QStringLiteral("Подключение к %1 ...").arg(Host));
        QPointer<FtpClient> self(this);
        const bool ok = run(-1, false, false, [](CurlSession& s, Op&) { return s.Login(); });
        if (!self)
            return false;
        if (ok) {
            m_connected = true;
            emit hostResolved();
            if (self)
                emit connected();
            return true;
        }
        m_connected = false;
        if (m_lastCode == CURLE_COULDNT_RESOLVE_HOST) {
            bool handled = false;
            emit invalidHost(&handled);
            if (!self)
                return false;
            if (handled)
                continue;
        }
        emit connectionFailed();
        if (self)
            emit status(m_lastError);
        return false;
    }
}

void FtpClient::Disconnect()
{
    QPointer<FtpClient> self(this);
    if (m_op && !m_op->done) {
        Abort();
        if (!self)
            return;
    }
    if (!m_connected && !m_session->IsLoggedIn())
        return;
    m_connected = false;
    run(-1, false, false, [](CurlSession& s, Op&) {
        s.Logout();
        return true;
    });
    if (self)
        emit disconnected();
}

void FtpClient::Abort()
{
    if (!m_op || m_op->done)
        return;
    m_session->Cancel();
    m_thread->wait();
    finishOp();
}

void FtpClient::Mode(int mode)
{
    m_ascii = mode == 1;
    m_session->SetAsciiMode(m_ascii);
}

bool FtpClient::ChangeDir(const QString& path)
{
    return run(cmdChangeDir, false, true, [path](CurlSession& s, Op&) { return s.ChangeDir(path); });
}

bool FtpClient::Upload(const QString& localFile, const QString& remoteName)
{
    return run(cmdUpload, true, true,
               [localFile, remoteName](CurlSession& s, Op&) { return s.Upload(localFile, remoteName); });
}

bool FtpClient::Download(const QString& remoteName, const QString& localFile)
{
    return run(cmdDownload, true, true,
               [localFile, remoteName](CurlSession& s, Op&) { return s.Download(remoteName, localFile); });
}

bool FtpClient::NList()
{
    return run(cmdNList, true, true, [](CurlSession& s, Op& op) { return s.ListNames(op.items); });
}

bool FtpClient::List()
{
    return run(cmdList, true, true, [](CurlSession& s, Op& op) { return s.ListLines(op.items); });
}

bool FtpClient::Delete(const QString& name)
{
    return run(cmdDelete, false, true, [name](CurlSession& s, Op&) { return s.Delete(name); });
}

bool FtpClient::Rename(const QString& from, const QString& to)
{
    return run(cmdRename, false, true, [from, to](CurlSession& s, Op&) { return s.Rename(from, to); });
}

qint64 FtpClient::FileSize(const QString& name)
{
    auto size = std::make_shared<qint64>(-1);
    if (!m_connected || m_op)
        return -1;
    run(-1, false, false, [name, size](CurlSession& s, Op&) {
        *size = s.FileSize(name);
        return *size >= 0;
    });
    return *size;
}

bool FtpClient::ParseListLine(const QString& line, FtpListEntry& entry)
{
    // -rw-r--r--   1 owner group   100000 Jun 10 10:00 name
    static const QRegularExpression unixLine(QStringLiteral(
        R"(^([-dlcbps])\S{9}\S*\s+\d+\s+\S+\s+(?:\S+\s+)?(\d+)\s+[A-Za-z]{3}\s+\d{1,2}\s+(?:\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
    // 06-10-24  10:00AM  <DIR>  name   or   06-10-24  10:00AM  100000 name
    static const QRegularExpression dosLine(QStringLiteral(
        R"(^\d{2}-\d{2}-\d{2,4}\s+\d{1,2}:\d{2}(?:[AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    QRegularExpressionMatch m = unixLine.match(line);
    if (m.hasMatch()) {
        entry.isDir = m.captured(1) == QLatin1String("d");
        entry.size = m.captured(2).toLongLong();
        entry.name = m.captured(3).trimmed();
        if (m.captured(1) == QLatin1String("l")) {
            const qsizetype arrow = entry.name.indexOf(QLatin1String(" -> "));
            if (arrow > 0)
                entry.name.truncate(arrow);
        }
        return !entry.name.isEmpty();
    }
    m = dosLine.match(line);
    if (m.hasMatch()) {
        entry.isDir = m.captured(1) == QLatin1String("<DIR>");
        entry.size = entry.isDir ? 0 : m.captured(1).toLongLong();
        entry.name = m.captured(2);
        return !entry.name.isEmpty();
    }
    return false;
}
