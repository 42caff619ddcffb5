#pragma once
// What a test can read from a PDF file that the program printed: its pages
// and their sizes.

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

namespace pelmartest {

// The media box of every page, in points, in file order; empty when the
// file is missing or not a PDF.
inline QList<QSizeF> pdfPageSizes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(f.readAll());
    if (!text.startsWith(QLatin1String("%PDF")))
        return {};
    static const QRegularExpression page(QStringLiteral(
        R"(/Type\s*/Page(?!s)[^>]*?/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])"));
    QList<QSizeF> sizes;
    auto it = page.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        sizes << QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(),
                        m.captured(4).toDouble() - m.captured(2).toDouble());
    }
    return sizes;
}

// The document title of the file's information (the print job's title);
// empty when there is none.
inline QString pdfTitle(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    qsizetype at = data.indexOf("/Title (");
    if (at < 0)
        return {};
    at += 8;
    QByteArray raw;
    for (; at < data.size() && data[at] != ')'; ++at) {
        if (data[at] == '\\' && at + 1 < data.size())
            ++at;
        raw += data[at];
    }
    if (raw.startsWith("\xfe\xff")) {
        QString text;
        for (qsizetype i = 2; i + 1 < raw.size(); i += 2)
            text += QChar(char16_t((uchar(raw[i]) << 8) | uchar(raw[i + 1])));
        return text;
    }
    return QString::fromLatin1(raw);
}

} // namespace pelmartest
