#pragma once
// How a file that came from the supplier (downloaded, copied from the
// exchange folder or unpacked from an archive) takes its place here.
//
// - Names compare without regard to letter case, as on the supplier's and
//   the buyer's Windows machines: a received file replaces the file whose
//   name differs only in case, and no second such file stays beside it.
// - A received file never becomes a program: it carries no execute bits,
//   except the updater, which keeps what it arrived with.
// - A received file never takes the place of a file the program runs or
//   loads as code.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace received {

// The updater's name; the one received file that may arrive executable.
inline constexpr const char* kUpdaterName = "PUpdate.exe";

// The path a received file is written to: an existing file of that name in
// that folder, else one whose name differs only in letter case, else the
// path itself (in this machine's form).
QString Target(const QString& path);

// Removes the other files of the placed file's folder whose names differ
// from its name only in letter case.
void DropNamesakes(const QString& placedPath);

// The names of one folder, read once for all the received files that go
// into it.
class TFolderNames {
public:
    explicit TFolderNames(const QString& folder);
    // The name in the folder that a received entry of this name replaces:
    // the name when it exists there, else an entry (file or folder) whose
    // name differs only in letter case (of several, the first in name
    // order), else the name itself.
    QString NamesakeOf(const QString& name) const;
    // Whether an entry of exactly this name was there.
    bool Holds(const QString& name) const { return m_names.contains(name); }
    // Whether more than one entry of this name, letter case aside, was there.
    bool HasTwins(const QString& name) const { return m_twins.contains(name.toCaseFolded()); }

private:
    // each name in letter-case-free form -> the first entry of that name
    QHash<QString, QString> m_entries;
    QSet<QString> m_names;
    QSet<QString> m_twins; // letter-case-free
};

// DropNamesakes for files placed into one folder under these names (no two
// of them differing only in letter case): one pass over the folder.
void DropNamesakes(const QString& folder, const QStringList& placedNames);

// The program's settings file, its dial-up phonebook and its help
// document, in its working folder.
inline constexpr const char* kSettingsFileName = "Pelmar.ini";
inline constexpr const char* kPhonebookName = "phonebook.ini";
inline constexpr const char* kHelpDocumentName = "Pelmar.doc";
// The program's own state files in the working folder begin so: the
// settings backup "pelmar.~in", the workspace lock "pelmar.~lk", the marks
// of an unfinished settings OK "pelmar.~ok" and of a send "pelmar.~so".
inline constexpr const char* kStateFilePrefix = "pelmar.~";

// The one list of the program's own files: the names the program writes or
// loads, which nothing the program does for a job, an export, an unpack or a
// recovery writes, replaces, moves or deletes, neither as the source nor as
// the destination. In the program's folder: the program itself, its entry
// tool "Konbrel", Qt's "qt.conf" and the dial library it loads; below that
// folder, a shared library in a folder where Qt looks for its plugins
// ("platforms", "imageformats" and the like). In the working folder: the
// settings file, the phonebook, the help document and the state files
// ("pelmar.~*"). Anywhere: a file or folder bearing a temporary name of the
// program (".~pelmar-...", the work folder of a change among them). Letter
// case is ignored; the folders are compared where they lead. Any other
// name, a Windows library ("*.dll") or a library in an update's folder
// included, is no file of the program's.
bool IsProgramFile(const QString& path);
// The same for a name that is to become a plain file in the folder (an
// archive member, a received file).
bool IsProgramFileName(const QString& folder, const QString& name);

// IsProgramFile for many names in a few folders (an archive's members): each
// folder is looked at once.
class TProgramFiles {
public:
    // Whether the name, in the folder (or the folder of that path, when the
    // name is empty), is one of the program's own files.
    bool Holds(const QString& folder, const QString& name);

private:
    struct Place {
        bool programFolder = false;
        bool pluginFolder = false;
        bool workingFolder = false;
    };
    QHash<QString, Place> m_places;
};

// The places one receive filled, so that two of its files that land on one
// name there (letter case ignored, as on the supplier's Windows machine)
// never replace each other: the first keeps the place, the later one stays
// where it came from. A receive starts with none taken; files of earlier
// receives are replaced as always.
class TReceiveNames {
public:
    // The file that took the place of `rel` (a name, or a path below the
    // folder with "/" separators) in the folder during this receive, as it
    // was placed; empty when the place is free.
    QString TakenBy(const QString& folder, const QString& rel) const;
    // The place of `rel` in the folder is taken now.
    void Take(const QString& folder, const QString& rel);

private:
    QString key(const QString& folder, const QString& rel) const;
    QHash<QString, QString> m_taken;
    mutable QHash<QString, QString> m_folders; // as given -> where it leads
};

// Whether a received file of this name keeps the execute bits it arrived
// with (only the updater does).
bool KeepsExecuteBits(const QString& name);

// The permission bits (as for chmod) a received file of this name gets
// where it would otherwise get `mode`: the same without execute bits (and
// without set-id bits), except for the updater.
unsigned ReceivedMode(const QString& name, unsigned mode);

// The permission bits of a new file: read and write as the process's
// file-creation mask allows.
unsigned NewFileMode();

} // namespace received
