#pragma once
// What one dial starts: the phonebook entry's modem and speed, the modem
// conversation for chat, and pppd's arguments and options.
//
// pppd is started with an argument list; its connect script is chat reading
// a script file, and the user's name and password reach pppd through an
// options file that only the user can read, never on a command line.

#include "platform/dialabi.h"

#include <string>
#include <vector>

namespace dial {

// An entry of the program's phonebook ("phonebook.ini" in the current
// folder, Windows-1251): the section named by the entry.
struct Entry {
    bool found = false;
    std::string device;      // Device
    std::string speed;       // Speed
    std::string phoneNumber; // PhoneNumber
};
Entry ReadPhonebookEntry(const std::string& path, const std::string& entryName);

// How long chat waits for the modem: its reply to a command, and the
// connection after the number is dialled (seconds).
struct Timeouts {
    int modemReply = 10;
    int carrier = 60;
};

struct Plan {
    std::string entryName;
    std::string device;      // absolute path of the modem's device
    std::string speed;       // the port speed, decimal
    std::string dialCommand; // "ATDT555", "ATDP555"
    std::string user;        // as sent to the server: "DOMAIN\user" with a domain
    std::string password;
};

// Checks the dial parameters and the entry and fills the plan. Returns 0, or
// an error code with its text (Windows-1251) in errorText.
int MakePlan(const dialabi::RasDialParams& params, const std::string& phonebookPath, Plan& plan,
             std::string& errorText);

// The dial command for a number: a leading "P" dials by pulse (ATDP), else
// by tone (ATDT); blanks, hyphens and brackets are dropped. Empty when the
// number has no digits to dial or holds a sign a modem cannot dial.
std::string DialCommand(const std::string& number);

// The chat script: reset the modem, dial, wait for CONNECT; a busy line, no
// carrier, no dial tone, no answer or an error reply ends it.
std::string ChatScript(const Plan& plan, const Timeouts& timeouts);
// The options file for pppd: the user and the password.
std::string PppdOptions(const Plan& plan);

struct Programs {
    std::string pppd;
    std::string chat;
};
// pppd's argument list (without the program itself). peersFile: the
// administrator's "/etc/ppp/peers/pelmar" is there; asRoot: the user is root.
std::vector<std::string> PppdArguments(const Plan& plan, const Programs& programs, const std::string& chatScript,
                                       const std::string& optionsFile, bool peersFile, bool asRoot);

// The system's pppd and chat; 0, or an error code with its text.
int FindPrograms(Programs& programs, std::string& errorText);

// The peer file whose options pppd takes from the administrator.
inline constexpr const char* kPeersFile = "/etc/ppp/peers/pelmar";
inline constexpr const char* kPeerName = "pelmar";

} // namespace dial
