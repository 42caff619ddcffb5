#pragma once
// The INI store: a Windows profile file in Windows-1251 with CR LF lines.
//
// No cache: every read looks at the file as it is now and every write reaches
// the file at once, through a complete new file that replaces the old one.
// Section and key names match without regard to letter case; keys and
// sections are listed in file order; a new key goes to the end of its section
// and a new section to the end of the file. Lines starting with ";" are
// comments; a line ends with CR LF, LF or a lone CR. A value in matching
// quotes is read without them, and a value that would not read back as
// written (blanks at either end, matching quotes) is written in double quotes.
//
// A file that exists but cannot be read is an error, never an empty file:
// reads and writes then throw EIniFileException and the file stays as it is.
// A write that the file system refuses throws EIniFileException as well.
//
// A batch (BeginUpdate ... CommitUpdate, or TIniBatch) reads the file once
// and works on that copy: reads see the batch's own writes, and the commit
// replaces the file once with the finished copy, or not at all when nothing
// changed. Without a commit the file stays as it was. A batch that is never
// committed is a snapshot: a command that reads many keys reads the file once.

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

class TIniFile {
public:
    // The path as the program names it (".\Pelmar.ini"); mapped to this
    // machine's form.
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return m_fileName; }

    // The value, or the default when the key or section is absent. A key
    // present with an empty value gives the empty text.
    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    void WriteString(const QString& section, const QString& ident, const QString& value);

    // The value exactly as the file holds it, quotes included, and its
    // write: for copying keys from one file into another unchanged.
    QString ReadStoredString(const QString& section, const QString& ident, const QString& def) const;
    void WriteStoredString(const QString& section, const QString& ident, const QString& stored);

    // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else, the
    // empty text included, gives the default.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    void WriteInteger(const QString& section, const QString& ident, int value);

    // Read as an integer: not 0 is true. Written as 1 or 0.
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    void WriteBool(const QString& section, const QString& ident, bool value);

    // Text in the short date format in force; the default when it does not parse.
    QDate ReadDate(const QString& section, const QString& ident, const QDate& def) const;

    QStringList ReadSection(const QString& section) const;       // key names in file order
    QStringList ReadSections() const;                            // section names in file order
    QStringList ReadSectionValues(const QString& section) const; // "key=value" in file order
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    void DeleteKey(const QString& section, const QString& ident);
    void EraseSection(const QString& section);

    // Batches (see above). BeginUpdate throws EIniFileException when the
    // file exists but cannot be read; CommitUpdate when the file cannot be
    // written, and the batch then stays open.
    void BeginUpdate();
    void CommitUpdate();
    void CancelUpdate();
    bool Updating() const { return m_batch != nullptr; }
    // A batch over these bytes in place of the file's, for a file its
    // caller reads and writes itself (never through the file's name):
    // UpdateBytes gives the batch's text as the file holds it, and
    // UpdateChanged whether anything was written. UpdateBytes throws
    // EIniFileException when a value has no Windows-1251 code.
    void BeginUpdateFrom(const QByteArray& bytes);
    QByteArray UpdateBytes() const;
    bool UpdateChanged() const { return m_batch && m_batchChanged; }

    struct Content;

private:
    // The file's content: the batch's copy, or the file read now.
    const Content& content(std::unique_ptr<Content>& holder) const;
    Content& contentForWrite(std::unique_ptr<Content>& holder);
    void finishWrite(const Content& content);
    void save(const Content& content) const;

    QString m_fileName;   // as given
    QString m_nativePath; // on this machine
    std::unique_ptr<Content> m_batch;
    bool m_batchChanged = false;
};

// How many times the INI store has read a file since the program started:
// one for each read outside a batch and one for each batch begun.
qint64 IniFileReads();

// A settings file's state as far as it shows without reading the file: the
// program's own writes of settings files, and the file's identity, size and
// times on the disk. Any write of the file, the program's or another's (a
// user's editor), gives a different stamp. A window that shows values of the
// file reads them when it starts and again only when the stamp differs,
// never at every paint.
class TIniStamp {
public:
    // The stamp of the file as the program names it (".\Pelmar.ini").
    static TIniStamp Of(const QString& fileName);
    friend bool operator==(const TIniStamp&, const TIniStamp&) = default;

private:
    qint64 m_writes = -1;
    bool m_exists = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = 0;
    qint64 m_modified = 0; // nanoseconds
    qint64 m_changed = 0;  // nanoseconds
};

// A batch for the life of a scope: begun at construction, written by
// Commit, dropped unless committed.
class TIniBatch {
public:
    explicit TIniBatch(TIniFile& ini) : m_ini(ini) { m_ini.BeginUpdate(); }
    ~TIniBatch()
    {
        if (m_ini.Updating())
            m_ini.CancelUpdate();
    }
    TIniBatch(const TIniBatch&) = delete;
    TIniBatch& operator=(const TIniBatch&) = delete;
    void Commit() { m_ini.CommitUpdate(); }

private:
    TIniFile& m_ini;
};
