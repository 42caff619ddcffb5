#pragma once
// One session with an FTP, HTTP or SMTP server over libcurl.
//
// A session keeps one easy handle, so one FTP login serves every command
// until Logout. The current FTP folder is kept here as an absolute path and
// every command names it in full, so a connection that libcurl had to open
// anew lands in the same folder.
//
// Every transfer has a stall timeout: no byte for that long ends it. A
// download goes to a temporary file beside the target, which replaces the
// target only once the transfer is complete; a failed, cut or cancelled
// download leaves the older file as it was and no partial file behind.
//
// The calls block. One thread at a time may use a session; Cancel may come
// from any thread and stops the transfer in flight.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QFile;

// One entry of a folder's full listing.
struct FtpListEntry {
    QString name; // as the line holds it, blanks and letter case included
    qint64 size = 0; // -1 when the line's size is no number that fits
    bool isDir = false;
    bool isFile = false; // a plain file (not a folder, link or device)
};

struct ProxySettings {
    // "host", "host:port" or "http://host:port"; empty means a direct
    // connection, or with fromEnvironment the desktop's proxy.
    QString host;
    int port = 0; // used when host names no port; 0 means 80
    QString user;
    QString password;
    // Without a host, the proxy the desktop names in the environment
    // (http_proxy, https_proxy, no_proxy) is used.
    bool fromEnvironment = false;
};

class CurlSession {
public:
    CurlSession();
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // --- settings (take effect with the next command) ---
    void SetServer(const QString& host, int port, const QString& user, const QString& password);
    // An HTTP proxy; FTP goes through it as a tunnel (CONNECT).
    void SetProxy(const ProxySettings& proxy);
    void SetPassive(bool passive) { m_passive = passive; }
    // ASCII transfers ("TYPE A") instead of binary ones.
    void SetAsciiMode(bool ascii) { m_ascii = ascii; }
    void SetStallTimeout(int seconds) { m_stallSeconds = seconds > 0 ? seconds : 1; }
    void SetConnectTimeout(int seconds) { m_connectSeconds = seconds > 0 ? seconds : 1; }
    int StallTimeout() const { return m_stallSeconds; }

    // Called on the thread that runs the transfer, often: bytes so far and in
    // total (0 when unknown) for the download and the upload side.
    using ProgressFn = std::function<void(qint64 down, qint64 downTotal, qint64 up, qint64 upTotal)>;
    void SetProgressHandler(ProgressFn fn) { m_progress = std::move(fn); }

    // Stops the command in flight (any thread). It stays in force until
    // ClearCancel, so a command started afterwards fails at once.
    void Cancel() { m_cancel.store(true); }
    void ClearCancel() { m_cancel.store(false); }
    bool IsCancelled() const { return m_cancel.load(); }

    // --- FTP ---
    // Logs in; the current folder becomes the one the server starts in.
    // Names travel in Windows-1251, or in UTF-8 where the server announces
    // UTF8 in its FEAT reply (it is then sent OPTS UTF8 ON).
    bool Login();
    // Whether names travel in UTF-8 on this connection.
    bool Utf8Names() const { return m_utf8Names; }
    // Closes the connection (QUIT); the next command logs in again.
    void Logout();
    bool IsLoggedIn() const { return m_loggedIn; }
    QString CurrentDir() const { return m_currentDir; }
    // An absolute folder, or one relative to the current folder; the current
    // folder changes only when the server accepted it.
    bool ChangeDir(const QString& folder);
    // The names of the current folder (plain NLST). Names that are not plain
    // file names ("/", "\", "..", a drive) are left out. An empty folder is
    // an empty list, not a failure.
    bool ListNames(QStringList& names);
    // The lines of a full listing (LIST) of the current folder. A refused
    // listing is a failure, not an empty folder.
    bool ListLines(QStringList& lines);
    // Downloads a file of the current folder (or an absolute remote path).
    // The whole data stream is taken; when the server announced the file's
    // size (SIZE), a transfer of another size fails.
    bool Download(const QString& remoteName, const QString& localFile);
    // Uploads into the current folder. The file goes up under
    // UploadPartName (a part left there by an earlier upload is deleted
    // first), its size on the server is checked where the server tells it,
    // and only then is it renamed to remoteName (replacing a file of that
    // name). A failed upload leaves remoteName as it was and deletes its
    // part where the server still answers. A server that refuses the
    // renames gets the file under remoteName itself, its part deleted where
    // it allows, with the same size check; so do the rest of the session's
    // files. So does a file whose part the server did not store under the
    // part's name (an old part it keeps, a server that renames uploads).
    bool Upload(const QString& localFile, const QString& remoteName);
    // The name a file bears on the server while it is uploaded.
    static QString UploadPartName(const QString& remoteName);
    // The name an older file of remoteName steps aside to, on a server that
    // does not rename onto an existing file.
    static QString UploadAsideName(const QString& remoteName);
    bool Delete(const QString& name);
    // DELE/RNFR/RNTO take names relative to the current folder or absolute.
    bool Rename(const QString& from, const QString& to);
    // Size of a file: SIZE, or where the server does not answer that, the
    // listing line of a plain file of exactly that name with a plain number
    // for its size; -1 when neither tells. LastCode is CURLE_OK when the
    // server answered (the size is then unknown), else the failure's.
    qint64 FileSize(const QString& name);
    // One line of a LIST reply (Unix or DOS form); false when it is neither.
    // The name is taken as it stands after the date (one blank), unlike
    // the columns before it.
    static bool ParseListLine(const QString& line, FtpListEntry& entry);

    // --- HTTP ---
    enum class HttpOutcome {
        Ok,
        RequestFailed, // no reply from the server
        NotFound,      // no Content-Length, or a reply other than 2xx
        FileError,     // the local file could not be written
        ReadError,     // the body broke off or came short
    };
    struct HttpRequest {
        QString url;
        QString localFile;
        QString agent;
        QString user; // server credentials, used when the server asks
        QString password;
        // A reply without Content-Length counts as not found.
        bool needLength = true;
        QByteArray* replyHeader = nullptr; // when given, gets the reply's header lines
    };
    HttpOutcome HttpGet(const HttpRequest& request);

    // --- SMTP (the server of SetServer; no login) ---
    struct MailAttachment {
        QString path; // the file sent
        QString name; // the name the recipient sees
    };
    struct MailMessage {
        QString fromAddress;
        QString fromName;
        QStringList to;
        QString subject;
        QString body; // any line ends
        QList<MailAttachment> attachments;
        QString mailer; // X-Mailer
    };
    // Connects and greets the server with the name given (EHLO); the
    // connection stays open for SendMail. An empty name greets with the
    // name of this machine.
    bool SmtpHello(const QString& heloName);
    // Sends one message: a text/plain part in Windows-1251, quoted-printable,
    // then each attachment in base64, with our own Date and Message-ID.
    bool SendMail(const MailMessage& message, const QString& heloName);
    // The recipient that the server refused in the last SendMail, or empty.
    QString RefusedRecipient() const { return m_refusedRecipient; }

    // --- the outcome of the last command ---
    int LastCode() const { return m_lastCode; }     // libcurl's result code
    long LastReply() const { return m_lastReply; }  // the server's last reply code
    QString LastError() const { return m_lastError; } // a reason for the user
    // The server's last reply line to the last command ("550 ..."), or empty.
    QString LastServerReply() const { return m_lastServerReply; }
    qint64 LastTransferred() const { return m_lastBytes; }

    // A reason for the user for a libcurl result code.
    static QString DescribeCode(int code);
    // Whether a name from a server may be used as a local file name.
    static bool IsSafeRemoteName(const QString& name);
    // Percent-encodes what a URL cannot hold (blanks, non-ASCII), keeping
    // the URL's own punctuation.
    static QString EncodeUrl(const QString& url);

    // What one command reads from and writes to (internal).
    struct Transfer;

private:
    void* handle();
    void resetHandle(bool ftp);
    QByteArray serverUrl() const;
    QByteArray smtpUrl(const QString& heloName) const;
    void resetSmtpHandle(const QString& heloName);
    QByteArray ftpUrl(const QString& dir, const QString& name) const;
    QString resolveDir(const QString& folder) const;
    bool perform(Transfer& t);
    // Runs the prepared handle to its end; libcurl's result code.
    int runTransfer();
    bool finish(int code, Transfer& t);
    bool quoteCommands(const QStringList& commands);
    // Sends the file under a name of the current folder and checks what
    // arrived; a failed send deletes that name where the server allows,
    // unless the server refused the STOR itself.
    // *stray tells that what the server reports under the name is not
    // what went up (another size): the file may have landed elsewhere.
    bool sendFile(QFile& source, const QString& localFile, const QString& name, bool* stray = nullptr);
    // Whether the last transfer failed because the server refused its STOR.
    bool storeRefused() const;
    // Renames the uploaded part to its name, replacing a file of that name.
    bool placeUpload(const QString& partName, const QString& remoteName);
    // Deletes an upload's file, keeping the reason of the failure.
    void discardUpload(const QString& partName);
    // The size the server gives for a file (SIZE), -1 when it gives none.
    qint64 sizeCommand(const QString& dir, const QString& file);
    // The size of a file of the current folder that has just gone up: SIZE,
    // else its listing line; -1 when neither tells, as FileSize.
    qint64 uploadedSize(const QString& name);
    // The size of a plain file of exactly that name in the folder's listing;
    // -1 when the listing does not tell.
    qint64 listedSize(const QString& dir, const QString& file);
    // A refused listing counts as an empty folder only with refusedIsEmpty.
    bool fetchListing(const QString& dir, bool namesOnly, QByteArray& out, bool refusedIsEmpty = true);
    QStringList splitLines(const QByteArray& bytes) const;
    // Whether the last command failed with the server's own refusal rather
    // than a lost or silent connection.
    bool serverRefused() const;
    static bool hasLineBreak(const QString& s);

    void* m_curl = nullptr;
    void* m_multi = nullptr; // runs m_curl and keeps its connection
    QString m_host;
    int m_port = 21;
    QString m_user;
    QString m_password;
    ProxySettings m_proxy;
    bool m_passive = false;
    bool m_ascii = false;
    int m_stallSeconds = 60;
    int m_connectSeconds = 30;
    bool m_loggedIn = false;
    bool m_utf8Names = false;
    // the server refused a rename in this session: files go up directly
    bool m_renameRefused = false;
    // a URL or command was built with a name the code page cannot hold
    mutable bool m_badName = false;
    QString m_currentDir = QStringLiteral("/");
    ProgressFn m_progress;
    std::atomic<bool> m_cancel{false};
    char m_errorBuffer[256] = {};

    int m_lastCode = 0;
    long m_lastReply = 0;
    QString m_lastError;
    QString m_lastServerReply;
    qint64 m_lastBytes = 0;
    QString m_refusedRecipient;
};
