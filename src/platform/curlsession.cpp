#include "platform/curlsession.h"

#include "platform/tempnames.h"
#include "platform/mailformat.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "platform/receivedfiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long kBufferSize = 128 * 1024;
// A folder listing is read into memory: a server that never ends one must
// not take all of it. Millions of names fit.
constexpr qint64 kMaxListing = 64 * 1024 * 1024;

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool hasWriteBits(const QFileInfo& fi)
{
    return fi.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup
                               | QFileDevice::WriteOther);
}

// Text on the wire: the supplier's code page, Windows-1251, unless the
// server takes UTF-8 (RFC 2640). Whether the text could be written so goes
// to *ok.
QByteArray encodeText(const QString& text, bool utf8, bool* ok)
{
    if (utf8)
        return text.toUtf8();
    QStringEncoder encoder("windows-1251");
    QByteArray out = encoder.encode(text);
    if (encoder.hasError() && ok)
        *ok = false;
    return out;
}

// Bytes from the server. Servers that keep the disk's bytes hold names
// from programs of either code page, whatever they announce: what is UTF-8
// is read so, the rest as Windows-1251. Words in Windows-1251 are no
// UTF-8: their letters would have to follow one another as its lead and
// continuation bytes do.
QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

bool isAscii(const QString& text)
{
    for (QChar ch : text)
        if (ch.unicode() > 0x7F)
            return false;
    return true;
}

// The control connection's replies of one command, as libcurl hands them
// over; kept within bounds.
constexpr qsizetype kMaxReplyLines = 400;

// Whether a line is the last of a reply ("NNN text").
bool isReplyEnd(const QByteArray& line)
{
    return line.size() >= 4 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1]))
        && std::isdigit(uchar(line[2])) && line[3] == ' ';
}

// The first reply whose code begins with the digit, -1 when none.
qsizetype indexOfReply(const QList<QByteArray>& lines, char digit)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isReplyEnd(lines.at(i)) && lines.at(i).at(0) == digit)
            return i;
    return -1;
}

// The server's last reply among the lines, with each of its lines' text
// ("451 Error during write to file; 0.005 seconds ..."), or empty. Lines
// ending in a stop run on after a blank, others after "; ".
QByteArray lastReplyText(const QList<QByteArray>& lines)
{
    constexpr int kMaxLines = 8;
    constexpr qsizetype kMaxText = 500;
    qsizetype end = lines.size() - 1;
    while (end >= 0 && !isReplyEnd(lines.at(end)))
        --end;
    if (end < 0)
        return QByteArray();
    const QByteArray code = lines.at(end).left(3);
    qsizetype first = end;
    for (qsizetype i = end - 1; i >= 0 && !isReplyEnd(lines.at(i)); --i)
        if (lines.at(i).startsWith(code + '-'))
            first = i;
    first = std::max(first, end - kMaxLines + 1);
    QByteArray text = code;
    bool empty = true;
    for (qsizetype i = first; i <= end; ++i) {
        QByteArray line = lines.at(i);
        if (line.startsWith(code + '-') || line.startsWith(code + ' '))
            line = line.mid(4);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const char last = text.at(text.size() - 1);
        text += empty || last == '.' || last == ':' || last == ';' || last == '!' ? " " : "; ";
        text += line;
        empty = false;
    }
    return text.left(kMaxText);
}

// The last reply before line `end`, -1 when none.
qsizetype lastReplyBefore(const QList<QByteArray>& lines, qsizetype end)
{
    for (qsizetype i = end - 1; i >= 0; --i)
        if (isReplyEnd(lines.at(i)))
            return i;
    return -1;
}

// A download in the making: a hidden temporary file beside the target that
// replaces it only once complete and on the disk. Written-out data is pushed
// to the disk while the transfer goes on, so the final flush is short.
class PartFile {
public:
    explicit PartFile(const QString& target) : m_target(target) {}
    ~PartFile() { discard(); }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool open()
    {
        const QFileInfo fi(m_target);
        QByteArray temp = QFile::encodeName(TempTemplate(fi.absolutePath(), fi.fileName()));
        // the template ends in the six X and ".tmp"
        m_fd = ::mkostemps(temp.data(), 4, O_CLOEXEC);
        if (m_fd < 0)
            return false;
        m_temp = temp;
        // A file it replaces keeps its permissions, but a received file is
        // never made a program by them.
        struct stat st;
        const unsigned mode = ::stat(QFile::encodeName(m_target).constData(), &st) == 0
            ? received::ReceivedMode(fi.fileName(), st.st_mode & 0777)
            : received::NewFileMode();
        ::fchmod(m_fd, mode_t(mode));
        return true;
    }

    bool write(const char* data, qint64 size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= n;
            m_written += n;
        }
        if (m_written - m_pushed >= kPushEvery) {
            ::sync_file_range(m_fd, m_pushed, m_written - m_pushed, SYNC_FILE_RANGE_WRITE);
            m_pushed = m_written;
        }
        return true;
    }

    bool commit()
    {
        if (m_fd < 0)
            return false;
        const bool synced = ::fdatasync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!synced || !closed || ::rename(m_temp.constData(), QFile::encodeName(m_target).constData()) != 0) {
            discard();
            return false;
        }
        m_temp.clear();
        received::DropNamesakes(m_target);
        // The new name is on the disk before anything depends on the file.
        nofollow::SyncFolderOf(m_target);
        return true;
    }

    void discard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
        m_temp.clear();
    }

private:
    static constexpr qint64 kPushEvery = 4 * 1024 * 1024;
    QString m_target;
    QByteArray m_temp;
    int m_fd = -1;
    qint64 m_written = 0;
    qint64 m_pushed = 0;
};

struct SList {
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    void append(const QByteArray& s) { list = curl_slist_append(list, s.constData()); }
};

} // namespace

// What one perform reads from and writes to.
struct CurlSession::Transfer {
    CurlSession* session = nullptr;
    // download into a file (replaced only when complete)
    QString localFile;
    std::unique_ptr<PartFile> sink;
    bool sinkOpened = false;
    // or into memory, up to a limit (-1: none)
    QByteArray* buffer = nullptr;
    qint64 bufferLimit = -1;
    bool tooLarge = false;
    // upload from a file
    QFile* source = nullptr;
    // HTTP: the reply must be 2xx (with needLength, with a Content-Length)
    // before the body is taken
    bool httpCheck = false;
    bool needLength = true;
    // HTTP: the header lines of the last reply
    QByteArray* header = nullptr;
    bool notFound = false;
    bool fileError = false;
    qint64 bytes = 0;
    // a download: the size the server announced, -1 when none
    qint64 expectedBytes = -1;
    bool sizeMismatch = false;
    // FTP: the server's reply lines to this command
    QList<QByteArray> replies;

    bool openSink()
    {
        sinkOpened = true;
        // The file replaces its namesake whatever the letter case, and never
        // a file the program runs or loads.
        const QString target = localFile.isEmpty() ? QString() : received::Target(localFile);
        const QFileInfo fi(target);
        if (target.isEmpty() || (fi.exists() && (!fi.isFile() || !hasWriteBits(fi)))
            || received::IsProgramFile(target)) {
            fileError = true;
            return false;
        }
        sink = std::make_unique<PartFile>(target);
        if (!sink->open()) {
            fileError = true;
            sink.reset();
            return false;
        }
        return true;
    }

    bool cancelled() const { return session->IsCancelled(); }
    void progress(qint64 down, qint64 downTotal, qint64 up, qint64 upTotal) const
    {
        // a download takes the whole stream, so libcurl knows no total
        if (downTotal <= 0 && expectedBytes > 0)
            downTotal = expectedBytes;
        if (session->m_progress)
            session->m_progress(down, downTotal, up, upTotal);
    }

    bool replyAcceptable() const
    {
        CURL* c = session->m_curl;
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return status >= 200 && status < 300 && (length >= 0 || !needLength);
    }
};

namespace {

size_t writeCallback(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<CurlSession::Transfer*>(user);
    const size_t n = size * count;
    if (t->cancelled())
        return 0;
    if (t->buffer) {
        if (t->bufferLimit >= 0 && t->buffer->size() + qint64(n) > t->bufferLimit) {
            t->tooLarge = true;
            return 0;
        }
        t->buffer->append(data, qsizetype(n));
        t->bytes += qint64(n);
        return n;
    }
    if (!t->sinkOpened) {
        if (t->httpCheck && !t->replyAcceptable()) {
            t->notFound = true;
            return 0;
        }
        if (!t->openSink())
            return 0;
    }
    if (!t->sink || !t->sink->write(data, qint64(n))) {
        t->fileError = true;
        return 0;
    }
    t->bytes += qint64(n);
    return n;
}

size_t readCallback(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<CurlSession::Transfer*>(user);
    if (t->cancelled())
        return CURL_READFUNC_ABORT;
    const qint64 got = t->source->read(data, qint64(size * count));
    if (got < 0)
        return CURL_READFUNC_ABORT;
    t->bytes += got;
    return size_t(got);
}

size_t discardCallback(char*, size_t size, size_t count, void*)
{
    return size * count;
}

size_t headerCallback(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<CurlSession::Transfer*>(user);
    const size_t n = size * count;
    const QByteArray line(data, qsizetype(n));
    // A redirect or an authentication round brings a new reply: keep the
    // last. Its status line may be written in any letter case.
    if (line.size() >= 5 && qstrnicmp(line.constData(), "HTTP/", 5) == 0)
        t->header->clear();
    t->header->append(line);
    return n;
}

size_t replyCallback(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<CurlSession::Transfer*>(user);
    const size_t n = size * count;
    QByteArray line(data, qsizetype(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (t->replies.size() >= kMaxReplyLines)
        t->replies.removeFirst();
    t->replies.append(line);
    return n;
}

int progressCallback(void* user, curl_off_t downTotal, curl_off_t down, curl_off_t upTotal, curl_off_t up)
{
    auto* t = static_cast<CurlSession::Transfer*>(user);
    if (t->cancelled())
        return 1;
    t->progress(down, downTotal, up, upTotal);
    return 0;
}

} // namespace

CurlSession::CurlSession()
{
    globalInit();
}

CurlSession::~CurlSession()
{
    Logout();
    curl_slist_free_all(static_cast<curl_slist*>(m_freshQuote));
}

void CurlSession::SetServer(const QString& host, int port, const QString& user, const QString& password)
{
    m_host = host.trimmed();
    m_port = port > 0 ? port : 21;
    m_user = user;
    m_password = password;
}

void CurlSession::SetProxy(const ProxySettings& proxy)
{
    m_proxy = proxy;
    m_proxy.host = proxy.host.trimmed();
}

void* CurlSession::handle()
{
    if (!m_curl)
        m_curl = curl_easy_init();
    return m_curl;
}

void CurlSession::resetHandle(bool ftp)
{
    CURL* c = static_cast<CURL*>(handle());
    curl_easy_reset(c);
    curl_slist_free_all(static_cast<curl_slist*>(m_freshQuote));
    m_freshQuote = nullptr;
    m_badName = false;
    m_errorBuffer[0] = 0;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(m_connectSeconds));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_stallSeconds));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, discardCallback);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discardCallback);

    // Always named, so that proxy variables of the environment apply only
    // where the settings leave the proxy to the desktop.
    if (!m_proxy.host.isEmpty() || !m_proxy.fromEnvironment)
        curl_easy_setopt(c, CURLOPT_PROXY, m_proxy.host.toUtf8().constData());
    if (!m_proxy.host.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXYPORT, long(m_proxy.port > 0 ? m_proxy.port : 80));
        if (!m_proxy.user.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, m_proxy.user.toUtf8().constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, m_proxy.password.toUtf8().constData());
        }
    }

    if (ftp) {
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_stallSeconds));
        curl_easy_setopt(c, CURLOPT_USERNAME, m_user.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_password.toUtf8().constData());
        if (!m_proxy.host.isEmpty())
            curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!m_passive)
            curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
        if (m_ascii)
            curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 1L);
        if (m_freshConnection) {
            // The last connection was lost: this command opens a new one
            // rather than trust one libcurl may still hold, and a server of
            // UTF-8 names is told again.
            m_freshConnection = false;
            curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
            if (m_utf8Names) {
                auto* quote = curl_slist_append(nullptr, "*OPTS UTF8 ON");
                m_freshQuote = quote;
                curl_easy_setopt(c, CURLOPT_QUOTE, quote);
            }
        }
    }
}

QString CurlSession::resolveDir(const QString& folder) const
{
    QString dir = folder.startsWith(QLatin1Char('/'))
        ? folder
        : (m_currentDir.endsWith(QLatin1Char('/')) ? m_currentDir : m_currentDir + QLatin1Char('/')) + folder;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir.isEmpty() ? QStringLiteral("/") : dir;
}

QByteArray CurlSession::serverUrl() const
{
    QByteArray url = "ftp://";
    if (m_host.contains(QLatin1Char(':')) && !m_host.startsWith(QLatin1Char('[')))
        url += '[' + m_host.toUtf8() + ']';
    else
        url += m_host.toUtf8();
    return url + ':' + QByteArray::number(m_port) + '/';
}

QByteArray CurlSession::ftpUrl(const QString& dir, const QString& name) const
{
    QByteArray url = serverUrl();
    // "%2F" makes the folder absolute: the single CWD names it from the root.
    url += "%2F";
    const QStringList parts = dir.mid(1).split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i)
        url += (i ? "/" : "") + wireName(parts[i]).toPercentEncoding();
    if (!url.endsWith('/'))
        url += '/';
    url += wireName(name).toPercentEncoding();
    return url;
}

bool CurlSession::perform(Transfer& t)
{
    t.session = this;
    CURL* c = static_cast<CURL*>(m_curl);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    if (t.buffer || !t.localFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeCallback);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    }
    if (t.source) {
        curl_easy_setopt(c, CURLOPT_READFUNCTION, readCallback);
        curl_easy_setopt(c, CURLOPT_READDATA, &t);
    }
    if (t.header) {
        t.header->clear();
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, headerCallback);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    } else {
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, replyCallback);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    }
    m_lastServerReply.clear();
    if (m_badName) {
        // a name the server's code page cannot hold would arrive as another
        m_lastCode = CURLE_URL_MALFORMAT;
        m_lastReply = 0;
        m_lastBytes = 0;
        m_lastError = QStringLiteral("Имя нельзя передать на сервер в его кодировке");
        return false;
    }
    const int code = IsCancelled() ? int(CURLE_ABORTED_BY_CALLBACK) : runTransfer();
    return finish(code, t);
}

int CurlSession::runTransfer()
{
    // The handle runs in a multi handle of our own rather than through
    // curl_easy_perform: that one waits up to a second whenever libcurl
    // has a step to take but names no socket for it (as while it opens a
    // passive data connection on a connection it reused). Here such a pause
    // is looked at again after a millisecond, the wait doubling while
    // nothing happens, so a quiet server costs few wake-ups.
    CURL* c = static_cast<CURL*>(m_curl);
    if (!m_multi)
        m_multi = curl_multi_init();
    CURLM* m = static_cast<CURLM*>(m_multi);
    if (!m || curl_multi_add_handle(m, c) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    constexpr int kLongestWaitMs = 100;
    int waitMs = 1;
    int running = 1;
    CURLMcode mc = CURLM_OK;
    for (;;) {
        mc = curl_multi_perform(m, &running);
        if (mc != CURLM_OK || running == 0)
            break;
        long due = -1;
        curl_multi_timeout(m, &due);
        const int wait = due >= 0 && due < waitMs ? int(due) : waitMs;
        int events = 0;
        mc = curl_multi_poll(m, nullptr, 0, wait, &events);
        if (mc != CURLM_OK)
            break;
        waitMs = events > 0 ? 1 : std::min(waitMs * 2, kLongestWaitMs);
    }
    CURLcode code = mc == CURLM_OK ? CURLE_OK : CURLE_OUT_OF_MEMORY;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c)
            code = msg->data.result;
    curl_multi_remove_handle(m, c);
    return int(code);
}

bool CurlSession::finish(int code, Transfer& t)
{
    CURL* c = static_cast<CURL*>(m_curl);
    long reply = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    m_lastReply = reply;
    m_lastBytes = t.bytes;
    // The last complete reply ("NNN text") the server gave.
    const QByteArray said = lastReplyText(t.replies);
    m_lastServerReply = decodeText(said);
    const bool refusedConnection = said.startsWith("421 ");
    // A line that brings nothing for the stall time, or no connection: the
    // server is out of reach until a command reaches it again.
    if (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST
        || code == CURLE_COULDNT_RESOLVE_PROXY)
        m_unreachable = true;
    else if (code == CURLE_OK || !said.isEmpty())
        m_unreachable = false;

    bool ok = code == CURLE_OK;
    if (ok && !t.localFile.isEmpty()) {
        // An empty file never reaches the write callback.
        if (!t.sinkOpened) {
            if (t.httpCheck && !t.replyAcceptable())
                t.notFound = true;
            else
                t.openSink();
        }
        if (t.expectedBytes >= 0 && t.bytes != t.expectedBytes) {
            // more or fewer bytes than announced: neither is the file
            t.sizeMismatch = true;
            ok = false;
        } else if (t.notFound || t.fileError || !t.sink || !t.sink->commit()) {
            if (!t.notFound)
                t.fileError = true;
            ok = false;
        }
    }
    t.sink.reset(); // an uncommitted download goes away here

    if (ok) {
        m_lastCode = CURLE_OK;
        m_lastError.clear();
        return true;
    }
    m_lastCode = code != CURLE_OK ? code : t.sizeMismatch ? int(CURLE_PARTIAL_FILE) : int(CURLE_WRITE_ERROR);
    if (lostConnection())
        m_freshConnection = true;
    long proxyReply = 0;
    curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &proxyReply);
    if (IsCancelled())
        m_lastError = DescribeCode(CURLE_ABORTED_BY_CALLBACK);
    else if (t.sizeMismatch)
        m_lastError = QStringLiteral("Полученный файл (%1 байт) не совпадает с файлом на сервере (%2 байт)")
                          .arg(t.bytes)
                          .arg(t.expectedBytes);
    else if (t.tooLarge)
        m_lastError = QStringLiteral("Список файлов на сервере слишком велик");
    else if (t.fileError)
        m_lastError = QStringLiteral("Не удалось записать файл %1").arg(t.localFile);
    else if (t.notFound)
        m_lastError = QStringLiteral("Файл не найден на сервере");
    else if (proxyReply == 401 || proxyReply == 407)
        m_lastError = QStringLiteral("Прокси-сервер отклонил имя пользователя или пароль");
    else if (proxyReply >= 300)
        m_lastError = QStringLiteral("Прокси-сервер отказал в соединении (%1)").arg(proxyReply);
    else if (refusedConnection)
        // libcurl takes a 421 for a time-out; the server closed the door
        m_lastError = QStringLiteral("Сервер отказал в соединении");
    else if (!DescribeReply(m_lastReply).isEmpty() && m_lastCode != CURLE_LOGIN_DENIED
             && m_lastCode != CURLE_REMOTE_ACCESS_DENIED && m_lastCode != CURLE_REMOTE_FILE_NOT_FOUND)
        m_lastError = DescribeReply(m_lastReply);
    else
        m_lastError = DescribeCode(m_lastCode);
    return false;
}

// --- FTP ---

QByteArray CurlSession::wireName(const QString& name) const
{
    // A name as the server listed it, or a folder found under the other
    // code page, goes back in exactly those bytes.
    const auto known = m_serverNames.constFind(name);
    if (known != m_serverNames.cend())
        return *known;
    bool ok = true;
    QByteArray out = encodeText(name, m_utf8Names, &ok);
    if (!ok)
        m_badName = true;
    return out;
}

QByteArray CurlSession::wirePath(const QString& path) const
{
    QByteArray out;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            out += '/';
        out += wireName(parts[i]);
    }
    return out;
}

QString CurlSession::takeName(const QByteArray& raw)
{
    const QString name = decodeText(raw);
    bool ok = true;
    if (encodeText(name, m_utf8Names, &ok) != raw || !ok)
        m_serverNames.insert(name, raw);
    return name;
}

QByteArray CurlSession::command(const char* verb, const QString& argument) const
{
    if (hasLineBreak(argument))
        return QByteArray();
    return QByteArray(verb) + ' ' + wirePath(argument);
}

bool CurlSession::Login()
{
    resetHandle(true);
    CURL* c = static_cast<CURL*>(m_curl);
    // No folder in the URL: log in and stay where the server starts. FEAT
    // tells whether the server takes names in UTF-8; a server that does not
    // know FEAT takes them in the supplier's code page.
    m_utf8Names = false;
    m_serverNames.clear();
    curl_easy_setopt(c, CURLOPT_URL, serverUrl().constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    SList feat;
    feat.append("*FEAT");
    curl_easy_setopt(c, CURLOPT_QUOTE, feat.list);
    Transfer t;
    if (!perform(t)) {
        m_loggedIn = false;
        return false;
    }
    const char* entry = nullptr;
    curl_easy_getinfo(c, CURLINFO_FTP_ENTRY_PATH, &entry);
    const QByteArray entryPath = entry ? QByteArray(entry) : QByteArray();
    // RFC 2389 lists a feature on a line of its own after a blank; some
    // servers begin every line of the reply with "211-".
    bool inFeatures = false;
    for (const QByteArray& line : std::as_const(t.replies)) {
        QByteArray feature;
        if (line.startsWith("211-")) {
            if (inFeatures)
                feature = line.mid(4);
            inFeatures = true;
        } else if (line.startsWith("211 ")) {
            inFeatures = false;
        } else if (inFeatures) {
            feature = line;
        }
        const QByteArray word = feature.trimmed().toUpper();
        if (word == "UTF8" || word.startsWith("UTF8 "))
            m_utf8Names = true;
    }
    // Servers that announce UTF8 may still wait to be told (RFC 2640); one
    // that cannot keeps the names in its own code page. Still where the
    // server starts: no folder to change into for it.
    if (m_utf8Names) {
        resetHandle(true);
        curl_easy_setopt(c, CURLOPT_URL, serverUrl().constData());
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        SList opts;
        opts.append("OPTS UTF8 ON");
        curl_easy_setopt(c, CURLOPT_QUOTE, opts.list);
        Transfer told;
        // A server that cannot use UTF-8 now says so (451); one that does
        // not know the command or the option (5xx) is taken at its word in
        // FEAT: servers of RFC 2640 use UTF-8 untold.
        if (!perform(told) && serverRefused() && m_lastReply >= 400 && m_lastReply < 500)
            m_utf8Names = false;
    }
    // The start folder as the server holds it, its names in its own bytes.
    QString start;
    const QList<QByteArray> parts = entryPath.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i)
        start += (i ? QStringLiteral("/") : QString()) + takeName(parts.at(i));
    m_currentDir = start.startsWith(QLatin1Char('/')) ? resolveDir(start) : QStringLiteral("/");
    m_lastCode = CURLE_OK;
    m_lastError.clear();
    m_loggedIn = true;
    return true;
}

void CurlSession::Logout()
{
    // QUIT goes out here, from the multi handle that keeps the connection;
    // a server that does not answer it is waited for no longer than the
    // stall timeout.
    if (m_multi) {
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
        m_multi = nullptr;
    }
    if (m_curl) {
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
        m_curl = nullptr;
    }
    m_loggedIn = false;
    m_freshConnection = false;
    m_currentDir = QStringLiteral("/");
}

bool CurlSession::enterDir(const QString& target)
{
    resetHandle(true);
    CURL* c = static_cast<CURL*>(m_curl);
    curl_easy_setopt(c, CURLOPT_URL, ftpUrl(target, QString()).constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    Transfer t;
    return perform(t);
}

bool CurlSession::ChangeDir(const QString& folder)
{
    if (folder.isEmpty())
        return true;
    if (hasLineBreak(folder)) {
        m_lastCode = CURLE_URL_MALFORMAT;
        m_lastError = DescribeCode(m_lastCode);
        return false;
    }
    const QString target = resolveDir(folder);
    if (enterDir(target)) {
        m_currentDir = target;
        return true;
    }
    // A folder made by a program of the other code page carries its name in
    // that one: a server that does not convert names finds it only so.
    if (isAscii(target) || m_lastCode != CURLE_REMOTE_ACCESS_DENIED || IsCancelled())
        return false;
    const Outcome first = outcome();
    QHash<QString, QByteArray> other;
    for (const QString& part : target.split(QLatin1Char('/'))) {
        bool ok = true;
        const QByteArray bytes = encodeText(part, !m_utf8Names, &ok);
        if (!ok) {
            other.clear();
            break;
        }
        if (!isAscii(part) && !m_serverNames.contains(part))
            other.insert(part, bytes);
    }
    if (!other.isEmpty()) {
        m_serverNames.insert(other);
        if (enterDir(target)) {
            m_currentDir = target;
            return true;
        }
        for (auto it = other.cbegin(); it != other.cend(); ++it)
            m_serverNames.remove(it.key());
    }
    // the reason is the first try's
    restore(first);
    return false;
}

bool CurlSession::fetchListing(const QString& dir, bool namesOnly, QByteArray& out, bool refusedIsEmpty)
{
    resetHandle(true);
    CURL* c = static_cast<CURL*>(m_curl);
    curl_easy_setopt(c, CURLOPT_URL, ftpUrl(dir, QString()).constData());
    if (namesOnly)
        curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    Transfer t;
    t.buffer = &out;
    t.bufferLimit = kMaxListing;
    if (perform(t))
        return true;
    out.clear();
    // Some servers answer the listing of an empty folder with "no files".
    if (refusedIsEmpty && !IsCancelled() && !t.tooLarge && m_lastCode != CURLE_REMOTE_ACCESS_DENIED
        && (m_lastReply == 450 || m_lastReply == 550)) {
        m_lastCode = CURLE_OK;
        m_lastError.clear();
        return true;
    }
    return false;
}

QList<QByteArray> CurlSession::splitLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

bool CurlSession::ListNames(QStringList& names)
{
    QByteArray raw;
    if (!fetchListing(m_currentDir, true, raw))
        return false;
    for (const QByteArray& line : splitLines(raw)) {
        const QString name = takeName(line);
        if (IsSafeRemoteName(name))
            names << name;
    }
    return true;
}

bool CurlSession::ListLines(QStringList& lines)
{
    QByteArray raw;
    if (!fetchListing(m_currentDir, false, raw, false))
        return false;
    for (const QByteArray& line : splitLines(raw))
        lines << decodeText(line);
    return true;
}

bool CurlSession::Download(const QString& remoteName, const QString& localFile)
{
    const qsizetype slash = remoteName.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash < 0 ? m_currentDir : resolveDir(remoteName.left(slash + 1));
    const QString name = remoteName.mid(slash + 1);
    Transfer t;
    t.localFile = localFile;
    if (name.isEmpty() || hasLineBreak(remoteName)) {
        m_lastCode = CURLE_REMOTE_FILE_NOT_FOUND;
        m_lastError = DescribeCode(m_lastCode);
        return false;
    }
    // The size the server announces is asked apart, so that the transfer
    // takes the whole data stream (libcurl stops at the SIZE it asked
    // itself, and a file that goes on would count as complete). In ASCII
    // mode line ends change on the way, so sizes do not compare.
    t.expectedBytes = m_ascii ? -1 : sizeCommand(dir, name);
    resetHandle(true);
    CURL* c = static_cast<CURL*>(m_curl);
    curl_easy_setopt(c, CURLOPT_URL, ftpUrl(dir, name).constData());
    curl_easy_setopt(c, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    return perform(t);
}

bool CurlSession::Upload(const QString& localFile, const QString& remoteName)
{
    m_upload = FtpUploadReport();
    QFile source(localFile);
    if (remoteName.isEmpty() || hasLineBreak(remoteName) || remoteName.contains(QLatin1Char('/'))) {
        m_lastCode = CURLE_URL_MALFORMAT;
        m_lastError = DescribeCode(m_lastCode);
        return false;
    }
    if (!QFileInfo(localFile).isFile() || !source.open(QIODevice::ReadOnly)) {
        m_lastCode = CURLE_READ_ERROR;
        m_lastReply = 0;
        m_lastError = QStringLiteral("Не удалось открыть файл %1").arg(localFile);
        return false;
    }
    // The file goes up under a name of its own and takes its real name only
    // once it is complete, so that the supplier never finds a part of it
    // under that name: not when the connection breaks, not while it is on
    // its way. A server known to refuse renaming gets the file under its
    // name directly, so that no part copy takes its room.
    const bool sent = m_renameRefused ? sendFile(source, localFile, remoteName) == Stored
                                      : uploadByPart(source, localFile, remoteName);
    if (!sent)
        return false;
    m_upload = FtpUploadReport();
    m_upload.outcome = FtpUploadReport::Sent;
    m_lastCode = CURLE_OK;
    m_lastError.clear();
    m_lastBytes = source.size();
    return true;
}

bool CurlSession::uploadByPart(QFile& source, const QString& localFile, const QString& remoteName)
{
    const QString partName = UploadPartName(remoteName);
    bool stray = false;
    const StoreResult stored = sendFile(source, localFile, partName, &stray);
    if (stored != Stored) {
        // A server that takes no file under the part's name (some take no
        // name of that form) takes it under its name directly; so does one
        // that stored the part elsewhere (it kept an older part it would
        // not let go, or renames what would replace a file).
        if (!stray && (stored != StoreRefused || m_lastReply < 500))
            return false;
        if (IsCancelled() || !source.seek(0))
            return false;
        return sendFile(source, localFile, remoteName) == Stored;
    }
    if (placeUpload(partName, remoteName))
        return true;
    if (IsCancelled()) {
        discardUpload(partName, true);
        return false;
    }
    if (refusedByServer())
        return renameRefused(source, localFile, partName, remoteName);
    return settlePlacement(source, localFile, partName, remoteName);
}

bool CurlSession::renameRefused(QFile& source, const QString& localFile, const QString& partName,
                                const QString& remoteName)
{
    // Servers without rename rights (upload-only accounts) take the file
    // under its name. Known from now on: later files go so at once.
    m_renameRefused = true;
    Outcome refusal = outcome();
    if (!deleteQuietly(partName)) {
        // The part is the file's only copy at the server and whole: a second
        // one under the name would be the file twice (and take its room
        // twice where space is counted).
        m_upload.leftName = partName;
        m_upload.leftWhole = true;
        m_upload.leftPossible = !refusedByServer();
        refusal.error = QStringLiteral("Сервер не разрешает переименовать файл");
        restore(refusal);
        return false;
    }
    if (IsCancelled() || !source.seek(0))
        return false;
    return sendFile(source, localFile, remoteName) == Stored;
}

bool CurlSession::settlePlacement(QFile& source, const QString& localFile, const QString& partName,
                                  const QString& remoteName)
{
    // The reply to the rename was lost or the line cut: whether the server
    // renamed the part is asked in a new connection.
    const Outcome lost = outcome();
    const qint64 size = m_ascii ? -1 : source.size();
    auto fail = [&](FtpUploadReport::Outcome result) {
        m_upload.outcome = result;
        restore(lost);
        return false;
    };
    const Probe part = probe(m_currentDir, partName);
    if (part.kind == Probe::NoAnswer)
        return fail(FtpUploadReport::Unknown);
    if (part.kind == Probe::Present) {
        if (part.size >= 0 && size >= 0 && part.size != size) {
            discardUpload(partName, true);
            return fail(FtpUploadReport::NotSent);
        }
        // Not renamed: once more, now that the connection is new.
        if (placeUpload(partName, remoteName))
            return true;
        if (IsCancelled())
            return false;
        if (refusedByServer())
            return renameRefused(source, localFile, partName, remoteName);
        return fail(FtpUploadReport::Unknown);
    }
    const Probe placed = probe(m_currentDir, remoteName);
    if (placed.kind == Probe::Present
        && (placed.size == size || ((placed.size < 0 || size < 0) && part.kind == Probe::Absent)))
        return true;
    if (placed.kind == Probe::Absent || placed.kind == Probe::Present)
        return fail(FtpUploadReport::NotSent);
    return fail(FtpUploadReport::Unknown);
}

CurlSession::StoreResult CurlSession::sendFile(QFile& source, const QString& localFile, const QString& name,
                                            bool* stray)
{
    const bool isPart = stray != nullptr;
    const qint64 size = source.size();
    resetHandle(true);
    CURL* c = static_cast<CURL*>(m_curl);
    curl_easy_setopt(c, CURLOPT_URL, ftpUrl(m_currentDir, name).constData());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    // A part left by an earlier upload goes first where the server allows,
    // so that the new one takes its name (a server that renames uploads
    // onto names in use would put it elsewhere). The command may fail.
    SList before;
    if (isPart) {
        before.append("*" + command("DELE", name));
        curl_easy_setopt(c, CURLOPT_PREQUOTE, before.list);
    }
    Transfer t;
    t.source = &source;
    if (!perform(t)) {
        // A refused STOR wrote nothing: what the server has under that
        // name is not ours to delete.
        if (storeRefused())
            return StoreRefused;
        if (!IsCancelled() && lostConnection() && t.bytes == size && !m_ascii)
            return settleStore(name, size, isPart);
        discardUpload(name, isPart);
        return StoreFailed;
    }
    // The reply just before the STOR's own preliminary one is the DELE's.
    bool oldPartGone = false;
    if (isPart) {
        const qsizetype opened = indexOfReply(t.replies, '1');
        const qsizetype before = opened > 0 ? lastReplyBefore(t.replies, opened) : -1;
        oldPartGone = before >= 0 && t.replies.at(before).startsWith('2');
    }
    if (t.bytes != size) {
        discardUpload(name, isPart);
        m_lastCode = CURLE_READ_ERROR;
        m_lastError = QStringLiteral("Файл %1 прочитан не полностью").arg(localFile);
        return StoreFailed;
    }
    // Line ends may change on the way in ASCII mode; otherwise the server's
    // size must be the file's, where the server tells it.
    const qint64 remote = m_ascii ? -1 : uploadedSize(name);
    if (IsCancelled()) {
        discardUpload(name, isPart);
        m_lastCode = CURLE_ABORTED_BY_CALLBACK;
        m_lastError = DescribeCode(m_lastCode);
        return StoreFailed;
    }
    if (remote >= 0 && remote != size) {
        discardUpload(name, isPart);
        // Where an older part may have stayed, this one may have landed
        // under another name.
        if (isPart && !oldPartGone)
            *stray = true;
        m_lastCode = CURLE_UPLOAD_FAILED;
        m_lastError = QStringLiteral("Файл на сервере (%1 байт) не совпадает с отправленным (%2 байт)")
                          .arg(remote)
                          .arg(size);
        return StoreFailed;
    }
    return Stored;
}

CurlSession::StoreResult CurlSession::settleStore(const QString& name, qint64 size, bool isPart)
{
    // Every byte went, but the server's word on them did not come: what it
    // holds under the name is asked in a new connection.
    const Outcome lost = outcome();
    const Probe held = probe(m_currentDir, name);
    if (held.kind == Probe::Present && held.size == size)
        return Stored;
    restore(lost);
    if (held.kind == Probe::Absent)
        return StoreFailed;
    if (held.kind == Probe::Present && held.size >= 0) {
        discardUpload(name, isPart);
        return StoreFailed;
    }
    // Whether the server holds the file whole cannot be learned.
    if (isPart) {
        discardUpload(name, isPart);
    } else {
        m_upload.outcome = FtpUploadReport::Unknown;
        m_upload.leftName = name;
        m_upload.leftPossible = true;
    }
    return StoreFailed;
}

CurlSession::Outcome CurlSession::outcome() const
{
    return {m_lastCode, m_lastReply, m_lastError, m_lastServerReply, m_lastBytes};
}

void CurlSession::restore(const Outcome& kept)
{
    m_lastCode = kept.code;
    m_lastReply = kept.reply;
    m_lastError = kept.error;
    m_lastServerReply = kept.serverReply;
    m_lastBytes = kept.bytes;
}

bool CurlSession::storeRefused() const
{
    return m_lastCode == CURLE_UPLOAD_FAILED && m_lastReply >= 400;
}

bool CurlSession::renameFile(const QString& from, const QString& to)
{
    return quoteCommands({command("RNFR", from), command("RNTO", to)});
}

bool CurlSession::placeUpload(const QString& partName, const QString& remoteName)
{
    if (renameFile(partName, remoteName))
        return true;
    if (IsCancelled() || !refusedByServer())
        return false;
    // Some servers do not rename onto a file that exists. The older file
    // steps aside for the new one and is deleted only once that took its
    // name; otherwise it comes back, so that a failed upload never costs
    // the server the file it had.
    const Outcome refusal = outcome();
    const QString aside = UploadAsideName(remoteName);
    if (renameFile(remoteName, aside)) {
        if (renameFile(partName, remoteName)) {
            deleteQuietly(aside);
            return true;
        }
        if (IsCancelled() || !refusedByServer())
            return false;
        if (!renameFile(aside, remoteName) && (IsCancelled() || !refusedByServer()))
            return false;
    } else if (IsCancelled() || !refusedByServer()) {
        return false;
    }
    // the reason is the refused rename's
    restore(refusal);
    return false;
}

// Names of the program's own on the server begin with neither the file's name
// nor a dot (some servers hide or refuse those), so that no mask the supplier
// reads with takes a part or a stepped-aside copy for an order.
static const QLatin1String kServerTempPrefix("~pelmar-");

QString CurlSession::UploadPartName(const QString& remoteName)
{
    return kServerTempPrefix + remoteName + QStringLiteral(".part");
}

QString CurlSession::UploadAsideName(const QString& remoteName)
{
    return kServerTempPrefix + remoteName + QStringLiteral(".old");
}

bool CurlSession::deleteQuietly(const QString& name)
{
    if (IsCancelled())
        return false;
    return quoteCommands({command("DELE", name)});
}

void CurlSession::discardUpload(const QString& name, bool isPart)
{
    // The reason of the failure stays the one the caller reports.
    const Outcome failure = outcome();
    if (!deleteQuietly(name) && !IsCancelled()) {
        // What stays there is told: under the file's own name the supplier
        // would take it for the file. A part of ours is told only where it
        // is known to stay; the next upload of the file deletes it first.
        const bool refused = refusedByServer();
        const Probe left = refused ? probe(m_currentDir, name) : Probe{Probe::NoAnswer, -1};
        if (left.kind == Probe::Present || (!isPart && left.kind != Probe::Absent)) {
            m_upload.leftName = name;
            m_upload.leftWhole = false;
            m_upload.leftPossible = left.kind != Probe::Present;
        }
    }
    restore(failure);
}

bool CurlSession::quoteCommands(const QList<QByteArray>& commands)
{
    for (const QByteArray& cmd : commands)
        if (cmd.isEmpty()) {
            m_lastCode = CURLE_QUOTE_ERROR;
            m_lastReply = 0;
            m_lastError = DescribeCode(m_lastCode);
            return false;
        }
    resetHandle(true);
    CURL* c = static_cast<CURL*>(m_curl);
    SList list;
    for (const QByteArray& cmd : commands)
        list.append(cmd);
    curl_easy_setopt(c, CURLOPT_URL, ftpUrl(m_currentDir, QString()).constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    // After the CWD into the current folder, so relative names work.
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, list.list);
    Transfer t;
    return perform(t);
}

bool CurlSession::Delete(const QString& name)
{
    return quoteCommands({command("DELE", name)});
}

bool CurlSession::Rename(const QString& from, const QString& to)
{
    return renameFile(from, to);
}

qint64 CurlSession::FileSize(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash < 0 ? m_currentDir : resolveDir(name.left(slash + 1));
    const QString file = name.mid(slash + 1);
    if (file.isEmpty() || hasLineBreak(name))
        return -1;
    Probe held = probe(dir, file);
    // An answer lost on the way is asked for once more, in a new connection.
    if (held.kind == Probe::NoAnswer && !IsCancelled() && lostConnection())
        held = probe(dir, file);
    return held.kind == Probe::Present ? held.size : -1;
}

CurlSession::Probe CurlSession::probe(const QString& dir, const QString& file)
{
    const qint64 told = sizeCommand(dir, file);
    if (told >= 0)
        return {Probe::Present, told};
    if (IsCancelled() || !serverRefused())
        return {Probe::NoAnswer, -1};
    // The server answered without a size: its listing may tell, by the line
    // of a plain file of exactly this name.
    QByteArray raw;
    if (!fetchListing(dir, false, raw, false)) {
        if (IsCancelled() || !serverRefused())
            return {Probe::NoAnswer, -1};
        m_lastCode = CURLE_OK;
        m_lastError.clear();
        return {Probe::Untold, -1};
    }
    for (const QByteArray& line : splitLines(raw)) {
        FtpListEntry entry;
        if (ParseListLine(decodeText(line), entry) && entry.isFile && entry.name == file)
            return {Probe::Present, entry.size};
    }
    return {Probe::Absent, -1};
}

qint64 CurlSession::uploadedSize(const QString& name)
{
    // Right after its STOR the connection is in binary mode and in the
    // folder, so a bare SIZE is all it takes (the general request sets the
    // type and tries a restart besides). Its refusal is no failure here.
    resetHandle(true);
    CURL* c = static_cast<CURL*>(m_curl);
    SList list;
    list.append("*" + command("SIZE", name));
    curl_easy_setopt(c, CURLOPT_URL, ftpUrl(m_currentDir, QString()).constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, list.list);
    Transfer t;
    if (!perform(t))
        return -1; // not asked: LastCode tells why
    const qsizetype last = lastReplyBefore(t.replies, t.replies.size());
    if (last >= 0 && t.replies.at(last).startsWith("213 ")) {
        const QByteArray digits = t.replies.at(last).mid(4).trimmed();
        bool number = !digits.isEmpty();
        for (char ch : digits)
            number = number && std::isdigit(uchar(ch));
        const qint64 size = number ? digits.toLongLong(&number) : -1;
        if (number)
            return size;
    }
    if (IsCancelled())
        return -1;
    // The server answered without a size: its listing may tell.
    const Probe listed = probe(m_currentDir, name);
    return listed.kind == Probe::Present ? listed.size : -1;
}

bool CurlSession::serverRefused() const
{
    if (m_lastCode == CURLE_OK)
        return true;
    if (lostConnection())
        return false;
    switch (m_lastCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_LOGIN_DENIED:
    case CURLE_URL_MALFORMAT:
    case CURLE_OUT_OF_MEMORY:
        return false;
    default:
        return m_lastReply >= 400 && m_lastReply != 421;
    }
}

bool CurlSession::refusedByServer() const
{
    return m_lastCode != CURLE_OK && serverRefused();
}

bool CurlSession::lostConnection() const
{
    switch (m_lastCode) {
    case CURLE_OK:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_LOGIN_DENIED:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return false;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
        return true;
    default:
        // A command left without its reply (a reply of the step before it
        // is the last one heard), or the server's "closing" 421.
        return m_lastReply < 400 || m_lastReply == 421;
    }
}

qint64 CurlSession::sizeCommand(const QString& dir, const QString& file)
{
    resetHandle(true);
    CURL* c = static_cast<CURL*>(m_curl);
    curl_easy_setopt(c, CURLOPT_URL, ftpUrl(dir, file).constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    Transfer t;
    if (!perform(t))
        return -1;
    curl_off_t length = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length >= 0 ? qint64(length) : -1;
}

bool CurlSession::ParseListLine(const QString& line, FtpListEntry& entry)
{
    // -rw-r--r--   1 owner group   100000 Jun 10 10:00 name
    // The name follows the date after one blank; blanks before or after it
    // are the name's own.
    static const QRegularExpression unixLine(QStringLiteral(
        R"(^([-dlcbps])\S{9}\S*\s+\d+\s+\S+\s+(?:\S+\s+)?(\d+)\s+[A-Za-z]{3}\s+\d{1,2}\s+(?:\d{1,2}:\d{2}|\d{4}) (.+)$)"));
    // 06-10-24  10:00AM  <DIR>  name   or   06-10-24  10:00AM  100000 name
    static const QRegularExpression dosLine(QStringLiteral(
        R"(^\d{2}-\d{2}-\d{2,4}\s+\d{1,2}:\d{2}(?:[AaPp][Mm])?\s+(?:<DIR>\s+|(\d+) )(.+)$)"));
    // a size that does not fit is no size
    auto sizeOf = [](const QString& digits) {
        bool ok = false;
        const qint64 size = digits.toLongLong(&ok);
        return ok ? size : qint64(-1);
    };
    QRegularExpressionMatch m = unixLine.match(line);
    if (m.hasMatch()) {
        const QString kind = m.captured(1);
        entry.isDir = kind == QLatin1String("d");
        entry.isFile = kind == QLatin1String("-");
        entry.size = sizeOf(m.captured(2));
        entry.name = m.captured(3);
        if (kind == QLatin1String("l")) {
            const qsizetype arrow = entry.name.indexOf(QLatin1String(" -> "));
            if (arrow > 0)
                entry.name.truncate(arrow);
        }
        return !entry.name.isEmpty();
    }
    m = dosLine.match(line);
    if (m.hasMatch()) {
        entry.isDir = !m.hasCaptured(1) || m.captured(1).isEmpty();
        entry.isFile = !entry.isDir;
        entry.size = entry.isDir ? 0 : sizeOf(m.captured(1));
        entry.name = m.captured(2);
        return !entry.name.isEmpty();
    }
    return false;
}

// --- HTTP ---

CurlSession::HttpOutcome CurlSession::HttpGet(const HttpRequest& request)
{
    resetHandle(false);
    CURL* c = static_cast<CURL*>(m_curl);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_URL, EncodeUrl(request.url).toUtf8().constData());
    if (!request.agent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, request.agent.toUtf8().constData());
    if (!request.user.isEmpty()) {
        // Sent only when the server asks for them.
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        curl_easy_setopt(c, CURLOPT_USERNAME, request.user.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, request.password.toUtf8().constData());
    }
    Transfer t;
    t.localFile = request.localFile;
    t.httpCheck = true;
    t.needLength = request.needLength;
    t.header = request.replyHeader;
    if (perform(t))
        return HttpOutcome::Ok;
    if (t.notFound)
        return HttpOutcome::NotFound;
    if (t.fileError)
        return HttpOutcome::FileError;
    return m_lastReply > 0 ? HttpOutcome::ReadError : HttpOutcome::RequestFailed;
}

// --- SMTP ---

QByteArray CurlSession::smtpUrl(const QString& heloName) const
{
    QByteArray url = "smtp://";
    if (m_host.contains(QLatin1Char(':')) && !m_host.startsWith(QLatin1Char('[')))
        url += '[' + m_host.toUtf8() + ']';
    else
        url += m_host.toUtf8();
    url += ':' + QByteArray::number(m_port > 0 ? m_port : 25) + '/';
    // The path is the name in EHLO: nothing that could end the command.
    QString name;
    for (QChar ch : heloName)
        if (ch.unicode() > 0x20 && ch.unicode() < 0x7F)
            name += ch;
    return url + QUrl::toPercentEncoding(name);
}

void CurlSession::resetSmtpHandle(const QString& heloName)
{
    resetHandle(false);
    CURL* c = static_cast<CURL*>(m_curl);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_URL, smtpUrl(heloName).constData());
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_stallSeconds));
}

bool CurlSession::SmtpHello(const QString& heloName)
{
    m_refusedRecipient.clear();
    resetSmtpHandle(heloName);
    CURL* c = static_cast<CURL*>(m_curl);
    // The greeting and EHLO come with the connection; NOOP asks nothing more.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    Transfer t;
    return perform(t);
}

namespace {

struct Mime {
    curl_mime* mime = nullptr;
    ~Mime() { curl_mime_free(mime); }
};

} // namespace

bool CurlSession::SendMail(const MailMessage& message, const QString& heloName)
{
    m_refusedRecipient.clear();
    auto refuse = [this](int code, const QString& why) {
        m_lastCode = code;
        m_lastReply = 0;
        m_lastError = why;
        return false;
    };
    if (!message.fromAddress.isEmpty() && !mail::IsUsableAddress(message.fromAddress))
        return refuse(CURLE_URL_MALFORMAT, QStringLiteral("Неверный адрес отправителя %1").arg(message.fromAddress));
    if (message.to.isEmpty())
        return refuse(CURLE_URL_MALFORMAT, QStringLiteral("Не указан адрес получателя"));
    for (const QString& to : message.to)
        if (!mail::IsUsableAddress(to))
            return refuse(CURLE_URL_MALFORMAT, QStringLiteral("Неверный адрес получателя %1").arg(to));

    resetSmtpHandle(heloName);
    CURL* c = static_cast<CURL*>(m_curl);
    if (!message.fromAddress.isEmpty())
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, ('<' + message.fromAddress.toUtf8() + '>').constData());
    SList recipients;
    for (const QString& to : message.to)
        recipients.append('<' + to.toUtf8() + '>');
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.list);

    SList headers;
    headers.append("Date: " + mail::DateHeader(QDateTime::currentDateTime()));
    headers.append("From: " + mail::AddressHeader(message.fromName, message.fromAddress));
    QByteArray toHeader;
    for (const QString& to : message.to)
        toHeader += (toHeader.isEmpty() ? "" : ", ") + mail::AddressHeader(QString(), to);
    headers.append("To: " + toHeader);
    headers.append("Subject: " + mail::HeaderText(message.subject));
    headers.append("Message-ID: " + mail::MessageId(message.fromAddress));
    if (!message.mailer.isEmpty())
        headers.append("X-Mailer: " + mail::HeaderText(message.mailer));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);

    Mime mime;
    mime.mime = curl_mime_init(c);
    const QByteArray body = mail::BodyText(message.body);
    curl_mimepart* text = curl_mime_addpart(mime.mime);
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=windows-1251");
    curl_mime_encoder(text, "quoted-printable");
    for (const MailAttachment& a : message.attachments) {
        const QByteArray path = QFile::encodeName(a.path);
        curl_mimepart* part = curl_mime_addpart(mime.mime);
        if (!QFileInfo(a.path).isFile() || curl_mime_filedata(part, path.constData()) != CURLE_OK)
            return refuse(CURLE_READ_ERROR, QStringLiteral("Не удалось открыть файл %1").arg(a.path));
        curl_mime_filename(part, nullptr);
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
        curl_slist* partHeaders =
            curl_slist_append(nullptr, ("Content-Disposition: " + mail::AttachmentDisposition(a.name)).constData());
        curl_mime_headers(part, partHeaders, 1);
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.mime);

    Transfer t;
    if (perform(t))
        return true;
    if (!IsCancelled() && QByteArray(m_errorBuffer).startsWith("RCPT failed")) {
        m_refusedRecipient = message.to.constFirst();
        m_lastError = QStringLiteral("Сервер не принял адрес получателя %1").arg(m_refusedRecipient);
    } else if (!IsCancelled() && m_lastReply >= 400) {
        m_lastError = QStringLiteral("Сервер отклонил сообщение (код %1)").arg(m_lastReply);
    }
    return false;
}

// --- helpers ---

bool CurlSession::hasLineBreak(const QString& s)
{
    for (QChar ch : s)
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QChar(0))
            return true;
    return false;
}

bool CurlSession::IsSafeRemoteName(const QString& name)
{
    if (!IsPlainFileName(name) || name.contains(QLatin1String("..")))
        return false;
    for (QChar ch : name)
        if (ch.unicode() < 0x20)
            return false;
    return true;
}

QString CurlSession::EncodeUrl(const QString& url)
{
    static const QByteArray keep = "-._~:/?#[]@!$&'()*+,;=%";
    QString out;
    for (char ch : url.toUtf8()) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || keep.contains(ch))
            out += QLatin1Char(ch);
        else
            out += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString CurlSession::DescribeCode(int code)
{
    switch (code) {
    case CURLE_OK:
        return QString();
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("Неверный адрес");
    case CURLE_FAILED_INIT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_FUNCTION_NOT_FOUND:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_SETOPT_OPTION_SYNTAX:
    case CURLE_RECURSIVE_API_CALL:
    case CURLE_UNRECOVERABLE_POLL:
        return QStringLiteral("Внутренняя ошибка программы при связи с сервером");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("Недостаточно памяти");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("Не найден адрес прокси-сервера");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Не найден адрес сервера");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Сервер не отвечает");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_TFTP_ILLEGAL:
    case CURLE_TFTP_UNKNOWNID:
    case CURLE_TFTP_NOSUCHUSER:
    case CURLE_RTSP_CSEQ_ERROR:
    case CURLE_RTSP_SESSION_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
        return QStringLiteral("Непонятный ответ сервера");
    case CURLE_FTP_WEIRD_PASV_REPLY:
        return QStringLiteral("Сервер не принимает пассивный режим (попробуйте активный режим)");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("Нет доступа к каталогу на сервере");
    case CURLE_TFTP_PERM:
        return QStringLiteral("Нет прав на эту операцию на сервере");
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_CANT_GET_HOST:
        return QStringLiteral("Сервер не открыл канал данных (попробуйте пассивный режим)");
    case CURLE_FTP_COULDNT_SET_TYPE:
        return QStringLiteral("Сервер не принял режим передачи");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("Передача файла оборвалась");
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_TFTP_NOTFOUND:
        return QStringLiteral("Файл не найден на сервере");
    case CURLE_REMOTE_FILE_EXISTS:
        return QStringLiteral("Файл с таким именем уже есть на сервере");
    case CURLE_QUOTE_ERROR:
        return QStringLiteral("Сервер отклонил команду");
    case CURLE_HTTP_RETURNED_ERROR:
        return QStringLiteral("Сервер ответил ошибкой");
    case CURLE_WRITE_ERROR:
        return QStringLiteral("Ошибка записи файла");
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("Сервер не принял файл");
    case CURLE_REMOTE_DISK_FULL:
        return DescribeReply(552);
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE:
        return QStringLiteral("Ошибка чтения файла");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Сервер не отвечает слишком долго");
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_RANGE_ERROR:
    case CURLE_BAD_DOWNLOAD_RESUME:
        return QStringLiteral("Сервер не может продолжить передачу с места обрыва");
    case CURLE_FTP_PRET_FAILED:
        return QStringLiteral("Сервер не принял подготовку передачи (PRET)");
    case CURLE_FTP_BAD_FILE_LIST:
        return QStringLiteral("Непонятный список файлов на сервере");
    case CURLE_HTTP_POST_ERROR:
    case CURLE_SEND_FAIL_REWIND:
        return QStringLiteral("Не удалось отправить запрос повторно");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_QUIC_CONNECT_ERROR:
        return QStringLiteral("Ошибка защищённого соединения с сервером");
    case CURLE_SSH:
        return QStringLiteral("Ошибка соединения SSH");
    case CURLE_LDAP_CANNOT_BIND:
    case CURLE_LDAP_SEARCH_FAILED:
    case CURLE_LDAP_INVALID_URL:
        return QStringLiteral("Ошибка каталога LDAP");
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("Передача прервана");
    case CURLE_INTERFACE_FAILED:
        return QStringLiteral("Не удалось использовать сетевой интерфейс");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("Слишком много перенаправлений");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("Сервер ничего не ответил");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QStringLiteral("Связь с сервером оборвалась");
    case CURLE_CHUNK_FAILED:
        return QStringLiteral("Ошибка при приёме данных");
    case CURLE_BAD_CONTENT_ENCODING:
        return QStringLiteral("Не удалось распаковать полученные данные");
    case CURLE_FILESIZE_EXCEEDED:
        return QStringLiteral("Файл больше допустимого размера");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Сервер отклонил имя пользователя или пароль");
    case CURLE_AUTH_ERROR:
        return QStringLiteral("Сервер не принял проверку подлинности");
    case CURLE_AGAIN:
    case CURLE_NO_CONNECTION_AVAILABLE:
        return QStringLiteral("Соединение с сервером сейчас недоступно");
    case CURLE_PROXY:
        return QStringLiteral("Ошибка прокси-сервера");
    default:
        return QStringLiteral("Ошибка передачи (код %1)").arg(code);
    }
}

QString CurlSession::DescribeReply(long reply)
{
    switch (reply) {
    case 425:
        return QStringLiteral("Сервер не смог открыть канал данных (попробуйте другой режим: пассивный или активный)");
    case 426:
        return QStringLiteral("Сервер прервал передачу данных");
    case 450:
        return QStringLiteral("Файл на сервере сейчас недоступен");
    case 451:
        return QStringLiteral("Сервер прервал операцию из-за своей ошибки");
    case 452:
        return QStringLiteral("На сервере недостаточно места: диск заполнен");
    case 532:
        return QStringLiteral("Для записи файлов на сервер нужна другая учётная запись");
    case 552:
        return QStringLiteral("На сервере нет места для файла: превышена выделенная квота");
    default:
        return QString();
    }
}
