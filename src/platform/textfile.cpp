/*
 * Reads Windows-1251 text files whole into memory and hands them out piece by piece, the way C
 * line reading does, and writes text through a temporary file that replaces the target only once
 * it is complete. Open or SetBytes loads the bytes and cuts them at the first 0x1A. ReadPiece then
 * moves a byte position over them, folds CR LF into a line feed and decodes each piece; ReadLine
 * and ReadTextLines are built on it. Writing runs EncodeText (line feeds to CR LF, then
 * Windows-1251) and then SafeWriteFile, and TakePermissionsOf can prepare the target's permissions
 * beforehand.
 */
#include "textfile.h"

#include "cp1251.h"
#include "exceptions.h"
#include "faults.h"
#include "filechange.h"
#include "tempnames.h"
#include "writeerrors.h"
#include "nofollow.h"
#include "paths.h"
#include "receivedfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool TextReader::Open(const QString& path)
{
    // The state is reset before anything can fail, so a failed Open leaves an empty reader at
    // position 0 that still remembers the path asked for.
    m_data.clear();
    m_pos = 0;
    m_path = path;
    // FindFileNoCase gives the file's real name when it differs only in letter case; an empty
    // answer means no such file.
    const QString real = FindFileNoCase(path);
    if (real.isEmpty())
        return false;
    QFile f(real);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    m_data = f.readAll();
    m_data.truncate(TextLength(m_data.constData(), m_data.size()));
    // Bytes may already be read and the answer can still be false when the read reported an error.
    return f.error() == QFileDevice::NoError;
}

void TextReader::SetBytes(QByteArray bytes)
{
    m_data = std::move(bytes);
    m_data.truncate(TextLength(m_data.constData(), m_data.size()));
    m_pos = 0;
}

qsizetype TextLength(const char* data, qsizetype size)
{
    // With no 0x1A the whole size is text, e.g. "AB\x1AC" of size 4 gives 2, "ABC" of size 3 gives
    // 3; memchr is not called for a size of zero or less.
    const void* end = size > 0 ? std::memchr(data, 0x1A, size_t(size)) : nullptr;
    return end ? static_cast<const char*>(end) - data : size;
}

bool TextReader::ReadPiece(QString& out, int bufSize)
{
    out.clear();
    // With bufSize below 2 the room would be zero and no byte could ever be taken, so this counts
    // as the end.
    if (m_pos >= m_data.size() || bufSize < 2)
        return false;
    const char* d = m_data.constData();
    const qsizetype n = m_data.size();
    const int room = bufSize - 1;
    // Room for this line only: a reader of whole lines gives a room far
    // larger than any line, and the rest of the file is no measure either.
    const void* lf = std::memchr(d + m_pos, '\n', size_t(n - m_pos));
    // Bytes up to and including the next line feed, or to the end of the data; only the
    // reservation uses it.
    const qsizetype lineBytes = lf ? static_cast<const char*>(lf) - (d + m_pos) + 1 : n - m_pos;
    QByteArray piece;
    piece.reserve(qMin<qsizetype>(room, lineBytes));
    // Worked example: bufSize 5 (room 4) on "abcdefg\r\n" gives "abcd" on the first call and
    // "efg\n" on the second, the CR LF folded into one line feed.
    while (m_pos < n && piece.size() < room) {
        // a run of ordinary characters at once
        const qsizetype limit = m_pos + qMin<qsizetype>(n - m_pos, room - piece.size());
        qsizetype end = m_pos;
        while (end < limit && d[end] != '\r' && d[end] != '\n')
            ++end;
        piece.append(d + m_pos, end - m_pos);
        m_pos = end;
        // The run stopped at the limit, either because the room is full or because the data ends;
        // the loop condition decides what happens next.
        if (m_pos >= limit)
            continue;
        char c = d[m_pos];
        // Only CR followed by LF is folded; a lone CR stays a CR in the piece and does not end it.
        if (c == '\r' && m_pos + 1 < n && d[m_pos + 1] == '\n') {
            ++m_pos;
            c = '\n';
        }
        ++m_pos;
        piece.append(c);
        if (c == '\n')
            break;
    }
    out = cp1251::decode(piece);
    return true;
}

bool TextReader::ReadLine(QString& out, int maxChars)
{
    // The buffer is one larger than maxChars, as with fgets. Example: maxChars 3 on "abcdef\n"
    // gives "abc", "def" and then an empty line from the remaining line feed.
    if (!ReadPiece(out, maxChars + 1))
        return false;
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return true;
}

bool ReadTextLines(const QString& path, QStringList& lines, int maxChars)
{
    // The list is emptied even when the file cannot be opened; an empty file gives true with no
    // lines.
    lines.clear();
    TextReader r;
    if (!r.Open(path))
        return false;
    QString line;
    while (r.ReadLine(line, maxChars))
        lines << line;
    return true;
}

TOutcome EncodeText(const QString& text, QByteArray& out)
{
    QString crlf;
    crlf.reserve(text.size() + text.size() / 16);
    // A CR is added only before a line feed that has no CR in front of it: "a\nb\r\nc" becomes
    // "a\r\nb\r\nc".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') && (i == 0 || text.at(i - 1) != QLatin1Char('\r')))
            crlf += QLatin1Char('\r');
        crlf += c;
    }
    qsizetype bad = -1;
    // On failure bad is the index of the first character without a code; the notice shows that
    // character and its code point as four hex digits.
    if (!cp1251::encode(crlf, out, &bad))
        return TNotice::Simple(QString(),
                               QStringLiteral("Символ \"%1\" (U+%2) нельзя записать в кодировке Windows-1251")
                                   .arg(crlf.at(bad))
                                   .arg(crlf.at(bad).unicode(), 4, 16, QLatin1Char('0')));
    return {};
}

TOutcome SafeWriteFile(const QString& path, const QByteArray& bytes)
{
    const QString native = NativePath(path);
    auto fail = [&](const QString& why) { return TOutcome(TNotice::Simple(native, why)); };
    const QFileInfo fi(native);
    // WriteRefusal is consulted before anything is made, so a refused write leaves no temporary
    // file behind.
    switch (WriteRefusal(native)) {
    case 0: break;
    case ENOENT:
    case ENOTDIR: return fail(QStringLiteral("Не найден каталог %1").arg(fi.absolutePath()));
    case EISDIR: return fail(QStringLiteral("Невозможно записать файл %1").arg(native));
    default:
        // Any other refusal: an existing file without a single write bit is reported as read-only,
        // anything else as a folder that may not be written.
        if (fi.exists() && !(fi.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                                 | QFileDevice::WriteOther)))
            return fail(QStringLiteral("Файл %1 доступен только для чтения").arg(native));
        return fail(QStringLiteral("Нет доступа на запись в каталог %1").arg(fi.absolutePath()));
    }
    // The new file is made under a temporary name beside the old one and
    // takes its name once it is complete on the disk.
    QTemporaryFile f(TempTemplate(fi.absolutePath(), fi.fileName()));
    // errno is cleared so that WriteErrorText sees the error of this step, not one left over from
    // earlier calls.
    errno = 0;
    if (!f.open())
        return fail(WriteErrorText(native, errno, f.errorString()));
    // it keeps the permissions of the file it replaces
    struct stat st;
    ::fchmod(f.handle(), ::stat(QFile::encodeName(native).constData(), &st) == 0
                             ? st.st_mode & 07777
                             : mode_t(received::NewFileMode()));
    errno = 0;
    // The data is flushed and synced before the rename, so the old name never points at a file
    // that is only partly on the disk.
    if (f.write(bytes) != bytes.size() || !f.flush() || !SyncFile(f.handle(), native))
        return fail(WriteErrorText(native, errno, f.errorString()));
    f.close();
    // A nonzero value from faults::Injected fails the rename with that error without calling
    // rename at all.
    errno = faults::Injected(faults::Call::Rename, native);
    if (errno || ::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(native).constData()) != 0)
        return fail(WriteErrorText(native, errno));
    // Until here the QTemporaryFile removes its file when it goes, so every earlier failure leaves
    // only the old file; after the rename the temporary name no longer exists.
    f.setAutoRemove(false);
    // the new name is on the disk before anything counts on it; a folder
    // that cannot be synced fails the write
    errno = 0;
    if (!nofollow::SyncFolder(fi.absolutePath()))
        return fail(WriteErrorText(native, errno ? errno : EIO));
    return {};
}

bool TakePermissionsOf(const QString& path, const QString& model, bool* made)
{
    if (made)
        *made = false;
    struct stat modelStat;
    if (::stat(QFile::encodeName(NativePath(model)).constData(), &modelStat) != 0)
        return false;
    // The file itself, never what a link of that name leads to: a link is
    // refused (ELOOP), so no permissions are changed through one.
    const QByteArray local = QFile::encodeName(NativePath(path));
    // O_NONBLOCK keeps the open from waiting on a FIFO, and the S_ISREG check below then refuses
    // anything that is not a regular file.
    int fd = ::open(local.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL fails if a file of that name appeared meanwhile; 0600 holds until fchmod gives it
        // the model's bits.
        fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        created = fd >= 0;
    }
    if (fd < 0)
        return false;
    struct stat st;
    // Only the 0777 bits are copied, unlike the 07777 that SafeWriteFile keeps.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, modelStat.st_mode & 0777) == 0;
    ::close(fd);
    // made reports the creation even when fchmod failed, so the caller learns that an empty file
    // was left behind.
    if (made)
        *made = created;
    return ok;
}

TOutcome TrySaveTextFile(const QString& path, const QString& text)
{
    QByteArray bytes;
    const TOutcome encoded = EncodeText(text, bytes);
    if (!encoded.Ok())
        return encoded;
    return SafeWriteFile(path, bytes);
}

void SaveTextFile(const QString& path, const QString& text)
{
    const TOutcome saved = TrySaveTextFile(path, text);
    // The notice text becomes the exception's message.
    if (!saved.Ok())
        throw EInOutError(saved.Text());
}
