#include "linkwatch.h"

#include "dialtexts.h"

namespace dial {

namespace {

bool startsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

bool contains(const std::string& s, const char* part)
{
    return s.find(part) != std::string::npos;
}

std::vector<Report> failure(int code)
{
    return {{kFailureStateBase + code, std::uint32_t(code)}};
}

// A line that is lost for now: the program hangs up and dials again.
std::vector<Report> lost(int code)
{
    return {{kFailureStateBase + code, std::uint32_t(code)}, {kDisconnected, std::uint32_t(code)}};
}

std::vector<Report> to(int state)
{
    return {{state, 0}};
}

} // namespace

std::vector<Report> LinkWatch::Started()
{
    return to(kOpenPort);
}

std::vector<Report> LinkWatch::Line(const std::string& line)
{
    // chat (-v) talking to the modem
    if (startsWith(line, "abort on (") || startsWith(line, "timeout set to") || startsWith(line, "send (")
        || startsWith(line, "expect (")) {
        std::vector<Report> out;
        if (!m_portOpened) {
            m_portOpened = true;
            out = to(kPortOpened);
        }
        if (startsWith(line, "send (ATD") && !m_dialled) {
            m_dialled = true;
            out.push_back({kConnectDevice, 0});
        }
        return out;
    }
    if (line == "alarm") {
        m_chatTimedOut = true;
        return {};
    }
    if (startsWith(line, "Failed (") && line.size() > 9 && line.back() == ')') {
        m_chatFailure = line.substr(8, line.size() - 9);
        return {};
    }
    // pppd
    if (startsWith(line, "Serial connection established")) {
        if (m_deviceConnected)
            return {};
        m_deviceConnected = true;
        return to(kDeviceConnected);
    }
    if (startsWith(line, "Connect: ")) {
        if (m_authenticating)
            return {};
        m_authenticating = true;
        return to(kAuthenticate);
    }
    if (contains(line, "authentication succeeded")) {
        if (m_authenticated)
            return {};
        m_authenticated = true;
        return to(kAuthenticated);
    }
    if (contains(line, "required to authenticate itself")) {
        m_peerAuthRequired = true;
        return {};
    }
    if (startsWith(line, "remote IP address")) {
        if (m_connected)
            return {};
        m_connected = true;
        return to(kConnected);
    }
    return {};
}

std::vector<Report> LinkWatch::Exited(int exitCode)
{
    if (m_connected)
        return lost(kErrorLinkDropped);
    switch (exitCode) {
    case 8: // the connect script failed
        if (m_chatFailure == "BUSY")
            return lost(kErrorLineBusy);
        if (m_chatFailure == "NO CARRIER")
            return lost(kErrorNoCarrier);
        if (m_chatFailure == "NO DIALTONE" || m_chatFailure == "NO DIAL TONE")
            return lost(kErrorNoDialtone);
        if (m_chatFailure == "NO ANSWER")
            return lost(kErrorNoAnswer);
        if (m_chatFailure == "ERROR")
            return failure(kErrorModemRefused);
        if (m_chatTimedOut)
            return m_dialled ? lost(kErrorNoAnswer) : failure(kErrorModemSilent);
        return failure(kErrorChatFailed);
    case 0:  // ended by the peer
    case 5:  // stopped by a signal from elsewhere
    case 15: // the peer stopped answering
    case 16: // the modem hung up
        return lost(kErrorLinkDropped);
    case 2: return failure(m_peerAuthRequired ? kErrorPeerNotAuthenticated : kErrorPppdFailed);
    case 4: return failure(kErrorNoKernelPpp);
    case 6: return failure(kErrorDeviceBusy);
    case 7: return failure(kErrorOpenDevice);
    case 10: return failure(kErrorNegotiation);
    case 11: return failure(kErrorPeerNotAuthenticated);
    case 19: return failure(kErrorAuthentication);
    default: return failure(kErrorPppdFailed);
    }
}

} // namespace dial
