// Writes a realistic Windows-1251 price list of pharmacy wares ("WaresCus.txt"
// form: a header line, group lines, 19-field ware lines), optionally packed
// into a ZIP archive.
//
//   pelmar-genprice --count 300 --out WaresCus.txt [--zip WARES.ZIP]
//                   [--date 14.12.26] [--rate 92.45] [--seed 1]

#include "platform/cp1251.h"
#include "pricegen.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>

namespace {

// Writes bytes as the single member of a new ZIP archive at zipPath. It returns false if opening,
// the header, the data or the close fails. The archive object is freed on each path, and the close
// still runs after a failed write, so its result also counts.
bool writeZip(const QString& zipPath, const QString& memberName, const QByteArray& bytes)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    const QByteArray path = QFile::encodeName(zipPath);
    if (archive_write_open_filename(a, path.constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, memberName.toLatin1().constData());
    archive_entry_set_size(e, bytes.size());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_mtime(e, time(nullptr), 0);
    // archive_write_data returns the number of bytes it wrote, and that number must equal the
    // whole buffer.
    bool ok = archive_write_header(a, e) == ARCHIVE_OK
              && archive_write_data(a, bytes.constData(), size_t(bytes.size())) == bytes.size();
    archive_entry_free(e);
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    PriceGenOptions o;
    QString out = QStringLiteral("WaresCus.txt");
    QString zip;
    // The default list date is today with a two-digit year; --date replaces it.
    o.date = QDate::currentDate().toString(QStringLiteral("dd.MM.yy"));
    const QStringList args = app.arguments();
    // Options come as key and value pairs. A trailing key without a value is ignored, and a
    // non-numeric --count or --seed becomes 0.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& k = args[i];
        const QString& v = args[i + 1];
        if (k == QLatin1String("--count")) o.count = v.toInt();
        else if (k == QLatin1String("--out")) out = v;
        else if (k == QLatin1String("--zip")) zip = v;
        else if (k == QLatin1String("--date")) o.date = v;
        else if (k == QLatin1String("--rate")) o.rate = v;
        else if (k == QLatin1String("--seed")) o.seed = v.toUInt();
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(k));
            return 2;
        }
    }
    QString text = GeneratePriceList(o);
    // Line ends become CRLF before encoding, so both the plain file and the ZIP member carry
    // Windows line ends.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QByteArray bytes;
    if (!cp1251::encode(text, bytes)) {
        std::fprintf(stderr, "text does not fit Windows-1251\n");
        return 1;
    }
    if (!zip.isEmpty()) {
        // With --zip only the archive is written, and no plain file. The member takes the file
        // name of --out without its directories.
        if (!writeZip(zip, QFileInfo(out).fileName(), bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(zip));
            return 1;
        }
        return 0;
    }
    QFile f(out);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
