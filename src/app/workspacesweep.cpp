#include "workspacesweep.h"

#include "app/inikeys.h"
#include "platform/filechange.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

QStringList WorkspaceFolders(const QString& iniPath)
{
    static const inikeys::TextKey* const known[] = {
        &inikeys::OrderLocalOrdDir, &inikeys::OrderLocalOrdArcDir, &inikeys::LetterLocalDir,
        &inikeys::DocsLocalDocDir,  &inikeys::OtkazLocalDir,       &inikeys::IzvesLocalDir,
        &inikeys::UpdateLocalDir,   &inikeys::IniLocalDir,         &inikeys::PriceListLocalDir,
    };
    QStringList stored{QStringLiteral(".")};
    try {
        const TIniFile ini(iniPath);
        for (const inikeys::TextKey* k : known)
            stored << inikeys::Read(ini, *k);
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

namespace {

// Removes the entries of a folder whose names match, files or folders.
void removeMatching(const QString& folder, const QRegularExpression& pattern)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QFileInfo fi(dir.filePath(name));
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
}

// Earlier versions named their temporaries otherwise: an order file was
// written as "<name>.XXXXXX" beside it (which the order archive lists as an
// order), and a letter was packed in ".~letter-XXXXXX". The settings file's
// "Pelmar.ini.XXXXXX" is left: it cannot be told from a copy the user keeps
// ("Pelmar.ini.backup"), and no listing of the program takes it for anything.
void sweepEarlierVersions(const QString& iniPath)
{
    const QString random = QStringLiteral("\\.[A-Za-z0-9]{6}$");
    const auto pattern = [](const QString& p) {
        return QRegularExpression(p, QRegularExpression::CaseInsensitiveOption);
    };
    QStringList orderFolders, letterFolders;
    try {
        const TIniFile ini(iniPath);
        orderFolders << inikeys::Read(ini, inikeys::OrderLocalOrdDir)
                     << inikeys::Read(ini, inikeys::OrderLocalOrdArcDir);
        letterFolders << inikeys::Read(ini, inikeys::LetterLocalDir);
    } catch (const std::exception&) {
        return;
    }
    for (const QString& f : std::as_const(orderFolders))
        if (!f.trimmed().isEmpty())
            removeMatching(NativePath(f.trimmed()), pattern(QStringLiteral("^\\d{5}z\\d{3,}\\.txt") + random));
    for (const QString& f : std::as_const(letterFolders))
        if (!f.trimmed().isEmpty())
            removeMatching(NativePath(f.trimmed()), pattern(QStringLiteral("^\\.~letter-[A-Za-z0-9]{6}$")));
}

} // namespace

void SweepWorkspace(const QString& iniPath)
{
    for (const QString& folder : WorkspaceFolders(iniPath))
        SweepFolder(folder);
    sweepEarlierVersions(iniPath);
}
