/*
 * Implements reads and writes of the declared keys on a TIniFile the caller opened, and builds a
 * registry of every declared text key. Read chooses a text key's default in a fixed order: an
 * AsText number's digits, then defFn, then the UTF-8 def. DeclaredTextKeys lists each text key
 * once per declaration. FindTextKey indexes that list by a case-insensitive section and name,
 * keeping only the first declaration of each pair. KindOf and KeysOfKind both go through
 * FindTextKey, so a key declared twice with different defaults is answered by its first entry.
 */
#include "settings/inikeys.h"

#include "platform/paths.h"

#include <QMultiHash>

#include <algorithm>

namespace inikeys {

QString Section(const char* section) { return QLatin1String(section); }

QString Name(const TextKeyFamily& keys, int number)
{
    // Numbered names are the prefix followed by the decimal number: slot 3 of SelClientP is "P3",
    // and ClientNumbered, with an empty prefix, gives "7" for 7.
    return QLatin1String(keys.prefix) + QString::number(number);
}

QString Read(const TIniFile& ini, const TextKey& key)
{
    // AsText sets number, so AsText(SettingCustom) reads as "1" when the file lacks the key.
    // OrEmpty clears both def and defFn, so its absent key reads as "".
    const QString def = key.number  ? QString::number(key.number->def)
                        : key.defFn ? key.defFn()
                                    : QString::fromUtf8(key.def);
    return ini.ReadString(Section(key), Name(key), def);
}

LocalPath ReadLocalPath(const TIniFile& ini, const TextKey& key) { return ToLocal(StoredPath(Read(ini, key))); }

LocalPath ReadLocalFolder(const TIniFile& ini, const TextKey& key)
{
    return ToLocalFolder(StoredPath(Read(ini, key)));
}

int Read(const TIniFile& ini, const IntKey& key) { return ini.ReadInteger(Section(key), Name(key), key.def); }

bool Read(const TIniFile& ini, const FlagKey& key)
{
    // The flag's default goes through ReadInteger as 1 or 0, and any stored value other than 0 is
    // yes, so "2" reads as true.
    return ini.ReadInteger(Section(key), Name(key), key.def ? 1 : 0) != 0;
}

QDate Read(const TIniFile& ini, const DateKey& key, const QDate& def)
{
    return ini.ReadDate(Section(key), Name(key), def);
}

QString Read(const TIniFile& ini, const TextKeyFamily& keys, int number)
{
    // Every number of a family shares the family's single default.
    return ini.ReadString(Section(keys), Name(keys, number), QString::fromUtf8(keys.def));
}

void Write(TIniFile& ini, const TextKey& key, const QString& value) { ini.WriteString(Section(key), Name(key), value); }

void Write(TIniFile& ini, const IntKey& key, int value) { ini.WriteInteger(Section(key), Name(key), value); }

void Write(TIniFile& ini, const FlagKey& key, bool value)
{
    ini.WriteInteger(Section(key), Name(key), value ? 1 : 0);
}

void Write(TIniFile& ini, const TextKeyFamily& keys, int number, const QString& value)
{
    ini.WriteString(Section(keys), Name(keys, number), value);
}

bool Exists(const TIniFile& ini, const TextKeyFamily& keys, int number)
{
    return ini.ValueExists(Section(keys), Name(keys, number));
}

void Remove(TIniFile& ini, const TextKeyFamily& keys, int number) { ini.DeleteKey(Section(keys), Name(keys, number)); }

const QList<DeclaredTextKey>& DeclaredTextKeys()
{
    // The list is built once, on first call, by the static initializer. Its pointers refer to the
    // inline constexpr key objects, which live for the whole program.
    static const QList<DeclaredTextKey> keys = [] {
        QList<DeclaredTextKey> all{
            {"SettingKA", &SettingKA},
            {"SettingKC", &SettingKC},
            {"SettingKB1", &SettingKB1},
            {"SettingFin", &SettingFin},
            {"SettingDollarMult", &SettingDollarMult},
            {"ProxyHost", &ProxyHost},
            {"ProxyUser", &ProxyUser},
            {"ProxyPassword", &ProxyPassword},
            {"FTPInetUserPrefix", &FTPInetUserPrefix},
            {"DialupUser", &DialupUser},
            {"DialupUserOrAnonymous", &DialupUserOrAnonymous},
            {"DialupPassword", &DialupPassword},
            {"DialupDomain", &DialupDomain},
            {"DialupPhone", &DialupPhone},
            {"DialupPhone2", &DialupPhone2},
            {"DialupPhone3", &DialupPhone3},
            {"DialupTonwell", &DialupTonwell},
            {"MailHost", &MailHost},
            {"MailUser", &MailUser},
            {"MailFromName", &MailFromName},
            {"MailFromAddress", &MailFromAddress},
            {"MailToAddress", &MailToAddress},
            {"MailSubject", &MailSubject},
            {"MailBody", &MailBody},
            {"PriceListFileName", &PriceListFileName},
            {"PriceListFileNameOrCapitals", &PriceListFileNameOrCapitals},
            {"PriceListWeb", &PriceListWeb},
            {"PriceListFTPDir", &PriceListFTPDir},
            {"PriceListDiskDir", &PriceListDiskDir},
            {"PriceListLocalDir", &PriceListLocalDir},
            {"PriceListPriceXLT", &PriceListPriceXLT},
            {"PriceListLastConnect", &PriceListLastConnect},
            {"OrderFTPDir", &OrderFTPDir},
            {"OrderDiskDir", &OrderDiskDir},
            {"OrderLocalOrdDir", &OrderLocalOrdDir},
            {"OrderLocalOrdArcDir", &OrderLocalOrdArcDir},
            {"OrderOrderXLT", &OrderOrderXLT},
            {"OrderInFile", &OrderInFile},
            {"DocsWebDir", &DocsWebDir},
            {"DocsFTPDir", &DocsFTPDir},
            {"DocsDiskDir", &DocsDiskDir},
            {"DocsLocalDocDir", &DocsLocalDocDir},
            {"DocsLocalDocArcDir", &DocsLocalDocArcDir},
            {"DocsRemoteDocArcDir", &DocsRemoteDocArcDir},
            {"DocsEditor", &DocsEditor},
            {"OtkazLocalDir", &OtkazLocalDir},
            {"IzvesLocalDir", &IzvesLocalDir},
            {"IzvesLocalArcDir", &IzvesLocalArcDir},
            {"UpdateWeb", &UpdateWeb},
            {"UpdateFTPDir", &UpdateFTPDir},
            {"UpdateDiskDir", &UpdateDiskDir},
            {"UpdateLocalDir", &UpdateLocalDir},
            {"UpdateMainDir", &UpdateMainDir},
            {"IniFTPDir", &IniFTPDir},
            {"IniDiskDir", &IniDiskDir},
            {"IniLocalDir", &IniLocalDir},
            {"HelpHelpFile", &HelpHelpFile},
            {"HelpHelpFileOrCapitalWinword", &HelpHelpFileOrCapitalWinword},
            {"ClientBuyer", &ClientBuyer},
            {"ClientBuyerOrCodeZero", &ClientBuyerOrCodeZero},
            {"ClientCustomer", &ClientCustomer},
            {"ClientContract", &ClientContract},
            {"LetterEmail1", &LetterEmail1},
            {"LetterEmail2", &LetterEmail2},
            {"LetterEmail3", &LetterEmail3},
            {"LetterFTPDir", &LetterFTPDir},
            {"LetterLocalDir", &LetterLocalDir},
            {"LetterLocalArcDir", &LetterLocalArcDir},
            {"GridFontName", &GridFontName},
            {"PassAdmin", &PassAdmin},
            {"PassUser", &PassUser},
            {"ListIcon", &ListIcon},
            {"ListImage", &ListImage},
            {"ListStretch", &ListStretch},
            {"ListFirm", &ListFirm},
            {"ListFirmTitle", &ListFirmTitle},
            {"ListFirmTitleFont", &ListFirmTitleFont},
            {"ListPageHeaderFont", &ListPageHeaderFont},
            {"ListPageFooterFont", &ListPageFooterFont},
            {"ListTitleFont", &ListTitleFont},
            {"ListDetailFont", &ListDetailFont},
            {"ListRFont", &ListRFont},
            {"ColumnNumPP", &ColumnNumPP},
            {"ColumnDate", &ColumnDate},
            {"ColumnEmail", &ColumnEmail},
            {"ColumnDollar", &ColumnDollar},
            {"ColumnPrc", &ColumnPrc},
            {"ColumnBefore", &ColumnBefore},
        };
        // Only the four text members of each FTP site are listed, each under its site's prefix as
        // the id.
        for (const FtpSiteKeys* site : {&FTPInet, &FTPModem})
            for (const TextKey* k : {&site->Host, &site->User, &site->Password, &site->DirRoot})
                all.append({site == &FTPInet ? "FTPInet." : "FTPModem.", k});
        // The loops bind by reference, so each stored pointer addresses the element in the
        // declared array, not a temporary copy. ListR contributes its 3 by 4 keys, 12 in all,
        // under the id "ListR".
        for (const auto& row : ListR)
            for (const TextKey& k : row)
                all.append({"ListR", &k});
        for (const TextKey& k : ColumnOrdQ)
            all.append({"ColumnOrdQ", &k});
        return all;
    }();
    return keys;
}

namespace {

// A hash of a key's section and name that ignores letter case, as the file
// does, made without building a text: the merge looks up every key of a
// settings file.
size_t foldedHash(QStringView section, QStringView name)
{
    // Polynomial hash over case-folded UTF-16 units, so "Host" and "HOST" hash alike. The '/' put
    // between section and name keeps ("AB", "C") and ("A", "BC") from chaining the same sequence
    // of units.
    size_t h = 0;
    for (QChar c : section)
        h = h * 31 + c.toCaseFolded().unicode();
    h = h * 31 + '/';
    for (QChar c : name)
        h = h * 31 + c.toCaseFolded().unicode();
    return h;
}

} // namespace

const TextKey* FindTextKey(const QString& section, const QString& name)
{
    // each key by its first declaration
    static const QMultiHash<size_t, const TextKey*> byName = [] {
        QMultiHash<size_t, const TextKey*> map;
        QList<const TextKey*> seen;
        // Declarations are visited in order and one is added only when no key of the same section
        // and name, ignoring case, already sits under its hash. So DialupUser is kept, and
        // DialupUserOrAnonymous, declared after it, is not.
        for (const DeclaredTextKey& d : DeclaredTextKeys()) {
            const QString sectionName = Section(*d.key), keyName = Name(*d.key);
            const size_t h = foldedHash(sectionName, keyName);
            bool known = false;
            // Equal hashes do not prove equal names, so each key already in the bucket is compared
            // by its actual section and name.
            for (auto [it, end] = map.equal_range(h); it != end; ++it)
                known = known
                        || (Section(**it).compare(sectionName, Qt::CaseInsensitive) == 0
                            && Name(**it).compare(keyName, Qt::CaseInsensitive) == 0);
            if (!known)
                map.insert(h, d.key);
        }
        return map;
    }();
    // The caller's text is hashed the same way. A match still needs both name and section equal
    // ignoring case, and when nothing matches the result is null.
    for (auto [it, end] = byName.equal_range(foldedHash(section, name)); it != end; ++it)
        if (name.compare(QLatin1String((*it)->name), Qt::CaseInsensitive) == 0
            && section.compare(QLatin1String((*it)->section), Qt::CaseInsensitive) == 0)
            return *it;
    return nullptr;
}

PathKind KindOf(const QString& section, const QString& name)
{
    const TextKey* key = FindTextKey(section, name);
    // Any section and name that no text key declares give None, including names declared only as
    // integer, flag or date keys.
    return key ? key->kind : PathKind::None;
}

QList<const TextKey*> KeysOfKind(std::initializer_list<PathKind> kinds)
{
    QList<const TextKey*> keys;
    // A key passes only if its kind is among those asked for and FindTextKey returns this very
    // entry. That keeps the first declaration: PriceListFileName is returned,
    // PriceListFileNameOrCapitals is not.
    for (const DeclaredTextKey& d : DeclaredTextKeys())
        if (std::find(kinds.begin(), kinds.end(), d.key->kind) != kinds.end()
            && FindTextKey(Section(*d.key), Name(*d.key)) == d.key)
            keys << d.key;
    return keys;
}

} // namespace inikeys
