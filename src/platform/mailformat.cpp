/*
 * Turns message texts into the bytes of mail header fields and body: ASCII stays as it is, other
 * text becomes Windows-1251 bytes, in encoded words for headers and in a percent-escaped form for
 * attachment names. ToCp1251 is the common step and writes '?' for any character without a
 * Windows-1251 code.
 */
#include "platform/mailformat.h"

#include "platform/cp1251.h"

#include <QRandomGenerator>

namespace mail {
namespace {

// An encoded word holds at most 75 characters: "=?windows-1251?B?" and "?="
// leave room for 56 base64 digits, that is 42 bytes.
constexpr qsizetype kBytesPerWord = 42;

bool isPrintableAscii(const QString& text)
{
    for (QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E)
            return false;
    return true;
}

QByteArray encodedWords(const QByteArray& bytes)
{
    QByteArray out;
    // Each word takes 42 bytes, so 100 bytes give words of 42, 42 and 16; every word after the
    // first starts on a folded line, CR LF and a space.
    for (qsizetype i = 0; i < bytes.size(); i += kBytesPerWord) {
        if (i)
            out += "\r\n ";
        out += "=?windows-1251?B?" + bytes.mid(i, kBytesPerWord).toBase64() + "?=";
    }
    return out;
}

} // namespace

QByteArray ToCp1251(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const int code = cp1251::codeOf(ch);
        out += code < 0 ? '?' : char(code);
    }
    return out;
}

QByteArray HeaderText(const QString& text)
{
    if (isPrintableAscii(text))
        return text.toLatin1();
    return encodedWords(ToCp1251(text));
}

QByteArray AddressHeader(const QString& name, const QString& address)
{
    const QByteArray addr = '<' + address.toUtf8() + '>';
    if (name.trimmed().isEmpty())
        return addr;
    if (isPrintableAscii(name)) {
        QByteArray quoted = name.toLatin1();
        // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes
        // are not doubled again.
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + quoted + "\" " + addr;
    }
    return encodedWords(ToCp1251(name)) + ' ' + addr;
}

QByteArray AttachmentDisposition(const QString& fileName)
{
    if (isPrintableAscii(fileName) && !fileName.contains(QLatin1Char('"')) && !fileName.contains(QLatin1Char('\\')))
        return "attachment; filename=\"" + fileName.toLatin1() + '"';
    static const QByteArray attrChars = "!#$&+-.^_`|~";
    QByteArray out = "attachment; filename*=windows-1251''";
    for (char ch : ToCp1251(fileName)) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes outside letters, digits and attrChars become percent escapes in upper-case hex:
        // byte 0x20 gives %20, byte 0x0A gives %0A.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || attrChars.contains(ch))
            out += ch;
        else
            out += '%' + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

QByteArray DateHeader(const QDateTime& when)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = when.date();
    const QTime t = when.time();
    // Minutes east of UTC; -90 gives absOffset 90 and prints -0130.
    const int offset = when.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return QString::asprintf("%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", days[d.dayOfWeek() - 1], d.day(),
                             months[d.month() - 1], d.year(), t.hour(), t.minute(), t.second(),
                             offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60)
        .toLatin1();
}

QByteArray MessageId(const QString& fromAddress)
{
    // The text after the first '@'; any character other than ASCII letters, digits, dots and
    // hyphens, a second '@' included, drops the domain for the fixed fallback.
    QString domain = fromAddress.section(QLatin1Char('@'), 1).trimmed();
    for (QChar ch : domain)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 0x80) && ch != QLatin1Char('.') && ch != QLatin1Char('-')) {
            domain.clear();
            break;
        }
    if (domain.isEmpty())
        domain = QStringLiteral("pelmar.local");
    const quint64 random = QRandomGenerator::global()->generate64();
    // Milliseconds and a 64-bit random number, both in base 36, make the left part unique.
    return '<' + QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36) + '.'
        + QByteArray::number(random, 36) + '@' + domain.toLatin1() + '>';
}

QByteArray BodyText(const QString& text)
{
    QString normal = text;
    // CR LF and lone CR both become LF first, so each line end turns into exactly one CR LF below.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (normal.isEmpty())
        return {};
    // One trailing line end is dropped and CR LF added back, so 'a' with or without a final LF
    // gives 'a' plus CR LF.
    if (normal.endsWith(QLatin1Char('\n')))
        normal.chop(1);
    QByteArray out = ToCp1251(normal);
    out.replace('\n', "\r\n");
    return out + "\r\n";
}

bool IsUsableAddress(const QString& address)
{
    if (address.isEmpty())
        return false;
    for (QChar ch : address)
        if (ch.unicode() <= 0x20 || ch.unicode() == 0x7F || ch == QLatin1Char('<') || ch == QLatin1Char('>'))
            return false;
    return true;
}

} // namespace mail
