/*
 * Test helpers for files outside the workspace: seeded byte noise, file writes that create their
 * folders, whole-file reads, and folder listings that tests compare as sorted string lists.
 * FileSizeLimit lowers this process's soft file-size limit for its lifetime and then puts back the
 * limit it found.
 */
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtTest>

namespace pelmartest {

QByteArray randomBytes(int size, quint32 seed)
{
    // The buffer starts uninitialized, but the loop below fills every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // A generator built from a fixed seed yields the same sequence on each run, so one seed always
    // gives the same bytes.
    QRandomGenerator gen(seed);
    for (char& b : bytes)
        b = char(gen.bounded(256));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QVERIFY records a failure and returns from this void function, so nothing is written when
    // the file cannot be opened.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList hiddenFiles(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Only the entry's own name is checked, so a plain file inside a dot-folder is not listed,
        // but the dot-folder itself is.
        if (it.fileName().startsWith(QLatin1Char('.')))
            out << it.filePath();
    }
    return out;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // The old limit is saved even for 0, so the destructor's restore also runs and changes
    // nothing.
    getrlimit(RLIMIT_FSIZE, &m_old);
    if (bytes == 0)
        return;
    // Starting from the old limit keeps the hard limit; only the soft limit changes.
    rlimit lim = m_old;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
}

QStringList listing(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(dir);
    while (it.hasNext()) {
        // Paths are made relative to the listed folder, so they stay the same whichever scratch
        // folder the test used.
        const QString rel = base.relativeFilePath(it.next());
        const QFileInfo fi = it.fileInfo();
        if (fi.isDir()) {
            out << rel + "/";
        } else if (fi.size() > 64) {
            out << rel + ":" + QString::number(fi.size());
        } else {
            QFile f(fi.filePath());
            f.open(QIODevice::ReadOnly);
            out << rel + "=" + QString::fromUtf8(f.readAll());
        }
    }
    // Sorting makes the result independent of the iterator's order.
    out.sort();
    return out;
}

} // namespace pelmartest
