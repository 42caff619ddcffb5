#pragma once
// The HTTP component of the Web exchange dialog: fetches a file by GET and
// reports through signals, like the classic socket components. Get blocks
// the caller while the window stays alive: the transfer runs on a worker
// thread over a CurlSession (CurlRunner), and the signals arrive on the
// component's own (GUI) thread before Get returns, so a Cancel button works
// during the transfer.
//
// The body goes into the file named by Body, which an older file of that
// name gives way to only once the whole body arrived (a 2xx reply with a
// Content-Length, complete); the reply's header lines go into the file named
// by Header. Each Get opens its own connection and closes it at the end.

#include "platform/curlcomponent.h"

#include <QString>

class HttpClient : public CurlComponent {
    Q_OBJECT
public:
    // Command codes carried by success and failure; the component issues Get.
    enum Command {
        cmdGet = 0,
        cmdOptions = 1,
        cmdHead = 2,
        cmdPost = 3,
        cmdPut = 4,
        cmdPatch = 5,
        cmdCopy = 6,
        cmdMove = 7,
        cmdDelete = 8,
        cmdLink = 9,
        cmdUnLink = 10,
        cmdTrace = 11,
        cmdWrapped = 12,
    };
    // The name of a command code as the status texts show it.
    static QString CommandName(int command);

    explicit HttpClient(QObject* parent = nullptr);

    // Host (CurlComponent) is the host of the request in flight, which an
    // invalidHost handler may change; Connected tells whether a request has
    // its connection just now.

    // The file that receives the body, and the one for the header lines
    // (none when empty).
    QString Body = QStringLiteral("Default.htm");
    QString Header = QStringLiteral("Head.txt");
    QString UserAgent = QStringLiteral("Pelmar");
    // An HTTP proxy of the local network; empty = a direct connection.
    QString Proxy;
    int ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPassword;
    // Without Proxy, the proxy the desktop names in the environment.
    bool ProxyFromEnvironment = false;

    // Fetches the URL into Body; true when the whole body arrived. Ends with
    // success or failure (command cmdGet), except when aborted: an aborted Get
    // (Abort, CurlComponent) reports neither success nor failure and returns
    // false.
    bool Get(const QString& url);
    void Disconnect();

signals:
    void packetReceived(qint64 bytes, qint64 total);
    void success(int command);
    void failure(int command);

private:
    bool markConnected();
    void applySettings();
};
