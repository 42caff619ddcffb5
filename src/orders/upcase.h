#pragma once
// Upper-casing of Windows-1251 text as the system's code page does it
// (Latin and Cyrillic letters, "ё" to "Ё" included), for the case-blind
// searches and filters over ware names kept as the file's bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace upcase {

// The upper-case byte of each byte.
const unsigned char* Table();

// The upper-cased Windows-1251 bytes of a text. False when a character has
// no Windows-1251 code: such a text is contained in no ware's name.
bool Key(const QString& text, QByteArray& out);

// Whether the upper-cased text contains the (upper-cased) key.
bool Contains(QByteArrayView text, QByteArrayView key);
// Whether the upper-cased text begins with the (upper-cased) key.
bool StartsWith(QByteArrayView text, QByteArrayView key);

} // namespace upcase
