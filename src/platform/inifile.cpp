/*
 * Keeps an INI file as a parsed model: Content holds every line by section, with indexes from
 * case-folded names to the first matching section and key, and turns all lines back into text.
 * Outside a batch each call parses the file anew into a holder that ends with the call, and each
 * change saves at once; inside one, content and finishWrite use m_batch and CommitUpdate saves.
 * Module counters of reads and writes feed IniFileReads and TIniStamp.
 */
#include "inifile.h"

#include "cp1251.h"
#include "exceptions.h"
#include "paths.h"
#include "sysutils.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <atomic>
#include <sys/stat.h>

namespace {

// Process-wide totals over every TIniFile; fileWrites goes into each TIniStamp, so the program's
// own saves change the stamp even when the disk times would not show it.
std::atomic<qint64> fileReads{0};
std::atomic<qint64> fileWrites{0};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Strips spaces and tabs only, unlike QString::trimmed, which also takes other whitespace such as
// a form feed.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

bool isQuoted(const QString& v)
{
    // Quoted needs at least two characters with the same quote, double or single, at both ends: a
    // lone quote, or a double quote closed by a single one, stays as it is.
    return v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front();
}

// The value that a stored text reads as: without its matching quotes.
QString unquote(const QString& stored)
{
    return isQuoted(stored) ? stored.mid(1, stored.size() - 2) : stored;
}

// Cuts a written value at its first line end: a value is one line.
QString oneLine(const QString& value)
{
    for (qsizetype i = 0; i < value.size(); ++i)
        if (value.at(i) == QLatin1Char('\r') || value.at(i) == QLatin1Char('\n'))
            return value.left(i);
    return value;
}

// How a value is stored so that it reads back unchanged: blanks at either end
// and matching quotes around it would be lost without quotes of its own.
QString storedForm(const QString& value)
{
    // Example: the value made of two blanks and x is stored inside double quotes, and a value
    // already in matching quotes gets a second pair, so reading strips only the outer pair.
    const QString v = oneLine(value);
    if (!v.isEmpty() && (isBlank(v.front()) || isBlank(v.back()) || isQuoted(v)))
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

QString fold(const QString& name)
{
    return name.toCaseFolded();
}

QString readErrorText(const QString& fileName, const QString& why)
{
    return QStringLiteral("Невозможно открыть файл %1 (%2)").arg(fileName, why);
}

// The bytes of a file; an absent file gives none. A file that exists but
// cannot be read throws: it must never pass for an empty one. A file without
// any read permission counts as unreadable whoever runs the program, as a
// file without write permission counts as read-only.
QByteArray readFile(const QString& nativePath, const QString& fileName)
{
    ++fileReads;
    const QFileInfo fi(nativePath);
    // An absent file parses as empty content holding only the unnamed section 0.
    if (!fi.exists())
        return QByteArray();
    if (!fi.isFile())
        throw EIniFileException(readErrorText(fileName, QStringLiteral("это не файл")));
    // Judged from the permission bits alone, so a file whose bits deny reading to everyone throws
    // even for a user whom open would let through.
    if (!(fi.permissions() & (QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        throw EIniFileException(readErrorText(fileName, QStringLiteral("нет доступа на чтение")));
    QFile f(nativePath);
    if (!f.open(QIODevice::ReadOnly))
        throw EIniFileException(readErrorText(fileName, f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EIniFileException(readErrorText(fileName, f.errorString()));
    return bytes;
}

} // namespace

// The file as lines grouped by section, with the key names of each section
// indexed, so that a batch of any size costs time in proportion to its keys.
struct TIniFile::Content {
    struct Line {
        QString raw;    // as in the file, without its line end
        QString name;   // key name, trimmed (key lines)
        QString stored; // value as stored, trimmed, quotes kept (key lines)
        bool key = false;
        bool dead = false; // deleted; not written
    };
    struct Section {
        QString name;
        QString header; // its header line; empty for the lines before the first header
        QList<Line> lines;
        // Only the first live line of a name is indexed; later duplicates are kept and written but
        // stay hidden until remove exposes them.
        QHash<QString, qsizetype> keys; // folded key name -> first live line
    };

    // Section 0 has no header, is never in index and is written without one, so lines before the
    // first header keep their place.
    QList<Section> sections{Section()}; // [0]: lines before the first header
    QHash<QString, qsizetype> index;    // folded section name -> first section

    void parse(const QString& text);
    QString text() const;

    // Gives the first section of a folded name; later sections of the same name are written back
    // but never found.
    const Section* find(const QString& section) const
    {
        const auto it = index.constFind(fold(section));
        return it == index.constEnd() ? nullptr : &sections[*it];
    }
    Section* find(const QString& section)
    {
        const auto it = index.constFind(fold(section));
        return it == index.constEnd() ? nullptr : &sections[*it];
    }
    const Line* key(const QString& section, const QString& ident) const
    {
        const Section* s = find(section);
        if (!s)
            return nullptr;
        const auto it = s->keys.constFind(fold(ident));
        return it == s->keys.constEnd() ? nullptr : &s->lines[*it];
    }
    void set(const QString& section, const QString& ident, const QString& stored);
    bool remove(const QString& section, const QString& ident);
    bool erase(const QString& section);
    void reindex();
};

void TIniFile::Content::parse(const QString& text)
{
    Section* current = &sections[0];
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        // A line ends with CR LF, LF or a lone CR.
        qsizetype end = start;
        while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        const QString raw = text.mid(start, end - start);
        start = end + 1;
        // A CR directly followed by LF is one line end; any other CR or LF ends a line on its own.
        if (end + 1 < n && text.at(end) == QLatin1Char('\r') && text.at(end + 1) == QLatin1Char('\n'))
            ++start;

        const QString t = trimBlanks(raw);
        // The name runs to the first ']' or, without one, to the end: '[ Main ] x' and '[Main'
        // both name Main.
        if (t.startsWith(QLatin1Char('['))) {
            qsizetype close = t.indexOf(QLatin1Char(']'));
            if (close < 0)
                close = t.size();
            Section s;
            s.name = trimBlanks(t.mid(1, close - 1));
            s.header = raw;
            sections.append(s);
            // Re-taken after every append, since appending may move the list's elements.
            current = &sections.last();
            if (const QString folded = fold(s.name); !index.contains(folded))
                index.insert(folded, sections.size() - 1);
            continue;
        }
        Line l;
        l.raw = raw;
        // Comment lines and lines without '=' after a name stay plain lines: written back, never
        // found as keys.
        const qsizetype eq = t.startsWith(QLatin1Char(';')) ? -1 : t.indexOf(QLatin1Char('='));
        if (eq > 0) {
            l.name = trimBlanks(t.left(eq));
            l.stored = trimBlanks(t.mid(eq + 1));
            l.key = !l.name.isEmpty();
        }
        current->lines.append(l);
        if (l.key)
            if (const QString folded = fold(l.name); !current->keys.contains(folded))
                current->keys.insert(folded, current->lines.size() - 1);
    }
}

// Every line, the last included, gets CR LF, so a file that lacked a final line end gains one;
// dead lines are dropped here.
QString TIniFile::Content::text() const
{
    QString out;
    const QString eol = QStringLiteral("\r\n");
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        if (i > 0)
            out += s.header + eol;
        for (const Line& l : s.lines)
            if (!l.dead)
                out += l.raw + eol;
    }
    return out;
}

void TIniFile::Content::set(const QString& section, const QString& ident, const QString& stored)
{
    // A missing section is appended at the end with a header built from the name as given, and
    // indexed at once.
    Section* s = find(section);
    if (!s) {
        Section added;
        added.name = section;
        added.header = QLatin1Char('[') + section + QLatin1Char(']');
        sections.append(added);
        index.insert(fold(section), sections.size() - 1);
        s = &sections.last();
    }
    const QString folded = fold(ident);
    const auto it = s->keys.constFind(folded);
    if (it != s->keys.constEnd()) {
        Line& l = s->lines[*it];
        // Rewriting the raw line keeps the key name as first spelled in the file but drops the
        // original spacing around '='.
        l.raw = l.name + QLatin1Char('=') + stored;
        l.stored = stored;
        return;
    }
    // After the section's last line (comments count), before trailing blank lines.
    qsizetype at = s->lines.size();
    // Example: lines 'a=1', a comment and two blanks give at 2, so the new key follows the comment
    // and the blanks stay last.
    while (at > 0 && (s->lines[at - 1].dead || trimBlanks(s->lines[at - 1].raw).isEmpty()))
        --at;
    Line l;
    l.raw = ident + QLatin1Char('=') + stored;
    l.name = ident;
    l.stored = stored;
    l.key = true;
    s->lines.insert(at, l);
    // Only blank and deleted lines follow, none of them indexed.
    s->keys.insert(folded, at);
}

bool TIniFile::Content::remove(const QString& section, const QString& ident)
{
    Section* s = find(section);
    if (!s)
        return false;
    const QString folded = fold(ident);
    const auto it = s->keys.find(folded);
    if (it == s->keys.end())
        return false;
    const qsizetype k = *it;
    // Marked dead instead of removed so the line positions held in keys stay valid; text() leaves
    // it out.
    s->lines[k].dead = true;
    s->keys.erase(it);
    // A second key of the same name comes to light, as it would in the file.
    for (qsizetype i = k + 1; i < s->lines.size(); ++i)
        if (s->lines[i].key && !s->lines[i].dead && fold(s->lines[i].name) == folded) {
            s->keys.insert(folded, i);
            break;
        }
    return true;
}

bool TIniFile::Content::erase(const QString& section)
{
    const auto it = index.constFind(fold(section));
    if (it == index.constEnd())
        return false;
    // Only the first section of that name goes; removing shifts later positions, hence the
    // rebuild, after which a later duplicate becomes the one found.
    sections.removeAt(*it);
    reindex();
    return true;
}

void TIniFile::Content::reindex()
{
    index.clear();
    // Starts at 1 to keep section 0 out, and keeps the first position of each folded name, as
    // parse does.
    for (qsizetype i = 1; i < sections.size(); ++i)
        if (!index.contains(fold(sections[i].name)))
            index.insert(fold(sections[i].name), i);
}

qint64 IniFileReads()
{
    return fileReads;
}

TIniStamp TIniStamp::Of(const QString& fileName)
{
    TIniStamp stamp;
    stamp.m_writes = fileWrites;
    struct stat st;
    // A failed stat leaves m_exists false and the file fields zero, so two stamps of a missing
    // file differ only through m_writes.
    if (::stat(QFile::encodeName(NativePath(fileName)).constData(), &st) == 0) {
        stamp.m_exists = true;
        stamp.m_device = quint64(st.st_dev);
        stamp.m_inode = quint64(st.st_ino);
        stamp.m_size = qint64(st.st_size);
        stamp.m_modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.m_changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    }
    return stamp;
}

TIniFile::TIniFile(const QString& fileName)
    : m_fileName(fileName), m_nativePath(NativePath(fileName))
{
}

TIniFile::~TIniFile() = default;

// Outside a batch the fresh parse lives in the caller's holder, so the returned reference and
// pointers into it last only while that holder does.
const TIniFile::Content& TIniFile::content(std::unique_ptr<Content>& holder) const
{
    if (m_batch)
        return *m_batch;
    holder = std::make_unique<Content>();
    holder->parse(cp1251::decode(readFile(m_nativePath, m_fileName)));
    return *holder;
}

TIniFile::Content& TIniFile::contentForWrite(std::unique_ptr<Content>& holder)
{
    // Both possible objects, m_batch and the holder's Content, are created non-const, so writing
    // through the cast reference is allowed.
    return const_cast<Content&>(content(holder));
}

void TIniFile::finishWrite(const Content& c)
{
    // In a batch a write only marks the copy changed; CommitUpdate saves it.
    if (m_batch)
        m_batchChanged = true;
    else
        save(c);
}

void TIniFile::save(const Content& c) const
{
    QByteArray bytes;
    // counted before and after: a stamp taken while the file is being
    // written differs from one taken once it is, and a write that fails on
    // the way may still have changed the file
    ++fileWrites;
    // An encoding failure skips SafeWriteFile and leaves the file on disk as it was.
    TOutcome written = EncodeText(c.text(), bytes);
    if (written.Ok())
        written = SafeWriteFile(m_nativePath, bytes);
    if (!written.Ok())
        throw EIniFileException(QStringLiteral("Невозможно записать в %1 (%2)").arg(m_fileName, written.Text()));
    ++fileWrites;
}

void TIniFile::BeginUpdate()
{
    Q_ASSERT(!m_batch);
    auto c = std::make_unique<Content>();
    c->parse(cp1251::decode(readFile(m_nativePath, m_fileName)));
    m_batch = std::move(c);
    m_batchChanged = false;
}

void TIniFile::BeginUpdateFrom(const QByteArray& bytes)
{
    Q_ASSERT(!m_batch);
    auto c = std::make_unique<Content>();
    c->parse(cp1251::decode(bytes));
    m_batch = std::move(c);
    m_batchChanged = false;
}

QByteArray TIniFile::UpdateBytes() const
{
    QByteArray bytes;
    if (!m_batch)
        return bytes;
    const TOutcome encoded = EncodeText(m_batch->text(), bytes);
    if (!encoded.Ok())
        throw EIniFileException(QStringLiteral("Невозможно записать в %1 (%2)").arg(m_fileName, encoded.Text()));
    return bytes;
}

void TIniFile::CommitUpdate()
{
    if (!m_batch)
        return;
    // save throws before the reset, so a failed commit keeps the batch and its changes open for
    // another try or CancelUpdate; an unchanged batch just closes.
    if (m_batchChanged)
        save(*m_batch);
    m_batch.reset();
    m_batchChanged = false;
}

void TIniFile::CancelUpdate()
{
    m_batch.reset();
    m_batchChanged = false;
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    std::unique_ptr<Content> holder;
    const Content::Line* l = content(holder).key(section, ident);
    return l ? unquote(l->stored) : def;
}

QString TIniFile::ReadStoredString(const QString& section, const QString& ident, const QString& def) const
{
    std::unique_ptr<Content> holder;
    const Content::Line* l = content(holder).key(section, ident);
    return l ? l->stored : def;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    WriteStoredString(section, ident, storedForm(value));
}

void TIniFile::WriteStoredString(const QString& section, const QString& ident, const QString& stored)
{
    // An empty section or key name is dropped without a write or an error.
    if (section.isEmpty() || ident.isEmpty())
        return;
    std::unique_ptr<Content> holder;
    Content& c = contentForWrite(holder);
    // oneLine again, since a stored form from the caller may hold a line end that would split the
    // file's line.
    c.set(section, ident, oneLine(stored));
    finishWrite(c);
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
    // def passes as 1 or 0, so a value that does not parse gives def, and a stored 2 or -1 reads
    // as true.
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
    std::unique_ptr<Content> holder;
    QStringList out;
    if (const Content::Section* s = content(holder).find(section))
        for (const Content::Line& l : s->lines)
            if (l.key && !l.dead)
                out << l.name;
    return out;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    std::unique_ptr<Content> holder;
    QStringList out;
    // Values come unquoted, as ReadString gives them; a duplicated key name appears once per line,
    // unlike single reads, which see only the first.
    if (const Content::Section* s = content(holder).find(section))
        for (const Content::Line& l : s->lines)
            if (l.key && !l.dead)
                out << l.name + QLatin1Char('=') + unquote(l.stored);
    return out;
}

QStringList TIniFile::ReadSections() const
{
    std::unique_ptr<Content> holder;
    const Content& c = content(holder);
    QStringList out;
    // A section is listed only where it is the indexed first of its folded name: '[A]' then '[a]'
    // lists only A.
    for (qsizetype i = 1; i < c.sections.size(); ++i)
        if (c.index.value(fold(c.sections[i].name)) == i)
            out << c.sections[i].name;
    return out;
}

bool TIniFile::SectionExists(const QString& section) const
{
    std::unique_ptr<Content> holder;
    return content(holder).find(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const
{
    std::unique_ptr<Content> holder;
    return content(holder).key(section, ident) != nullptr;
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    std::unique_ptr<Content> holder;
    Content& c = contentForWrite(holder);
    if (c.remove(section, ident))
        finishWrite(c);
}

void TIniFile::EraseSection(const QString& section)
{
    std::unique_ptr<Content> holder;
    Content& c = contentForWrite(holder);
    if (c.erase(section))
        finishWrite(c);
}
