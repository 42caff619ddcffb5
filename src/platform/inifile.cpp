#include "inifile.h"

#include "cp1251.h"
#include "exceptions.h"
#include "paths.h"
#include "sysutils.h"
#include "textfile.h"

#include <QFile>

namespace {

enum class LineKind { Other, Section, Key };

struct Line {
    LineKind kind = LineKind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed and unquoted
};

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s.at(b) == QLatin1Char(' ') || s.at(b) == QLatin1Char('\t')))
        ++b;
    while (e > b && (s.at(e - 1) == QLatin1Char(' ') || s.at(e - 1) == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

Line classify(const QString& raw)
{
    Line l;
    const QString t = trimBlanks(raw);
    if (t.startsWith(QLatin1Char('['))) {
        qsizetype end = t.indexOf(QLatin1Char(']'));
        if (end < 0)
            end = t.size();
        l.kind = LineKind::Section;
        l.name = trimBlanks(t.mid(1, end - 1));
        return l;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq > 0) {
        l.kind = LineKind::Key;
        l.name = trimBlanks(t.left(eq));
        QString v = trimBlanks(t.mid(eq + 1));
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
            && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        l.value = v;
        if (l.name.isEmpty())
            l.kind = LineKind::Other;
    }
    return l;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Cuts a written value at its first line end: a value is one line.
QString oneLine(const QString& value)
{
    qsizetype cut = value.size();
    for (qsizetype i = 0; i < value.size(); ++i)
        if (value.at(i) == QLatin1Char('\r') || value.at(i) == QLatin1Char('\n')) {
            cut = i;
            break;
        }
    return value.left(cut);
}

} // namespace

struct TIniFile::Parsed {
    QStringList raw;
    QList<Line> lines;

    // Index of the first header line of a section, or -1.
    qsizetype sectionStart(const QString& section) const
    {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].kind == LineKind::Section && same(lines[i].name, section))
                return i;
        return -1;
    }
    // One past the last line of the section that starts at header index h.
    qsizetype sectionEnd(qsizetype h) const
    {
        qsizetype i = h + 1;
        while (i < lines.size() && lines[i].kind != LineKind::Section)
            ++i;
        return i;
    }
    // Indexes of the key lines of a section (of its first header), in file order.
    QList<qsizetype> keyLines(const QString& section) const
    {
        QList<qsizetype> out;
        const qsizetype h = sectionStart(section);
        if (h < 0)
            return out;
        const qsizetype e = sectionEnd(h);
        for (qsizetype i = h + 1; i < e; ++i)
            if (lines[i].kind == LineKind::Key)
                out << i;
        return out;
    }
    qsizetype keyIndex(const QString& section, const QString& ident) const
    {
        for (const qsizetype i : keyLines(section))
            if (same(lines[i].name, ident))
                return i;
        return -1;
    }
};

TIniFile::TIniFile(const QString& fileName)
    : m_fileName(fileName), m_nativePath(NativePath(fileName))
{
}

TIniFile::Parsed TIniFile::load() const
{
    Parsed p;
    QFile f(m_nativePath);
    if (!f.open(QIODevice::ReadOnly))
        return p;
    const QString text = cp1251::decode(f.readAll());
    if (text.isEmpty())
        return p;
    p.raw = text.split(QLatin1Char('\n'));
    if (!p.raw.isEmpty() && p.raw.back().isEmpty())
        p.raw.removeLast();
    p.lines.reserve(p.raw.size());
    for (QString& r : p.raw) {
        if (r.endsWith(QLatin1Char('\r')))
            r.chop(1);
        p.lines.append(classify(r));
    }
    return p;
}

void TIniFile::save(const QStringList& lines) const
{
    QString text = lines.join(QStringLiteral("\r\n"));
    if (!lines.isEmpty())
        text += QStringLiteral("\r\n");
    QByteArray bytes;
    QString why;
    if (!EncodeText(text, bytes, &why) || !SafeWriteFile(m_nativePath, bytes, &why))
        throw EIniFileException(QStringLiteral("Невозможно записать в %1 (%2)").arg(m_fileName, why));
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    const Parsed p = load();
    const qsizetype k = p.keyIndex(section, ident);
    return k < 0 ? def : p.lines[k].value;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    if (section.isEmpty() || ident.isEmpty())
        return;
    Parsed p = load();
    const QString v = oneLine(value);
    const qsizetype k = p.keyIndex(section, ident);
    if (k >= 0) {
        p.raw[k] = p.lines[k].name + QLatin1Char('=') + v;
    } else {
        const QString line = ident + QLatin1Char('=') + v;
        const qsizetype h = p.sectionStart(section);
        if (h >= 0) {
            // after the last key (or the header) of the section, before trailing blank lines
            const qsizetype e = p.sectionEnd(h);
            qsizetype at = h + 1;
            for (qsizetype i = h + 1; i < e; ++i)
                if (!trimBlanks(p.raw[i]).isEmpty())
                    at = i + 1;
            p.raw.insert(at, line);
        } else {
            p.raw << QLatin1Char('[') + section + QLatin1Char(']') << line;
        }
    }
    save(p.raw);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    return StrToIntDef(ReadString(section, ident, QString()), def);
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QDate TIniFile::ReadDate(const QString& section, const QString& ident, const QDate& def) const
{
    const QString text = ReadString(section, ident, QString());
    QDate d;
    if (!text.isEmpty() && TryStrToDate(text, d))
        return d;
    return def;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    const Parsed p = load();
    QStringList out;
    for (const qsizetype i : p.keyLines(section))
        out << p.lines[i].name;
    return out;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    const Parsed p = load();
    QStringList out;
    for (const qsizetype i : p.keyLines(section))
        out << p.lines[i].name + QLatin1Char('=') + p.lines[i].value;
    return out;
}

QStringList TIniFile::ReadSections() const
{
    const Parsed p = load();
    QStringList out;
    for (const Line& l : p.lines)
        if (l.kind == LineKind::Section) {
            bool seen = false;
            for (const QString& s : out)
                if (same(s, l.name))
                    seen = true;
            if (!seen)
                out << l.name;
        }
    return out;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return load().sectionStart(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const
{
    return load().keyIndex(section, ident) >= 0;
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    Parsed p = load();
    const qsizetype k = p.keyIndex(section, ident);
    if (k < 0)
        return;
    p.raw.removeAt(k);
    save(p.raw);
}

void TIniFile::EraseSection(const QString& section)
{
    Parsed p = load();
    const qsizetype h = p.sectionStart(section);
    if (h < 0)
        return;
    const qsizetype e = p.sectionEnd(h);
    p.raw.remove(h, e - h);
    save(p.raw);
}
