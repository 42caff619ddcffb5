#pragma once
// Paths as the INI file stores them ("\" separators, ".\Doc\", "c:\Kestrova\",
// "a:\") and as this machine uses them.
//
// Reading accepts "\" and "/". A drive prefix "x:\" stands for the folder
// DriveRoot()/x/ (see the README); folders that the program composes use the
// native separator.

#include <QString>
#include <QStringList>

#include <utility>

// A path as the INI file and the supplier's settings files hold it. Its
// text is kept exactly as read; only ToLocal makes it usable here.
class StoredPath {
public:
    StoredPath() = default;
    explicit StoredPath(QString text) : FText(std::move(text)) {}

    const QString& Text() const { return FText; }
    bool IsEmpty() const { return FText.isEmpty(); }
    friend bool operator==(const StoredPath&, const StoredPath&) = default;

private:
    QString FText;
};

// A path in this machine's form, for file operations. It is made from a
// stored path by ToLocal (or ToLocalFolder), or from a text that already is
// in this machine's form (a chosen file, a folder the program composes).
class LocalPath {
public:
    LocalPath() = default;
    explicit LocalPath(QString text) : FText(std::move(text)) {}

    const QString& Text() const { return FText; }
    bool IsEmpty() const { return FText.isEmpty(); }
    // The path with the text appended as it is, no separator added: a
    // folder with its trailing separator plus a name or a mask.
    LocalPath Append(const QString& tail) const { return LocalPath(FText + tail); }
    friend bool operator==(const LocalPath&, const LocalPath&) = default;

private:
    QString FText;
};

// The folder standing in for drive letters: $PELMAR_DRIVES, or
// ~/.pelmar/drives when that is not set. Drive x is the sub-folder "x".
QString DriveRoot();

// A stored path in this machine's form: "\" as "/", a drive "x:" as its
// folder below DriveRoot(), and "." and ".." resolved as steps of the text,
// never by the file system (which would take ".." after following a link,
// into wherever the link leads). A drive's path stops at the drive's root,
// as on the supplier's side; a relative one keeps the ".." that climb above
// its start. Empty stays empty.
QString NativePath(const QString& stored);
// The one local form of a stored path, which every reader of a path from the
// INI file uses: NativePath's, with each step matched against what exists
// without regard to letter case, as on the supplier's side (".\ORD\" names
// the folder "Ord" where that exists; a step that exists as written stays).
LocalPath ToLocal(const StoredPath& stored);
// The same with the folder's final separator (AddSlash).
LocalPath ToLocalFolder(const StoredPath& stored);

// Whether the text ends in "\" or "/".
bool EndsWithSlash(const QString& path);
// Appends the native separator when the text ends in neither "\" nor "/".
// An empty text stays empty (the current folder).
QString AddSlash(const QString& folder);

// Parts of a file name; both separators count, and so does a drive colon.
QString ExtractFileName(const QString& path);
QString ExtractFilePath(const QString& path); // with its trailing separator
QString ExtractFileExt(const QString& path);  // with its dot, or empty
QString ChangeFileExt(const QString& path, const QString& ext);

// The program's own folder with a trailing separator.
QString ProgramFolder();

// An ordinary file at the path (after ToLocal); a name that differs only in
// letter case counts, as on the supplier's file systems.
bool FileExists(const QString& path);
// The existing file that the path names, matching its folders and its name
// without regard to letter case where no exact match exists; empty when
// none.
QString FindFileNoCase(const QString& path);
// The same for a path already in this machine's form.
QString FindLocalFileNoCase(const LocalPath& local);
// A stored path in this machine's form: the file FindFileNoCase finds, or,
// when there is none, ToLocal's result.
QString NativeFilePath(const QString& stored);

// File masks by DOS rules: "*" any run, "?" one character, letter case
// ignored; "*.*" also matches a name without a dot and a mask ending in ".*"
// also matches the name without an extension. Masks may come from the
// supplier: matching never backtracks, so its time grows only with the
// name's length times the mask's.
bool MatchesMask(const QString& name, const QString& mask);

// Names of the ordinary files of a folder that match a mask, sorted; names
// that hold a "\" (a separator in stored paths) or a drive are left out.
// An empty folder is the current one.
QStringList ListFiles(const LocalPath& folder, const QString& mask);

// Whether a stored folder or file path stays in the workspace, judged in
// the local form (ToLocal): a relative path that does not climb above the
// working folder, or an absolute one that names the workspace, a drive's
// folder or a place below one of them. An empty path is the current
// folder. No link is followed: inside the workspace and the drive folders
// links are the user's own, and lead where the user made them lead.
bool StaysInWorkspace(const QString& stored);

// Whether the stored path has a ".." step anywhere (after a drive's colon
// too).
bool HasParentStep(const QString& stored);

// The place a stored path names: its local form (ToLocal) made absolute
// against the current folder and cleaned. No link is followed. An empty path
// is the current folder.
QString AbsoluteLocalPath(const QString& stored);

// Whether a path is the folder or lies below it, and whether two paths are
// one place, by their cleaned texts without regard to letter case: as on
// the supplier's side, two places differing only in case are one. An empty
// text is no place and lies in none.
bool IsWithinFolder(const QString& path, const QString& folder);
bool IsSamePlace(const QString& a, const QString& b);

// Whether a name taken from outside (a server listing, an archive member)
// is a plain file name: not empty, no separators, not "." or "..".
bool IsPlainFileName(const QString& name);
