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

#include "platform/curlcomponent.h"
#include "platform/curlsession.h"

#include <QList>
#include <QString>

class FtpClient : public CurlComponent {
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

    // Connection settings (with Host), read by Connect.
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
    // The server refuses renaming: files go up under their names directly.
    // Read by Connect; an upload that finds it so sets it.
    bool RenameRefused = false;

    // Each returns after its signals were delivered; true on success. Abort
    // (CurlComponent) reports the stopped command's failure before it returns.
    bool Connect();
    void Disconnect();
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
    // Size of a file of the current folder (SIZE, else the line of exactly
    // that name in the folder's listing), -1 when unknown. No signals.
    // LastCode is 0 when the server answered, told a size or not.
    qint64 FileSize(const QString& name);

    const QList<FtpListEntry>& DirectoryList() const { return m_dirList; }
    QString CurrentDir() const;
    int LastCode() const { return m_lastCode; }
    // The server's last reply to the last command, or empty.
    QString LastReply() const { return m_lastReply; }
    // What became of the file of the last Upload.
    FtpUploadReport LastUpload() const { return m_lastUpload; }
    // The last command got nothing from the server for the stall time, or
    // no connection.
    bool Unreachable() const { return m_unreachable; }

signals:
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

    qint64 m_shownDown = 0;
    qint64 m_shownUp = 0;
    bool m_ascii = false;
    QList<FtpListEntry> m_dirList;
    int m_lastCode = 0;
    QString m_lastReply;
    FtpUploadReport m_lastUpload;
    bool m_unreachable = false;
};
