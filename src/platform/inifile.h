#pragma once
// The INI store: a Windows profile file in Windows-1251 with CR LF lines.
//
// No cache: every read looks at the file as it is now and every write reaches
// the file at once, through a complete new file that replaces the old one.
// Section and key names match without regard to letter case; keys and
// sections are listed in file order; a new key goes to the end of its section
// and a new section to the end of the file. A write that the file system
// refuses throws EIniFileException; keys written before it stay.

#include <QDate>
#include <QString>
#include <QStringList>

class TIniFile {
public:
    // The path as the program names it (".\Pelmar.ini"); mapped to this
    // machine's form.
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return m_fileName; }

    // The value, or the default when the key or section is absent. A key
    // present with an empty value gives the empty text.
    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    void WriteString(const QString& section, const QString& ident, const QString& value);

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

private:
    struct Parsed;
    Parsed load() const;
    void save(const QStringList& lines) const;

    QString m_fileName;   // as given
    QString m_nativePath; // on this machine
};
