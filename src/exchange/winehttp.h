#pragma once
// The direct road to the supplier's servers: a URL splitter, one HTTP
// download, and an FTP session whose calls return their result at once.
// The calls block the caller; results are logged as lines of a memo that the
// caller owns and returned as booleans.

#include "platform/curlsession.h"

#include <QString>
#include <QStringList>

#include <memory>

class QPlainTextEdit;

// Cuts a URL into its scheme (with its ":"), host, folder (ending in "/",
// never beginning with one) and file.
void SplitUrl(const QString& url, QString& scheme, QString& host, QString& folder, QString& file);

// The machine's preconfigured access to the Internet: the proxy of the local
// network that [Proxy] names (Host, which may carry the port, else Port; User
// and Password) when ProxyUse is not 0 and Host is not empty, otherwise the
// proxy the desktop names in the environment, or a direct connection.
ProxySettings PreconfiguredProxy();

// Fetches one file by HTTP GET (port 80 unless the URL names one) over the
// preconfigured access. An empty local file means the URL's file name in the
// current folder. The user and password are given to the server when it asks
// for them. True when the whole body arrived; an older file of that name is
// replaced only then.
bool HttpDownloadFile(const QString& url, const QString& localFile, QPlainTextEdit* log,
                      const QString& user, const QString& password);

// The log line that keeps the reason of a failed FTP command: the reason,
// with the server's own refusal where it gave one.
QString FailureReason(const QString& reason, const QString& serverReply);
// The same as a line of its own: "Причина: " and the reason.
QString FailureReasonLine(const QString& reason, const QString& serverReply);

// An FTP session with the settings of the INI file.
class TMyFTP {
public:
    // Reads the settings: [Proxy], and [FTPInet] or, with [Connect] In 2, [FTPModem].
    explicit TMyFTP(QPlainTextEdit* log);
    ~TMyFTP();
    TMyFTP(const TMyFTP&) = delete;
    TMyFTP& operator=(const TMyFTP&) = delete;

    bool OpenSession();
    bool Connect();
    bool ChangeDir(const QString& folder);
    bool PutFile(const QString& localFile, const QString& remoteName);
    bool GetFile(const QString& remoteName, const QString& localFile);
    bool DeleteFile(const QString& name);
    bool RenameFile(const QString& oldName, const QString& newName);
    // Appends the names of the current folder that match the mask (DOS rules;
    // empty = all) and returns their count.
    int List(const QString& mask, QStringList& list);
    // The size of exactly that file of the current folder: SIZE, else its
    // listing line; -1 when the server tells none. answered is false when
    // the server could not be asked.
    qint64 FileSize(const QString& name, bool& answered);
    void CloseConnection();
    void CloseSession();

    // Whether a connection is open.
    bool HasConnection() const { return hConnect; }
    // What became of the file of the last PutFile.
    FtpUploadReport LastUpload() const;
    // The last command got nothing from the server for the stall time, or
    // no connection.
    bool Unreachable() const;

    static constexpr quint32 PassiveFlag = 0x08000000;

    std::unique_ptr<CurlSession> hSession; // opened by OpenSession
    bool hConnect = false;                 // logged in by Connect
    bool LastOk = false;
    QPlainTextEdit* Log = nullptr; // not owned
    qint32 LastSize = -1;          // of the last entry List found; -1 for none
    int AccessType = 0;            // 3 through the proxy, 0 direct
    QString ProxyHost;
    QString FtpHost;
    quint16 FtpPort = 21;
    QString FtpUser;
    QString FtpPassword;
    quint32 ConnectFlags = 0; // PassiveFlag for passive transfers
    QString ProxyUser;
    QString ProxyPassword;
    // Where the proxy credentials go: 1 with the session, 0 with the
    // connection, any other value nowhere.
    int SetOption4Internet = 1;
    // Seconds without a byte after which a transfer fails, and for a
    // connection to be made.
    int StallTimeout = 60;
    int ConnectTimeout = 30;
    // The server refuses renaming: files go up under their names directly.
    // Read by Connect; an upload that finds it so sets it.
    bool RenameRefused = false;

private:
    void log(const QString& line) const;
    // Logs the reason of the session's last failure.
    void logReason() const;
};
