#pragma once
// Small ZIP and RAR archives made by the tests themselves, hostile ones
// included.

#include <QByteArray>
#include <QList>
#include <QString>

namespace pelmartest {

struct ZipMember {
    QByteArray name;       // stored exactly as given
    QByteArray data;       // the file's bytes (ignored for a link)
    QByteArray linkTarget; // not empty: the member is a symbolic link
    int perm = 0644;       // the Unix mode stored with a file
};

// Writes a ZIP archive; false when it cannot be written.
bool WriteZip(const QString& path, const QList<ZipMember>& members);

struct RarMember {
    QByteArray name;     // stored exactly as given; RAR separates folders with "\"
    QByteArray data;     // the file's bytes
    bool folder = false; // a folder entry (no data)
};

// Writes a RAR 4 archive as a Windows archiver stores it without
// compression; false when it cannot be written.
bool WriteRar(const QString& path, const QList<RarMember>& members);

struct TarMember {
    QByteArray name;
    QByteArray data;
    qint64 declared; // the size its header tells, whatever data follows
};

// Writes a tar archive whose headers tell the declared sizes: in octal where
// the field holds them, else in base 256 (two's complement, so a negative
// size can be told); the data follows as given, padded to its block.
bool WriteTar(const QString& path, const QList<TarMember>& members);

} // namespace pelmartest
