#pragma once
// The pieces of an Internet message that the mail sender writes itself:
// header texts in Windows-1251 (RFC 2047 encoded words), the From address
// with its display name, attachment names (RFC 2231), the Date and
// Message-ID headers, and the body text with CR LF line ends.
//
// Every result is plain ASCII without line breaks of its own (folding uses
// CR LF and a blank), so no text can add a header line.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace mail {

// The text in Windows-1251; a character that the code page lacks becomes "?".
QByteArray ToCp1251(const QString& text);

// A header value: printable ASCII as it is, anything else as
// "=?windows-1251?B?...?=" words folded onto continuation lines.
QByteArray HeaderText(const QString& text);

// "Name <address>" with the name quoted or encoded as needed; the address
// alone in angle brackets when there is no name.
QByteArray AddressHeader(const QString& name, const QString& address);

// The Content-Disposition of an attachment: a plain quoted filename for an
// ASCII name, "filename*=windows-1251''%XX..." for any other.
QByteArray AttachmentDisposition(const QString& fileName);

// "Tue, 01 Jul 2025 09:05:00 +0300" for the time in its own zone.
QByteArray DateHeader(const QDateTime& when);

// A unique "<...@domain>" with the domain of the sender's address.
QByteArray MessageId(const QString& fromAddress);

// The body: Windows-1251, every line ended by CR LF (any line end accepted).
QByteArray BodyText(const QString& text);

// Whether an address can stand in the envelope: not empty, no blanks,
// angle brackets or control characters.
bool IsUsableAddress(const QString& address);

} // namespace mail
