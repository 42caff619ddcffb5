/*
 * Turns RTF bytes into a QTextDocument in one pass. Reader::run scans the bytes and hands braces
 * to openGroup and closeGroup, control words to controlWord, and other bytes to textByte. Each
 * group's formatting lives in m_state, with a stack of saved states, so leaving a group restores
 * the formatting around it. Text collects in m_run and reaches the cursor through flush, which
 * must run before any format change so that earlier characters keep the format they were read
 * under. The font and colour tables fill m_fonts and m_colors as they appear, and later text looks
 * them up by index.
 */
#include "rtfreader.h"

#include "platform/cp1251.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace rtf {
namespace {

// Text goes into the document and FontTable into the pending font name. ColorTable reacts only to
// its control words and ';'. Skip drops everything until its group closes.
enum class Dest { Text, FontTable, ColorTable, Skip };

// What a group carries: the destination, the character and the paragraph
// properties.
struct State {
    Dest dest = Dest::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0; // 1 superscript, -1 subscript
    int halfPoints = 0; // 0: the box's own size
    int font = -1;      // -1: the document's default font
    int color = 0;      // 0: the automatic colour
    int uc = 1;         // characters that stand in for one "\uN"
    int align = 0;      // 0 left, 1 centre, 2 right, 3 justified
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
};

// One font table entry. charset stays -1 when the entry has no \fcharset; codePageOfCharset maps
// that to 0, so the document's code page is used.
struct FontDef {
    QString name;
    int charset = -1;
};

// Destinations whose text is not shown.
const QSet<QByteArray>& skippedDestinations()
{
    // The set is built on first use. A word found here switches its group to Dest::Skip, so
    // everything inside, nested groups included, is dropped until that group's closing brace.
    static const QSet<QByteArray> set = {
        "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer",
        "footerl", "footerr", "footerf", "footnote", "annotation", "atnauthor", "atnid", "atndate",
        "atnref", "xe", "tc", "tcn", "txe", "nonshppict", "shp", "shpinst", "shprslt", "sp", "sn", "sv",
        "themedata", "colorschememapping", "latentstyles", "datastore", "fldinst", "listtable",
        "listoverridetable", "revtbl", "rsidtbl", "generator", "userprops", "docvar", "bkmkstart",
        "bkmkend", "template", "filetbl", "private", "xmlnstbl", "pgdsctbl", "comment", "background",
        "falt", "panose", "fname", "pn", "pnseclvl", "pntxta", "pntxtb", "objdata", "result", "blipuid",
        "mmathPr", "wgrffmtfilter", "fchars", "lchars", "keycode", "fontemb", "fontfile", "protusertbl",
        "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "pgptbl", "listpicture",
    };
    return set;
}

// Control words that stand for one character.
const QHash<QByteArray, QChar>& specialCharacters()
{
    static const QHash<QByteArray, QChar> map = {
        {"emdash", QChar(0x2014)},   {"endash", QChar(0x2013)},    {"bullet", QChar(0x2022)},
        {"lquote", QChar(0x2018)},   {"rquote", QChar(0x2019)},    {"ldblquote", QChar(0x201C)},
        {"rdblquote", QChar(0x201D)}, {"emspace", QChar(0x2003)},  {"enspace", QChar(0x2002)},
        {"qmspace", QChar(0x2005)},  {"zwj", QChar(0x200D)},       {"zwnj", QChar(0x200C)},
    };
    return map;
}

// The code page of a font's character set; 0 for the document's own.
int codePageOfCharset(int charset)
{
    // Example: a font with \fcharset204 gives 1251, so its \'xx bytes decode as Windows-1251. An
    // unlisted charset such as 1 gives 0, and codePage() then falls back to the document's code
    // page.
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
    }
}

// Whether a document's "\ansicpgN" names a one-byte code page that the
// reader can decode; it keeps Windows-1251 for any other.
bool knownCodePage(int codePage)
{
    switch (codePage) {
    case 437: case 850: case 874: case 1250: case 1251: case 1252: case 1253: case 1254: case 1255:
    case 1256: case 1257: case 1258: case 10000:
        return true;
    default:
        return false;
    }
}

// Groups nested deeper than any real document goes are read but not shown:
// a malformed file cannot make the reader keep a state for every brace.
constexpr qsizetype kMaxDepth = 256;

// The 256 characters of a one-byte code page; Windows-1251 for one that
// cannot be decoded here.
const QString& byteTable(int codePage)
{
    // Each code page's table is built once and kept for the rest of the program. The returned
    // reference points into this cache.
    static QHash<int, QString> tables;
    auto found = tables.constFind(codePage);
    if (found != tables.constEnd())
        return *found;
    // Holds every byte value 0..255 in order, so decoding them one at a time fills the table index
    // by index.
    char bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    QString table;
    // Windows-1251 goes straight to cp1251::decode. Other code pages try a QStringDecoder under
    // the name Qt knows them by.
    if (codePage != 1251) {
        QByteArray name;
        if (codePage == 10000)
            name = "macintosh";
        else if (codePage == 437 || codePage == 850)
            name = "IBM" + QByteArray::number(codePage);
        else
            name = "windows-" + QByteArray::number(codePage);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            for (int i = 0; i < 256; ++i) {
                // A byte that the decoder turns into nothing, or into more than one character,
                // becomes U+FFFD, so the table keeps exactly one entry per byte.
                const QString one = decoder.decode(QByteArrayView(bytes + i, 1));
                table += one.size() == 1 ? one.at(0) : QChar(QChar::ReplacementCharacter);
            }
        }
    }
    // An invalid decoder leaves the table empty, so this size check makes that code page fall back
    // to Windows-1251 as well.
    if (table.size() != 256)
        table = cp1251::decode(bytes, 256);
    return *tables.insert(codePage, table);
}

// Gives the value of one hex digit of an \'xx escape, or -1 when the character is not a hex digit.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Holds the data by reference, so the bytes must outlive run(). ReadRtf keeps both on its own
// stack.
class Reader {
public:
    Reader(const QByteArray& data, QTextDocument* document) : m_data(data), m_cursor(document) {}
    void run();

private:
    void openGroup();
    void closeGroup();
    void controlWord(const QByteArray& word, bool hasParam, int param);
    // The words of the document's text and its formatting; each says
    // whether the word was one of its own.
    bool documentWord(const QByteArray& word, int param);
    bool characterWord(const QByteArray& word, bool hasParam, int param);
    bool paragraphWord(const QByteArray& word, int param);
    void controlSymbol(char c);
    void textByte(uchar b);
    void textChar(QChar c);
    void flush();
    void endParagraph();
    bool skippingReplacement();
    int codePage() const;
    QTextCharFormat charFormat() const;
    QTextBlockFormat blockFormat() const;
    void commitFont();

    const QByteArray& m_data;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    QList<State> m_stack;
    State m_state;
    // Text of the current run that is not yet in the document.
    QString m_run;
    int m_skip = 0;
    int m_tooDeep = 0; // groups open beyond kMaxDepth
    // Starts at Windows-1251. \ansicpg, \mac, \pc and \pca change it.
    int m_docCodePage = 1251;
    int m_defaultFont = 0;
    QHash<int, FontDef> m_fonts;
    // Index of the font table entry being read, or -1 between entries.
    int m_fontIndex = -1;
    FontDef m_fontDef;
    QList<QColor> m_colors;
    // -1 means the component was not given for the current colour entry.
    int m_red = -1;
    int m_green = -1;
    int m_blue = -1;
    // Set by the closing brace of the outermost group, and run() stops reading there.
    bool m_done = false;
};

void Reader::run()
{
    // Clears the document first, so the result replaces its content. The whole load is one edit
    // block, which also makes it a single undo step.
    m_cursor.document()->clear();
    m_cursor.movePosition(QTextCursor::Start);
    m_cursor.beginEditBlock();
    const qsizetype n = m_data.size();
    while (m_pos < n && !m_done) {
        const char c = m_data.at(m_pos++);
        if (c == '{') {
            openGroup();
        } else if (c == '}') {
            closeGroup();
        } else if (c == '\\') {
            if (m_pos >= n)
                break;
            const char next = m_data.at(m_pos);
            // A letter after the backslash starts a control word: letters, an optional minus,
            // digits, then one optional space that belongs to the word. Example: "\fs24 Text"
            // gives word fs with param 24, and the text starts at T.
            if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
                const qsizetype start = m_pos;
                while (m_pos < n && ((m_data.at(m_pos) >= 'a' && m_data.at(m_pos) <= 'z')
                                     || (m_data.at(m_pos) >= 'A' && m_data.at(m_pos) <= 'Z')))
                    ++m_pos;
                const QByteArray word = m_data.mid(start, m_pos - start);
                bool hasParam = false;
                bool negative = false;
                long long param = 0;
                if (m_pos < n && m_data.at(m_pos) == '-') {
                    negative = true;
                    ++m_pos;
                }
                while (m_pos < n && m_data.at(m_pos) >= '0' && m_data.at(m_pos) <= '9') {
                    hasParam = true;
                    // Digits past this bound are consumed but not added, so the value stays below
                    // about 10^9 and fits the int it is cast to.
                    if (param < 100000000)
                        param = param * 10 + (m_data.at(m_pos) - '0');
                    ++m_pos;
                }
                if (m_pos < n && m_data.at(m_pos) == ' ')
                    ++m_pos;
                controlWord(word, hasParam, int(negative ? -param : param));
            } else {
                ++m_pos;
                // \'xx takes at most two hex digits. With one valid digit it uses that one, and
                // with none it emits nothing.
                if (next == '\'') {
                    int value = 0;
                    int digits = 0;
                    while (digits < 2 && m_pos < n) {
                        const int d = hexDigit(m_data.at(m_pos));
                        if (d < 0)
                            break;
                        value = value * 16 + d;
                        ++digits;
                        ++m_pos;
                    }
                    if (digits > 0)
                        textByte(uchar(value));
                } else {
                    // Any other character after a backslash is a control symbol, and only that one
                    // character is consumed.
                    controlSymbol(next);
                }
            }
        } else if (c == '\r' || c == '\n' || c == '\0') {
            // line ends of the file carry no meaning
        } else {
            textByte(uchar(c));
        }
    }
    // This writes text that follows the last brace, or text in a file that never closes its outer
    // group.
    flush();
    if (!m_done && m_state.dest == Dest::Text)
        m_cursor.setBlockFormat(blockFormat());
    // The closing paragraph mark of the last paragraph leaves an empty block.
    const QTextDocument* doc = m_cursor.document();
    // A last block of length 1 holds only its terminator. Deleting the character before the end
    // merges it into the block before. A document with one block is left as it is.
    if (doc->blockCount() > 1 && doc->lastBlock().length() <= 1) {
        m_cursor.movePosition(QTextCursor::End);
        m_cursor.deletePreviousChar();
    }
    m_cursor.endEditBlock();
}

void Reader::openGroup()
{
    flush();
    m_skip = 0;
    // Past kMaxDepth, only the first extra group pushes a state, and that state is marked Skip.
    // Deeper groups only count up in m_tooDeep, so the stack stops growing. Example: at depth 256,
    // three more '{' give one push and m_tooDeep 3.
    if (m_tooDeep > 0 || m_stack.size() >= kMaxDepth) {
        if (m_tooDeep++ > 0)
            return;
        m_stack.append(m_state);
        m_state.dest = Dest::Skip;
        return;
    }
    m_stack.append(m_state);
}

void Reader::closeGroup()
{
    flush();
    m_skip = 0;
    // Works in step with openGroup. Extra groups beyond the first only count down, and the first
    // one falls through and pops the Skip state it pushed.
    if (m_tooDeep > 1) {
        --m_tooDeep;
        return;
    }
    m_tooDeep = 0;
    // Commits a font entry that ended at its group's brace without a ';'.
    if (m_state.dest == Dest::FontTable)
        commitFont();
    // At the outermost group's brace one saved state is left, the one its '{' pushed. A stray '}'
    // with no state saved also ends reading.
    if (m_stack.size() <= 1) {
        // The end of the document: its last paragraph takes the properties
        // in force.
        if (m_state.dest == Dest::Text)
            m_cursor.setBlockFormat(blockFormat());
        m_done = true;
        return;
    }
    const State inner = m_state;
    m_state = m_stack.takeLast();
    // Paragraph properties belong to the paragraph being written, not to the
    // group: they stay in force after the group when the text goes on.
    if (inner.dest == Dest::Text && m_state.dest == Dest::Text) {
        m_state.align = inner.align;
        m_state.leftIndent = inner.leftIndent;
        m_state.rightIndent = inner.rightIndent;
        m_state.firstIndent = inner.firstIndent;
        m_state.spaceBefore = inner.spaceBefore;
        m_state.spaceAfter = inner.spaceAfter;
    }
}

bool Reader::skippingReplacement()
{
    if (m_skip > 0) {
        --m_skip;
        return true;
    }
    return false;
}

// The current font, or else the \deff font, picks the code page when the font table gave it a
// charset that maps to one. Otherwise the document's code page is used.
int Reader::codePage() const
{
    const int index = m_state.font >= 0 ? m_state.font : m_defaultFont;
    const auto found = m_fonts.constFind(index);
    if (found != m_fonts.constEnd()) {
        const int cp = codePageOfCharset(found->charset);
        if (cp != 0)
            return cp;
    }
    return m_docCodePage;
}

// Routes one byte by destination. In the colour table only ';' matters, and in the font table ';'
// ends an entry. Elsewhere the byte goes through the code page table into textChar.
void Reader::textByte(uchar b)
{
    if (skippingReplacement())
        return;
    if (m_state.dest == Dest::ColorTable) {
        if (b == ';') {
            // An entry with no component given, like the empty first entry of
            // "{\colortbl;\red255\green0\blue0;}", becomes an invalid QColor that charFormat never
            // applies. The next entry becomes red at index 1.
            m_colors.append(m_red < 0 && m_green < 0 && m_blue < 0
                                ? QColor()
                                : QColor(qBound(0, m_red, 255), qBound(0, m_green, 255), qBound(0, m_blue, 255)));
            m_red = m_green = m_blue = -1;
        }
        return;
    }
    if (m_state.dest == Dest::FontTable && b == ';') {
        commitFont();
        return;
    }
    if (b == '\t') {
        textChar(QLatin1Char('\t'));
        return;
    }
    textChar(byteTable(codePage()).at(b));
}

// Characters go into the run for text and into the font name inside the font table. They are
// dropped in the colour table and in skipped destinations.
void Reader::textChar(QChar c)
{
    switch (m_state.dest) {
    case Dest::Text:
        m_run += c;
        break;
    case Dest::FontTable:
        m_fontDef.name += c;
        break;
    default:
        break;
    }
}

// Stores the entry read so far under its \f index, with the name trimmed, then resets for the next
// entry. When no index was read, nothing is stored.
void Reader::commitFont()
{
    if (m_fontIndex >= 0) {
        m_fontDef.name = m_fontDef.name.trimmed();
        m_fonts.insert(m_fontIndex, m_fontDef);
    }
    m_fontIndex = -1;
    m_fontDef = FontDef();
}

// Writes the run with the character format in force now, so it must be called before any property
// changes.
void Reader::flush()
{
    if (m_run.isEmpty())
        return;
    m_cursor.insertText(m_run, charFormat());
    m_run.clear();
}

// Gives the finished paragraph the block format in force, then opens a new block with a default
// format. The new block gets its own format when it ends.
void Reader::endParagraph()
{
    if (m_state.dest != Dest::Text)
        return;
    flush();
    m_cursor.setBlockFormat(blockFormat());
    m_cursor.insertBlock(QTextBlockFormat(), charFormat());
}

// Builds the format from scratch each time, so no property leaks from an earlier run. \fs24 gives
// 12 points, and a size of 0 leaves the size to the document.
QTextCharFormat Reader::charFormat() const
{
    QTextCharFormat f;
    f.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(m_state.italic);
    f.setFontUnderline(m_state.underline);
    f.setFontStrikeOut(m_state.strike);
    if (m_state.vertical > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (m_state.vertical < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (m_state.halfPoints > 0)
        f.setFontPointSize(m_state.halfPoints / 2.0);
    // An unknown font index or an empty name leaves the font family unset.
    const auto font = m_fonts.constFind(m_state.font >= 0 ? m_state.font : m_defaultFont);
    if (font != m_fonts.constEnd() && !font->name.isEmpty())
        f.setFontFamilies(QStringList{font->name});
    // Colour index 0, and any index past the end of the table, keep the default text colour.
    if (m_state.color > 0 && m_state.color < m_colors.size() && m_colors.at(m_state.color).isValid())
        f.setForeground(m_colors.at(m_state.color));
    return f;
}

// Example: \li720 becomes 720 × 96 / 1440 = 48 px. Only the first-line indent may be negative,
// which gives hanging indents; the other distances are clamped at 0.
QTextBlockFormat Reader::blockFormat() const
{
    // Twips to the document's pixels (96 per inch).
    constexpr double kPixelsPerTwip = 96.0 / 1440.0;
    QTextBlockFormat f;
    switch (m_state.align) {
    case 1: f.setAlignment(Qt::AlignHCenter); break;
    case 2: f.setAlignment(Qt::AlignRight); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: f.setAlignment(Qt::AlignLeft); break;
    }
    f.setLeftMargin(qMax(0, m_state.leftIndent) * kPixelsPerTwip);
    f.setRightMargin(qMax(0, m_state.rightIndent) * kPixelsPerTwip);
    f.setTextIndent(m_state.firstIndent * kPixelsPerTwip);
    f.setTopMargin(qMax(0, m_state.spaceBefore) * kPixelsPerTwip);
    f.setBottomMargin(qMax(0, m_state.spaceAfter) * kPixelsPerTwip);
    return f;
}

void Reader::controlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        if (!skippingReplacement())
            textChar(QLatin1Char(c));
        return;
    // \* marks an optional destination, so the whole group is skipped whatever word follows.
    case '*':
        flush();
        m_state.dest = Dest::Skip;
        return;
    case '\r':
    case '\n':
        if (!skippingReplacement())
            endParagraph();
        return;
    case '~':
        if (!skippingReplacement())
            textChar(QChar(0x00A0));
        return;
    case '-':
        if (!skippingReplacement())
            textChar(QChar(0x00AD));
        return;
    case '_':
        if (!skippingReplacement())
            textChar(QChar(0x2011));
        return;
    // Other symbols still use up a replacement character but write nothing.
    default:
        skippingReplacement();
        return;
    }
}

void Reader::controlWord(const QByteArray& word, bool hasParam, int param)
{
    if (word == "bin") {
        // N raw bytes follow (picture or object data): braces and
        // backslashes among them are data, not markup. They stand for one
        // character of a "\u" replacement.
        if (hasParam && param > 0)
            m_pos += qMin(qsizetype(param), m_data.size() - m_pos);
        // The jump stops at the end of the data when the count runs past it.
        skippingReplacement();
        return;
    }
    if (word == "u") {
        if (m_skip > 0)
            m_skip = 0;
        textChar(QChar(ushort(param < 0 ? param + 65536 : param)));
        m_skip = m_state.uc;
        return;
    }
    // Any other control word met during a replacement count counts as the replacement itself and
    // is ignored.
    if (skippingReplacement())
        return;
    // Flushed before the word takes effect, so text already read keeps the old format.
    flush();

    // In a skipped group no word acts. The group's closing brace restores the destination outside
    // it.
    if (m_state.dest == Dest::Skip)
        return;
    if (skippedDestinations().contains(word)) {
        m_state.dest = Dest::Skip;
        return;
    }
    if (word == "fonttbl") {
        m_state.dest = Dest::FontTable;
        return;
    }
    if (word == "colortbl") {
        m_state.dest = Dest::ColorTable;
        m_red = m_green = m_blue = -1;
        return;
    }
    // Inside the font table, \f starts a new entry and commits the previous one. \fcharset is the
    // only other word read there.
    if (m_state.dest == Dest::FontTable) {
        if (word == "f") {
            commitFont();
            m_fontIndex = param;
        } else if (word == "fcharset") {
            m_fontDef.charset = param;
        }
        return;
    }
    if (m_state.dest == Dest::ColorTable) {
        if (word == "red")
            m_red = param;
        else if (word == "green")
            m_green = param;
        else if (word == "blue")
            m_blue = param;
        return;
    }

    // The three handlers are tried in turn, stopping at the first that knows the word. Words that
    // none of them know are ignored.
    if (!documentWord(word, param) && !characterWord(word, hasParam, param))
        paragraphWord(word, param);
}

bool Reader::documentWord(const QByteArray& word, int param)
{
    if (word == "ansicpg") {
        if (knownCodePage(param))
            m_docCodePage = param;
    } else if (word == "mac") {
        m_docCodePage = 10000;
    } else if (word == "pc") {
        m_docCodePage = 437;
    } else if (word == "pca") {
        m_docCodePage = 850;
    } else if (word == "deff") {
        m_defaultFont = param;
    } else if (word == "uc") {
        m_state.uc = qMax(0, param);
    }
    // Breaks and special characters.
    else if (word == "par" || word == "sect" || word == "page" || word == "row" || word == "nestrow") {
        // Sections, pages and table rows all end the paragraph, so each table row becomes one
        // paragraph.
        endParagraph();
    } else if (word == "line") {
        // U+2028 breaks the line inside the same block.
        textChar(QChar(QChar::LineSeparator));
    } else if (word == "tab" || word == "cell" || word == "nestcell") {
        textChar(QLatin1Char('\t'));
    } else if (const auto special = specialCharacters().constFind(word); special != specialCharacters().constEnd()) {
        textChar(*special);
    } else {
        return false;
    }
    return true;
}

bool Reader::characterWord(const QByteArray& word, bool hasParam, int param)
{
    // A word with no parameter, or with a nonzero one, turns its property on: \b starts bold and
    // \b0 ends it.
    const bool on = !hasParam || param != 0;
    if (word == "plain") {
        const State kept = m_state;
        m_state = State();
        m_state.dest = kept.dest;
        m_state.uc = kept.uc;
        m_state.align = kept.align;
        m_state.leftIndent = kept.leftIndent;
        m_state.rightIndent = kept.rightIndent;
        m_state.firstIndent = kept.firstIndent;
        m_state.spaceBefore = kept.spaceBefore;
        m_state.spaceAfter = kept.spaceAfter;
    } else if (word == "b") {
        m_state.bold = on;
    } else if (word == "i") {
        m_state.italic = on;
    } else if (word == "ul") {
        m_state.underline = on;
    } else if (word == "ulnone") {
        m_state.underline = false;
    } else if (word.startsWith("ul") && word != "ulc") {
        // dotted, double, word, wave and the other kinds of underline
        m_state.underline = on;
    } else if (word == "strike" || word == "striked") {
        m_state.strike = on;
    } else if (word == "super") {
        m_state.vertical = 1;
    } else if (word == "sub") {
        m_state.vertical = -1;
    } else if (word == "nosupersub") {
        m_state.vertical = 0;
    } else if (word == "fs") {
        // With no parameter the size is 24 half-points (12 pt). The bound caps it at 3276
        // half-points.
        m_state.halfPoints = hasParam ? qBound(0, param, 3276) : 24;
    } else if (word == "f") {
        m_state.font = param;
    } else if (word == "cf") {
        m_state.color = param;
    } else {
        return false;
    }
    return true;
}

// \pard resets alignment, indents and spacing to their defaults. The other values are in twips and
// are converted in blockFormat.
bool Reader::paragraphWord(const QByteArray& word, int param)
{
    if (word == "pard") {
        m_state.align = 0;
        m_state.leftIndent = m_state.rightIndent = m_state.firstIndent = 0;
        m_state.spaceBefore = m_state.spaceAfter = 0;
    } else if (word == "ql") {
        m_state.align = 0;
    } else if (word == "qc") {
        m_state.align = 1;
    } else if (word == "qr") {
        m_state.align = 2;
    } else if (word == "qj") {
        m_state.align = 3;
    } else if (word == "li") {
        m_state.leftIndent = param;
    } else if (word == "ri") {
        m_state.rightIndent = param;
    } else if (word == "fi") {
        m_state.firstIndent = param;
    } else if (word == "sb") {
        m_state.spaceBefore = param;
    } else if (word == "sa") {
        m_state.spaceAfter = param;
    } else {
        return false;
    }
    return true;
}

} // namespace

bool IsRtf(const QByteArray& data)
{
    return data.startsWith("{\\rtf");
}

void ReadRtf(const QByteArray& data, QTextDocument* document)
{
    Reader reader(data, document);
    reader.run();
}

} // namespace rtf
