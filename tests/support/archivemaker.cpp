#include "archivemaker.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <ctime>

namespace pelmartest {

bool WriteZip(const QString& path, const QList<ZipMember>& members)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // names are given as UTF-8 and flagged so
    archive_write_set_options(a, "hdrcharset=UTF-8");
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    bool ok = true;
    for (const ZipMember& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, m.name.constData());
        archive_entry_set_mtime(e, std::time(nullptr), 0);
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
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

} // namespace pelmartest
