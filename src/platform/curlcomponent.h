#pragma once
// What the FTP, HTTP and SMTP components share: a CurlSession whose commands
// a CurlRunner carries, the connection state, the settings every connection
// takes, and the signals around connecting. Each component adds its own
// commands and its own success and failure.

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>

class CurlRunner;
class CurlSession;

class CurlComponent : public QObject {
    Q_OBJECT
public:
    // A command in flight is cancelled and waited for; it reports nothing.
    ~CurlComponent() override;

    QString Host;
    // Seconds without a byte after which a transfer fails.
    int StallTimeout = 60;
    int ConnectTimeout = 30;

    bool Connected() const { return m_connected; }
    bool Busy() const;
    // Stops the command in flight; nothing when idle. What an aborted
    // command still reports is each component's own.
    void Abort();
    // The reason of the last failure, for the user.
    QString LastError() const { return m_lastError; }

signals:
    void connected();
    void connectionFailed();
    void disconnected();
    void hostResolved();
    // The host name did not resolve; a handler may change Host and set
    // *handled to try again.
    void invalidHost(bool* handled);
    void status(const QString& text);

protected:
    explicit CurlComponent(QObject* parent);

    // The name of a command code from a component's table; empty when the
    // code is not in it.
    template <std::size_t N>
    static QString commandName(const char* const (&names)[N], int command)
    {
        if (command < 0 || command >= int(N))
            return QString();
        return QString::fromLatin1(names[command]);
    }

    void applyTimeouts();
    // Aborts the command in flight, if any. False when a handler of what the
    // abort reported deleted the component.
    bool abortInFlight();

    enum class ConnectOutcome { Connected, Retry, Failed };
    // The end of a connect attempt (code: the session's result code). On
    // success: connected, hostResolved, then connected. An unknown host asks
    // invalidHost, whose handler may ask for a retry. Otherwise
    // connectionFailed and the reason as the status.
    ConnectOutcome connectOutcome(bool ok, int code);

    std::unique_ptr<CurlSession> m_session;
    std::unique_ptr<CurlRunner> m_runner; // goes before the session
    bool m_connected = false;
    // Set by Abort; a component that tells an aborted command apart clears
    // it when its next command starts.
    bool m_aborting = false;
    QString m_lastError;
};
