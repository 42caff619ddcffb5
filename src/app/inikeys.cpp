/*
 * Maps declared INI key descriptions onto TIniFile reads and writes, so callers name a key object
 * instead of repeating its section, name and default. Each Read overload passes the key's section,
 * name and default to the matching TIniFile call, and each Write stores a value under the same
 * section and name. Key families stand for numbered keys whose names are a prefix followed by a
 * number. DeclaredTextKeys gathers the text keys into one list built on first use, and FindTextKey
 * and KindOf search it to learn which declared key a section and name belong to and what kind of
 * path it holds.
 */
#include "app/inikeys.h"

#include "platform/paths.h"

namespace inikeys {

// Section names are taken as Latin-1 text byte by byte, so the declared strings must hold
// single-byte characters only.
QString Section(const char* section) { return QLatin1String(section); }

// A family member's name is the prefix with the number appended in decimal: prefix "X" and number
// 12 give "X12", and -1 gives "X-1".
QString Name(const TextKeyFamily& keys, int number)
{
    return QLatin1String(keys.prefix) + QString::number(number);
}

// The default comes from the key's default function when it has one, called at each read;
// otherwise its fixed default is decoded as UTF-8 and passed to ReadString.
QString Read(const TIniFile& ini, const TextKey& key)
{
    return ini.ReadString(Section(key), Name(key), key.defFn ? key.defFn() : QString::fromUtf8(key.def));
}

// The stored text, default included, becomes a StoredPath and then a local path; ReadLocalFolder
// does the same through ToLocalFolder.
LocalPath ReadLocalPath(const TIniFile& ini, const TextKey& key) { return ToLocal(StoredPath(Read(ini, key))); }

LocalPath ReadLocalFolder(const TIniFile& ini, const TextKey& key)
{
    return ToLocalFolder(StoredPath(Read(ini, key)));
}

int Read(const TIniFile& ini, const IntKey& key) { return ini.ReadInteger(Section(key), Name(key), key.def); }

// Flags live as integers: a false default is passed as 0 and a true one as 1, and on reading any
// nonzero value, such as 2 or -1, counts as true.
bool Read(const TIniFile& ini, const FlagKey& key)
{
    return ini.ReadInteger(Section(key), Name(key), key.def ? 1 : 0) != 0;
}

// Date keys carry no default here; the caller's def is passed on.
QDate Read(const TIniFile& ini, const DateKey& key, const QDate& def)
{
    return ini.ReadDate(Section(key), Name(key), def);
}

// Members of a family share one section and one fixed default; unlike a single text key, no
// default function is consulted.
QString Read(const TIniFile& ini, const TextKeyFamily& keys, int number)
{
    return ini.ReadString(Section(keys), Name(keys, number), QString::fromUtf8(keys.def));
}

void Write(TIniFile& ini, const TextKey& key, const QString& value) { ini.WriteString(Section(key), Name(key), value); }

void Write(TIniFile& ini, const IntKey& key, int value) { ini.WriteInteger(Section(key), Name(key), value); }

// Written as 1 or 0, which the flag Read above turns back into true or false.
void Write(TIniFile& ini, const FlagKey& key, bool value)
{
    ini.WriteInteger(Section(key), Name(key), value ? 1 : 0);
}

void Write(TIniFile& ini, const TextKeyFamily& keys, int number, const QString& value)
{
    ini.WriteString(Section(keys), Name(keys, number), value);
}

// Asks only whether the numbered member is present, whatever its value.
bool Exists(const TIniFile& ini, const TextKeyFamily& keys, int number)
{
    return ini.ValueExists(Section(keys), Name(keys, number));
}

void Remove(TIniFile& ini, const TextKeyFamily& keys, int number) { ini.DeleteKey(Section(keys), Name(keys, number)); }

const QList<DeclaredTextKey>& DeclaredTextKeys()
{
    // The lambda runs on the first call only and the list is kept for the rest of the run; C++
    // initialises a function-local static once even when several threads make the first call
    // together. Every caller gets the same list, so the key objects it points at must outlive it.
    static const QList<DeclaredTextKey> keys = [] {
        // The first field of each entry is a label; FindTextKey matches on the key's own section
        // and name, not on this label.
        QList<DeclaredTextKey> all{
            {"SettingCustomText", &SettingCustomText},
            {"SettingCustomOpenText", &SettingCustomOpenText},
            {"SettingCustomArcText", &SettingCustomArcText},
            {"SettingKA", &SettingKA},
            {"SettingKC", &SettingKC},
            {"SettingKB1", &SettingKB1},
            {"SettingKB2Text", &SettingKB2Text},
            {"SettingFin", &SettingFin},
            {"SettingDollarMult", &SettingDollarMult},
            {"SettingPercRoznText", &SettingPercRoznText},
            {"ProxyHost", &ProxyHost},
            {"ProxyPortText", &ProxyPortText},
            {"ProxyUser", &ProxyUser},
            {"ProxyPassword", &ProxyPassword},
            {"FTPInetUserPrefix", &FTPInetUserPrefix},
            {"DialupUser", &DialupUser},
            {"DialupUserForDialling", &DialupUserForDialling},
            {"DialupPassword", &DialupPassword},
            {"DialupDomain", &DialupDomain},
            {"DialupPhone", &DialupPhone},
            {"DialupPhone2", &DialupPhone2},
            {"DialupPhone3", &DialupPhone3},
            {"DialupTonwell", &DialupTonwell},
            {"MailHost", &MailHost},
            {"MailPortText", &MailPortText},
            {"MailUser", &MailUser},
            {"MailFromName", &MailFromName},
            {"MailFromAddress", &MailFromAddress},
            {"MailToAddress", &MailToAddress},
            {"MailSubject", &MailSubject},
            {"MailBody", &MailBody},
            {"PriceListFileName", &PriceListFileName},
            {"PriceListFileNameForTransfers", &PriceListFileNameForTransfers},
            {"PriceListWeb", &PriceListWeb},
            {"PriceListFTPDir", &PriceListFTPDir},
            {"PriceListDiskDir", &PriceListDiskDir},
            {"PriceListLocalDir", &PriceListLocalDir},
            {"PriceListLocalDirForTransfers", &PriceListLocalDirForTransfers},
            {"PriceListPriceXLT", &PriceListPriceXLT},
            {"PriceListPriceXLTForFolderCheck", &PriceListPriceXLTForFolderCheck},
            {"PriceListLastConnect", &PriceListLastConnect},
            {"OrderFTPDir", &OrderFTPDir},
            {"OrderDiskDir", &OrderDiskDir},
            {"OrderLocalOrdDir", &OrderLocalOrdDir},
            {"OrderLocalOrdDirForTransfers", &OrderLocalOrdDirForTransfers},
            {"OrderLocalOrdArcDir", &OrderLocalOrdArcDir},
            {"OrderLocalOrdArcDirForTransfers", &OrderLocalOrdArcDirForTransfers},
            {"OrderOrderXLT", &OrderOrderXLT},
            {"OrderOrderXLTForFolderCheck", &OrderOrderXLTForFolderCheck},
            {"OrderInFile", &OrderInFile},
            {"DocsWebDir", &DocsWebDir},
            {"DocsFTPDir", &DocsFTPDir},
            {"DocsDiskDir", &DocsDiskDir},
            {"DocsLocalDocDir", &DocsLocalDocDir},
            {"DocsLocalDocDirForNews", &DocsLocalDocDirForNews},
            {"DocsLocalDocArcDir", &DocsLocalDocArcDir},
            {"DocsLocalDocArcDirForTransfers", &DocsLocalDocArcDirForTransfers},
            {"DocsRemoteDocArcDir", &DocsRemoteDocArcDir},
            {"DocsEditor", &DocsEditor},
            {"DocsHeightText", &DocsHeightText},
            {"DocsWidthFText", &DocsWidthFText},
            {"DocsWidthNText", &DocsWidthNText},
            {"DocsWidthPText", &DocsWidthPText},
            {"OtkazLocalDir", &OtkazLocalDir},
            {"IzvesLocalDir", &IzvesLocalDir},
            {"IzvesLocalArcDir", &IzvesLocalArcDir},
            {"UpdateWeb", &UpdateWeb},
            {"UpdateFTPDir", &UpdateFTPDir},
            {"UpdateDiskDir", &UpdateDiskDir},
            {"UpdateLocalDir", &UpdateLocalDir},
            {"UpdateLocalDirForInstall", &UpdateLocalDirForInstall},
            {"UpdateMainDir", &UpdateMainDir},
            {"UpdateVersionText", &UpdateVersionText},
            {"IniFTPDir", &IniFTPDir},
            {"IniDiskDir", &IniDiskDir},
            {"IniLocalDir", &IniLocalDir},
            {"IniLocalDirForTransfers", &IniLocalDirForTransfers},
            {"HelpHelpFile", &HelpHelpFile},
            {"HelpHelpFileForDialog", &HelpHelpFileForDialog},
            {"ClientBuyer", &ClientBuyer},
            {"ClientBuyerCode", &ClientBuyerCode},
            {"ClientCustomer", &ClientCustomer},
            {"ClientCustomerRecord", &ClientCustomerRecord},
            {"ClientContract", &ClientContract},
            {"LetterEmail1", &LetterEmail1},
            {"LetterEmail2", &LetterEmail2},
            {"LetterEmail3", &LetterEmail3},
            {"LetterFTPDir", &LetterFTPDir},
            {"LetterLocalDir", &LetterLocalDir},
            {"LetterLocalDirForTransfers", &LetterLocalDirForTransfers},
            {"LetterLocalArcDir", &LetterLocalArcDir},
            {"LetterLocalArcDirForTransfers", &LetterLocalArcDirForTransfers},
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
        // Each of the two FTP sites adds six keys, twelve in all; comparing the site's address
        // with FTPInet picks the label.
        for (const FtpSiteKeys* site : {&FTPInet, &FTPModem})
            for (const TextKey* k : {&site->Host, &site->PortText, &site->User, &site->UserForWinInet, &site->Password,
                                     &site->DirRoot})
                all.append({site == &FTPInet ? "FTPInet." : "FTPModem.", k});
        // Every key of every ListR row is added under the single label "ListR"; the loops bind by
        // reference, so &k is the address of the element itself.
        for (const auto& row : ListR)
            for (const TextKey& k : row)
                all.append({"ListR", &k});
        // Each ColumnOrdQ key is added under the single label "ColumnOrdQ".
        for (const TextKey& k : ColumnOrdQ)
            all.append({"ColumnOrdQ", &k});
        return all;
    }();
    return keys;
}

// Linear search in list order; section and name both compare case-insensitively, so differently
// cased spellings still find the key. The first match wins if two keys share a section and name,
// and nullptr comes back when none matches.
const TextKey* FindTextKey(const QString& section, const QString& name)
{
    for (const DeclaredTextKey& d : DeclaredTextKeys())
        if (name.compare(QLatin1String(d.key->name), Qt::CaseInsensitive) == 0
            && section.compare(QLatin1String(d.key->section), Qt::CaseInsensitive) == 0)
            return d.key;
    return nullptr;
}

// A section and name that match no declared key give PathKind::None, so callers need no null
// check.
PathKind KindOf(const QString& section, const QString& name)
{
    const TextKey* key = FindTextKey(section, name);
    return key ? key->kind : PathKind::None;
}

} // namespace inikeys
