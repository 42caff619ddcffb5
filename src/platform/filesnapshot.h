#pragma once
// A private, read-only copy of a file's bytes as they were when it was
// taken: no other program can change or shorten it while it is in use.
//
// The bytes are read into fresh memory in one go; a large file's memory is
// asked for in huge pages where the system offers them.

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

    const char* Data() const { return m_bytes.constData(); }
    qsizetype Size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};
