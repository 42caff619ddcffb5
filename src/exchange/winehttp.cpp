/*
 * Reads the proxy and FTP settings from the ini file and runs transfers over CurlSession.
 * HttpDownloadFile fetches one URL into a file, and TMyFTP wraps an FTP session. Each transfer
 * writes its own line into an optional log widget, and HttpDownloadFile adds its result to the end
 * of the line it started. TMyFTP is used in order: OpenSession, Connect, then ChangeDir and the
 * file calls, then CloseConnection and CloseSession. The transfer, delete and rename calls store
 * their result in LastOk, and hConnect gates every server call.
 */
#include "exchange/winehttp.h"
#include "settings/inikeys.h"

#include "platform/curlsession.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "settings/branding.h"
#include "settings/scrambler.h"
#include "settings/workspacefiles.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Passwords are stored scrambled; they are unscrambled by the password
// scrambler here, the one place where this unit reads them.
QString storedPassword(const QString& v)
{
    return UnscramblePassword(v);
}

int addLogLine(QPlainTextEdit* log, const QString& line)
{
    if (!log)
        return -1;
    log->appendPlainText(line);
    // Returns the new block's number, so appendToLogLine can extend that same line after other
    // lines follow; returns -1 without a log.
    return log->document()->blockCount() - 1;
}

void appendToLogLine(QPlainTextEdit* log, int index, const QString& text)
{
    if (!log)
        return;
    // An index that names no block (-1, or a cleared log) is ignored.
    const QTextBlock block = log->document()->findBlockByNumber(index);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(text);
}

} // namespace

void SplitUrl(const QString& url, QString& scheme, QString& host, QString& folder, QString& file)
{
    QString rest = url;
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        scheme = rest.left(colon + 1);
        rest = rest.mid(colon + 1);
    } else {
        scheme.clear();
    }
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);

    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        host = rest.left(slash);
        rest = rest.mid(slash + 1);
    } else {
        host = rest;
        rest.clear();
    }

    const qsizetype last = rest.lastIndexOf(QLatin1Char('/'));
    if (last >= 0) {
        folder = rest.left(last + 1);
        file = rest.mid(last + 1);
    } else if (rest.contains(QLatin1Char('.'))) {
        folder.clear();
        file = rest;
    } else {
        folder = rest.isEmpty() ? QString() : rest + QLatin1Char('/');
        file.clear();
    }
}

ProxySettings PreconfiguredProxy()
{
    TIniFile ini(IniPath);
    ProxySettings proxy;
    const QString host = inikeys::Read(ini, inikeys::ProxyHost).trimmed();
    if (!inikeys::Read(ini, inikeys::ProxyProxyUse) || host.isEmpty()) {
        // the desktop's own setting
        proxy.fromEnvironment = true;
        return proxy;
    }
    // Every field comes from the [Proxy] keys, and the password is unscrambled.
    proxy.host = host;
    proxy.port = inikeys::Read(ini, inikeys::ProxyPort);
    proxy.user = inikeys::Read(ini, inikeys::ProxyUser);
    proxy.password = storedPassword(inikeys::Read(ini, inikeys::ProxyPassword));
    return proxy;
}

bool HttpDownloadFile(const QString& url, const QString& localFile, QPlainTextEdit* log,
                      const QString& user, const QString& password)
{
    const int line = addLogLine(log, QStringLiteral("Загрузка: ") + url);
    auto note = [&](const QString& text) { appendToLogLine(log, line, text); };

    QString scheme, host, folder, file;
    SplitUrl(url, scheme, host, folder, file);
    // With no localFile, the download is saved under the URL's file name.
    const QString target = localFile.isEmpty() ? file : localFile;
    if (host.isEmpty()) {
        note(QStringLiteral(" - не удалось установить соединение c хостом."));
        return false;
    }
    // The service is HTTP on port 80 unless the host names a port.
    static const QRegularExpression hasPort(QStringLiteral(":\\d+$"));
    // Example: host "srv" becomes "srv:80", while "srv:8080" stays as it is.
    const QString authority = hasPort.match(host).hasMatch() ? host : host + QStringLiteral(":80");

    CurlSession session;
    session.SetProxy(PreconfiguredProxy());
    CurlSession::HttpRequest request;
    // The request is always plain http, whatever scheme the URL gave; folder and file are joined
    // back as they were split.
    request.url = QStringLiteral("http://") + authority + QLatin1Char('/') + folder + file;
    request.localFile = target;
    request.agent = QStringLiteral("Pelmar");
    request.user = user;
    request.password = password;
    // Each outcome appends its own ending to the log line begun above. Any other value falls
    // through to false with nothing added.
    switch (session.HttpGet(request)) {
    case CurlSession::HttpOutcome::Ok:
        note(QStringLiteral(" - файл успешно скопирован."));
        return true;
    case CurlSession::HttpOutcome::RequestFailed:
        note(QStringLiteral(" - не удалось выполнить запрос к серверу."));
        return false;
    case CurlSession::HttpOutcome::NotFound:
        note(QStringLiteral(" - файл не найден."));
        return false;
    case CurlSession::HttpOutcome::FileError:
        note(QStringLiteral(" - ошибка при открытии файла ") + target);
        return false;
    case CurlSession::HttpOutcome::ReadError:
        note(QStringLiteral(" - ошибка при загрузке файла."));
        return false;
    }
    return false;
}

QString FailureReason(const QString& reason, const QString& serverReply)
{
    // The reply is added only when it starts with 4 or 5, as a "550 ..." reply does; other replies
    // are dropped.
    if (serverReply.startsWith(QLatin1Char('4')) || serverReply.startsWith(QLatin1Char('5')))
        return reason + QStringLiteral(" (ответ сервера: ") + serverReply + QLatin1Char(')');
    return reason;
}

QString FailureReasonLine(const QString& reason, const QString& serverReply)
{
    return QStringLiteral("Причина: ") + FailureReason(reason, serverReply);
}

TMyFTP::TMyFTP(QPlainTextEdit* log) : Log(log)
{
    TIniFile ini(IniPath);
    ProxyHost = inikeys::Read(ini, inikeys::ProxyHost);
    // AccessType 3 means the proxy from [Proxy], and 0 means none; 0 is also used when the host is
    // blank.
    AccessType = inikeys::Read(ini, inikeys::ProxyProxyUse) && !ProxyHost.isEmpty() ? 3 : 0;
    ProxyUser = inikeys::Read(ini, inikeys::ProxyUser);
    ProxyPassword = storedPassword(inikeys::Read(ini, inikeys::ProxyPassword));
    SetOption4Internet = inikeys::Read(ini, inikeys::ProxySetOption4Internet);

    // The section follows the receive channel.
    const inikeys::FtpSiteKeys& site =
        inikeys::Read(ini, inikeys::ConnectInOrFtpInet) == 2 ? inikeys::FTPModem : inikeys::FTPInet;
    // Every FTP field comes from the section chosen above: FTPModem when ConnectInOrFtpInet is 2,
    // FTPInet otherwise.
    FtpHost = inikeys::Read(ini, site.Host);
    FtpPort = quint16(inikeys::Read(ini, site.Port));
    FtpUser = inikeys::Read(ini, inikeys::OrEmpty(site.User));
    FtpPassword = storedPassword(inikeys::Read(ini, site.Password));
    ConnectFlags = inikeys::Read(ini, site.Passive) ? PassiveFlag : 0;
}

TMyFTP::~TMyFTP()
{
    // A run that ended without closing still lets its connection go.
    CloseConnection();
    CloseSession();
}

void TMyFTP::log(const QString& line) const
{
    addLogLine(Log, line);
}

void TMyFTP::logReason() const
{
    if (hSession && !hSession->LastError().isEmpty())
        log(FailureReasonLine(hSession->LastError(), hSession->LastServerReply()));
}

bool TMyFTP::OpenSession()
{
    hConnect = false;
    if (ProxyHost.isEmpty())
        AccessType = 0;
    // A new session replaces any earlier one and drops its login. It gets the proxy host only;
    // Connect adds the credentials.
    hSession = std::make_unique<CurlSession>();
    hSession->SetStallTimeout(StallTimeout);
    hSession->SetConnectTimeout(ConnectTimeout);
    if (AccessType == 3) {
        ProxySettings proxy;
        proxy.host = ProxyHost;
        hSession->SetProxy(proxy);
    }
    LastOk = true;
    // Always returns true.
    return true;
}

bool TMyFTP::Connect()
{
    hConnect = false;
    if (!hSession) {
        LastOk = false;
        return false;
    }
    // Credentials are set only for SetOption4Internet 0 or 1; other values keep the host-only
    // proxy from OpenSession.
    if (AccessType == 3 && (SetOption4Internet == 0 || SetOption4Internet == 1)) {
        // Whether they go with the session or with the connection, the proxy
        // needs its credentials from the login on.
        ProxySettings proxy;
        proxy.host = ProxyHost;
        proxy.user = ProxyUser;
        proxy.password = ProxyPassword;
        hSession->SetProxy(proxy);
    }
    hSession->SetServer(FtpHost, FtpPort, FtpUser, FtpPassword);
    hSession->SetPassive((ConnectFlags & PassiveFlag) != 0);
    hSession->SetStallTimeout(StallTimeout);
    hSession->SetConnectTimeout(ConnectTimeout);
    // RenameRefused carries what an earlier upload learned over to this login.
    hSession->SetRenameRefused(RenameRefused);
    if (!hSession->Login()) {
        log(QStringLiteral("Не удалось установить соединение c хостом"));
        logReason();
        LastOk = false;
        return false;
    }
    hConnect = true;
    LastOk = true;
    return true;
}

bool TMyFTP::ChangeDir(const QString& folder)
{
    // An empty folder succeeds at once, even with no connection.
    if (folder.isEmpty())
        return true;
    if (hConnect && hSession->ChangeDir(folder))
        return true;
    log(QStringLiteral("Ошибка при переходе в каталог ") + folder);
    if (hConnect)
        logReason();
    return false;
}

bool TMyFTP::PutFile(const QString& localFile, const QString& remoteName)
{
    LastOk = hConnect && hSession->Upload(localFile, remoteName);
    // RenameRefused is read back after each upload so the next Connect applies it.
    if (hConnect)
        RenameRefused = hSession->RenameRefused();
    if (LastOk)
        log(localFile + QStringLiteral(" - файл отправлен"));
    else
        log(localFile + QStringLiteral(" - ошибка при отправке файла : ")
            + (hConnect ? FailureReason(hSession->LastError(), hSession->LastServerReply())
                        : QStringLiteral("нет соединения с сервером")));
    return LastOk;
}

bool TMyFTP::GetFile(const QString& remoteName, const QString& localFile)
{
    LastOk = hConnect && hSession->Download(remoteName, localFile);
    if (LastOk)
        log(remoteName + QStringLiteral(" - файл получен"));
    else
        log(remoteName + QStringLiteral(" - ошибка при получении файла : ")
            + (hConnect ? FailureReason(hSession->LastError(), hSession->LastServerReply())
                        : QStringLiteral("нет соединения с сервером")));
    return LastOk;
}

bool TMyFTP::DeleteFile(const QString& name)
{
    LastOk = hConnect && hSession->Delete(name);
    return LastOk;
}

bool TMyFTP::RenameFile(const QString& oldName, const QString& newName)
{
    LastOk = hConnect && hSession->Rename(oldName, newName);
    return LastOk;
}

int TMyFTP::List(const QString& mask, QStringList& list)
{
    // Matching names are appended to list without clearing it, and an empty mask takes every name.
    // LastSize stays -1 when nothing matched or the listing failed.
    LastSize = -1;
    QStringList names;
    if (!hConnect || !hSession->ListNames(names))
        return 0;
    int count = 0;
    QString last;
    for (const QString& name : std::as_const(names)) {
        if (!mask.isEmpty() && !MatchesMask(name, mask))
            continue;
        list << name;
        last = name;
        ++count;
    }
    if (count > 0) {
        // By SIZE, or the listing where the server refuses SIZE; a folder,
        // or a file whose size neither tells, counts as 0.
        const qint64 size = hSession->FileSize(last);
        // Only the low 32 bits are kept: for example, 5368709120 bytes become 1073741824.
        LastSize = size < 0 ? 0 : qint32(quint32(quint64(size) & 0xffffffffu));
    }
    return count;
}

qint64 TMyFTP::FileSize(const QString& name, bool& answered)
{
    answered = false;
    if (!hConnect)
        return -1;
    const qint64 size = hSession->FileSize(name);
    // answered is true only when the session reports code 0 for this query.
    answered = hSession->LastCode() == 0;
    return size;
}

FtpUploadReport TMyFTP::LastUpload() const
{
    // Without a login this is an empty report.
    return hConnect ? hSession->LastUpload() : FtpUploadReport();
}

bool TMyFTP::Unreachable() const
{
    return hSession && hSession->Unreachable();
}

void TMyFTP::CloseConnection()
{
    // Logout reaches the server only while logged in; hConnect is cleared either way.
    if (hConnect && hSession)
        hSession->Logout();
    hConnect = false;
}

void TMyFTP::CloseSession()
{
    hSession.reset();
    hConnect = false;
}
