#pragma once
// Windows-1251 at the file boundary. Inside the program text is QString.

#include <QByteArray>
#include <QString>

namespace cp1251 {

// Every byte decodes to one character, so decoding never fails and
// encode(decode(b)) == b for any bytes b.
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

// Appends the decoded bytes to out (used by hot readers to reuse a buffer).
void decodeInto(QString& out, const char* data, qsizetype size);

// Encodes text; returns false (and leaves out partly written) when a
// character has no Windows-1251 code. Position of the first bad character
// goes to badPos when given.
bool encode(const QString& text, QByteArray& out, qsizetype* badPos = nullptr);

// Whether every character of text has a Windows-1251 code.
bool canEncode(const QString& text);

// Code of one character, or -1.
int codeOf(QChar ch);

} // namespace cp1251
