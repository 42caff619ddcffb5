/*
 * Runs FTP commands over a CurlSession on CurlRunner's worker and turns their results into
 * signals. Every command passes through run, which refuses while busy or unconnected, emits
 * transactionStart for transfers, throttles progress through postProgress and ends in
 * finishCommand. finishCommand copies the session's state once the worker is done, then emits.
 * After each emit the code checks a QPointer, because a handler may delete the component. Connect
 * repeats the login until connectOutcome gives something other than a retry.
 */
#include "platform/ftpclient.h"

#include "platform/curlrunner.h"

#include <QPointer>

#include <curl/curl.h>

QString FtpClient::CommandName(int command)
{
    static const char* const names[] = {"ChangeDir", "MakeDir", "Delete", "RemoveDir", "List",
                                        "Rename", "UploadRestore", "DownloadRestore", "Download",
                                        "Upload", "UploadAppend", "ReInit", "Allocate", "NList",
                                        "DoCommand"};
    // The table follows the Command values: 4 gives "List", 13 gives "NList".
    return commandName(names, command);
}

FtpClient::FtpClient(QObject* parent) : CurlComponent(parent) {}

QString FtpClient::CurrentDir() const
{
    // While a command runs the session belongs to the worker, so nothing is read from it.
    return Busy() ? QString() : m_session->CurrentDir();
}

void FtpClient::applySettings()
{
    m_session->SetServer(Host, Port, UserID, Password);
    m_session->SetProxy({Proxy, ProxyPort, ProxyUser, ProxyPassword});
    m_session->SetPassive(Passive);
    m_session->SetAsciiMode(m_ascii);
    m_session->SetRenameRefused(RenameRefused);
    applyTimeouts();
}

bool FtpClient::run(int command, bool transfer, bool report, Work work, const std::shared_ptr<QStringList>& items)
{
    // The error is kept in every case; signals go out only when the caller reports. The handled
    // flag is not read back.
    auto refuse = [&](const QString& why) {
        m_lastError = why;
        if (report) {
            emit status(why);
            bool handled = false;
            emit failure(&handled, command);
        }
        return false;
    };
    if (Busy())
        return refuse(QStringLiteral("Предыдущая операция ещё не завершена"));
    // Code -1 (login, logout, size) skips this check, so Connect can run before there is a
    // connection.
    if (command >= 0 && !m_connected)
        return refuse(QStringLiteral("Нет соединения с FTP-сервером"));

    if (transfer) {
        // A transactionStart handler may delete the component or start a command of its own.
        QPointer<FtpClient> self(this);
        emit transactionStart();
        if (!self || Busy())
            return false;
    }
    // Resetting the last shown counts makes the first progress of this command get through.
    m_shownDown = 0;
    m_shownUp = 0;
    CurlRunner::ProgressFn progress;
    if (transfer)
        progress = [this](qint64 d, qint64 dt, qint64 u, qint64 ut) { postProgress(d, u, dt, ut); };
    return m_runner->Run(std::move(work), std::move(progress),
                         [this, command, transfer, report, items](bool ok, int code, const QString& error) {
                             finishCommand(command, transfer, report, items.get(), ok, code, error);
                         });
}

void FtpClient::postProgress(qint64 down, qint64 up, qint64 downTotal, qint64 upTotal)
{
    QPointer<FtpClient> self(this);
    // Only a new nonzero count is emitted; if a handler stops the command or deletes the
    // component, the sent count is not reported.
    if (down > 0 && down != m_shownDown) {
        m_shownDown = down;
        emit packetReceived(down, downTotal);
        if (!self || !Busy())
            return;
    }
    if (up > 0 && up != m_shownUp) {
        m_shownUp = up;
        emit packetSent(up, upTotal);
    }
}

void FtpClient::finishCommand(int command, bool transfer, bool report, const QStringList* items, bool ok, int code,
                              const QString& error)
{
    QPointer<FtpClient> self(this);
    m_lastCode = code;
    m_lastError = error;
    // the worker is done: the session is ours to read
    m_lastReply = m_session->LastServerReply();
    m_unreachable = m_session->Unreachable();
    if (command == cmdUpload) {
        m_lastUpload = m_session->LastUpload();
        // Carried back into the public setting so the next Connect's applySettings passes it to
        // the session.
        RenameRefused = m_session->RenameRefused();
    }
    // DirectoryList is replaced only by a successful List; lines that fail parsing or the name
    // check are dropped.
    if (ok && command == cmdList && items) {
        m_dirList.clear();
        if (ParseList)
            for (const QString& line : *items) {
                FtpListEntry entry;
                if (CurlSession::ParseListLine(line, entry) && CurlSession::IsSafeRemoteName(entry.name))
                    m_dirList << entry;
            }
    }

    // transactionStop is emitted for transfers even when nothing is reported.
    if (transfer) {
        emit transactionStop();
        if (!self)
            return;
    }
    if (!report)
        return;
    if (ok) {
        // Each line goes out through listItem before success; a command with no lines goes
        // straight to success.
        if (items)
            for (const QString& item : *items) {
                emit listItem(item);
                if (!self)
                    return;
            }
        emit success(command);
    } else {
        emit status(error);
        if (!self)
            return;
        bool handled = false;
        emit failure(&handled, command);
    }
}

bool FtpClient::Connect()
{
    for (;;) {
        // Settings are applied again on each pass, so a handler may change them between attempts.
        applySettings();
        emit status(QStringLiteral("Подключение к %1 ...").arg(Host));
        QPointer<FtpClient> self(this);
        // Code -1 without reporting: run emits nothing, and the outcome is judged from ok and the
        // last code.
        const bool ok = run(-1, false, false, [](CurlSession& s) { return s.Login(); });
        if (!self)
            return false;
        const ConnectOutcome outcome = connectOutcome(ok, m_lastCode);
        if (outcome != ConnectOutcome::Retry)
            return outcome == ConnectOutcome::Connected;
    }
}

void FtpClient::Disconnect()
{
    if (!abortInFlight())
        return;
    if (!m_connected && !m_session->IsLoggedIn())
        return;
    QPointer<FtpClient> self(this);
    // The flag is cleared before the logout runs, and disconnected follows whether or not the
    // logout worked.
    m_connected = false;
    run(-1, false, false, [](CurlSession& s) {
        s.Logout();
        return true;
    });
    if (self)
        emit disconnected();
}

void FtpClient::Mode(int mode)
{
    // Mode 1 is ASCII; any other value is binary.
    m_ascii = mode == 1;
    m_session->SetAsciiMode(m_ascii);
}

bool FtpClient::ChangeDir(const QString& path)
{
    return run(cmdChangeDir, false, true, [path](CurlSession& s) { return s.ChangeDir(path); });
}

bool FtpClient::Upload(const QString& localFile, const QString& remoteName)
{
    // The last report is cleared first, so a refused upload does not show the previous one.
    m_lastUpload = FtpUploadReport();
    return run(cmdUpload, true, true,
               [localFile, remoteName](CurlSession& s) { return s.Upload(localFile, remoteName); });
}

bool FtpClient::Download(const QString& remoteName, const QString& localFile)
{
    return run(cmdDownload, true, true,
               [localFile, remoteName](CurlSession& s) { return s.Download(remoteName, localFile); });
}

bool FtpClient::NList()
{
    auto items = std::make_shared<QStringList>();
    // The same list is filled by the worker and read by finishCommand.
    return run(cmdNList, true, true, [items](CurlSession& s) { return s.ListNames(*items); }, items);
}

bool FtpClient::List()
{
    auto items = std::make_shared<QStringList>();
    return run(cmdList, true, true, [items](CurlSession& s) { return s.ListLines(*items); }, items);
}

bool FtpClient::Delete(const QString& name)
{
    return run(cmdDelete, false, true, [name](CurlSession& s) { return s.Delete(name); });
}

bool FtpClient::Rename(const QString& from, const QString& to)
{
    return run(cmdRename, false, true, [from, to](CurlSession& s) { return s.Rename(from, to); });
}

qint64 FtpClient::FileSize(const QString& name)
{
    auto size = std::make_shared<qint64>(-1);
    if (!m_connected || Busy()) {
        m_lastCode = CURLE_COULDNT_CONNECT; // nobody was asked
        return -1;
    }
    // The run's result is not used: the size stays -1 unless the work ran and set it.
    run(-1, false, false, [name, size](CurlSession& s) {
        *size = s.FileSize(name);
        // Success means the server answered, whether or not it gave a size.
        return s.LastCode() == 0;
    });
    return *size;
}
