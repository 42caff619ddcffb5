#pragma once
// The binary interface of the dial library: the shared library, a sibling
// file of the program, through which the FTP dialog dials the modem
// connection. The program loads it at run time and calls it through the
// entries below; any library that exports them with these types can serve
// (the tests build one that plays the states of a dial).
//
// Texts are Windows-1251, each field ended by a zero byte.
//
// This header is plain C++ without Qt so that a dial library can include it.

#include <cstddef>
#include <cstdint>

namespace dialabi {

// The file name of the dial library in the program's folder.
inline constexpr const char* kLibraryFileName = "libhelka_0.so";

// The dial parameters: the layout of the Remote Access Service's ANSI
// record, 1060 bytes, its size field set to that size.
struct RasDialParams {
    std::uint32_t dwSize;
    char szEntryName[256 + 1];
    char szPhoneNumber[128 + 1];
    char szCallbackNumber[128 + 1];
    char szUserName[256 + 1];
    char szPassword[256 + 1];
    char szDomain[15 + 1];
    std::uint32_t dwSubEntry;
    std::uint32_t dwCallbackId;
};
static_assert(sizeof(RasDialParams) == 1060, "the dial parameters are 1060 bytes");
static_assert(offsetof(RasDialParams, dwSubEntry) == 1052, "the dial parameters keep their layout");

// A connection, or a dial under way; 0 is none.
using RasConnHandle = std::uintptr_t;

// Connection states that matter to the program; the library reports others
// (port opened, device connected, authenticating ...) as well.
inline constexpr int kStateConnected = 0x2000;
inline constexpr int kStateDisconnected = 0x2001;

// The notifier type of the state callback below.
inline constexpr std::uint32_t kNotifierType1 = 1;

// Room of the error text that RAS_DIAL fills.
inline constexpr int kErrorTextSize = 256;
// Room of a state text: at most 254 characters and the ending zero.
inline constexpr int kStateTextSize = 255;

extern "C" {

// The state callback, one call per connection state. The library may call
// it on a thread of its own.
using RasDialFunc1 = void (*)(RasConnHandle connection, std::uint32_t message, int state, std::uint32_t error,
                              std::uint32_t extendedError);

// RAS_DIAL: starts dialling the entry. Returns 0 when the dial has started:
// the handle is stored in *connection and from then on the callback reports
// each state until RAS_HANGUP. Any other value means that nothing is under
// way; errorText (kErrorTextSize bytes) then says why. The library copies
// what it needs of params before it returns.
using RasDialProc = int (*)(const RasDialParams* params, RasDialFunc1 callback, std::uint32_t notifierType,
                            RasConnHandle* connection, char* errorText);
// RAS_HANGUP: ends the connection or the dial under way; once it returns,
// the callback is not called again for that handle.
using RasHangUpProc = int (*)(RasConnHandle connection);
// GET_RASERROR: the text of a dial error code into text (size bytes);
// 0 when the code has a text.
using GetRasErrorProc = int (*)(int code, char* text, int size);
// GET_STATE_TEXT: the library's string for a connection state into text
// (size bytes); returns the number of characters, 0 when the state has none.
using GetStateTextProc = int (*)(int state, char* text, int size);

} // extern "C"

// The names under which the library exports them.
inline constexpr const char* kRasDialEntry = "RAS_DIAL";
inline constexpr const char* kRasHangUpEntry = "RAS_HANGUP";
inline constexpr const char* kGetRasErrorEntry = "GET_RASERROR";
inline constexpr const char* kGetStateTextEntry = "GET_STATE_TEXT";

} // namespace dialabi
