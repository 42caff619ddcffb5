#pragma once
// A private, read-only copy of a file's bytes as they were when it was
// taken: no other program can change or shorten it while it is in use.
//
// On Linux the kernel copies the file into an anonymous in-memory file that
// is then mapped (much cheaper than reading a large file into fresh memory);
// elsewhere, or when that fails, the bytes are read into memory.

#include <QByteArray>
#include <QString>

class TFileSnapshot {
public:
    TFileSnapshot() = default;
    ~TFileSnapshot();
    TFileSnapshot(const TFileSnapshot&) = delete;
    TFileSnapshot& operator=(const TFileSnapshot&) = delete;

    // Takes the copy of a file (a native path). False when it cannot be read.
    bool Open(const QString& path);
    // Takes bytes already in memory.
    void SetBytes(const QByteArray& bytes);
    void Close();

    const char* Data() const { return m_data; }
    qsizetype Size() const { return m_size; }

private:
    const char* m_data = nullptr;
    qsizetype m_size = 0;
    void* m_map = nullptr; // the mapping, when there is one
    QByteArray m_bytes;    // the bytes, when read into memory
};
