#pragma once
// The SMTP component of the e-mail dialog: sends one message with
// attachments and reports through signals, like the classic socket
// components. The calls block the caller while the window stays alive: the
// work runs on a worker thread over a CurlSession (CurlRunner) and the
// signals arrive on the component's own (GUI) thread before the call returns.
//
// The message goes out as text/plain in Windows-1251 (quoted-printable) with
// each attachment in base64; the Subject and the sender's name are encoded
// as needed, and the Date and Message-ID headers are added here.

#include "platform/curlcomponent.h"

#include <QString>
#include <QStringList>

class SmtpClient : public CurlComponent {
    Q_OBJECT
public:
    explicit SmtpClient(QObject* parent = nullptr);

    // Connection settings (with Host), read by Connect.
    int Port = 25;
    // The name this side greets the server with (EHLO); empty: this machine's.
    QString UserID;

    // The message of the next SendMail.
    struct Message {
        QString FromAddress;
        QString FromName;
        QString Subject;
        QStringList ToAddress;
        QStringList Attachments; // full paths, in this order
        QStringList Body;        // the lines of the text
        QString LocalProgram;    // the mailer header
    };
    Message PostIt;
    // Clears PostIt after every successful send.
    bool ClearParams = true;

    // Connects and greets the server; true when connected. An unknown host
    // asks invalidHost, which may change Host and set *handled to try again.
    // An aborted Connect reports nothing.
    bool Connect();
    // Sends PostIt. Not connected: connectionRequired is asked first, whose
    // handler may connect and set *handled; otherwise nothing is sent and no
    // further signal comes. An attachment that is not there is reported and
    // left out. Ends with success or failure, except when aborted.
    bool SendMail();
    void Disconnect();
    // Abort (CurlComponent): an aborted send reports neither success nor
    // failure, an aborted Connect no failure.
    void ClearParameters() { PostIt = Message(); }

signals:
    void connectionRequired(bool* handled);
    void sendStart();
    void encodeStart(const QString& fileName);
    void encodeEnd(const QString& fileName);
    void attachmentNotFound(const QString& fileName);
    void packetSent(qint64 bytes, qint64 total);
    void recipientNotFound(const QString& address);
    void success();
    void failure();

private:
    void applySettings();

    QString m_helo;
};
