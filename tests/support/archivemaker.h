#pragma once
// Small ZIP archives made by the tests themselves, hostile ones included.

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

} // namespace pelmartest
