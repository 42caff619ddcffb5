/*
 * Turns the caller's dial parameters and a phonebook entry into what one pppd dial needs. MakePlan
 * reads the entry through ReadPhonebookEntry, checks the modem device, the port speed, the number
 * (through DialCommand) and the credentials, and fills a Plan, stopping at the first failure with
 * a code and a Windows-1251 text. From a finished plan ChatScript, PppdOptions and PppdArguments
 * build the chat script, the options file's text and pppd's argument list. FindPrograms locates
 * pppd and chat before any of this is started.
 */
#include "dialplan.h"

#include "dialtexts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dial {

namespace {

// Taken when the entry has no Speed key or an empty one.
constexpr const char* kDefaultSpeed = "115200";

// Strips only spaces and tabs from both ends, so " ttyS0\t" gives "ttyS0"; other whitespace stays.
std::string trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// Windows-1251 letter case: Latin, Cyrillic and Ё.
unsigned char lower1251(unsigned char c)
{
    // Latin capitals and the Cyrillic capitals 0xC0–0xDF move up by 0x20, and Ё (0xA8) maps to
    // 0xB8; every other byte is returned unchanged.
    if (c >= 'A' && c <= 'Z')
        return c + ('a' - 'A');
    if (c >= 0xC0 && c <= 0xDF)
        return c + 0x20;
    if (c == 0xA8)
        return 0xB8;
    return c;
}

bool sameName(const std::string& a, const std::string& b)
{
    // Lowering never changes a length, so strings of different sizes can never match; otherwise
    // each byte is compared case-blind, so "device" matches "Device".
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower1251(static_cast<unsigned char>(a[i])) != lower1251(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string unquote(const std::string& v)
{
    // Drops one pair of quotes only when both ends hold the same kind; "'x\"" and a lone quote are
    // returned unchanged.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

template <std::size_t N>
std::string field(const char (&f)[N])
{
    // strnlen stops at N, so a field with no zero byte ends at the array's end rather than reading
    // past it.
    return std::string(f, strnlen(f, N));
}

int fail(int code, const std::string& text, std::string& errorText)
{
    errorText = text;
    return code;
}

std::string groupName(gid_t gid)
{
    char buffer[4096];
    group g{};
    group* found = nullptr;
    if (getgrgid_r(gid, &g, buffer, sizeof buffer, &found) == 0 && found)
        return found->gr_name;
    // When the group cannot be looked up, the message names the numeric gid instead.
    return std::to_string(gid);
}

bool isControl(char c)
{
    // The cast keeps Windows-1251 letters (0x80 and above) out of the control range.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool hasControl(const std::string& s)
{
    return std::any_of(s.begin(), s.end(), isControl);
}

// A text for a message: a control character (a zero byte would end it) as "?".
std::string visible(std::string s)
{
    std::replace_if(s.begin(), s.end(), isControl, '?');
    return s;
}

// Quoted for pppd's options files: backslash and double quote escaped.
std::string pppdQuoted(const std::string& s)
{
    // The password ab"c becomes "ab\"c", and a\b becomes "a\\b".
    std::string out = "\"";
    for (const char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

std::vector<std::string> pppdCandidates()
{
#ifdef PELMAR_DIAL_FOR_TESTS
    // The tests put a stand-in for pppd's link phase here.
    const char* standIn = std::getenv("PELMAR_TEST_PPPD");
    // Test builds have one candidate, the path in PELMAR_TEST_PPPD; when it is unset, the empty
    // path is skipped and FindPrograms reports that pppd is missing.
    return {standIn ? standIn : ""};
#else
    return {"/usr/sbin/pppd", "/sbin/pppd"};
#endif
}

std::string firstExisting(const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates) {
        struct stat st{};
        // Only an existing regular file counts; the result is empty when no candidate fits.
        if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return std::string();
}

} // namespace

Entry ReadPhonebookEntry(const std::string& path, const std::string& entryName)
{
    Entry entry;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A missing or unreadable file gives found = false, the same as an absent entry.
    if (!f)
        return entry;
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);

    // Read as the INI store that writes and shows it reads it: the first
    // section of that name, in it the first line of each key; a line ends
    // with CR LF, LF or a lone CR; a line that starts with ";" is a comment.
    bool inEntry = false;
    // seen lets only the first section of the name count; a later section with that name sets
    // inEntry back to false.
    bool seen = false;
    // Each key takes its first line in the section; later duplicates are ignored.
    bool haveDevice = false, haveSpeed = false, haveNumber = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // CR LF is one line end, so "a\r\nb" gives "a" and "b" with no empty line between.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++pos;
        line = trim(line);
        if (!line.empty() && line.front() == '[') {
            std::size_t close = line.find(']');
            // A header with no ']' takes the rest of the line as its name.
            if (close == std::string::npos)
                close = line.size();
            const std::string name = trim(line.substr(1, close - 1));
            inEntry = !seen && sameName(name, entryName);
            seen = seen || inEntry;
            entry.found = entry.found || inEntry;
            continue;
        }
        const std::size_t eq = line.find('=');
        // The ';' test runs after trimming, so an indented comment is skipped too; so is a line
        // with an empty key.
        if (!inEntry || eq == std::string::npos || eq == 0 || line.front() == ';')
            continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = unquote(trim(line.substr(eq + 1)));
        if (!haveDevice && sameName(key, "Device")) {
            entry.device = value;
            haveDevice = true;
        } else if (!haveSpeed && sameName(key, "Speed")) {
            entry.speed = value;
            haveSpeed = true;
        } else if (!haveNumber && sameName(key, "PhoneNumber")) {
            entry.phoneNumber = value;
            haveNumber = true;
        }
    }
    return entry;
}

std::string DialCommand(const std::string& number)
{
    std::string digits;
    for (const char c : number)
        if (c != ' ' && c != '-' && c != '(' && c != ')')
            digits += c;
    // Only a capital P ahead of the digits selects pulse: "P 8 (812) 555" gives "ATDP8812555".
    const bool pulse = !digits.empty() && digits.front() == 'P';
    if (pulse)
        digits.erase(0, 1);
    if (digits.empty())
        return std::string();
    for (const char c : digits)
        if (c == '\0' || !std::strchr("0123456789*#,WwPpTt@!", c))
            return std::string();
    return (pulse ? "ATDP" : "ATDT") + digits;
}

int MakePlan(const dialabi::RasDialParams& params, const std::string& phonebookPath, Plan& plan,
             std::string& errorText)
{
    // Reset first so that nothing from an earlier plan carries over.
    plan = Plan();
    plan.entryName = field(params.szEntryName);
    const std::string name = plan.entryName;
    const Entry entry = ReadPhonebookEntry(phonebookPath, name);
    if (!entry.found)
        return fail(kErrorNoEntry, ToCp1251("В телефонной книге нет соединения ") + name + ".", errorText);

    std::string device = trim(entry.device);
    if (device.empty())
        return fail(kErrorNoDevice, ToCp1251("В соединении ") + name + ToCp1251(" не указан модем."), errorText);
    // A bare name is taken from /dev: "ttyS0" becomes "/dev/ttyS0".
    if (device.front() != '/')
        device = "/dev/" + device;
    struct stat st{};
    if (stat(device.c_str(), &st) != 0)
        return fail(kErrorDeviceMissing, ToCp1251("Модем ") + device + ToCp1251(" не найден."), errorText);
    if (!S_ISCHR(st.st_mode))
        return fail(kErrorDeviceMissing, device + ToCp1251(" не является устройством модема."), errorText);
    // access is checked here so that the message can name the group that owns the device.
    if (access(device.c_str(), R_OK | W_OK) != 0)
        return fail(kErrorDeviceAccess,
                    ToCp1251("Нет доступа к модему ") + device
                        + ToCp1251(": пользователь должен входить в группу ") + groupName(st.st_gid) + ".",
                    errorText);
    plan.device = device;

    plan.speed = trim(entry.speed);
    if (plan.speed.empty())
        plan.speed = kDefaultSpeed;
    const bool digitsOnly = plan.speed.find_first_not_of("0123456789") == std::string::npos;
    // At most nine digits keeps the value within a long; "0" passes the digit test but fails the
    // atol test.
    if (!digitsOnly || plan.speed.size() > 9 || std::atol(plan.speed.c_str()) <= 0)
        return fail(kErrorBadSpeed,
                    ToCp1251("Неверная скорость порта в соединении ") + name + ": " + plan.speed + ".", errorText);

    // Without a number of its own the dial takes the entry's.
    std::string number = trim(field(params.szPhoneNumber));
    // A lone "P" asks for pulse with the entry's number; a leading P of that number is dropped so
    // "P" with "P555" gives ATDP555, not ATDPP555.
    if (number.empty() || number == "P") {
        std::string own = trim(entry.phoneNumber);
        if (number == "P" && !own.empty() && own.front() == 'P')
            own.erase(0, 1);
        number += own;
    }
    plan.dialCommand = DialCommand(number);
    if (plan.dialCommand.empty()) {
        // A number made only of P and separators has nothing to dial; anything else DialCommand
        // refused holds a sign a modem cannot dial.
        if (number.find_first_not_of("P -()") == std::string::npos)
            return fail(kErrorNoNumber, ErrorText(kErrorNoNumber), errorText);
        return fail(kErrorBadNumber,
                    ToCp1251("Номер телефона «") + visible(number) + ToCp1251("» содержит недопустимые знаки."),
                    errorText);
    }

    const std::string domain = field(params.szDomain);
    plan.user = field(params.szUserName);
    if (!domain.empty() && domain != "*")
        plan.user = domain + "\\" + plan.user;
    plan.password = field(params.szPassword);
    // A newline in either would end its line in the options file, since pppdQuoted escapes only
    // backslash and quote.
    if (hasControl(plan.user) || hasControl(plan.password))
        return fail(kErrorBadCredentials, ErrorText(kErrorBadCredentials), errorText);
    return 0;
}

std::string ChatScript(const Plan& plan, const Timeouts& timeouts)
{
    std::string s;
    for (const char* abort : {"BUSY", "NO CARRIER", "NO DIALTONE", "NO DIAL TONE", "NO ANSWER", "ERROR"})
        s += std::string("ABORT '") + abort + "'\n";
    // The first timeout covers the replies to ATZ and to the dial command; the second covers the
    // wait for CONNECT.
    s += "TIMEOUT " + std::to_string(timeouts.modemReply) + "\n";
    s += "'' 'ATZ'\n";
    // The dial command holds no quote, so it cannot break out of the single quotes.
    s += "'OK' '" + plan.dialCommand + "'\n";
    s += "TIMEOUT " + std::to_string(timeouts.carrier) + "\n";
    // \c sends nothing after CONNECT and ends the script, handing the line to pppd.
    s += "'CONNECT' '\\c'\n";
    return s;
}

std::string PppdOptions(const Plan& plan)
{
    return "user " + pppdQuoted(plan.user) + "\npassword " + pppdQuoted(plan.password) + "\n";
}

std::vector<std::string> PppdArguments(const Plan& plan, const Programs& programs, const std::string& chatScript,
                                       const std::string& optionsFile, bool peersFile, bool asRoot)
{
    // nodetach keeps pppd in the foreground, so its output stays on the pipe and its pid remains
    // the dial's process.
    std::vector<std::string> args{plan.device, plan.speed, "nodetach"};
    // With the peers file, the administrator's options come in through "call"; without it, only
    // root adds noauth.
    if (peersFile)
        args.insert(args.end(), {"call", kPeerName});
    else if (asRoot)
        args.push_back("noauth");
    // pppd hands the connect script to the shell: the script's path is
    // quoted and holds no quote (see MakeWorkFolder).
    args.insert(args.end(), {"connect", programs.chat + " -v -s -f '" + chatScript + "'", "file", optionsFile,
                             "modem", "crtscts", "lock", "noipdefault", "defaultroute", "usepeerdns"});
    return args;
}

int FindPrograms(Programs& programs, std::string& errorText)
{
    // Checked in this order: pppd exists, chat exists, then pppd may be run; the last message
    // names the group of pppd's file.
    programs.pppd = firstExisting(pppdCandidates());
    if (programs.pppd.empty())
        return fail(kErrorNoPppd, ErrorText(kErrorNoPppd), errorText);
    programs.chat = firstExisting({"/usr/sbin/chat", "/sbin/chat", "/usr/bin/chat"});
    if (programs.chat.empty())
        return fail(kErrorNoChat, ErrorText(kErrorNoChat), errorText);
    if (access(programs.pppd.c_str(), X_OK) != 0) {
        struct stat st{};
        stat(programs.pppd.c_str(), &st);
        return fail(kErrorPppdAccess,
                    ToCp1251("Нет права запускать ") + programs.pppd
                        + ToCp1251(": пользователь должен входить в группу ") + groupName(st.st_gid) + ".",
                    errorText);
    }
    return 0;
}

} // namespace dial
