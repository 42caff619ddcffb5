// The INI keys as the program declares them: every entry's section, key,
// type, default and the place it names, so that a declaration changed by
// mistake (a default in other letters, a key moved to another section, a
// folder that no longer says it is one) shows by name; and the read modes,
// which read one declaration as text or with the empty text for a key the
// file does not hold.

#include "app/inikeys.h"
#include "platform/inifile.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

using pelmartest::Workspace;

namespace {

// One declaration as the test sees it: "number", "flag", "date", "text" or
// "numbered text", and the default as text (a flag's as "yes" or "no").
struct Declared {
    // Section name exactly as it appears between brackets in the INI file; the expected rows spell
    // it literally, so a key moved to another section fails its own row.
    QString section;
    // Key name within the section; for a numbered text family this holds the family's prefix
    // instead, which may be empty.
    QString key;
    // One of the five type words produced by the declared() overloads; it lets a key that changes
    // type fail even when its default text happens to match.
    QString type;
    // Default rendered as text so every type compares the same way, e.g. an IntKey default of -33
    // becomes "-33" and a FlagKey default of true becomes "yes".
    QString def;
    // Only the TextKey overload copies a kind from the declaration; every other overload leaves
    // None, so expected rows for numbers, flags, dates and families omit this field and still
    // compare equal.
    inikeys::PathKind kind = inikeys::PathKind::None;
};

// Takes the default from defFn when the key has one, calling it now, and otherwise reads the
// stored bytes as UTF-8; the kind is carried over so rows can pin which place the text names.
Declared declared(const inikeys::TextKey& k)
{
    return {k.section, k.name, "text", k.defFn ? k.defFn() : QString::fromUtf8(k.def), k.kind};
}
// The numeric default is formatted with QString::number in decimal, so 21 compares as "21" and
// 32768 as "32768"; kind stays None.
Declared declared(const inikeys::IntKey& k)
{
    return {k.section, k.name, "number", QString::number(k.def)};
}
// A flag's default is turned into "yes" or "no" so rows can state it in words rather than as 1 or
// 0.
Declared declared(const inikeys::FlagKey& k)
{
    return {k.section, k.name, "flag", k.def ? "yes" : "no"};
}
// A date key carries no default this test can render, so the text is always empty and a row pins
// only the section, key and type.
Declared declared(const inikeys::DateKey& k)
{
    return {k.section, k.name, "date", ""};
}
// The family's prefix fills the key field, so ClientNumbered and ColumnNumbered expect an empty
// key while SelClientP expects "P".
Declared declared(const inikeys::TextKeyFamily& k)
{
    return {k.section, k.prefix, "numbered text", k.def};
}

// One pinned declaration: name is the identifier path as written in the header, used both as the
// QtTest row tag and for matching header declarations in everyDeclarationHasARow.
struct Row {
    QString name;
    Declared actual;
    Declared expected;
};

// Every declaration, under the name the header gives it: a member of an FTP
// site as "FTPInet.Host", an element of an array as "ColWidths[0]".
QList<Row> allDeclarations()
{
    using namespace inikeys;
    // Rows are appended in the order the add calls run, which is the order QtTest reports them.
    QList<Row> rows;
    // The name is converted from Latin-1 because every tag here is a plain ASCII identifier;
    // actual comes from the header's declaration and expected is spelled out literally beside it.
    const auto add = [&rows](const char* name, const Declared& actual, const Declared& expected) {
        rows.append({QString::fromLatin1(name), actual, expected});
    };
    // SettingCustom and SettingCustomOr999 share section and key but differ in default, so each
    // needs its own row; the same pairing recurs below for In, User, FileName, HelpFile and Buyer.
    add("SettingCustom", declared(SettingCustom), {"Setting", "Custom", "number", "1"});
    add("SettingCustomOr999", declared(SettingCustomOr999), {"Setting", "Custom", "number", "999"});
    add("SettingCustomLast", declared(SettingCustomLast), {"Setting", "CustomLast", "number", "0"});
    add("SettingCustomOpen", declared(SettingCustomOpen), {"Setting", "CustomOpen", "number", "0"});
    add("SettingCustomArc", declared(SettingCustomArc), {"Setting", "CustomArc", "number", "0"});
    add("SettingColumn", declared(SettingColumn), {"Setting", "Column", "number", "5"});
    add("SettingKA", declared(SettingKA), {"Setting", "KA", "text", ""});
    add("SettingKC", declared(SettingKC), {"Setting", "KC", "text", ""});
    add("SettingKB1", declared(SettingKB1), {"Setting", "KB1", "text", ""});
    add("SettingKB2", declared(SettingKB2), {"Setting", "KB2", "number", "0"});
    add("SettingFin", declared(SettingFin), {"Setting", "Fin", "text", ""});
    add("SettingChangeOtsr", declared(SettingChangeOtsr), {"Setting", "ChangeOtsr", "number", "0"});
    add("SettingDollarMult", declared(SettingDollarMult), {"Setting", "DollarMult", "text", ""});
    add("SettingDollarToRubl", declared(SettingDollarToRubl), {"Setting", "DollarToRubl", "flag", "no"});
    add("SettingPercRozn", declared(SettingPercRozn), {"Setting", "PercRozn", "number", "0"});
    add("ConnectIn", declared(ConnectIn), {"Connect", "In", "number", "2"});
    // Same [Connect] In key as ConnectIn, declared a second time with default 1 instead of 2.
    add("ConnectInOrFtpInet", declared(ConnectInOrFtpInet), {"Connect", "In", "number", "1"});
    add("ConnectOut", declared(ConnectOut), {"Connect", "Out", "number", "2"});
    add("ConnectShowLinkMenu", declared(ConnectShowLinkMenu), {"Connect", "ShowLinkMenu", "flag", "yes"});
    add("ConnectAutoStart", declared(ConnectAutoStart), {"Connect", "AutoStart", "flag", "no"});
    add("ConnectWinInet", declared(ConnectWinInet), {"Connect", "WinInet", "flag", "no"});
    add("ProxyProxyUse", declared(ProxyProxyUse), {"Proxy", "ProxyUse", "flag", "no"});
    add("ProxyHost", declared(ProxyHost), {"Proxy", "Host", "text", ""});
    add("ProxyPort", declared(ProxyPort), {"Proxy", "Port", "number", "0"});
    add("ProxyUser", declared(ProxyUser), {"Proxy", "User", "text", ""});
    add("ProxyPassword", declared(ProxyPassword), {"Proxy", "Password", "text", ""});
    add("ProxySetOption4Internet", declared(ProxySetOption4Internet), {"Proxy", "SetOption4Internet", "number", "1"});
    // The expected default calls DefaultFtpHost() instead of spelling a literal, so this row
    // checks that the key yields exactly that function's text, whatever it is.
    add("FTPInet.Host", declared(FTPInet.Host), {"FTPInet", "Host", "text", DefaultFtpHost()});
    add("FTPInet.Port", declared(FTPInet.Port), {"FTPInet", "Port", "number", "21"});
    add("FTPInet.User", declared(FTPInet.User), {"FTPInet", "User", "text", "anonymous"});
    add("FTPInet.Password", declared(FTPInet.Password), {"FTPInet", "Password", "text", ""});
    add("FTPInet.Passive", declared(FTPInet.Passive), {"FTPInet", "Passive", "flag", "no"});
    // A root of "/" is marked Remote, so it is treated as a path on the far side and not as a
    // local folder.
    add("FTPInet.DirRoot", declared(FTPInet.DirRoot), {"FTPInet", "DirRoot", "text", "/", PathKind::Remote});
    add("FTPInet.AddDomain", declared(FTPInet.AddDomain), {"FTPInet", "AddDomain", "flag", "no"});
    add("FTPInet.FirewallType", declared(FTPInet.FirewallType), {"FTPInet", "FirewallType", "number", "0"});
    add("FTPInet.Mode", declared(FTPInet.Mode), {"FTPInet", "Mode", "number", "3"});
    // The FTPModem site repeats every FTPInet member, defaults included, under its own section; a
    // member changed in one site only fails its own row.
    add("FTPModem.Host", declared(FTPModem.Host), {"FTPModem", "Host", "text", DefaultFtpHost()});
    add("FTPModem.Port", declared(FTPModem.Port), {"FTPModem", "Port", "number", "21"});
    add("FTPModem.User", declared(FTPModem.User), {"FTPModem", "User", "text", "anonymous"});
    add("FTPModem.Password", declared(FTPModem.Password), {"FTPModem", "Password", "text", ""});
    add("FTPModem.Passive", declared(FTPModem.Passive), {"FTPModem", "Passive", "flag", "no"});
    add("FTPModem.DirRoot", declared(FTPModem.DirRoot), {"FTPModem", "DirRoot", "text", "/", PathKind::Remote});
    add("FTPModem.AddDomain", declared(FTPModem.AddDomain), {"FTPModem", "AddDomain", "flag", "no"});
    add("FTPModem.FirewallType", declared(FTPModem.FirewallType), {"FTPModem", "FirewallType", "number", "0"});
    add("FTPModem.Mode", declared(FTPModem.Mode), {"FTPModem", "Mode", "number", "3"});
    // These keys sit in the FTPInet section but are separate declarations, not members of the
    // FTPInet site; they are pinned by their own names.
    add("FTPInetCommon", declared(FTPInetCommon), {"FTPInet", "Common", "flag", "no"});
    add("FTPInetAnonymous", declared(FTPInetAnonymous), {"FTPInet", "Anonymous", "flag", "no"});
    add("FTPInetUserPrefix", declared(FTPInetUserPrefix), {"FTPInet", "UserPrefix", "text", ""});
    add("DialupUser", declared(DialupUser), {"Dialup", "User", "text", ""});
    // Same [Dialup] User key as DialupUser, but this declaration falls back to "anonymous" where
    // the other falls back to empty text.
    add("DialupUserOrAnonymous", declared(DialupUserOrAnonymous), {"Dialup", "User", "text", "anonymous"});
    add("DialupPassword", declared(DialupPassword), {"Dialup", "Password", "text", ""});
    add("DialupDomain", declared(DialupDomain), {"Dialup", "Domain", "text", ""});
    add("DialupPhone", declared(DialupPhone), {"Dialup", "Phone", "text", ""});
    add("DialupPhone2", declared(DialupPhone2), {"Dialup", "Phone2", "text", ""});
    add("DialupPhone3", declared(DialupPhone3), {"Dialup", "Phone3", "text", ""});
    add("DialupUse1", declared(DialupUse1), {"Dialup", "Use1", "flag", "yes"});
    add("DialupUse2", declared(DialupUse2), {"Dialup", "Use2", "flag", "no"});
    add("DialupUse3", declared(DialupUse3), {"Dialup", "Use3", "flag", "no"});
    add("DialupPulse", declared(DialupPulse), {"Dialup", "Pulse", "number", "1"});
    add("DialupTypeDialer", declared(DialupTypeDialer), {"Dialup", "TypeDialer", "number", "0"});
    // A full path to an executable is kind Program, distinct from the folder kinds used further
    // down.
    add("DialupTonwell", declared(DialupTonwell),
        {"Dialup", "Tonwell", "text", "c:\\Tonwell\\Tonwell.exe", PathKind::Program});
    add("DialupUserAsFTP", declared(DialupUserAsFTP), {"Dialup", "UserAsFTP", "flag", "no"});
    add("MailHost", declared(MailHost), {"Mail", "Host", "text", ""});
    add("MailPort", declared(MailPort), {"Mail", "Port", "number", "25"});
    add("MailUser", declared(MailUser), {"Mail", "User", "text", ""});
    add("MailFromName", declared(MailFromName), {"Mail", "FromName", "text", ""});
    add("MailFromAddress", declared(MailFromAddress), {"Mail", "FromAddress", "text", ""});
    add("MailToAddress", declared(MailToAddress), {"Mail", "ToAddress", "text", ""});
    add("MailSubject", declared(MailSubject), {"Mail", "Subject", "text", ""});
    add("MailBody", declared(MailBody), {"Mail", "Body", "text", ""});
    add("PriceListFileName", declared(PriceListFileName),
        {"PriceList", "FileName", "text", "wares.rar", PathKind::FileName});
    // Same key as PriceListFileName, differing only in the letter case of the default; comparing
    // as text makes a swap between the two visible.
    add("PriceListFileNameOrCapitals", declared(PriceListFileNameOrCapitals),
        {"PriceList", "FileName", "text", "WARES.RAR", PathKind::FileName});
    add("PriceListWeb", declared(PriceListWeb), {"PriceList", "Web", "text", "", PathKind::Remote});
    add("PriceListFTPDir", declared(PriceListFTPDir), {"PriceList", "FTPDir", "text", "private", PathKind::Remote});
    // Three folder kinds are kept apart here: "a:\\" is a SupplierFolder, the next absolute folder
    // is a ProgramFolder, and relative ".\\" folders elsewhere are LocalFolder.
    add("PriceListDiskDir", declared(PriceListDiskDir),
        {"PriceList", "DiskDir", "text", "a:\\", PathKind::SupplierFolder});
    add("PriceListLocalDir", declared(PriceListLocalDir),
        {"PriceList", "LocalDir", "text", "c:\\Kestrova\\", PathKind::ProgramFolder});
    // A relative path ending in a file name is LocalFile, unlike the relative folders marked
    // LocalFolder.
    add("PriceListPriceXLT", declared(PriceListPriceXLT),
        {"PriceList", "PriceXLT", "text", ".\\Report\\priceKvr.xlt", PathKind::LocalFile});
    add("PriceListShowFilterWarGroup", declared(PriceListShowFilterWarGroup),
        {"PriceList", "ShowFilterWarGroup", "flag", "yes"});
    add("PriceListShowFilterIcon", declared(PriceListShowFilterIcon), {"PriceList", "ShowFilterIcon", "number", "7"});
    add("PriceListLastConnect", declared(PriceListLastConnect), {"PriceList", "LastConnect", "text", ""});
    add("PriceListBefore", declared(PriceListBefore), {"PriceList", "Before", "number", "0"});
    add("OrderFTPDir", declared(OrderFTPDir), {"Order", "FTPDir", "text", "", PathKind::Remote});
    add("OrderDiskDir", declared(OrderDiskDir), {"Order", "DiskDir", "text", "a:\\", PathKind::SupplierFolder});
    add("OrderLocalOrdDir", declared(OrderLocalOrdDir),
        {"Order", "LocalOrdDir", "text", ".\\Ord\\", PathKind::LocalFolder});
    add("OrderLocalOrdArcDir", declared(OrderLocalOrdArcDir),
        {"Order", "LocalOrdArcDir", "text", ".\\OrdArc\\", PathKind::LocalFolder});
    add("OrderOrderXLT", declared(OrderOrderXLT),
        {"Order", "OrderXLT", "text", ".\\Report\\order.xlt", PathKind::LocalFile});
    // A bare file name used for work is WorkFile, a kind separate from the FileName kind on the
    // price list key.
    add("OrderInFile", declared(OrderInFile), {"Order", "InFile", "text", "Order.txt", PathKind::WorkFile});
    add("OrderCustomIncrement", declared(OrderCustomIncrement), {"Order", "CustomIncrement", "flag", "no"});
    add("OrderShowLast", declared(OrderShowLast), {"Order", "ShowLast", "flag", "no"});
    add("OrderCheckQnt", declared(OrderCheckQnt), {"Order", "CheckQnt", "number", "0"});
    add("OrderCheckRemote", declared(OrderCheckRemote), {"Order", "CheckRemote", "flag", "no"});
    add("DocsWebDir", declared(DocsWebDir), {"Docs", "WebDir", "text", "", PathKind::Remote});
    add("DocsFTPDir", declared(DocsFTPDir), {"Docs", "FTPDir", "text", "docs", PathKind::Remote});
    add("DocsDiskDir", declared(DocsDiskDir), {"Docs", "DiskDir", "text", "a:\\", PathKind::SupplierFolder});
    add("DocsLocalDocDir", declared(DocsLocalDocDir),
        {"Docs", "LocalDocDir", "text", ".\\Doc\\", PathKind::LocalFolder});
    add("DocsLocalDocArcDir", declared(DocsLocalDocArcDir),
        {"Docs", "LocalDocArcDir", "text", ".\\DocArc\\", PathKind::LocalFolder});
    // The only row using FolderRoad; its default is empty text.
    add("DocsRemoteDocArcDir", declared(DocsRemoteDocArcDir),
        {"Docs", "RemoteDocArcDir", "text", "", PathKind::FolderRoad});
    add("DocsDeleteFromFTP", declared(DocsDeleteFromFTP), {"Docs", "DeleteFromFTP", "flag", "no"});
    // The same [Docs] DeleteFromFTP key is declared as a flag above and as a number here, so the
    // type column distinguishes the two rows.
    add("DocsDeleteFromFTPAction", declared(DocsDeleteFromFTPAction), {"Docs", "DeleteFromFTP", "number", "0"});
    add("DocsShowZIPWindow", declared(DocsShowZIPWindow), {"Docs", "ShowZIPWindow", "flag", "no"});
    add("DocsLoadDocOnStart", declared(DocsLoadDocOnStart), {"Docs", "LoadDocOnStart", "flag", "no"});
    add("DocsEditor", declared(DocsEditor), {"Docs", "Editor", "text", "", PathKind::Program});
    // A negative default survives formatting with its minus sign, so this row compares "-33".
    add("DocsHeight", declared(DocsHeight), {"Docs", "Height", "number", "-33"});
    add("DocsWidthF", declared(DocsWidthF), {"Docs", "WidthF", "number", "14"});
    add("DocsWidthN", declared(DocsWidthN), {"Docs", "WidthN", "number", "14"});
    add("DocsWidthP", declared(DocsWidthP), {"Docs", "WidthP", "number", "10"});
    add("OtkazLocalDir", declared(OtkazLocalDir), {"Otkaz", "LocalDir", "text", ".\\Otk\\", PathKind::LocalFolder});
    add("IzvesLocalDir", declared(IzvesLocalDir), {"Izves", "LocalDir", "text", ".\\Izv\\", PathKind::LocalFolder});
    add("IzvesLocalArcDir", declared(IzvesLocalArcDir),
        {"Izves", "LocalArcDir", "text", ".\\IzvArc\\", PathKind::LocalFolder});
    add("UpdateWeb", declared(UpdateWeb), {"Update", "Web", "text", "", PathKind::Remote});
    add("UpdateFTPDir", declared(UpdateFTPDir), {"Update", "FTPDir", "text", "update", PathKind::Remote});
    add("UpdateDiskDir", declared(UpdateDiskDir), {"Update", "DiskDir", "text", "a:\\", PathKind::SupplierFolder});
    add("UpdateLocalDir", declared(UpdateLocalDir),
        {"Update", "LocalDir", "text", ".\\update\\", PathKind::LocalFolder});
    add("UpdateMainDir", declared(UpdateMainDir), {"Update", "MainDir", "text", "", PathKind::ProgramFolder});
    add("UpdateVersion", declared(UpdateVersion), {"Update", "Version", "number", "0"});
    add("UpdateLastVersion", declared(UpdateLastVersion), {"Update", "LastVersion", "number", "0"});
    add("UpdateSetUpdate", declared(UpdateSetUpdate), {"Update", "SetUpdate", "date", ""});
    add("IniFTPDir", declared(IniFTPDir), {"Ini", "FTPDir", "text", "", PathKind::Remote});
    add("IniDiskDir", declared(IniDiskDir), {"Ini", "DiskDir", "text", "a:\\", PathKind::SupplierFolder});
    add("IniLocalDir", declared(IniLocalDir), {"Ini", "LocalDir", "text", ".\\Ini\\", PathKind::LocalFolder});
    add("IniUse", declared(IniUse), {"Ini", "Use", "flag", "yes"});
    add("HelpHelpFile", declared(HelpHelpFile),
        {"Help", "HelpFile", "text", "C:\\Program Files\\Microsoft Office\\Office\\winword Pelmar.doc",
         PathKind::Program});
    // Differs from HelpHelpFile only in the case of one letter in the default, so the two must not
    // be swapped.
    add("HelpHelpFileOrCapitalWinword", declared(HelpHelpFileOrCapitalWinword),
        {"Help", "HelpFile", "text", "C:\\Program Files\\Microsoft Office\\Office\\Winword Pelmar.doc",
         PathKind::Program});
    add("HelpAuto", declared(HelpAuto), {"Help", "Auto", "number", "2"});
    // A large negative colour default is compared as its decimal text, which also pins that the
    // value fits the declared number type.
    add("ColorBackground", declared(ColorBackground), {"Color", "Background", "number", "-2147483624"});
    add("ColorFont", declared(ColorFont), {"Color", "Font", "number", "32768"});
    add("ClientBuyer", declared(ClientBuyer), {"Client", "Buyer", "text", ""});
    // Same [Client] Buyer key as ClientBuyer, with "0;" instead of empty text as its default.
    add("ClientBuyerOrCodeZero", declared(ClientBuyerOrCodeZero), {"Client", "Buyer", "text", "0;"});
    add("ClientCustomer", declared(ClientCustomer), {"Client", "Customer", "text", "0;"});
    add("ClientContract", declared(ClientContract), {"Client", "Contract", "text", ""});
    add("ClientRun", declared(ClientRun), {"Client", "Run", "number", "0"});
    // A numbered family with an empty prefix: its key column is empty text, not a missing value.
    add("ClientNumbered", declared(ClientNumbered), {"Client", "", "numbered text", ""});
    add("SelClientP", declared(SelClientP), {"SelClient", "P", "numbered text", ""});
    add("SelClientE", declared(SelClientE), {"SelClient", "E", "numbered text", ""});
    add("SelClientWndNotShow", declared(SelClientWndNotShow), {"SelClient", "WndNotShow", "flag", "no"});
    add("SelClientHelpShow", declared(SelClientHelpShow), {"SelClient", "HelpShow", "flag", "yes"});
    add("LetterTypeLink", declared(LetterTypeLink), {"Letter", "TypeLink", "number", "0"});
    add("LetterEmail1", declared(LetterEmail1), {"Letter", "Email1", "text", ""});
    add("LetterEmail2", declared(LetterEmail2), {"Letter", "Email2", "text", ""});
    add("LetterEmail3", declared(LetterEmail3), {"Letter", "Email3", "text", ""});
    add("LetterFTPDir", declared(LetterFTPDir), {"Letter", "FTPDir", "text", "", PathKind::Remote});
    add("LetterLocalDir", declared(LetterLocalDir), {"Letter", "LocalDir", "text", ".\\Let\\", PathKind::LocalFolder});
    add("LetterLocalArcDir", declared(LetterLocalArcDir),
        {"Letter", "LocalArcDir", "text", ".\\LetArc\\", PathKind::LocalFolder});
    add("ColWidthsChange", declared(ColWidthsChange), {"ColWidths", "Change", "flag", "yes"});
    // These flags reuse the numbered keys of the ColWidths array: "1" is also ColWidths[0] and
    // "14" is also ColWidths[13], read here as flags with default "no".
    add("ColWidthsWarCodShown", declared(ColWidthsWarCodShown), {"ColWidths", "1", "flag", "no"});
    add("ColWidthsPrcNoNDSShown", declared(ColWidthsPrcNoNDSShown), {"ColWidths", "14", "flag", "no"});
    add("GridFontName", declared(GridFontName), {"Grid", "FontName", "text", "MS Sans Serif"});
    add("GridFontSize", declared(GridFontSize), {"Grid", "FontSize", "number", "8"});
    add("GridFontBold", declared(GridFontBold), {"Grid", "FontBold", "flag", "no"});
    add("PassAdmin", declared(PassAdmin), {"Pass", "Admin", "text", ""});
    add("PassUser", declared(PassUser), {"Pass", "User", "text", ""});
    add("ListIcon", declared(ListIcon), {"List", "Icon", "text", "", PathKind::LocalFile});
    add("ListImage", declared(ListImage), {"List", "Image", "text", "", PathKind::LocalFile});
    add("ListStretch", declared(ListStretch), {"List", "Stretch", "text", ""});
    // Both keys take their default from FirmTitle(), so a change to that function moves both rows
    // together.
    add("ListFirm", declared(ListFirm), {"List", "Firm", "text", FirmTitle()});
    add("ListFirmTitle", declared(ListFirmTitle), {"List", "FirmTitle", "text", FirmTitle()});
    add("ListFirmTitleFont", declared(ListFirmTitleFont), {"List", "FirmTitleFont", "text", ""});
    add("ListPageHeaderFont", declared(ListPageHeaderFont), {"List", "PageHeaderFont", "text", ""});
    add("ListPageFooterFont", declared(ListPageFooterFont), {"List", "PageFooterFont", "text", ""});
    add("ListTitleFont", declared(ListTitleFont), {"List", "TitleFont", "text", ""});
    add("ListDetailFont", declared(ListDetailFont), {"List", "DetailFont", "text", ""});
    add("ListRFont", declared(ListRFont), {"List", "RFont", "text", ""});
    add("ListFirmTitleFontSize", declared(ListFirmTitleFontSize), {"List", "FirmTitleFontSize", "number", "0"});
    add("ListPageHeaderFontSize", declared(ListPageHeaderFontSize), {"List", "PageHeaderFontSize", "number", "0"});
    add("ListPageFooterFontSize", declared(ListPageFooterFontSize), {"List", "PageFooterFontSize", "number", "0"});
    add("ListTitleFontSize", declared(ListTitleFontSize), {"List", "TitleFontSize", "number", "0"});
    add("ListRFontSize", declared(ListRFontSize), {"List", "RFontSize", "number", "0"});
    add("ColumnNum1", declared(ColumnNum1), {"Column", "Num1", "number", "14"});
    add("ColumnNumbered", declared(ColumnNumbered), {"Column", "", "numbered text", ""});
    add("ColumnNumPP", declared(ColumnNumPP), {"Column", "NumPP", "text", ""});
    add("ColumnDate", declared(ColumnDate), {"Column", "Date", "text", ""});
    add("ColumnEmail", declared(ColumnEmail), {"Column", "Email", "text", ""});
    add("ColumnDollar", declared(ColumnDollar), {"Column", "Dollar", "text", ""});
    add("ColumnPrc", declared(ColumnPrc), {"Column", "Prc", "text", ""});
    add("ColumnBefore", declared(ColumnBefore), {"Column", "Before", "text", ""});
    add("ColumnTypePrice", declared(ColumnTypePrice), {"Column", "TypePrice", "number", "0"});
    // Array index i maps to key i+1: ColWidths[0] is "1" and ColWidths[14] is "15", each with its
    // own width default.
    add("ColWidths[0]", declared(ColWidths[0]), {"ColWidths", "1", "number", "50"});
    add("ColWidths[1]", declared(ColWidths[1]), {"ColWidths", "2", "number", "240"});
    add("ColWidths[2]", declared(ColWidths[2]), {"ColWidths", "3", "number", "140"});
    add("ColWidths[3]", declared(ColWidths[3]), {"ColWidths", "4", "number", "56"});
    add("ColWidths[4]", declared(ColWidths[4]), {"ColWidths", "5", "number", "56"});
    add("ColWidths[5]", declared(ColWidths[5]), {"ColWidths", "6", "number", "46"});
    add("ColWidths[6]", declared(ColWidths[6]), {"ColWidths", "7", "number", "46"});
    add("ColWidths[7]", declared(ColWidths[7]), {"ColWidths", "8", "number", "46"});
    add("ColWidths[8]", declared(ColWidths[8]), {"ColWidths", "9", "number", "46"});
    add("ColWidths[9]", declared(ColWidths[9]), {"ColWidths", "10", "number", "46"});
    add("ColWidths[10]", declared(ColWidths[10]), {"ColWidths", "11", "number", "46"});
    add("ColWidths[11]", declared(ColWidths[11]), {"ColWidths", "12", "number", "56"});
    add("ColWidths[12]", declared(ColWidths[12]), {"ColWidths", "13", "number", "29"});
    add("ColWidths[13]", declared(ColWidths[13]), {"ColWidths", "14", "number", "56"});
    add("ColWidths[14]", declared(ColWidths[14]), {"ColWidths", "15", "number", "52"});
    // Each entry of the two-index array is named R followed by both indices plus one: ListR[0][0]
    // is "R11" and ListR[2][3] is "R34".
    add("ListR[0][0]", declared(ListR[0][0]), {"List", "R11", "text", ""});
    add("ListR[0][1]", declared(ListR[0][1]), {"List", "R12", "text", ""});
    add("ListR[0][2]", declared(ListR[0][2]), {"List", "R13", "text", ""});
    add("ListR[0][3]", declared(ListR[0][3]), {"List", "R14", "text", ""});
    add("ListR[1][0]", declared(ListR[1][0]), {"List", "R21", "text", ""});
    add("ListR[1][1]", declared(ListR[1][1]), {"List", "R22", "text", ""});
    add("ListR[1][2]", declared(ListR[1][2]), {"List", "R23", "text", ""});
    add("ListR[1][3]", declared(ListR[1][3]), {"List", "R24", "text", ""});
    add("ListR[2][0]", declared(ListR[2][0]), {"List", "R31", "text", ""});
    add("ListR[2][1]", declared(ListR[2][1]), {"List", "R32", "text", ""});
    add("ListR[2][2]", declared(ListR[2][2]), {"List", "R33", "text", ""});
    add("ListR[2][3]", declared(ListR[2][3]), {"List", "R34", "text", ""});
    // Unlike ColWidths, these keys start at zero and each default equals its index:
    // ColumnOrdField[7] is key "7" with default 7.
    add("ColumnOrdField[0]", declared(ColumnOrdField[0]), {"ColumnOrd", "0", "number", "0"});
    add("ColumnOrdField[1]", declared(ColumnOrdField[1]), {"ColumnOrd", "1", "number", "1"});
    add("ColumnOrdField[2]", declared(ColumnOrdField[2]), {"ColumnOrd", "2", "number", "2"});
    add("ColumnOrdField[3]", declared(ColumnOrdField[3]), {"ColumnOrd", "3", "number", "3"});
    add("ColumnOrdField[4]", declared(ColumnOrdField[4]), {"ColumnOrd", "4", "number", "4"});
    add("ColumnOrdField[5]", declared(ColumnOrdField[5]), {"ColumnOrd", "5", "number", "5"});
    add("ColumnOrdField[6]", declared(ColumnOrdField[6]), {"ColumnOrd", "6", "number", "6"});
    add("ColumnOrdField[7]", declared(ColumnOrdField[7]), {"ColumnOrd", "7", "number", "7"});
    add("ColumnOrdField[8]", declared(ColumnOrdField[8]), {"ColumnOrd", "8", "number", "8"});
    add("ColumnOrdField[9]", declared(ColumnOrdField[9]), {"ColumnOrd", "9", "number", "9"});
    add("ColumnOrdField[10]", declared(ColumnOrdField[10]), {"ColumnOrd", "10", "number", "10"});
    // Q keys count from 1 while the array counts from 0, and the defaults are consecutive letters
    // from F, so ColumnOrdQ[5] is "Q6" with "K".
    add("ColumnOrdQ[0]", declared(ColumnOrdQ[0]), {"ColumnOrd", "Q1", "text", "F"});
    add("ColumnOrdQ[1]", declared(ColumnOrdQ[1]), {"ColumnOrd", "Q2", "text", "G"});
    add("ColumnOrdQ[2]", declared(ColumnOrdQ[2]), {"ColumnOrd", "Q3", "text", "H"});
    add("ColumnOrdQ[3]", declared(ColumnOrdQ[3]), {"ColumnOrd", "Q4", "text", "I"});
    add("ColumnOrdQ[4]", declared(ColumnOrdQ[4]), {"ColumnOrd", "Q5", "text", "J"});
    add("ColumnOrdQ[5]", declared(ColumnOrdQ[5]), {"ColumnOrd", "Q6", "text", "K"});
    return rows;
}

} // namespace

// Registers Declared with the meta-type system so QTest::addColumn<Declared> and QFETCH can store
// it and take it back out of the test data table.
Q_DECLARE_METATYPE(Declared)

class TestIniKeys : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls each _data slot first and then its test slot once per row it added.
    void declarations_data();
    void declarations();
    void everyDeclarationHasARow();
    void numberReadModes_data();
    void numberReadModes();
    void textReadModes_data();
    void textReadModes();
};

// Builds the row table by calling allDeclarations(); each row is tagged with the declaration's
// name, so a failure reports which key changed.
void TestIniKeys::declarations_data()
{
    QTest::addColumn<Declared>("actual");
    QTest::addColumn<Declared>("expected");
    for (const Row& row : allDeclarations())
        QTest::newRow(qPrintable(row.name)) << row.actual << row.expected;
}

// Declared defines no equality operator, so the fields are compared one by one; as a result a
// failure names the single field that differs.
void TestIniKeys::declarations()
{
    QFETCH(Declared, actual);
    QFETCH(Declared, expected);
    QCOMPARE(actual.section, expected.section);
    QCOMPARE(actual.key, expected.key);
    QCOMPARE(actual.type, expected.type);
    QCOMPARE(actual.def, expected.def);
    // Both kinds are cast to int so the comparison and its failure output deal in plain integers
    // instead of the scoped enum.
    QCOMPARE(int(actual.kind), int(expected.kind));
}

// Scans the header text for declarations and checks that each has a row in allDeclarations, so a
// key added without a row fails here.
void TestIniKeys::everyDeclarationHasARow()
{
    // A key declared without a row above would go unpinned.
    QString headerPath;
    // Searches recursively under the source tree's src folder and takes the first inikeys.h it
    // finds.
    QDirIterator it(QStringLiteral(PELMAR_SOURCE_DIR "/src"), {QStringLiteral("inikeys.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    // If no header is found, headerPath stays empty and the open below fails, and the failure
    // message prints that empty path.
    if (it.hasNext())
        headerPath = it.next();
    QFile header(headerPath);
    QVERIFY2(header.open(QIODevice::ReadOnly), qPrintable(headerPath));
    const QString text = QString::fromUtf8(header.readAll());
    QStringList rowNames;
    for (const Row& row : allDeclarations())
        rowNames << row.name;
    // Matches only declarations written as "inline constexpr", one space, one of the six key
    // types, one space, then the name; the name is captured as group 1.
    static const QRegularExpression declaration(
        QStringLiteral("inline constexpr (?:TextKey|IntKey|FlagKey|DateKey|TextKeyFamily|FtpSiteKeys) (\\w+)"));
    int found = 0;
    // found is incremented after each match, so at the end it holds the number of declarations
    // checked.
    for (auto m = declaration.globalMatch(text); m.hasNext(); ++found) {
        const QString name = m.next().captured(1);
        // A site or array declaration has no row under its own name, only under members such as
        // "FTPInet.Host" or "ColWidths[0]"; requiring "." or "[" after the name keeps "FTPInet"
        // from matching the row "FTPInetCommon".
        const auto member = [&](const QString& row) {
            return row.startsWith(name + '.') || row.startsWith(name + '[');
        };
        // A declaration counts as pinned if a row carries its exact name or if any row names one
        // of its members.
        const bool pinned = rowNames.contains(name) || std::any_of(rowNames.begin(), rowNames.end(), member);
        QVERIFY2(pinned, qPrintable(name + " has no row"));
    }
    // Fails if the pattern matched nothing, because an empty loop would otherwise pass without
    // checking anything.
    QVERIFY(found > 0);
}

// Each row gives the line placed under [FTPInet], then the expected typed read, the AsText read
// and the OrEmpty read of Port.
void TestIniKeys::numberReadModes_data()
{
    // [FTPInet] Port, a number of default 21, read as declared, as text and
    // as text with the empty text for a key the file does not hold.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("asText");
    QTest::addColumn<QString>("orEmpty");
    // With no Port line, the typed read and AsText both fall back to the default, 21 and "21",
    // while OrEmpty gives empty text.
    QTest::newRow("absent") << "" << 21 << "21" << "";
    // A Port line with nothing after "=" counts as present: AsText returns empty text rather than
    // "21", while the typed read still falls back to 21.
    QTest::newRow("empty") << "Port=" << 21 << "" << "";
    QTest::newRow("a number") << "Port=2121" << 2121 << "2121" << "2121";
    // The quotes are removed but the blank inside them is kept in both text reads, and the typed
    // read still yields 2121 despite the leading blank.
    QTest::newRow("blanks kept in quotes") << "Port=\" 2121\"" << 2121 << " 2121" << " 2121";
    // Text that is not a number makes the typed read fall back to 21, while both text reads return
    // "abc" unchanged.
    QTest::newRow("not a number") << "Port=abc" << 21 << "abc" << "abc";
}

void TestIniKeys::numberReadModes()
{
    QFETCH(QString, line);
    QFETCH(int, number);
    QFETCH(QString, asText);
    QFETCH(QString, orEmpty);
    // Each row gets its own workspace, so the INI file written below starts from only these lines.
    Workspace ws;
    // FTPModem Port=7 gives the write below an existing value to replace, and puts a second Port
    // key in another section that the FTPInet reads must not pick up.
    ws.writeIni({"[FTPInet]", line, "[FTPModem]", "Port=7"});
    TIniFile ini(ws.file("Pelmar.ini"));
    QCOMPARE(inikeys::Read(ini, inikeys::FTPInet.Port), number);
    QCOMPARE(inikeys::Read(ini, inikeys::AsText(inikeys::FTPInet.Port)), asText);
    QCOMPARE(inikeys::Read(ini, inikeys::OrEmpty(inikeys::FTPInet.Port)), orEmpty);

    // text written through a mode is the key's own, as given
    inikeys::Write(ini, inikeys::AsText(inikeys::FTPModem.Port), QStringLiteral(" x "));
    // The text written through AsText is stored as given, blanks included, as the raw ReadString
    // read shows.
    QCOMPARE(ini.ReadString("FTPModem", "Port", QString()), QString(" x "));
    // The stored " x " is not a number, so the typed read of the same key falls back to its
    // default 21; the write did not check the text against the number type.
    QCOMPARE(inikeys::Read(ini, inikeys::FTPModem.Port), 21);
}

// Each row gives the line placed under [Order], then the expected declared read and the OrEmpty
// read of LocalOrdDir.
void TestIniKeys::textReadModes_data()
{
    // [Order] LocalOrdDir, a folder of default ".\Ord\", as declared and
    // with the empty text for a key the file does not hold, still a folder.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("orEmpty");
    // With no line, the declared read returns the default ".\\Ord\\" and OrEmpty returns empty
    // text.
    QTest::newRow("absent") << "" << ".\\Ord\\" << "";
    // A present but empty value is returned as empty text by both reads; the default is used only
    // when the key is absent.
    QTest::newRow("empty") << "LocalOrdDir=" << "" << "";
    QTest::newRow("a folder") << "LocalOrdDir=.\\Orders" << ".\\Orders" << ".\\Orders";
    // The quotes are removed and the blanks inside them kept, in both modes.
    QTest::newRow("blanks kept in quotes") << "LocalOrdDir=\" x \"" << " x " << " x ";
}

void TestIniKeys::textReadModes()
{
    QFETCH(QString, line);
    QFETCH(QString, declared);
    QFETCH(QString, orEmpty);
    Workspace ws;
    ws.writeIni({"[Order]", line});
    // The file is held const, so both reads must work through a const TIniFile.
    const TIniFile ini(ws.file("Pelmar.ini"));
    // OrEmpty returns a TextKey that is kept and used below, so its kind can be checked as well as
    // its read.
    const inikeys::TextKey emptyIfAbsent = inikeys::OrEmpty(inikeys::OrderLocalOrdDir);
    QCOMPARE(inikeys::Read(ini, inikeys::OrderLocalOrdDir), declared);
    QCOMPARE(inikeys::Read(ini, emptyIfAbsent), orEmpty);
    // Switching to the empty fallback keeps the declaration's kind: the result is still a
    // LocalFolder.
    QCOMPARE(int(emptyIfAbsent.kind), int(inikeys::PathKind::LocalFolder));
}

PELMAR_TEST_MAIN(TestIniKeys)
#include "tst_inikeys.moc"
