#pragma once
// Follows one dial through what pppd and its chat script write (pppd's log
// lines and chat's verbose lines share pppd's standard output) and through
// pppd's exit status, and tells which connection states to report.

#include <cstdint>
#include <string>
#include <vector>

namespace dial {

struct Report {
    int state = 0;
    std::uint32_t error = 0;
};

class LinkWatch {
public:
    // pppd was started: the port is being opened.
    std::vector<Report> Started();
    // One line of pppd's output, without its line end.
    std::vector<Report> Line(const std::string& line);
    // pppd ended with this exit code (-1: killed by a signal not sent by
    // the library). A busy line, no carrier, no dial tone, no answer and a
    // dropped link end in kDisconnected, after which the program dials
    // again; any other end is a failure state that only says why.
    std::vector<Report> Exited(int exitCode);

    // chat has started talking to the modem (pppd has read its options).
    bool PortOpened() const { return m_portOpened; }

private:
    bool m_portOpened = false;
    bool m_dialled = false;
    bool m_deviceConnected = false;
    bool m_authenticating = false;
    bool m_authenticated = false;
    bool m_connected = false;
    bool m_chatTimedOut = false;
    bool m_peerAuthRequired = false;
    std::string m_chatFailure; // the reply that ended chat: "BUSY", "NO CARRIER" ...
};

} // namespace dial
