#pragma once
// The FTP component of the exchange dialogs: an FTP client whose calls block
// the caller while the window stays alive, and which reports its results
// through signals, like the classic socket components.
//
// Each call runs its commands on a worker thread over a CurlSession and waits
// in a local event loop (CurlRunner); the signals are delivered on the
// component's own (GUI) thread, inside the call that caused them, before it
// returns. So a
// handler of success or failure may issue the next command, and a button
// handler (Cancel) runs while a transfer is in flight: Abort stops it at once
// and its failure is reported before Abort returns. One command runs at a
// time; a call made while another is in flight fails at once.
//
// Progress arrives at most ten times a second, never per chunk.

#include "platform/curlsession.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class CurlRunner;

struct FtpListEntry {
    QString name;
    qint64 size = 0;
    bool isDir = false;
};

class FtpClient : public QObject {
    Q_OBJECT
public:
    // Command codes carried by success and failure.
    enum Command {
        cmdChangeDir = 0,
        cmdMakeDir = 1,
        cmdDelete = 2,
        cmdRemoveDir = 3,
        cmdList = 4,
        cmdRename = 5,
        cmdUploadRestore = 6,
        cmdDownloadRestore = 7,
        cmdDownload = 8,
        cmdUpload = 9,
        cmdUploadAppend = 10,
        cmdReInit = 11,
        cmdAllocate = 12,
        cmdNList = 13,
        cmdDoCommand = 14,
    };
    // The name of a command code as the status texts show it.
    static QString CommandName(int command);

    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    // Connection settings, read by Connect.
    QString Host;
    int Port = 21;
    QString UserID;
    QString Password;
    // An HTTP proxy of the local network (CONNECT tunnel); empty = direct.
    QString Proxy;
    int ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPassword;
    bool Passive = false;
    // Kept for the settings that carry it; an HTTP proxy needs no firewall type.
    int FirewallType = 0;
    // List parses its lines into DirectoryList.
    bool ParseList = false;
    // Seconds without a byte after which a transfer fails.
    int StallTimeout = 60;
    int ConnectTimeout = 30;

    bool Connected() const;
    bool Busy() const;

    // Each returns after its signals were delivered; true on success.
    bool Connect();
    void Disconnect();
    // Stops the command in flight (its failure is reported before Abort
    // returns); nothing when idle.
    void Abort();
    // Transfer type: 1 ASCII; 2, 3 and other values binary.
    void Mode(int mode);
    bool ChangeDir(const QString& path);
    bool Upload(const QString& localFile, const QString& remoteName);
    bool Download(const QString& remoteName, const QString& localFile);
    // Plain names of the current folder, each through listItem.
    bool NList();
    // Full listing lines through listItem; parsed into DirectoryList with ParseList.
    bool List();
    bool Delete(const QString& name);
    bool Rename(const QString& from, const QString& to);
    // Size of a file of the current folder (SIZE), -1 when unknown. No signals.
    qint64 FileSize(const QString& name);

    const QList<FtpListEntry>& DirectoryList() const { return m_dirList; }
    QString CurrentDir() const;
    // The reason of the last failure, for the user.
    QString LastError() const { return m_lastError; }
    int LastCode() const { return m_lastCode; }

    // One line of a LIST reply (Unix or DOS form); false when it is neither.
    static bool ParseListLine(const QString& line, FtpListEntry& entry);

signals:
    void connected();
    void connectionFailed();
    void disconnected();
    void hostResolved();
    // The host name did not resolve; a handler may change Host and set
    // *handled to try again.
    void invalidHost(bool* handled);
    void status(const QString& text);
    void transactionStart();
    void transactionStop();
    void packetReceived(qint64 bytes, qint64 total);
    void packetSent(qint64 bytes, qint64 total);
    void listItem(const QString& line);
    void success(int command);
    // *handled is for the handler's own use; the component does not read it.
    void failure(bool* handled, int command);

private:
    using Work = std::function<bool(CurlSession&)>;
    // items: the listing lines that the work fills, or null.
    bool run(int command, bool transfer, bool report, Work work,
             const std::shared_ptr<QStringList>& items = nullptr);
    void finishCommand(int command, bool transfer, bool report, const QStringList* items, bool ok, int code,
                       const QString& error);
    void postProgress(qint64 down, qint64 up, qint64 downTotal, qint64 upTotal);
    void applySettings();

    std::unique_ptr<CurlSession> m_session;
    std::unique_ptr<CurlRunner> m_runner; // goes before the session
    qint64 m_shownDown = 0;
    qint64 m_shownUp = 0;
    bool m_connected = false;
    bool m_ascii = false;
    QList<FtpListEntry> m_dirList;
    QString m_lastError;
    int m_lastCode = 0;
};
