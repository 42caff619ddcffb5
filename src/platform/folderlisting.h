#pragma once
// One pass over a folder's names.
//
// A folder can hold tens of thousands of files (the sent orders of years). A
// command that looks for many files of one folder reads the folder once,
// keeps only the names it can use while it reads them, and looks its files
// up in what it kept; a name it cannot use costs a comparison of its bytes,
// nothing more. Nothing is sorted and nothing but the names is read: the
// kind of an entry comes with its name, and only a kept name of a kind the
// listing does not tell (a link) is looked at further.

#include <QByteArray>
#include <QString>

#include <functional>

namespace folderlisting {

// One entry as the listing gives it: its name's bytes as the file system
// holds them, and whether it is a folder. `folder` is decided only when
// asked: a link to a folder counts as a folder, a dangling link does not.
class TEntry {
public:
    TEntry(int dirFd, const char* name, unsigned char type) : m_dirFd(dirFd), m_name(name), m_type(type) {}
    const char* Bytes() const { return m_name; }
    QString Name() const;
    bool IsFolder() const;

private:
    int m_dirFd;
    const char* m_name;
    unsigned char m_type;
};

// Hands every entry of the folder open at `dirFd` but "." and ".." to
// `take`, in the order the file system gives them. The descriptor stays the
// caller's. False when the folder cannot be read.
bool ForEach(int dirFd, const std::function<void(const TEntry&)>& take);
// The same for a folder by its path (empty: the current folder), opened as
// the system resolves it.
bool ForEach(const QString& folder, const std::function<void(const TEntry&)>& take);

// Whether the first bytes of a name are `head`, ASCII letters matching
// without regard to case.
bool StartsWithAscii(const char* name, const QByteArray& head);

// Passes over a folder's names since the last ResetListings, for tests that
// pin how often a command reads a folder.
int Listings();
void ResetListings();

} // namespace folderlisting
