#include "linkwatch.h"

#include "dialtexts.h"

#include <utility>

namespace dial {

namespace {

bool startsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// pppd's own report of an authentication that the server accepted. The
// server's texts reach pppd's output only behind pppd's prefixes ("Remote
// message: " for PAP, "CHAP authentication succeeded: " and the like for
// CHAP), so a line is taken whole, never by a part of it.
bool authenticated(const std::string& line)
{
    for (const char* protocol : {"PAP", "CHAP", "EAP"})
        if (line == std::string(protocol) + " authentication succeeded")
            return true;
    return false;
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

// A state reported the first time its flag is raised.
std::vector<Report> once(bool& flag, int state)
{
    if (flag)
        return {};
    flag = true;
    return {{state, 0}};
}

} // namespace

std::vector<Report> LinkWatch::Started()
{
    return {{kOpenPort, 0}};
}

std::vector<Report> LinkWatch::Line(const std::string& line)
{
    // chat (-v) talking to the modem
    if (startsWith(line, "abort on (") || startsWith(line, "timeout set to") || startsWith(line, "send (")
        || startsWith(line, "expect (")) {
        std::vector<Report> out = once(m_portOpened, kPortOpened);
        if (startsWith(line, "send (ATD"))
            for (const Report& r : once(m_dialled, kConnectDevice))
                out.push_back(r);
        return out;
    }
    if (line == "alarm")
        m_chatTimedOut = true;
    else if (startsWith(line, "Failed (") && line.size() > 9 && line.back() == ')')
        m_chatFailure = line.substr(8, line.size() - 9);
    // pppd checking its options, before any peer has said a word
    else if (!m_portOpened && endsWith(line, " is required to authenticate itself"))
        m_peerAuthRequired = true;
    // pppd's steps
    else if (startsWith(line, "Serial connection established"))
        return once(m_deviceConnected, kDeviceConnected);
    else if (startsWith(line, "Connect: "))
        return once(m_authenticating, kAuthenticate);
    else if (authenticated(line))
        return once(m_authenticated, kAuthenticated);
    else if (startsWith(line, "remote IP address"))
        return once(m_connected, kConnected);
    return {};
}

std::vector<Report> LinkWatch::Exited(int exitCode)
{
    if (m_connected)
        return lost(kErrorLinkDropped);
    // pppd refused to start: the server would have to authenticate itself
    if (m_peerAuthRequired)
        return failure(kErrorPeerNotAuthenticated);
    switch (exitCode) {
    case 8: { // the connect script failed: chat says why
        static const std::pair<const char*, int> redial[] = {
            {"BUSY", kErrorLineBusy},          {"NO CARRIER", kErrorNoCarrier}, {"NO DIALTONE", kErrorNoDialtone},
            {"NO DIAL TONE", kErrorNoDialtone}, {"NO ANSWER", kErrorNoAnswer}};
        for (const auto& [reply, code] : redial)
            if (m_chatFailure == reply)
                return lost(code);
        if (m_chatFailure == "ERROR")
            return failure(kErrorModemRefused);
        if (m_chatTimedOut)
            return m_dialled ? lost(kErrorNoAnswer) : failure(kErrorModemSilent);
        return failure(kErrorChatFailed);
    }
    case 0:  // ended by the peer
    case 5:  // stopped by a signal from elsewhere
    case 15: // the peer stopped answering
    case 16: // the modem hung up
        return lost(kErrorLinkDropped);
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
