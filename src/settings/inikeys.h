#pragma once
// Every key of the program's INI file, declared once with its type and the
// default its readers pass. A reader that takes the key as text where it is
// a number, or as the empty text where the file does not hold it, reads the
// one declaration in a read mode (AsText, OrEmpty below). Where readers of
// one key pass other defaults, or read it as another type, that reading has
// an entry of its own, named by what differs ("SettingCustomOr999"); the
// entries of one key stand together.
//
// Reads and writes go through Read, Write and Remove below, on a TIniFile
// the caller opened (so a batch keeps working): the values read and the
// text written are those of the TIniFile operations of the entry's type.

#include "platform/inifile.h"
#include "platform/paths.h"
#include "settings/branding.h"

#include <QDate>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <initializer_list>

namespace inikeys {

// What a text key's value is where it names a place or a program. Every
// key that names a folder or a file says which of these it is; the merge of
// the supplier's settings files (and anything else that must know whose a
// place is) goes by this alone.
enum class PathKind {
    None,           // not a place
    LocalFolder,    // one of the buyer's folders here; never the working folder itself
    ProgramFolder,  // a folder here that by its role may be the working folder (price list, the program)
    LocalFile,      // a file here that the program only reads
    WorkFile,       // a file here that the program writes and deletes again
    SupplierFolder, // the supplier's folder on the folder road ("a:\", a share), read with NativePath
    FolderRoad,     // a folder on the supplier's servers; on the folder road a folder here
    Remote,         // a folder or address on the supplier's servers only
    FileName,       // a plain file name, on the supplier's servers and here
    Program,        // a command line the program starts
};

// Integer (a number, a choice, a colour): ReadInteger / WriteInteger.
struct IntKey {
    const char* section;
    const char* name;
    int def = 0;
};
// Text: ReadString / WriteString. The default is UTF-8 text, or, where
// the program names it elsewhere, the function that gives it.
struct TextKey {
    const char* section;
    const char* name;
    const char* def = "";
    QString (*defFn)() = nullptr;
    PathKind kind = PathKind::None;
    // Set by AsText only: the number key read as text, whose default's
    // digits are the default.
    const IntKey* number = nullptr;
};
// Yes/no option: read as an integer, not 0 is yes; written as 1 or 0.
struct FlagKey {
    const char* section;
    const char* name;
    bool def = false;
};
// Date in the short date format; its reader passes the default (today).
struct DateKey {
    const char* section;
    const char* name;
};
// Numbered keys of one section: the prefix followed by the number.
struct TextKeyFamily {
    const char* section;
    const char* prefix;
    const char* def = "";
};

// Read modes: one declared key read otherwise than its declaration says.
// Each gives that key (section, name, kind) as a text key, for Read,
// ReadLocalPath, ReadLocalFolder, Exists and Write; a write writes the text
// given, as for any text key.
//  AsText(number key)  the text the file holds, not taken as a number
//                      (" 12", "x", the empty text); a key the file does
//                      not hold reads as the default's digits.
//  OrEmpty(key)        the text the file holds; a key the file does not
//                      hold reads as the empty text, not as the default.
constexpr TextKey AsText(const IntKey& key)
{
    return {key.section, key.name, "", nullptr, PathKind::None, &key};
}
constexpr TextKey OrEmpty(const TextKey& key) { return {key.section, key.name, "", nullptr, key.kind}; }
constexpr TextKey OrEmpty(const IntKey& key) { return {key.section, key.name, "", nullptr, PathKind::None}; }

QString Read(const TIniFile& ini, const TextKey& key);
int Read(const TIniFile& ini, const IntKey& key);
bool Read(const TIniFile& ini, const FlagKey& key);
QDate Read(const TIniFile& ini, const DateKey& key, const QDate& def);
QString Read(const TIniFile& ini, const TextKeyFamily& keys, int number);
// A path or folder key read as Read gives it, in this machine's form
// (ToLocal); the folder also with its final separator (ToLocalFolder).
// Messages that show the setting show Read's text.
LocalPath ReadLocalPath(const TIniFile& ini, const TextKey& key);
LocalPath ReadLocalFolder(const TIniFile& ini, const TextKey& key);
void Write(TIniFile& ini, const TextKey& key, const QString& value);
void Write(TIniFile& ini, const IntKey& key, int value);
void Write(TIniFile& ini, const FlagKey& key, bool value);
void Write(TIniFile& ini, const TextKeyFamily& keys, int number, const QString& value);

// Every declared text key with the name it is declared under: the members
// of the FTP site keys as "FTPInet.Host", each key of an array under the
// array's name. Whoever must know what a key stored in a file is (the merge
// of the supplier's settings files, the start-up sweep) looks it up here.
struct DeclaredTextKey {
    const char* id;
    const TextKey* key;
};
const QList<DeclaredTextKey>& DeclaredTextKeys();
// The first declaration of the key of that section and name (letter case
// ignored, as in the file), or null when the program declares none.
const TextKey* FindTextKey(const QString& section, const QString& name);
// What that key's value is where it names a place; None for a key that no
// declaration names.
PathKind KindOf(const QString& section, const QString& name);
// The declared text keys of the kinds, each key once, by its first
// declaration (which passes the key's default), in declaration order.
QList<const TextKey*> KeysOfKind(std::initializer_list<PathKind> kinds);

QString Section(const char* section);
template <class Key> QString Section(const Key& key) { return Section(key.section); }
template <class Key> QString Name(const Key& key) { return QLatin1String(key.name); }
QString Name(const TextKeyFamily& keys, int number);
template <class Key> bool Exists(const TIniFile& ini, const Key& key)
{
    return ini.ValueExists(Section(key), Name(key));
}
template <class Key> void Remove(TIniFile& ini, const Key& key) { ini.DeleteKey(Section(key), Name(key)); }
bool Exists(const TIniFile& ini, const TextKeyFamily& keys, int number);
void Remove(TIniFile& ini, const TextKeyFamily& keys, int number);

// [Setting]: order numbers and pricing.
inline constexpr IntKey SettingCustom{"Setting", "Custom", 1};
inline constexpr IntKey SettingCustomOr999{"Setting", "Custom", 999};           // absent: the last order number
inline constexpr IntKey SettingCustomLast{"Setting", "CustomLast", 0};
inline constexpr IntKey SettingCustomOpen{"Setting", "CustomOpen", 0};
inline constexpr IntKey SettingCustomArc{"Setting", "CustomArc", 0};
inline constexpr IntKey SettingColumn{"Setting", "Column", 5};
inline constexpr TextKey SettingKA{"Setting", "KA", ""};                      // number as text
inline constexpr TextKey SettingKC{"Setting", "KC", ""};                      // number as text
inline constexpr TextKey SettingKB1{"Setting", "KB1", ""};                    // number as text
inline constexpr IntKey SettingKB2{"Setting", "KB2", 0};
inline constexpr TextKey SettingFin{"Setting", "Fin", ""};                    // number as text
inline constexpr IntKey SettingChangeOtsr{"Setting", "ChangeOtsr", 0};        // choice
inline constexpr TextKey SettingDollarMult{"Setting", "DollarMult", ""};      // number as text
inline constexpr FlagKey SettingDollarToRubl{"Setting", "DollarToRubl", false};
inline constexpr IntKey SettingPercRozn{"Setting", "PercRozn", 0};

// [Connect]: channels.
inline constexpr IntKey ConnectIn{"Connect", "In", 2};
inline constexpr IntKey ConnectInOrFtpInet{"Connect", "In", 1};              // absent: FTP over the Internet
inline constexpr IntKey ConnectOut{"Connect", "Out", 2};
inline constexpr FlagKey ConnectShowLinkMenu{"Connect", "ShowLinkMenu", true};
inline constexpr FlagKey ConnectAutoStart{"Connect", "AutoStart", false};
inline constexpr FlagKey ConnectWinInet{"Connect", "WinInet", false};

// [Proxy].
inline constexpr FlagKey ProxyProxyUse{"Proxy", "ProxyUse", false};
inline constexpr TextKey ProxyHost{"Proxy", "Host", ""};
inline constexpr IntKey ProxyPort{"Proxy", "Port", 0};
inline constexpr TextKey ProxyUser{"Proxy", "User", ""};
inline constexpr TextKey ProxyPassword{"Proxy", "Password", ""};              // scrambled
inline constexpr IntKey ProxySetOption4Internet{"Proxy", "SetOption4Internet", 1};

// [FTPInet] and [FTPModem]: the same keys in both.
struct FtpSiteKeys {
    TextKey Host;
    IntKey Port;
    TextKey User;
    TextKey Password;            // scrambled
    FlagKey Passive;
    TextKey DirRoot;             // scrambled
    FlagKey AddDomain;
    IntKey FirewallType;
    IntKey Mode;
};
inline constexpr FtpSiteKeys FTPInet{
    {"FTPInet", "Host", "", DefaultFtpHost}, {"FTPInet", "Port", 21}, {"FTPInet", "User", "anonymous"},
    {"FTPInet", "Password", ""}, {"FTPInet", "Passive", false}, {"FTPInet", "DirRoot", "/", nullptr, PathKind::Remote},
    {"FTPInet", "AddDomain", false}, {"FTPInet", "FirewallType", 0}, {"FTPInet", "Mode", 3}};
inline constexpr FtpSiteKeys FTPModem{
    {"FTPModem", "Host", "", DefaultFtpHost}, {"FTPModem", "Port", 21}, {"FTPModem", "User", "anonymous"},
    {"FTPModem", "Password", ""}, {"FTPModem", "Passive", false}, {"FTPModem", "DirRoot", "/", nullptr, PathKind::Remote},
    {"FTPModem", "AddDomain", false}, {"FTPModem", "FirewallType", 0}, {"FTPModem", "Mode", 3}};
inline constexpr FlagKey FTPInetCommon{"FTPInet", "Common", false};
inline constexpr FlagKey FTPInetAnonymous{"FTPInet", "Anonymous", false};
inline constexpr TextKey FTPInetUserPrefix{"FTPInet", "UserPrefix", ""};

// [Dialup]: modem connection.
inline constexpr TextKey DialupUser{"Dialup", "User", ""};
inline constexpr TextKey DialupUserOrAnonymous{"Dialup", "User", "anonymous"};  // absent: as the FTP default
inline constexpr TextKey DialupPassword{"Dialup", "Password", ""};              // scrambled
inline constexpr TextKey DialupDomain{"Dialup", "Domain", ""};
inline constexpr TextKey DialupPhone{"Dialup", "Phone", ""};
inline constexpr TextKey DialupPhone2{"Dialup", "Phone2", ""};
inline constexpr TextKey DialupPhone3{"Dialup", "Phone3", ""};
inline constexpr FlagKey DialupUse1{"Dialup", "Use1", true};
inline constexpr FlagKey DialupUse2{"Dialup", "Use2", false};
inline constexpr FlagKey DialupUse3{"Dialup", "Use3", false};
inline constexpr IntKey DialupPulse{"Dialup", "Pulse", 1};                      // choice
inline constexpr IntKey DialupTypeDialer{"Dialup", "TypeDialer", 0};           // choice
inline constexpr TextKey DialupTonwell{"Dialup", "Tonwell", "c:\\Tonwell\\Tonwell.exe", nullptr, PathKind::Program};
inline constexpr FlagKey DialupUserAsFTP{"Dialup", "UserAsFTP", false};

// [Mail].
inline constexpr TextKey MailHost{"Mail", "Host", ""};
inline constexpr IntKey MailPort{"Mail", "Port", 25};
inline constexpr TextKey MailUser{"Mail", "User", ""};
inline constexpr TextKey MailFromName{"Mail", "FromName", ""};
inline constexpr TextKey MailFromAddress{"Mail", "FromAddress", ""};
inline constexpr TextKey MailToAddress{"Mail", "ToAddress", ""};
inline constexpr TextKey MailSubject{"Mail", "Subject", ""};
inline constexpr TextKey MailBody{"Mail", "Body", ""};

// [PriceList].
inline constexpr TextKey PriceListFileName{"PriceList", "FileName", "wares.rar", nullptr, PathKind::FileName};
// the same default in capital letters
inline constexpr TextKey PriceListFileNameOrCapitals{"PriceList", "FileName", "WARES.RAR", nullptr, PathKind::FileName};
inline constexpr TextKey PriceListWeb{"PriceList", "Web", "", nullptr, PathKind::Remote};
inline constexpr TextKey PriceListFTPDir{"PriceList", "FTPDir", "private", nullptr, PathKind::Remote};
inline constexpr TextKey PriceListDiskDir{"PriceList", "DiskDir", "a:\\", nullptr, PathKind::SupplierFolder};
inline constexpr TextKey PriceListLocalDir{"PriceList", "LocalDir", "c:\\Kestrova\\", nullptr, PathKind::ProgramFolder};
inline constexpr TextKey PriceListPriceXLT{"PriceList", "PriceXLT", ".\\Report\\priceKvr.xlt", nullptr, PathKind::LocalFile};
inline constexpr FlagKey PriceListShowFilterWarGroup{"PriceList", "ShowFilterWarGroup", true};
inline constexpr IntKey PriceListShowFilterIcon{"PriceList", "ShowFilterIcon", 7};
inline constexpr TextKey PriceListLastConnect{"PriceList", "LastConnect", ""};
inline constexpr IntKey PriceListBefore{"PriceList", "Before", 0};

// [Order].
inline constexpr TextKey OrderFTPDir{"Order", "FTPDir", "", nullptr, PathKind::Remote};
inline constexpr TextKey OrderDiskDir{"Order", "DiskDir", "a:\\", nullptr, PathKind::SupplierFolder};
inline constexpr TextKey OrderLocalOrdDir{"Order", "LocalOrdDir", ".\\Ord\\", nullptr, PathKind::LocalFolder};
inline constexpr TextKey OrderLocalOrdArcDir{"Order", "LocalOrdArcDir", ".\\OrdArc\\", nullptr, PathKind::LocalFolder};
inline constexpr TextKey OrderOrderXLT{"Order", "OrderXLT", ".\\Report\\order.xlt", nullptr, PathKind::LocalFile};
inline constexpr TextKey OrderInFile{"Order", "InFile", "Order.txt", nullptr, PathKind::WorkFile};
inline constexpr FlagKey OrderCustomIncrement{"Order", "CustomIncrement", false};
inline constexpr FlagKey OrderShowLast{"Order", "ShowLast", false};
inline constexpr IntKey OrderCheckQnt{"Order", "CheckQnt", 0};                           // choice
inline constexpr FlagKey OrderCheckRemote{"Order", "CheckRemote", false};

// [Docs].
inline constexpr TextKey DocsWebDir{"Docs", "WebDir", "", nullptr, PathKind::Remote};
inline constexpr TextKey DocsFTPDir{"Docs", "FTPDir", "docs", nullptr, PathKind::Remote};
inline constexpr TextKey DocsDiskDir{"Docs", "DiskDir", "a:\\", nullptr, PathKind::SupplierFolder};
inline constexpr TextKey DocsLocalDocDir{"Docs", "LocalDocDir", ".\\Doc\\", nullptr, PathKind::LocalFolder};
inline constexpr TextKey DocsLocalDocArcDir{"Docs", "LocalDocArcDir", ".\\DocArc\\", nullptr, PathKind::LocalFolder};
inline constexpr TextKey DocsRemoteDocArcDir{"Docs", "RemoteDocArcDir", "", nullptr, PathKind::FolderRoad};
inline constexpr FlagKey DocsDeleteFromFTP{"Docs", "DeleteFromFTP", false};
inline constexpr IntKey DocsDeleteFromFTPAction{"Docs", "DeleteFromFTP", 0};           // receive: the number itself
inline constexpr FlagKey DocsShowZIPWindow{"Docs", "ShowZIPWindow", false};
inline constexpr FlagKey DocsLoadDocOnStart{"Docs", "LoadDocOnStart", false};
inline constexpr TextKey DocsEditor{"Docs", "Editor", "", nullptr, PathKind::Program};
inline constexpr IntKey DocsHeight{"Docs", "Height", -33};
inline constexpr IntKey DocsWidthF{"Docs", "WidthF", 14};
inline constexpr IntKey DocsWidthN{"Docs", "WidthN", 14};
inline constexpr IntKey DocsWidthP{"Docs", "WidthP", 10};

// [Otkaz], [Izves]: refusal and notice files.
inline constexpr TextKey OtkazLocalDir{"Otkaz", "LocalDir", ".\\Otk\\", nullptr, PathKind::LocalFolder};
inline constexpr TextKey IzvesLocalDir{"Izves", "LocalDir", ".\\Izv\\", nullptr, PathKind::LocalFolder};
inline constexpr TextKey IzvesLocalArcDir{"Izves", "LocalArcDir", ".\\IzvArc\\", nullptr, PathKind::LocalFolder};

// [Update].
inline constexpr TextKey UpdateWeb{"Update", "Web", "", nullptr, PathKind::Remote};
inline constexpr TextKey UpdateFTPDir{"Update", "FTPDir", "update", nullptr, PathKind::Remote};
inline constexpr TextKey UpdateDiskDir{"Update", "DiskDir", "a:\\", nullptr, PathKind::SupplierFolder};
inline constexpr TextKey UpdateLocalDir{"Update", "LocalDir", ".\\update\\", nullptr, PathKind::LocalFolder};
inline constexpr TextKey UpdateMainDir{"Update", "MainDir", "", nullptr, PathKind::ProgramFolder};
inline constexpr IntKey UpdateVersion{"Update", "Version", 0};
inline constexpr IntKey UpdateLastVersion{"Update", "LastVersion", 0};
inline constexpr DateKey UpdateSetUpdate{"Update", "SetUpdate"};                        // settings files only

// [Ini]: control files of changed settings.
inline constexpr TextKey IniFTPDir{"Ini", "FTPDir", "", nullptr, PathKind::Remote};
inline constexpr TextKey IniDiskDir{"Ini", "DiskDir", "a:\\", nullptr, PathKind::SupplierFolder};
inline constexpr TextKey IniLocalDir{"Ini", "LocalDir", ".\\Ini\\", nullptr, PathKind::LocalFolder};
inline constexpr FlagKey IniUse{"Ini", "Use", true};

// [Help].
inline constexpr TextKey HelpHelpFile{"Help", "HelpFile",
                                      "C:\\Program Files\\Microsoft Office\\Office\\winword Pelmar.doc", nullptr,
                                      PathKind::Program};
// the same default with "Winword" in a capital letter
inline constexpr TextKey HelpHelpFileOrCapitalWinword{"Help", "HelpFile",
                                                      "C:\\Program Files\\Microsoft Office\\Office\\Winword Pelmar.doc",
                                                      nullptr, PathKind::Program};
inline constexpr IntKey HelpAuto{"Help", "Auto", 2};

// [Color]: colour values; the high bit names a system colour.
inline constexpr IntKey ColorBackground{"Color", "Background", int(0x80000018u)};
inline constexpr IntKey ColorFont{"Color", "Font", 0x8000};

// [Client]: client records ("code;alias;name;telephone;address;tax number;").
inline constexpr TextKey ClientBuyer{"Client", "Buyer", ""};
inline constexpr TextKey ClientBuyerOrCodeZero{"Client", "Buyer", "0;"}; // absent: a record of code 0
inline constexpr TextKey ClientCustomer{"Client", "Customer", "0;"};     // absent: a record of code 0
inline constexpr TextKey ClientContract{"Client", "Contract", ""};
inline constexpr IntKey ClientRun{"Client", "Run", 0};
inline constexpr TextKeyFamily ClientNumbered{"Client", "", ""};        // "1" to "30"

// [SelClient]: chosen consignees, slots 1 to 6.
inline constexpr TextKeyFamily SelClientP{"SelClient", "P", ""};
inline constexpr TextKeyFamily SelClientE{"SelClient", "E", ""};
inline constexpr FlagKey SelClientWndNotShow{"SelClient", "WndNotShow", false};
inline constexpr FlagKey SelClientHelpShow{"SelClient", "HelpShow", true};

// [Letter].
inline constexpr IntKey LetterTypeLink{"Letter", "TypeLink", 0};                      // choice
inline constexpr TextKey LetterEmail1{"Letter", "Email1", ""};
inline constexpr TextKey LetterEmail2{"Letter", "Email2", ""};
inline constexpr TextKey LetterEmail3{"Letter", "Email3", ""};
inline constexpr TextKey LetterFTPDir{"Letter", "FTPDir", "", nullptr, PathKind::Remote};
inline constexpr TextKey LetterLocalDir{"Letter", "LocalDir", ".\\Let\\", nullptr, PathKind::LocalFolder};
inline constexpr TextKey LetterLocalArcDir{"Letter", "LocalArcDir", ".\\LetArc\\", nullptr, PathKind::LocalFolder};

// [ColWidths]: widths of the order form's grid columns, key = column + 1.
inline constexpr FlagKey ColWidthsChange{"ColWidths", "Change", true};
inline constexpr IntKey ColWidths[15] = {
    {"ColWidths", "1", 50},  {"ColWidths", "2", 240}, {"ColWidths", "3", 140}, {"ColWidths", "4", 56},
    {"ColWidths", "5", 56},  {"ColWidths", "6", 46},  {"ColWidths", "7", 46},  {"ColWidths", "8", 46},
    {"ColWidths", "9", 46},  {"ColWidths", "10", 46}, {"ColWidths", "11", 46}, {"ColWidths", "12", 56},
    {"ColWidths", "13", 29}, {"ColWidths", "14", 56}, {"ColWidths", "15", 52}};
// The settings dialog's two boxes: shown ticked when not 0.
inline constexpr FlagKey ColWidthsWarCodShown{"ColWidths", "1", false};
inline constexpr FlagKey ColWidthsPrcNoNDSShown{"ColWidths", "14", false};

// [Grid]: font of the order form's grid.
inline constexpr TextKey GridFontName{"Grid", "FontName", "MS Sans Serif"};
inline constexpr IntKey GridFontSize{"Grid", "FontSize", 8};
inline constexpr FlagKey GridFontBold{"Grid", "FontBold", false};

// [Pass]: scrambled passwords.
inline constexpr TextKey PassAdmin{"Pass", "Admin", ""};
inline constexpr TextKey PassUser{"Pass", "User", ""};

// [List]: branding and the price-list print.
inline constexpr TextKey ListIcon{"List", "Icon", "", nullptr, PathKind::LocalFile};
inline constexpr TextKey ListImage{"List", "Image", "", nullptr, PathKind::LocalFile};
inline constexpr TextKey ListStretch{"List", "Stretch", ""};   // yes/no, parsed by its reader: absent is yes
inline constexpr TextKey ListFirm{"List", "Firm", "", FirmTitle};
inline constexpr TextKey ListFirmTitle{"List", "FirmTitle", "", FirmTitle};
inline constexpr TextKey ListFirmTitleFont{"List", "FirmTitleFont", ""};
inline constexpr TextKey ListPageHeaderFont{"List", "PageHeaderFont", ""};
inline constexpr TextKey ListPageFooterFont{"List", "PageFooterFont", ""};
inline constexpr TextKey ListTitleFont{"List", "TitleFont", ""};
inline constexpr TextKey ListDetailFont{"List", "DetailFont", ""};
inline constexpr TextKey ListRFont{"List", "RFont", ""};
inline constexpr IntKey ListFirmTitleFontSize{"List", "FirmTitleFontSize", 0};
inline constexpr IntKey ListPageHeaderFontSize{"List", "PageHeaderFontSize", 0};
inline constexpr IntKey ListPageFooterFontSize{"List", "PageFooterFontSize", 0};
inline constexpr IntKey ListTitleFontSize{"List", "TitleFontSize", 0};
inline constexpr IntKey ListRFontSize{"List", "RFontSize", 0};
inline constexpr TextKey ListR[3][4] = {
    {{"List", "R11", ""}, {"List", "R12", ""}, {"List", "R13", ""}, {"List", "R14", ""}},
    {{"List", "R21", ""}, {"List", "R22", ""}, {"List", "R23", ""}, {"List", "R24", ""}},
    {{"List", "R31", ""}, {"List", "R32", ""}, {"List", "R33", ""}, {"List", "R34", ""}}};

// [Column]: layout of the price-list export.
inline constexpr IntKey ColumnNum1{"Column", "Num1", 14};
inline constexpr TextKeyFamily ColumnNumbered{"Column", "", ""};   // "1" to "17"
inline constexpr TextKey ColumnNumPP{"Column", "NumPP", ""};
inline constexpr TextKey ColumnDate{"Column", "Date", ""};
inline constexpr TextKey ColumnEmail{"Column", "Email", ""};
inline constexpr TextKey ColumnDollar{"Column", "Dollar", ""};
inline constexpr TextKey ColumnPrc{"Column", "Prc", ""};
inline constexpr TextKey ColumnBefore{"Column", "Before", ""};
inline constexpr IntKey ColumnTypePrice{"Column", "TypePrice", 0};

// [ColumnOrd]: layout of the order export; "0" to "10" default to their number.
inline constexpr IntKey ColumnOrdField[11] = {
    {"ColumnOrd", "0", 0}, {"ColumnOrd", "1", 1}, {"ColumnOrd", "2", 2}, {"ColumnOrd", "3", 3},
    {"ColumnOrd", "4", 4}, {"ColumnOrd", "5", 5}, {"ColumnOrd", "6", 6}, {"ColumnOrd", "7", 7},
    {"ColumnOrd", "8", 8}, {"ColumnOrd", "9", 9}, {"ColumnOrd", "10", 10}};
inline constexpr TextKey ColumnOrdQ[6] = {{"ColumnOrd", "Q1", "F"}, {"ColumnOrd", "Q2", "G"},
                                          {"ColumnOrd", "Q3", "H"}, {"ColumnOrd", "Q4", "I"},
                                          {"ColumnOrd", "Q5", "J"}, {"ColumnOrd", "Q6", "K"}};

} // namespace inikeys
