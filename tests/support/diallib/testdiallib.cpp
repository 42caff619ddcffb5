// A dial library for the tests: it plays the states of a dial on a thread
// of its own, as a modem would report them, without any modem.
//
// PELMAR_DIAL_SCRIPT names what each dial does, one word per dial, in
// order ("busy,busy,connected"); each RAS_DIAL takes the first word off the
// variable, and the last word serves every later dial:
//   connected  the port opens, the number is dialled, the user is checked,
//              and the connection is up
//   busy       the number is dialled and the line is lost
//   noanswer   the number is dialled and nothing more comes
//   refuse     RAS_DIAL refuses at once (the modem is in use)
// PELMAR_DIAL_LOG, when set, names a file to which every call is added as a
// line: "dial ..." with the parameters, "end WORD" when a dial's states are
// all reported, "hangup".

#include "platform/dialabi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace dialabi;

namespace {

constexpr int kOpenPort = 0;
constexpr int kPortOpened = 1;
constexpr int kConnectDevice = 2;
constexpr int kDeviceConnected = 3;
constexpr int kAllDevicesConnected = 4; // has no text
constexpr int kAuthenticate = 5;
constexpr int kAuthenticated = 14;

constexpr int kErrorPortAlreadyOpen = 633;
constexpr int kErrorLineBusy = 676;
constexpr int kErrorNoAnswer = 678;
constexpr int kErrorInvalidHandle = 6;

// The string table, Windows-1251.
const char* stateText(int state)
{
    switch (state) {
    case kOpenPort: return "\xce\xf2\xea\xf0\xfb\xf2\xe8\xe5 \xef\xee\xf0\xf2\xe0...\r\n"; // Открытие порта...
    case kPortOpened: return "\xcf\xee\xf0\xf2 \xee\xf2\xea\xf0\xfb\xf2.\r\n";              // Порт открыт.
    case kConnectDevice: return "\xcd\xe0\xe1\xee\xf0 \xed\xee\xec\xe5\xf0\xe0...\r\n";      // Набор номера...
    case kDeviceConnected: return "\xcc\xee\xe4\xe5\xec \xf1\xee\xe5\xe4\xe8\xed\xe8\xeb\xf1\xff.\r\n"; // Модем соединился.
    case kAuthenticate:
        return "\xcf\xf0\xee\xe2\xe5\xf0\xea\xe0 \xe8\xec\xe5\xed\xe8 \xe8 \xef\xe0\xf0\xee\xeb\xff...\r\n"; // Проверка имени и пароля...
    case kAuthenticated: return "\xcf\xf0\xee\xe2\xe5\xf0\xea\xe0 \xe7\xe0\xe2\xe5\xf0\xf8\xe5\xed\xe0.\r\n"; // Проверка завершена.
    case kStateConnected:
        return "\xd1\xee\xe5\xe4\xe8\xed\xe5\xed\xe8\xe5 \xf3\xf1\xf2\xe0\xed\xee\xe2\xeb\xe5\xed\xee.\r\n"; // Соединение установлено.
    case kStateDisconnected:
        return "\xd1\xee\xe5\xe4\xe8\xed\xe5\xed\xe8\xe5 \xf0\xe0\xe7\xee\xf0\xe2\xe0\xed\xee.\r\n"; // Соединение разорвано.
    default: return nullptr;
    }
}

const char* errorText(int code)
{
    switch (code) {
    case kErrorPortAlreadyOpen:
        return "\xcc\xee\xe4\xe5\xec \xf3\xe6\xe5 \xe8\xf1\xef\xee\xeb\xfc\xe7\xf3\xe5\xf2\xf1\xff."; // Модем уже используется.
    case kErrorLineBusy: return "\xcb\xe8\xed\xe8\xff \xe7\xe0\xed\xff\xf2\xe0."; // Линия занята.
    case kErrorNoAnswer: return "\xcd\xe5\xf2 \xee\xf2\xe2\xe5\xf2\xe0."; // Нет ответа.
    default: return nullptr;
    }
}

std::mutex g_logMutex;

void logLine(const std::string& line)
{
    const char* path = std::getenv("PELMAR_DIAL_LOG");
    if (!path || !*path)
        return;
    const std::lock_guard<std::mutex> lock(g_logMutex);
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Takes the first word off the script; the last word stays.
std::string nextWord()
{
    const char* env = std::getenv("PELMAR_DIAL_SCRIPT");
    std::string script = env ? env : "";
    const auto comma = script.find(',');
    if (comma == std::string::npos)
        return script;
    const std::string word = script.substr(0, comma);
    setenv("PELMAR_DIAL_SCRIPT", script.substr(comma + 1).c_str(), 1);
    return word;
}

struct Dial {
    std::thread thread;
    std::atomic<bool> stop{false};
};

std::mutex g_dialsMutex;
std::map<RasConnHandle, std::unique_ptr<Dial>> g_dials;
RasConnHandle g_lastHandle = 0;

// Dials still going when the library is unloaded are ended first.
struct Unloader {
    ~Unloader()
    {
        const std::lock_guard<std::mutex> lock(g_dialsMutex);
        for (auto& [handle, dial] : g_dials) {
            dial->stop = true;
            if (dial->thread.joinable())
                dial->thread.join();
        }
        g_dials.clear();
    }
} g_unloader;

void play(Dial* dial, RasConnHandle handle, RasDialFunc1 callback, std::string word)
{
    std::vector<std::pair<int, std::uint32_t>> states;
    if (word == "connected")
        states = {{kOpenPort, 0},    {kPortOpened, 0},   {kConnectDevice, 0},     {kDeviceConnected, 0},
                  {kAllDevicesConnected, 0}, {kAuthenticate, 0}, {kAuthenticated, 0}, {kStateConnected, 0}};
    else if (word == "busy")
        states = {{kOpenPort, 0}, {kPortOpened, 0}, {kConnectDevice, 0}, {kStateDisconnected, kErrorLineBusy}};
    else // noanswer
        states = {{kOpenPort, 0}, {kPortOpened, 0}, {kConnectDevice, 0}, {kConnectDevice, kErrorNoAnswer}};
    for (const auto& [state, error] : states) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        if (dial->stop)
            return;
        callback(handle, 0, state, error, 0);
    }
    logLine("end " + word);
}

} // namespace

extern "C" {

int RAS_DIAL(const RasDialParams* params, RasDialFunc1 callback, std::uint32_t notifierType,
             RasConnHandle* connection, char* errorBuffer)
{
    logLine(std::string("dial size=") + std::to_string(params->dwSize) + " entry=" + params->szEntryName
            + " phone=" + params->szPhoneNumber + " callback=" + params->szCallbackNumber + " user="
            + params->szUserName + " password=" + params->szPassword + " domain=" + params->szDomain
            + " subentry=" + std::to_string(params->dwSubEntry) + " notifier=" + std::to_string(notifierType));
    const std::string word = nextWord();
    if (word == "refuse" || params->dwSize != sizeof(RasDialParams) || !callback || !connection) {
        std::strncpy(errorBuffer, errorText(kErrorPortAlreadyOpen), kErrorTextSize - 1);
        return kErrorPortAlreadyOpen;
    }
    const std::lock_guard<std::mutex> lock(g_dialsMutex);
    const RasConnHandle handle = ++g_lastHandle;
    auto dial = std::make_unique<Dial>();
    Dial* raw = dial.get();
    *connection = handle;
    dial->thread = std::thread(play, raw, handle, callback, word);
    g_dials.emplace(handle, std::move(dial));
    return 0;
}

int RAS_HANGUP(RasConnHandle connection)
{
    std::unique_ptr<Dial> dial;
    {
        const std::lock_guard<std::mutex> lock(g_dialsMutex);
        const auto it = g_dials.find(connection);
        if (it == g_dials.end())
            return kErrorInvalidHandle;
        dial = std::move(it->second);
        g_dials.erase(it);
    }
    dial->stop = true;
    if (dial->thread.joinable())
        dial->thread.join();
    logLine("hangup");
    return 0;
}

int GET_RASERROR(int code, char* text, int size)
{
    const char* t = errorText(code);
    if (!t || size <= 0)
        return 1;
    std::strncpy(text, t, std::size_t(size - 1));
    text[size - 1] = '\0';
    return 0;
}

int GET_STATE_TEXT(int state, char* text, int size)
{
    const char* t = stateText(state);
    if (!t || size <= 0)
        return 0;
    std::strncpy(text, t, std::size_t(size - 1));
    text[size - 1] = '\0';
    return int(std::strlen(text));
}

} // extern "C"
