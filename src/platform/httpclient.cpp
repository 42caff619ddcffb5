/*
 * Performs HTTP GET requests through a CurlSession on CurlRunner's worker, writing the body to
 * Body and the reply header to Header. Each attempt signals hostResolved and connected once, at
 * the first progress that shows data or a known total, or at the end if the server was reached. It
 * then signals disconnected, followed by success or failure. A host that cannot be resolved raises
 * invalidHost; a handler that marks it handled retries with the Host it sets. After each emit the
 * code checks a QPointer, because a handler may delete the client.
 */
#include "platform/httpclient.h"

#include "platform/curlrunner.h"
#include "platform/curlsession.h"
#include "platform/textfile.h"

#include <QPointer>
#include <QUrl>

#include <curl/curl.h>

namespace {

// The URL with another host (which may carry its own ":port").
QString withHost(const QString& url, const QString& host)
{
    QUrl u(url);
    // For "srv:8080" the host becomes srv and the port 8080. A colon at position 0 or a part after
    // the colon that is not a number leaves the whole text as the host.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    bool hasPort = false;
    const int port = colon > 0 ? host.mid(colon + 1).toInt(&hasPort) : 0;
    if (hasPort) {
        u.setHost(host.left(colon));
        u.setPort(port);
    } else {
        u.setHost(host);
    }
    return u.toString();
}

bool isConnectFailure(int code)
{
    // Failures before any connection was made: name lookup of the host or proxy, or the connect
    // itself.
    return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT;
}

} // namespace

QString HttpClient::CommandName(int command)
{
    static const char* const names[] = {"Get",  "Options", "Head", "Post",  "Put",   "Patch",  "Copy",
                                        "Move", "Delete",  "Link", "UnLink", "Trace", "Wrapped"};
    return commandName(names, command);
}

HttpClient::HttpClient(QObject* parent) : CurlComponent(parent) {}

void HttpClient::applySettings()
{
    m_session->SetProxy({Proxy, ProxyPort, ProxyUser, ProxyPassword, ProxyFromEnvironment});
    applyTimeouts();
}

bool HttpClient::markConnected()
{
    // Signals only on the first call of an attempt; false when a handler deleted the client.
    if (m_connected)
        return true;
    QPointer<HttpClient> self(this);
    m_connected = true;
    emit hostResolved();
    if (self)
        emit connected();
    return !self.isNull();
}

bool HttpClient::Get(const QString& url)
{
    QPointer<HttpClient> self(this);
    if (Busy())
        return false;
    QString target = url;
    for (;;) {
        // Host is taken from the URL on each pass, and an invalidHost handler may overwrite it
        // before the retry.
        Host = QUrl(target).host();
        applySettings();
        // Connection and abort state start fresh for each attempt.
        m_connected = false;
        m_aborting = false;

        auto header = std::make_shared<QByteArray>();
        CurlSession::HttpRequest request;
        request.url = target;
        request.localFile = Body;
        request.agent = UserAgent;
        // The body is taken as the server sends it, with or without a length.
        request.needLength = false;
        request.replyHeader = header.get();
        int code = 0;
        auto shown = std::make_shared<qint64>(0);
        const bool ok = m_runner->Run(
            [request, header](CurlSession& s) {
                const bool done = s.HttpGet(request) == CurlSession::HttpOutcome::Ok;
                // this connection is done with: the next request opens its own
                s.Logout();
                return done;
            },
            [this, shown](qint64 down, qint64 downTotal, qint64, qint64) {
                // Progress with no data and no known total does not count as a connection.
                if (down <= 0 && downTotal <= 0)
                    return;
                if (!markConnected())
                    return;
                if (down > 0 && down != *shown) {
                    *shown = down;
                    emit packetReceived(down, downTotal);
                }
            },
            [&](bool, int c, const QString& error) {
                code = c;
                m_lastError = error;
            });
        if (!self)
            return false;
        // An aborted request ends with disconnected at most; it gets neither success nor failure.
        if (m_aborting) {
            if (m_connected) {
                m_connected = false;
                emit disconnected();
            }
            return false;
        }
        // Only a lookup failure before any data counts; the retry puts the handler's Host, with
        // its port if it gives one, into the same URL.
        if (!ok && !m_connected && code == CURLE_COULDNT_RESOLVE_HOST) {
            bool handled = false;
            emit invalidHost(&handled);
            if (!self)
                return false;
            if (handled) {
                target = withHost(target, Host);
                continue;
            }
        }
        // An unhandled lookup failure also ends here, as a connection failure without
        // disconnected.
        if (!ok && !m_connected && isConnectFailure(code)) {
            emit connectionFailed();
            if (!self)
                return false;
            emit status(m_lastError);
            if (self)
                emit failure(cmdGet);
            return false;
        }
        // A request that reached the server but showed no progress still gets hostResolved and
        // connected before disconnected.
        if (!markConnected())
            return false;
        // The header is saved only when a path is set and the server sent one; the write's result
        // is not checked.
        if (!Header.isEmpty() && !header->isEmpty())
            SafeWriteFile(Header, *header);
        m_connected = false;
        emit disconnected();
        if (!self)
            return false;
        if (ok) {
            emit success(cmdGet);
        } else {
            emit status(m_lastError);
            if (self)
                emit failure(cmdGet);
        }
        return ok;
    }
}

void HttpClient::Disconnect()
{
    if (!abortInFlight())
        return;
    // disconnected is emitted only if the request had counted as connected.
    if (m_connected) {
        m_connected = false;
        emit disconnected();
    }
}
