// The dial library: dials the modem of a phonebook entry with pppd and chat
// and reports the states of the dial through the caller's callback, on a
// thread of its own. The interface is platform/dialabi.h.
//
// Each dial is one pppd, started with an argument list in a process group
// of its own, its standard output and error (where pppd also sends its
// connect script's messages) read by the dial's thread. Hanging up stops
// pppd by its pid and waits until it has ended, so that the modem is free
// when RAS_HANGUP returns.

#include "platform/dialabi.h"

#include "dialplan.h"
#include "dialtexts.h"
#include "linkwatch.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace dialabi;

namespace {

#ifdef PELMAR_DIAL_FOR_TESTS
constexpr dial::Timeouts kTimeouts{3, 4};
#else
constexpr dial::Timeouts kTimeouts{10, 60};
#endif
// How long pppd may take to end the link after SIGTERM before it is killed.
constexpr auto kHangUpGrace = std::chrono::seconds(5);
// The message of a state report, as the platform's dial API sends it.
constexpr std::uint32_t kRasDialEvent = 0xCCCD;
constexpr const char* kPhonebook = "phonebook.ini";

void wipe(std::string& s)
{
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

bool safePathChars(const std::string& path)
{
    for (const char c : path)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

// A folder that only the user can enter, for the chat script and the
// options that carry the password; removed with everything in it.
class WorkFolder {
public:
    ~WorkFolder() { Remove(); }

    bool Create()
    {
        std::string base = "/tmp";
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        struct stat st{};
        if (runtime && runtime[0] == '/' && safePathChars(runtime) && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)
            && access(runtime, W_OK | X_OK) == 0)
            base = runtime;
        std::string pattern = base + "/pelmar-dial-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return false;
        m_path = pattern;
        return true;
    }
    // Writes a file of the folder, readable by the user alone.
    bool Write(const char* name, const std::string& content) const
    {
        const std::string path = File(name);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = write(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                close(fd);
                unlink(path.c_str());
                return false;
            }
            done += std::size_t(n);
        }
        return close(fd) == 0;
    }
    void Delete(const char* name) const
    {
        if (!m_path.empty())
            unlink(File(name).c_str());
    }
    void Remove()
    {
        if (m_path.empty())
            return;
        Delete(kChat);
        Delete(kOptions);
        rmdir(m_path.c_str());
        m_path.clear();
    }
    std::string File(const char* name) const { return m_path + "/" + name; }

    static constexpr const char* kChat = "chat";
    static constexpr const char* kOptions = "options";

private:
    std::string m_path;
};

struct Dial {
    RasConnHandle handle = 0;
    RasDialFunc1 callback = nullptr;
    pid_t pid = -1;
    int output = -1; // pppd's standard output and error
    WorkFolder folder;
    std::atomic<bool> stop{false};
    // Held while the callback runs: a hang-up waits for a report under way.
    std::mutex reporting;
    std::thread thread;
};

std::mutex g_dialsMutex;
std::map<RasConnHandle, std::shared_ptr<Dial>> g_dials;
std::atomic<RasConnHandle> g_lastHandle{0};

void deliver(Dial& d, const std::vector<dial::Report>& reports)
{
    const std::lock_guard<std::mutex> lock(d.reporting);
    for (const dial::Report& r : reports) {
        if (d.stop)
            return;
        d.callback(d.handle, kRasDialEvent, r.state, r.error, 0);
    }
}

// Feeds the complete lines of pending to the watch.
void feedLines(Dial& d, dial::LinkWatch& watch, std::string& pending, bool all)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t end = pending.find('\n', start);
        if (end == std::string::npos) {
            if (!all || start >= pending.size())
                break;
            end = pending.size();
        }
        std::string line = pending.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool wasOpened = watch.PortOpened();
        deliver(d, watch.Line(line));
        // pppd has read its options before chat talks: the password goes
        if (!wasOpened && watch.PortOpened())
            d.folder.Delete(WorkFolder::kOptions);
    }
    pending.erase(0, std::min(start, pending.size()));
}

// The dial's thread: follows pppd until it ends, and ends it when the dial
// is hung up.
void follow(const std::shared_ptr<Dial>& dp)
{
    Dial& d = *dp;
    dial::LinkWatch watch;
    deliver(d, watch.Started());
    std::string pending;
    bool open = true;
    bool termSent = false;
    bool killed = false;
    auto killAt = std::chrono::steady_clock::time_point::max();
    for (;;) {
        if (open) {
            pollfd p{d.output, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = read(d.output, buffer, sizeof buffer);
                if (n > 0) {
                    pending.append(buffer, std::size_t(n));
                    feedLines(d, watch, pending, false);
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    open = false;
                }
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (d.stop && !termSent) {
            kill(d.pid, SIGTERM);
            termSent = true;
            killAt = std::chrono::steady_clock::now() + kHangUpGrace;
        }
        if (!killed && std::chrono::steady_clock::now() >= killAt) {
            kill(-d.pid, SIGKILL);
            killed = true;
        }
        // ended? (not reaped yet: its process group stays addressable)
        siginfo_t info{};
        const int w = waitid(P_PID, id_t(d.pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((w == 0 && info.si_pid == d.pid) || (w < 0 && errno == ECHILD))
            break;
    }
    // what it still had to say
    fcntl(d.output, F_SETFL, fcntl(d.output, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(d.output, buffer, sizeof buffer)) > 0)
        pending.append(buffer, std::size_t(n));
    feedLines(d, watch, pending, true);
    // whatever it left running in its group goes with it
    kill(-d.pid, SIGKILL);
    int status = 0;
    while (waitpid(d.pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(d.output);
    d.output = -1;
    d.folder.Remove();
    deliver(d, watch.Exited(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
}

// Starts pppd; 0 or an errno value.
int spawnPppd(const std::string& program, const std::vector<std::string>& args, pid_t& pid, int& output)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return rc;
    }
    output = fds[0];
    return 0;
}

int endDial(const std::shared_ptr<Dial>& d)
{
    d->stop = true;
    if (!d->thread.joinable())
        return 0;
    if (d->thread.get_id() == std::this_thread::get_id()) {
        // called from the callback: the thread ends pppd by itself
        d->thread.detach();
        return 0;
    }
    { const std::lock_guard<std::mutex> wait(d->reporting); }
    d->thread.join();
    return 0;
}

// Dials still going when the library is unloaded are ended first.
struct Unloader {
    ~Unloader()
    {
        std::map<RasConnHandle, std::shared_ptr<Dial>> dials;
        {
            const std::lock_guard<std::mutex> lock(g_dialsMutex);
            dials.swap(g_dials);
        }
        for (auto& [handle, d] : dials)
            endDial(d);
    }
} g_unloader;

int refuse(int code, const std::string& text, char* errorText)
{
    dial::CopyOut(text, errorText, kErrorTextSize);
    return code;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int RAS_DIAL(const RasDialParams* params, RasDialFunc1 callback,
                                                    std::uint32_t notifierType, RasConnHandle* connection,
                                                    char* errorText)
{
    if (!params || params->dwSize != sizeof(RasDialParams) || !callback || notifierType != kNotifierType1
        || !connection)
        return refuse(dial::kErrorInvalidParameter, dial::ErrorText(dial::kErrorInvalidParameter), errorText);

    std::string text;
    dial::Programs programs;
    if (const int code = dial::FindPrograms(programs, text))
        return refuse(code, text, errorText);
    dial::Plan plan;
    if (const int code = dial::MakePlan(*params, kPhonebook, plan, text)) {
        wipe(plan.password);
        return refuse(code, text, errorText);
    }

    auto d = std::make_shared<Dial>();
    std::string options = dial::PppdOptions(plan);
    wipe(plan.password);
    const bool written = d->folder.Create() && d->folder.Write(WorkFolder::kChat, dial::ChatScript(plan, kTimeouts))
                         && d->folder.Write(WorkFolder::kOptions, options);
    wipe(options);
    if (!written)
        return refuse(dial::kErrorStart,
                      dial::ErrorText(dial::kErrorStart) + " " + dial::ToCp1251("Не удается записать файл: ")
                          + std::strerror(errno),
                      errorText);
    struct stat st{};
    const bool peersFile = stat(dial::kPeersFile, &st) == 0;
    const std::vector<std::string> args =
        dial::PppdArguments(plan, programs, d->folder.File(WorkFolder::kChat), d->folder.File(WorkFolder::kOptions),
                            peersFile, getuid() == 0);
    if (const int err = spawnPppd(programs.pppd, args, d->pid, d->output))
        return refuse(dial::kErrorStart, dial::ErrorText(dial::kErrorStart) + " " + std::strerror(err), errorText);

    d->callback = callback;
    d->handle = ++g_lastHandle;
    {
        const std::lock_guard<std::mutex> lock(g_dialsMutex);
        g_dials.emplace(d->handle, d);
    }
    *connection = d->handle;
    d->thread = std::thread(follow, d);
    return 0;
}

__attribute__((visibility("default"))) int RAS_HANGUP(RasConnHandle connection)
{
    std::shared_ptr<Dial> d;
    {
        const std::lock_guard<std::mutex> lock(g_dialsMutex);
        const auto it = g_dials.find(connection);
        if (it == g_dials.end())
            return dial::kErrorInvalidHandle;
        d = it->second;
        g_dials.erase(it);
    }
    return endDial(d);
}

__attribute__((visibility("default"))) int GET_RASERROR(int code, char* text, int size)
{
    const std::string t = dial::ErrorText(code);
    if (t.empty() || !text || size <= 0)
        return 1;
    dial::CopyOut(t, text, size);
    return 0;
}

__attribute__((visibility("default"))) int GET_STATE_TEXT(int state, char* text, int size)
{
    const std::string t = dial::StateText(state);
    if (t.empty())
        return 0;
    return dial::CopyOut(t, text, size);
}

} // extern "C"

static_assert(std::is_same_v<decltype(&RAS_DIAL), RasDialProc>);
static_assert(std::is_same_v<decltype(&RAS_HANGUP), RasHangUpProc>);
static_assert(std::is_same_v<decltype(&GET_RASERROR), GetRasErrorProc>);
static_assert(std::is_same_v<decltype(&GET_STATE_TEXT), GetStateTextProc>);
