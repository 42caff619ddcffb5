#pragma once
// A reader of the rich text that the supplier's word processors write.
//
// Rendered: paragraphs and line breaks, tabs, bold, italic, underline,
// strike-out, super- and subscript, font size and family, text colour,
// paragraph alignment, indents and spacing, 8-bit characters ("\'xx") in the
// code page of their font (Windows-1251 unless the font or the document names
// another), Unicode characters ("\uN" with its "\ucN" replacement count), the
// named punctuation (dashes, quotes, bullet, non-breaking space), the shown
// result of fields. Tables come out as their cells' text separated by tabs,
// one paragraph per row. Pictures, embedded objects, headers and footers,
// footnotes, annotations, background and highlight colours, borders, list
// indentation and numbering other than its written text, and multi-byte code
// pages are not rendered.

#include <QByteArray>

class QTextDocument;

namespace rtf {

// Whether the bytes are rich text: they open with "{\rtf".
bool IsRtf(const QByteArray& data);

// Replaces the document's content with the rich text.
void ReadRtf(const QByteArray& data, QTextDocument* document);

} // namespace rtf
