#pragma once
// Windows-1251 text files.
//
// Reading follows text-mode line reading: CR LF becomes a line feed, a line
// longer than the room the reader gives comes back in pieces, each piece
// taken as a line of its own, and the DOS end-of-file byte 0x1A ends the
// text. Writing ends lines with CR LF and replaces an
// older file only once the new one is complete.

#include "outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TextReader {
public:
    TextReader() = default;
    // Opens a file (stored or native path; the file name may differ in letter
    // case). False when it cannot be opened.
    bool Open(const QString& path);
    // Takes bytes already read (for tests and in-memory sources).
    void SetBytes(QByteArray bytes);
    bool AtEnd() const { return m_pos >= m_data.size(); }
    // Back to the start, as rewinding a C file.
    void Rewind() { m_pos = 0; }
    // Where the next read starts, and a return to such a place.
    qsizetype Pos() const { return m_pos; }
    void Seek(qsizetype pos) { m_pos = qBound<qsizetype>(0, pos, m_data.size()); }

    // Like the C library's line reading into a buffer of bufSize characters:
    // at most bufSize - 1 characters, up to and including a line feed.
    // False at the end of the file.
    bool ReadPiece(QString& out, int bufSize);
    // One line of at most maxChars characters with its line feed removed;
    // a longer line is returned in pieces of maxChars characters.
    bool ReadLine(QString& out, int maxChars);

    const QString& FileName() const { return m_path; }

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
    QString m_path;
};

// How many bytes of a file's bytes are its text: those before the first
// end-of-file byte 0x1A.
qsizetype TextLength(const char* data, qsizetype size);

// All lines of a file, each cut into pieces of maxChars characters as above.
// False when the file cannot be opened.
bool ReadTextLines(const QString& path, QStringList& lines, int maxChars = 4096);

// Encodes text for a file: "\n" becomes CR LF (a CR LF already there stays
// one). A failure, with the reason in a simple box's notice, when a
// character has no Windows-1251 code.
TOutcome EncodeText(const QString& text, QByteArray& out);

// Writes bytes to a file so that an older file of that name is replaced only
// once the new one is complete, and the file's folder is synced after the
// rename; on failure the older file is untouched, and the notice (a simple
// box's) names the file and says why.
// A file or folder without any write permission counts as read-only and is
// refused, as on Windows, whoever runs the program.
TOutcome SafeWriteFile(const QString& path, const QByteArray& bytes);

// Gives a file that is about to be written the permissions of the model
// file, made empty when it does not exist yet, so that what SafeWriteFile
// puts there (it keeps the permissions of the file it replaces) is readable
// by no one who may not read the model. False when it cannot; made tells
// whether the file was made here.
bool TakePermissionsOf(const QString& path, const QString& model, bool* made = nullptr);

// Encodes and writes text with SafeWriteFile. Throws EInOutError on failure.
void SaveTextFile(const QString& path, const QString& text);
// The same without throwing: the failure's notice says why.
TOutcome TrySaveTextFile(const QString& path, const QString& text);
