/*
 * Builds, during static initialization, a 256-entry table giving for each Windows-1251 byte the
 * byte of its upper case, and matches raw bytes through it without decoding them. Key upper-cases
 * a search text once, so StartsWith and Contains only pass the text side through the table, byte
 * by byte.
 */
#include "upcase.h"

#include "platform/cp1251.h"

#include <array>

namespace upcase {
namespace {

// Each byte is decoded, upper-cased as a QChar and encoded again; when the upper case has no
// Windows-1251 code the byte maps to itself.
std::array<unsigned char, 256> buildTable()
{
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const QChar ch = cp1251::decode(&c, 1).at(0);
        const int up = cp1251::codeOf(ch.toUpper());
        t[size_t(b)] = static_cast<unsigned char>(up < 0 ? b : up);
    }
    return t;
}

const std::array<unsigned char, 256> kTable = buildTable();

} // namespace

const unsigned char* Table()
{
    return kTable.data();
}

bool Key(const QString& text, QByteArray& out)
{
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = cp1251::codeOf(text.at(i));
        // Stops at the first character without a code; out then holds no usable key.
        if (code < 0)
            return false;
        out[i] = char(kTable[size_t(code)]);
    }
    return true;
}

bool StartsWith(QByteArrayView text, QByteArrayView key)
{
    if (key.size() > text.size())
        return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    for (qsizetype i = 0; i < key.size(); ++i)
        if (kTable[t[i]] != k[i])
            return false;
    return true;
}

bool Contains(QByteArrayView text, QByteArrayView key)
{
    const qsizetype n = text.size();
    const qsizetype m = key.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const unsigned char first = k[0];
    // The key's bytes are compared as given, so a key not made by Key must already be upper case.
    // Example: text "abc", key "BC": at i 0 "A" is not "B", at i 1 "B" matches, j reaches 2 = m,
    // true.
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (kTable[t[i]] != first)
            continue;
        qsizetype j = 1;
        while (j < m && kTable[t[i + j]] == k[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

} // namespace upcase
