#pragma once
// Files for the tests beyond the workspace: seeded noise, files written and
// read at any path, what a folder holds, and a cap on the size of the files
// this process writes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

namespace pelmartest {

// Bytes from a generator with that seed: the same seed and size give the
// same bytes.
QByteArray randomBytes(int size, quint32 seed);
// Writes a file, making its folders first.
void writeFile(const QString& path, const QByteArray& bytes);
// The file's bytes, or none when it cannot be read.
QByteArray readFile(const QString& path);
// The names of a folder's files, hidden ones too, sorted.
QStringList filesIn(const QString& dir);
// Every entry below a folder, hidden ones too, sorted: a folder as "name/",
// a small file as "name=text", a larger one as "name:size".
QStringList listing(const QString& dir);
// Every file or folder below a folder whose name starts with a dot (what a
// half-done write leaves behind), as full paths.
QStringList hiddenFiles(const QString& dir);

// Files written by this process may grow only up to the limit while the
// object lives: a write beyond it is cut short as on a full disk. A limit of
// 0 leaves the size free.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
};

} // namespace pelmartest
