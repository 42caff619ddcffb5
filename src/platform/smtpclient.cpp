/*
 * Greets an SMTP server, sends PostIt and logs out, each through a CurlRunner run that the call
 * waits on. Connect repeats while connectOutcome asks for a retry, applying Host and Port again on
 * each pass. SendMail may first ask for a connection, then builds a CurlSession::MailMessage from
 * PostIt. It turns the run's result into success, failure or recipientNotFound. After each emit
 * the code checks a QPointer to itself, since a handler may destroy the component. m_aborting is
 * cleared before every run and read afterwards, so an abort reports nothing.
 */
#include "platform/smtpclient.h"

#include "platform/curlrunner.h"
#include "platform/curlsession.h"
#include "platform/paths.h"

#include <QFileInfo>
#include <QPointer>

SmtpClient::SmtpClient(QObject* parent) : CurlComponent(parent) {}

void SmtpClient::applySettings()
{
    // A port of 0 or below falls back to 25.
    m_session->SetServer(Host, Port > 0 ? Port : 25, QString(), QString());
    applyTimeouts();
}

bool SmtpClient::Connect()
{
    QPointer<SmtpClient> self(this);
    for (;;) {
        if (Busy())
            return false;
        applySettings();
        m_helo = UserID;
        emit status(QStringLiteral("Подключение к %1 ...").arg(Host));
        if (!self)
            return false;
        int code = 0;
        const QString helo = m_helo;
        m_aborting = false;
        // The worker job gets its own copy of the greeting name. code and the error are written
        // through references, which holds because Run is used as blocking here.
        const bool ok = m_runner->Run([helo](CurlSession& s) { return s.SmtpHello(helo); }, nullptr,
                                      [&](bool, int c, const QString& error) {
                                          code = c;
                                          m_lastError = error;
                                      });
        if (!self || m_aborting)
            return false;
        // On Retry the loop applies the settings again, so a Host changed by a handler takes
        // effect.
        const ConnectOutcome outcome = connectOutcome(ok, code);
        if (outcome != ConnectOutcome::Retry)
            return outcome == ConnectOutcome::Connected;
    }
}

bool SmtpClient::SendMail()
{
    QPointer<SmtpClient> self(this);
    if (Busy())
        return false;
    if (!m_connected) {
        bool handled = false;
        emit connectionRequired(&handled);
        // Sending goes on only if a handler set handled and really connected.
        if (!self || !handled || !m_connected)
            return false;
    }
    emit sendStart();
    if (!self)
        return false;

    CurlSession::MailMessage message;
    message.fromAddress = PostIt.FromAddress;
    message.fromName = PostIt.FromName;
    message.to = PostIt.ToAddress;
    message.subject = PostIt.Subject;
    message.body = PostIt.Body.join(QLatin1Char('\n'));
    message.mailer = PostIt.LocalProgram;
    for (const QString& path : std::as_const(PostIt.Attachments)) {
        // A missing attachment is reported and left out, and the rest are still sent.
        if (!QFileInfo(path).isFile()) {
            emit attachmentNotFound(path);
            if (!self)
                return false;
            continue;
        }
        emit encodeStart(path);
        if (!self)
            return false;
        message.attachments.append({path, ExtractFileName(path)});
        emit encodeEnd(path);
        if (!self)
            return false;
    }

    applySettings();
    m_aborting = false;
    const QString helo = m_helo;
    // Shared pointers let the worker job and the copied callbacks see the same refused address and
    // last progress value.
    auto refused = std::make_shared<QString>();
    auto shown = std::make_shared<qint64>(0);
    return m_runner->Run(
        [message, helo, refused](CurlSession& s) {
            const bool ok = s.SendMail(message, helo);
            *refused = s.RefusedRecipient();
            return ok;
        },
        [this, shown](qint64, qint64, qint64 up, qint64 upTotal) {
            // packetSent comes only when the uploaded byte count is above zero and has moved since
            // the last report.
            if (up > 0 && up != *shown) {
                *shown = up;
                emit packetSent(up, upTotal);
            }
        },
        [this, refused](bool ok, int, const QString& error) {
            m_lastError = error;
            // On abort the error is kept but nothing is reported.
            if (m_aborting)
                return;
            QPointer<SmtpClient> self(this);
            if (ok) {
                if (ClearParams)
                    ClearParameters();
                emit success();
                return;
            }
            // A refused recipient is reported before the status and failure signals.
            if (!refused->isEmpty()) {
                emit recipientNotFound(*refused);
                if (!self)
                    return;
            }
            emit status(error);
            if (self)
                emit failure();
        });
}

void SmtpClient::Disconnect()
{
    // m_connected is cleared before the logout runs. The logout's result is ignored, and
    // disconnected follows if the object still exists.
    if (!abortInFlight() || !m_connected)
        return;
    QPointer<SmtpClient> self(this);
    m_connected = false;
    m_runner->Run(
        [](CurlSession& s) {
            s.Logout();
            return true;
        },
        nullptr, nullptr);
    if (self)
        emit disconnected();
}
