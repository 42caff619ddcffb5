#pragma once
// The dial library's connection states, error codes and their texts.
//
// States follow the Remote Access Service's numbering, so that a program
// written for it reads them the same way. A dial that fails for good is
// reported as a state of its own whose text is the reason
// (kFailureStateBase + the error code), so that the program's log says why.

#include <cstdint>
#include <string>

namespace dial {

enum State : int {
    kOpenPort = 0,
    kPortOpened = 1,
    kConnectDevice = 2,
    kDeviceConnected = 3,
    kAuthenticate = 5,
    kAuthenticated = 14,
    kConnected = 0x2000,
    kDisconnected = 0x2001,
    kFailureStateBase = 0x4000,
};

enum Error : int {
    kErrorInvalidHandle = 6,
    kErrorInvalidParameter = 87,
    kErrorLinkDropped = 619,
    kErrorNoEntry = 623,
    kErrorDeviceBusy = 633,
    kErrorLineBusy = 676,
    kErrorNoAnswer = 678,
    kErrorNoCarrier = 679,
    kErrorNoDialtone = 680,
    kErrorAuthentication = 691,
    kErrorModemSilent = 692,
    kErrorNegotiation = 720,
    // this library's own
    kErrorNoDevice = 901,
    kErrorDeviceMissing = 902,
    kErrorDeviceAccess = 903,
    kErrorBadSpeed = 904,
    kErrorNoNumber = 905,
    kErrorBadNumber = 906,
    kErrorBadCredentials = 907,
    kErrorNoChat = 908,
    kErrorNoPppd = 909,
    kErrorPppdAccess = 910,
    kErrorStart = 911,
    kErrorNoKernelPpp = 912,
    kErrorPeerNotAuthenticated = 913,
    kErrorModemRefused = 914,
    kErrorOpenDevice = 915,
    kErrorPppdFailed = 916,
    kErrorChatFailed = 917,
};

// The text of a state, Windows-1251, ended by CR LF; empty when the state
// has none.
std::string StateText(int state);
// The text of an error code, Windows-1251, without a line end; empty when
// the code has none.
std::string ErrorText(int code);

// UTF-8 (ASCII, Cyrillic and the few signs the texts use) to Windows-1251.
std::string ToCp1251(const char* utf8);

// Copies text into a caller's buffer of size bytes, cut and ended by a zero
// byte; returns the number of bytes copied.
int CopyOut(const std::string& text, char* out, int size);

} // namespace dial
