#include "scrambler.h"

#include "platform/cp1251.h"

#include <QDateTime>

namespace {

// ---- constants of the stored form -------------------------------------------
// Installations and the supplier's settings files read each other's values
// only while these four stay as they are. Never print or log them.
constexpr unsigned kLengthOffset = 0x5D;  // added to the length in the length byte
constexpr unsigned kAdjustment = 0xA7;    // added to every stored character
constexpr int kStartEntry = 11;           // first key-table entry of the walk
// The key table is made at run time from this seed and step.
constexpr unsigned kKeySeed = 0x3B;
constexpr unsigned kKeyStep = 0x65;
// -----------------------------------------------------------------------------

constexpr int kLengthPos = 7;

// The run-time library's generator: a linear congruential sequence whose
// draws are the bits 16 to 30 of the state.
struct Generator {
    bool seeded = false;
    quint32 state = 0;

    int next()
    {
        if (!seeded) {
            state = static_cast<quint32>(QDateTime::currentMSecsSinceEpoch());
            seeded = true;
        }
        state = state * 22695477u + 1u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
};

Generator& generator()
{
    static Generator g;
    return g;
}

// The walk through the block: each character's position and key entry.
template <class Visit>
void walk(int length, Visit visit)
{
    int pos = length + 8;
    if (pos > kScrambleBlock)
        pos -= kScrambleBlock;
    int key = kStartEntry;
    for (int i = 0; i < length; ++i) {
        if (pos == kScrambleBlock)
            pos = 0;
        if (key == kScrambleBlock)
            key = 0;
        if (pos == kLengthPos)
            pos = kLengthPos + 1;
        visit(i, pos, key);
        ++pos;
        ++key;
    }
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// One pair of the stored text read as a hexadecimal number; a pair that is
// missing, cut short or not two hexadecimal digits counts as 0.
unsigned readPair(const QString& stored, int index)
{
    const qsizetype at = qsizetype(index) * 2;
    if (at + 1 >= stored.size())
        return 0;
    const int high = hexDigit(stored.at(at));
    const int low = hexDigit(stored.at(at + 1));
    if (high < 0 || low < 0)
        return 0;
    return unsigned(high * 16 + low);
}

} // namespace

int RandomBelow(int n)
{
    if (n <= 0)
        return 0;
    return generator().next() % n;
}

const std::array<unsigned char, kScrambleBlock>& BuildScrambleKey()
{
    static std::array<unsigned char, kScrambleBlock> key;
    unsigned v = kKeySeed;
    for (int i = 0; i < kScrambleBlock; ++i) {
        v = (v * 5u + kKeyStep + unsigned(i) * 3u) & 0xFFu;
        key[i] = static_cast<unsigned char>(v ^ (0x5Au + unsigned(i)));
    }
    return key;
}

QString ScramblePassword(const QString& text)
{
    // Warm-up: a random number of draws is thrown away.
    for (int discarded = 0; RandomBelow(25) > discarded; ++discarded)
        RandomBelow(255);

    unsigned char block[kScrambleBlock];
    for (unsigned char& b : block) {
        int r;
        do
            r = RandomBelow(255);
        while (r < 32);
        b = static_cast<unsigned char>(r);
    }

    const auto key = BuildScrambleKey();
    QByteArray value;
    const QString cut = text.left(kScrambleMaxLength);
    for (QChar c : cut) {
        const int code = cp1251::codeOf(c);
        value.append(code < 0 ? '?' : static_cast<char>(code));
    }
    const int length = int(value.size());
    block[kLengthPos] = static_cast<unsigned char>((unsigned(length) + kLengthOffset) & 0xFFu);
    walk(length, [&](int i, int pos, int k) {
        block[pos] = static_cast<unsigned char>((unsigned(static_cast<unsigned char>(value[i])) + key[k] + kAdjustment)
                                                & 0xFFu);
    });

    QString out;
    out.reserve(2 * kScrambleBlock);
    for (unsigned char b : block)
        out += QString::asprintf("%02X", b);
    return out;
}

QString UnscramblePassword(const QString& stored)
{
    unsigned char block[kScrambleBlock];
    for (int i = 0; i < kScrambleBlock; ++i)
        block[i] = static_cast<unsigned char>(readPair(stored, i));

    const auto key = BuildScrambleKey();
    const unsigned lengthByte = block[kLengthPos];
    const int length = lengthByte == 0 ? 0 : int((lengthByte - kLengthOffset) & 0xFFu);
    // A length that the scrambler never writes: not a scrambled value.
    if (length > kScrambleMaxLength)
        return QString();

    QByteArray value(length, '\0');
    walk(length, [&](int i, int pos, int k) {
        value[i] = static_cast<char>((unsigned(block[pos]) - key[k] - kAdjustment) & 0xFFu);
    });
    // The value is a C string: it ends at a NUL byte.
    const qsizetype nul = value.indexOf('\0');
    if (nul >= 0)
        value.truncate(nul);
    return cp1251::decode(value);
}
