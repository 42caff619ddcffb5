/*
 * Writes small test archives in three formats: zip through libarchive, and RAR and tar assembled
 * byte by byte, so a test can give the program archives with exact contents, links, folders or
 * header values. Each writer takes a path and a list of members, and returns false when the file
 * cannot be written in full. The RAR writer uses the local CRC-32 and little-endian helpers to
 * build its blocks.
 */
#include "archivemaker.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <QtEndian>

#include <ctime>

namespace pelmartest {

bool WriteZip(const QString& path, const QList<ZipMember>& members)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // names are given as UTF-8 and flagged so
    archive_write_set_options(a, "hdrcharset=UTF-8");
    // On a failed open the handle is freed at once and nothing is written.
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    bool ok = true;
    // Once a header or data write fails, ok stays false and the && skips the later writes, but
    // each entry is still made and freed.
    for (const ZipMember& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, m.name.constData());
        archive_entry_set_mtime(e, std::time(nullptr), 0);
        // A member with a link target becomes a symbolic link of size 0; any data it carries is
        // not written.
        if (!m.linkTarget.isEmpty()) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_perm(e, 0777);
            archive_entry_copy_symlink(e, m.linkTarget.constData());
            archive_entry_set_size(e, 0);
            ok = ok && archive_write_header(a, e) == ARCHIVE_OK;
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, mode_t(m.perm));
            archive_entry_set_size(e, m.data.size());
            ok = ok && archive_write_header(a, e) == ARCHIVE_OK
                 && archive_write_data(a, m.data.constData(), size_t(m.data.size())) == m.data.size();
        }
        archive_entry_free(e);
    }
    // Close runs before ok is tested, so the archive is finished even after a failed member, and
    // an earlier failure is kept.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

namespace {

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, started at all ones and inverted at the
// end; 0u - (crc & 1) is all ones for an odd value and 0 otherwise, so the polynomial is XORed in
// only then.
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

template <class T> void put(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// A block: its header checksum (the low half of the CRC-32 of what
// follows it in the header), then the header.
QByteArray block(const QByteArray& header)
{
    QByteArray out;
    put<quint16>(out, quint16(crc32Of(header) & 0xFFFFu));
    return out + header;
}

} // namespace

bool WriteRar(const QString& path, const QList<RarMember>& members)
{
    QByteArray out("Rar!\x1a\x07\x00", 7);
    // The main block is 13 bytes: the 2-byte checksum added by block, then type 1, flags 2, size 2
    // and six zero bytes.
    QByteArray main;
    put<quint8>(main, 0x73);
    put<quint16>(main, 0);
    put<quint16>(main, 13);
    main.append(6, '\0');
    out += block(main);
    for (const RarMember& m : members) {
        // A folder carries no data even if its member has some, so its sizes and CRC cover an
        // empty array.
        const QByteArray data = m.folder ? QByteArray() : m.data;
        QByteArray h;
        put<quint8>(h, 0x74);                              // file
        put<quint16>(h, m.folder ? 0x80E0 : 0x8000);       // data follows; a folder
        // The fixed part is 32 bytes (2+1+2+2 head, 4+4 sizes, 1 host, 4 CRC, 4 time, 1+1 version
        // and method, 2 name length, 4 attributes), so a 9-byte name gives 41.
        put<quint16>(h, quint16(32 + m.name.size()));
        put<quint32>(h, quint32(data.size()));             // packed
        put<quint32>(h, quint32(data.size()));             // unpacked
        put<quint8>(h, 2);                                 // made on Windows
        put<quint32>(h, crc32Of(data));
        put<quint32>(h, 0x5A210000u);                      // 1 January 2025, DOS time
        put<quint8>(h, 20);                                // version to unpack
        put<quint8>(h, 0x30);                              // stored
        put<quint16>(h, quint16(m.name.size()));
        put<quint32>(h, m.folder ? 0x10 : 0x20);           // folder, archive attributes
        h += m.name;
        out += block(h) + data;
    }
    QByteArray end;
    // The end block is 7 bytes: checksum, type, flags and size.
    put<quint8>(end, 0x7B);
    put<quint16>(end, 0x4000);
    put<quint16>(end, 7);
    out += block(end);
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size() && f.flush();
}

bool WriteTar(const QString& path, const QList<TarMember>& members)
{
    QByteArray out;
    // The size field takes m.declared rather than the data's length, so a header may state a size
    // that differs from its data.
    for (const TarMember& m : members) {
        QByteArray h(512, '\0');
        h.replace(0, m.name.size(), m.name);
        h.replace(100, 8, QByteArray("0000644\0", 8));
        h.replace(108, 8, QByteArray("0000000\0", 8));
        h.replace(116, 8, QByteArray("0000000\0", 8));
        // Eleven octal digits hold sizes below 8^11 = 2^33; 1000 is written as 00000001750 and a
        // NUL.
        if (m.declared >= 0 && m.declared < (qint64(1) << 33)) {
            h.replace(124, 12, QByteArray::number(m.declared, 8).rightJustified(11, '0') + '\0');
        } else {
            // base 256: the first byte's top bit set; the rest big-endian
            QByteArray field(12, m.declared < 0 ? '\xff' : '\0');
            // The low eight bytes of the value fill bytes 4 to 11; bytes 0 to 3 keep the fill,
            // 0xFF for a negative size.
            quint64 v = quint64(m.declared);
            for (int i = 11; i >= 4; --i, v >>= 8)
                field[i] = char(v & 0xFF);
            field[0] = char(quint8(field[0]) | 0x80);
            h.replace(124, 12, field);
        }
        h.replace(136, 12, QByteArray("00000000000\0", 12));
        h[156] = '0';
        h.replace(257, 8, QByteArray("ustar  \0", 8));
        // The sum is taken with its own field as eight spaces, then stored as six octal digits, a
        // NUL and a space.
        h.replace(148, 8, QByteArray(8, ' '));
        unsigned sum = 0;
        for (const char c : std::as_const(h))
            sum += quint8(c);
        h.replace(148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
        // Data is padded with zeros to a multiple of 512: 700 bytes get 324 more, 512 bytes get
        // none.
        out += h + m.data + QByteArray((512 - m.data.size() % 512) % 512, '\0');
    }
    // Two zero blocks of 512 bytes end the archive.
    out += QByteArray(1024, '\0');
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size() && f.flush();
}

} // namespace pelmartest
