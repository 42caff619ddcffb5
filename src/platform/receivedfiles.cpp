#include "receivedfiles.h"

#include "filechange.h"
#include "tempnames.h"
#include "paths.h"

#include "dialabi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSet>

namespace received {
namespace {

Qt::CaseSensitivity fileNameCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

// The process's file-creation mask, read without changing it.
unsigned creationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return line.mid(6).trimmed().toUInt(nullptr, 8);
    return 022;
}

// A folder in canonical form; a folder still to be made is taken as its
// nearest existing parent's canonical form followed by the rest.
QString canonicalFolder(const QString& folder)
{
    QString rest;
    QString dir = QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
    for (;;) {
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + rest);
        const qsizetype slash = dir.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(folder);
        rest = rest.isEmpty() ? dir.mid(slash + 1) : dir.mid(slash + 1) + QLatin1Char('/') + rest;
        dir.truncate(slash);
    }
}

bool isSharedLibraryName(const QString& name)
{
    const QString n = name.toLower();
    if (n.endsWith(QLatin1String(".so")))
        return true;
    // versioned: libx.so.1, libx.so.1.2
    const qsizetype so = n.lastIndexOf(QLatin1String(".so."));
    if (so < 0)
        return false;
    for (QChar c : QStringView(n).mid(so + 4))
        if (!c.isDigit() && c != QLatin1Char('.'))
            return false;
    return true;
}

// The folders below the program's where Qt looks for plugins to load: the
// kinds a program of Qt's widgets loads, and every kind this Qt has.
const QSet<QString>& pluginKinds()
{
    static const QSet<QString> kinds = [] {
        QSet<QString> k;
        for (const char* kind :
             {"platforms", "platformthemes", "platforminputcontexts", "imageformats", "iconengines", "styles",
              "printsupport", "xcbglintegrations", "egldeviceintegrations", "generic", "accessible",
              "accessiblebridge", "wayland-decoration-client", "wayland-graphics-integration-client",
              "wayland-shell-integration", "wayland-inputdevice-integration"})
            k << QString::fromLatin1(kind);
        const QDir installed(QLibraryInfo::path(QLibraryInfo::PluginsPath));
        for (const QString& name : installed.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            k << name.toLower();
        return k;
    }();
    return kinds;
}

// The program's own names in its own folder: the program, its entry tool,
// Qt's settings and the dial library.
bool isProgramFolderFile(const QString& name)
{
    static const QString programName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    for (const QString& own :
         {programName, QStringLiteral("Konbrel"), QStringLiteral("Konbrel.exe"), QStringLiteral("qt.conf"),
          QStringLiteral("qt6.conf"), QString::fromLatin1(dialabi::kLibraryFileName)})
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The program's own names in the working folder: the settings file, the
// phonebook, the help document and the state files.
bool isWorkingFolderFile(const QString& name)
{
    // The settings file names the programs the client starts (received
    // settings reach it only through the merge, which leaves those keys
    // out); the phonebook names the modem and the number that the dial-up
    // password goes to; the help document is opened by the help command.
    // The program keeps its own state beside them as "pelmar.~xx" (the
    // settings backup, the lock, the records of unfinished work): a file of
    // that name written, moved or deleted by anything else would fake or
    // hide that state.
    if (name.startsWith(QLatin1String(kStateFilePrefix), Qt::CaseInsensitive))
        return true;
    for (const char* own : {kSettingsFileName, kPhonebookName, kHelpDocumentName})
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const QString& programFolder()
{
    static const QString dir = canonicalFolder(QCoreApplication::applicationDirPath());
    return dir;
}

} // namespace

QString Target(const QString& path)
{
    return NativeFilePath(path);
}

void DropNamesakes(const QString& placedPath)
{
    const QFileInfo placed(placedPath);
    const QDir dir = placed.absoluteDir();
    const QString name = placed.fileName();
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (e != name && e.compare(name, Qt::CaseInsensitive) == 0)
            QFile::remove(dir.filePath(e));
}

TFolderNames::TFolderNames(const QString& folder)
{
    // of names that differ only in letter case, the first in name order
    for (const QString& e : NamesIn(folder.isEmpty() ? QStringLiteral(".") : folder)) {
        m_names.insert(e);
        const QString key = e.toCaseFolded();
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            m_entries.insert(key, e);
            continue;
        }
        m_twins.insert(key);
        if (e.compare(*it) < 0)
            *it = e;
    }
}

QString TFolderNames::NamesakeOf(const QString& name) const
{
    if (m_names.contains(name))
        return name;
    return m_entries.value(name.toCaseFolded(), name);
}

void DropNamesakes(const QString& folder, const QStringList& placedNames)
{
    QHash<QString, QString> placed;
    for (const QString& name : placedNames)
        placed.insert(name.toCaseFolded(), name);
    for (const QString& e : NamesIn(folder)) {
        const auto it = placed.constFind(e.toCaseFolded());
        if (it == placed.cend() || *it == e)
            continue;
        // files only (a link to one, or a dangling link, counts as a file)
        const QString path = JoinPath(folder.isEmpty() ? QStringLiteral(".") : folder, e);
        if (!QFileInfo(path).isDir())
            QFile::remove(path);
    }
}

bool IsProgramFile(const QString& path)
{
    const QFileInfo fi(NativePath(path));
    TProgramFiles own;
    return own.Holds(fi.absolutePath(), fi.fileName());
}

bool IsProgramFileName(const QString& folder, const QString& name)
{
    TProgramFiles own;
    return own.Holds(folder.isEmpty() ? QStringLiteral(".") : folder, name);
}

bool TProgramFiles::Holds(const QString& folder, const QString& name)
{
    // The program's temporaries (and the work folder of a change) are the
    // program's wherever they lie.
    if (IsTempName(name))
        return true;
    auto at = m_places.constFind(folder);
    if (at == m_places.cend()) {
        Place place;
        const QString real = canonicalFolder(folder);
        const QString& program = programFolder();
        place.programFolder = real.compare(program, fileNameCase()) == 0;
        const qsizetype slash = real.lastIndexOf(QLatin1Char('/'));
        place.pluginFolder = slash > 0 && real.left(slash).compare(program, fileNameCase()) == 0
                             && pluginKinds().contains(real.mid(slash + 1).toLower());
        place.workingFolder = real.compare(canonicalFolder(QDir::currentPath()), fileNameCase()) == 0;
        at = m_places.insert(folder, place);
    }
    if (at->workingFolder && isWorkingFolderFile(name))
        return true;
    if (at->programFolder && isProgramFolderFile(name))
        return true;
    return at->pluginFolder && isSharedLibraryName(name);
}

QString TReceiveNames::key(const QString& folder, const QString& rel) const
{
    const QString given = folder.isEmpty() ? QStringLiteral(".") : folder;
    auto at = m_folders.constFind(given);
    if (at == m_folders.cend())
        at = m_folders.insert(given, canonicalFolder(given));
    return *at + QLatin1Char('/') + QDir::cleanPath(rel).toCaseFolded();
}

QString TReceiveNames::TakenBy(const QString& folder, const QString& rel) const
{
    return m_taken.value(key(folder, rel));
}

void TReceiveNames::Take(const QString& folder, const QString& rel)
{
    m_taken.insert(key(folder, rel), QDir::cleanPath(rel));
}

bool KeepsExecuteBits(const QString& name)
{
    return name.compare(QLatin1String(kUpdaterName), Qt::CaseInsensitive) == 0;
}

unsigned ReceivedMode(const QString& name, unsigned mode)
{
    return mode & (KeepsExecuteBits(name) ? 0777u : 0666u);
}

unsigned NewFileMode()
{
    static const unsigned mask = creationMask();
    return 0666u & ~mask;
}

} // namespace received
