#include "workspacesweep.h"

#include "platform/filechange.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

QStringList WorkspaceFolders(const QString& iniPath)
{
    struct Known {
        const char* section;
        const char* key;
        const char* def;
    };
    static const Known known[] = {
        {"Order", "LocalOrdDir", ".\\Ord\\"},     {"Order", "LocalOrdArcDir", ".\\OrdArc\\"},
        {"Letter", "LocalDir", ".\\Let\\"},       {"Docs", "LocalDocDir", ".\\Doc\\"},
        {"Otkaz", "LocalDir", ".\\Otk\\"},        {"Izves", "LocalDir", ".\\Izv\\"},
        {"Update", "LocalDir", ".\\update\\"},    {"Ini", "LocalDir", ".\\Ini\\"},
        {"PriceList", "LocalDir", "c:\\Kestrova\\"},
    };
    QStringList stored{QStringLiteral(".")};
    try {
        const TIniFile ini(iniPath);
        for (const Known& k : known)
            stored << ini.ReadString(QLatin1String(k.section), QLatin1String(k.key), QLatin1String(k.def));
        // every other local folder of a transfer, and the program's folder
        static const QRegularExpression localKey(QStringLiteral("^(Local\\w*Dir|MainDir)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        for (const QString& section : ini.ReadSections())
            for (const QString& key : ini.ReadSection(section))
                if (localKey.match(key.trimmed()).hasMatch())
                    stored << ini.ReadString(section, key.trimmed(), QString());
    } catch (const std::exception&) {
        // an INI file that cannot be read leaves the working folder
    }
    QStringList folders;
    QStringList seen;
    for (const QString& s : std::as_const(stored)) {
        if (s.trimmed().isEmpty())
            continue;
        const QString folder = NativePath(s.trimmed());
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen << canonical;
        folders << folder;
    }
    return folders;
}

void SweepWorkspace(const QString& iniPath)
{
    for (const QString& folder : WorkspaceFolders(iniPath))
        SweepFolder(folder);
}
