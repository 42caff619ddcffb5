/*
 * Holds the session and runner that each network component shares, and turns a connect attempt's
 * result into its signals. The runner holds the session by reference, so it is built after the
 * session and destroyed before it. Signal handlers may delete the component, so each emission that
 * follows another is guarded by a QPointer.
 */
#include "platform/curlcomponent.h"

#include "platform/curlrunner.h"
#include "platform/curlsession.h"

#include <QPointer>

#include <curl/curl.h>

CurlComponent::CurlComponent(QObject* parent)
    : QObject(parent), m_session(std::make_unique<CurlSession>()), m_runner(std::make_unique<CurlRunner>(*m_session))
{
}

CurlComponent::~CurlComponent()
{
    // A command in flight is cancelled first; then m_session goes, and a
    // live connection gets its QUIT.
    m_runner.reset();
}

bool CurlComponent::Busy() const
{
    return m_runner->Busy();
}

void CurlComponent::Abort()
{
    if (!Busy())
        return;
    m_aborting = true;
    m_runner->Abort();
}

void CurlComponent::applyTimeouts()
{
    m_session->SetStallTimeout(StallTimeout);
    m_session->SetConnectTimeout(ConnectTimeout);
}

bool CurlComponent::abortInFlight()
{
    // Abort runs the command's finish callback, whose handlers may delete this object; the
    // QPointer tells the caller whether it may go on.
    QPointer<CurlComponent> self(this);
    if (Busy())
        Abort();
    return !self.isNull();
}

CurlComponent::ConnectOutcome CurlComponent::connectOutcome(bool ok, int code)
{
    QPointer<CurlComponent> self(this);
    if (ok) {
        m_connected = true;
        emit hostResolved();
        if (self)
            emit connected();
        return ConnectOutcome::Connected;
    }
    m_connected = false;
    // Only an unresolved host lets handlers ask for a retry; when none sets handled, it falls
    // through to connectionFailed.
    if (code == CURLE_COULDNT_RESOLVE_HOST) {
        bool handled = false;
        emit invalidHost(&handled);
        if (!self)
            return ConnectOutcome::Failed;
        if (handled)
            return ConnectOutcome::Retry;
    }
    emit connectionFailed();
    if (self)
        emit status(m_lastError);
    return ConnectOutcome::Failed;
}
