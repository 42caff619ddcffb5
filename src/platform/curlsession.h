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
#include <QHash>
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

// What an upload left at the server.
struct FtpUploadReport {
    enum Outcome {
        Sent,    // the file is on the server whole under its name
        NotSent, // it is not there under its name
        Unknown, // whether it is could not be learned (the server did not answer)
    };
    Outcome outcome = NotSent;
    // A copy of the file that stays on the server apart from a whole file
    // under its name, or empty: the file's own name (an incomplete copy) or
    // its part's name (an incomplete part, or a whole one the server would
    // neither rename nor delete).
    QString leftName;
    bool leftWhole = false;    // that copy is the whole file
    bool leftPossible = false; // the server could not be asked: it may be there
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
    // UTF8 in its FEAT reply and does not turn OPTS UTF8 ON down (4xx). A
    // listed name is read as UTF-8 where it is that, else as Windows-1251,
    // and asked back with the bytes it was listed with; a folder the server
    // holds under the other code page is found there.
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
    // renames has its part deleted; where that is allowed the file goes up
    // under remoteName itself, with the same size check, and so do later
    // files (RenameRefused); where it is not, the part is the file's only
    // copy there and the file does not go up again. A file whose part the
    // server did not store under the part's name (an old part it keeps, a
    // server that renames uploads) goes up directly too. A failed direct
    // upload deletes what it left under remoteName where the server allows.
    // Where a reply was lost or the line cut, the server is asked, in a new
    // connection, what it holds: remoteName whole counts as sent.
    // LastUpload tells what became of the file.
    bool Upload(const QString& localFile, const QString& remoteName);
    FtpUploadReport LastUpload() const { return m_upload; }
    // The server refuses renaming: files go up under their names directly.
    // Known before the login where it was learned before; Upload sets it.
    void SetRenameRefused(bool refused) { m_renameRefused = refused; }
    bool RenameRefused() const { return m_renameRefused; }
    // The last command that tried to reach the server got nothing for the
    // stall time, or no connection: the line is down.
    bool Unreachable() const { return m_unreachable; }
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
    // server answered (the size is then unknown), else the failure's. A
    // question whose answer was lost is asked once more in a new connection.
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
    // The server's last reply to the last command ("550 ..."), or empty; of
    // a reply of several lines, each line's text.
    QString LastServerReply() const { return m_lastServerReply; }
    qint64 LastTransferred() const { return m_lastBytes; }

    // A reason for the user for a libcurl result code.
    static QString DescribeCode(int code);
    // A reason for the user for an FTP server's refusal that says more than
    // the result code, or empty.
    static QString DescribeReply(long reply);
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
    // A name of the server, or a path of such names, in the bytes the
    // server knows it by; a name the code page cannot hold marks the
    // command as one that cannot be sent.
    QByteArray wireName(const QString& name) const;
    QByteArray wirePath(const QString& path) const;
    // A name the server gave, decoded; its bytes are kept where the code
    // page would not give them back.
    QString takeName(const QByteArray& raw);
    // "VERB argument" on the wire; empty when the argument breaks a line.
    QByteArray command(const char* verb, const QString& argument) const;
    QString resolveDir(const QString& folder) const;
    bool enterDir(const QString& target);
    bool perform(Transfer& t);
    // Runs the prepared handle to its end; libcurl's result code.
    int runTransfer();
    bool finish(int code, Transfer& t);
    bool quoteCommands(const QList<QByteArray>& commands);
    bool renameFile(const QString& from, const QString& to);

    enum StoreResult {
        Stored,       // the file is there under the name, its size checked where told
        StoreRefused, // the server refused the STOR: nothing was written
        StoreFailed,  // what it left was deleted where the server allows
    };
    // Sends the file under a name of the current folder and checks what
    // arrived. With stray the name is the file's part; *stray tells that
    // what the server reports under the name is not what went up (another
    // size): the file may have landed elsewhere.
    StoreResult sendFile(QFile& source, const QString& localFile, const QString& name, bool* stray = nullptr);
    // The upload under the part's name, renamed once complete.
    bool uploadByPart(QFile& source, const QString& localFile, const QString& remoteName);
    // The server refused the renames: the part goes where allowed, and
    // only then the file under its name.
    bool renameRefused(QFile& source, const QString& localFile, const QString& partName, const QString& remoteName);
    // The reply to the renames was lost: what the server holds decides.
    bool settlePlacement(QFile& source, const QString& localFile, const QString& partName,
                         const QString& remoteName);
    // The reply to a STOR whose bytes all went was lost: what the server
    // holds under the name decides.
    StoreResult settleStore(const QString& name, qint64 size, bool isPart);
    // Whether the last transfer failed because the server refused its STOR.
    bool storeRefused() const;
    // Renames the uploaded part to its name, replacing a file of that name.
    bool placeUpload(const QString& partName, const QString& remoteName);
    // Deletes a file, keeping the reason of the failure the caller reports.
    bool deleteQuietly(const QString& name);
    // Deletes an upload's file, keeping the reason of the failure; what
    // stays there goes into the upload's report.
    void discardUpload(const QString& name, bool isPart);

    // The outcome of the last command, kept while further commands run so
    // that the caller reports the one that counts.
    struct Outcome {
        int code = 0;
        long reply = 0;
        QString error;
        QString serverReply;
        qint64 bytes = 0;
    };
    Outcome outcome() const;
    void restore(const Outcome& kept);

    // What the server holds under a name of a folder.
    struct Probe {
        enum Kind {
            Absent,   // no plain file of that name
            Present,  // there; size -1 when the server tells none
            Untold,   // the server answered but told neither
            NoAnswer, // the server could not be asked
        };
        Kind kind = NoAnswer;
        qint64 size = -1;
    };
    // SIZE, else the listing line of a plain file of exactly that name.
    Probe probe(const QString& dir, const QString& file);
    // The size the server gives for a file (SIZE), -1 when it gives none.
    qint64 sizeCommand(const QString& dir, const QString& file);
    // The size of a file of the current folder that has just gone up: SIZE,
    // else its listing line; -1 when neither tells, as FileSize.
    qint64 uploadedSize(const QString& name);
    // A refused listing counts as an empty folder only with refusedIsEmpty.
    bool fetchListing(const QString& dir, bool namesOnly, QByteArray& out, bool refusedIsEmpty = true);
    static QList<QByteArray> splitLines(const QByteArray& bytes);
    // Whether the last command ended with the server's own answer (a
    // refusal or success) rather than a lost or silent connection.
    bool serverRefused() const;
    // The last command failed with the server's own refusal.
    bool refusedByServer() const;
    // The last command failed because the connection was lost, went
    // silent or did not come, or a reply did not come.
    bool lostConnection() const;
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
    // names as the server holds them where the code page would give other
    // bytes: listed names, folders found under the other code page
    QHash<QString, QByteArray> m_serverNames;
    // the server refuses renaming: files go up directly
    bool m_renameRefused = false;
    // the connection was lost: the next command opens a new one
    bool m_freshConnection = false;
    void* m_freshQuote = nullptr; // what a new connection is told first
    bool m_unreachable = false;
    FtpUploadReport m_upload;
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
