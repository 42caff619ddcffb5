#include "filesnapshot.h"

#include <QFile>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_LINUX)
// Copies the file into an anonymous in-memory file and maps that; nullptr
// when any step fails (the caller then reads the file).
void* mapCopy(const QString& path, qsizetype& size)
{
    const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return nullptr;
    struct stat st {};
    void* map = nullptr;
    if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const int copy = ::memfd_create("pelmar-snapshot", MFD_CLOEXEC);
        if (copy >= 0) {
            off_t offset = 0;
            qint64 left = st.st_size;
            while (left > 0) {
                const ssize_t n = ::sendfile(copy, in, &offset, size_t(left));
                if (n <= 0)
                    break;
                left -= n;
            }
            // the file may have changed size meanwhile: take what was copied
            const qint64 copied = st.st_size - left;
            if (copied > 0) {
                void* m = ::mmap(nullptr, size_t(copied), PROT_READ, MAP_PRIVATE, copy, 0);
                if (m != MAP_FAILED) {
                    map = m;
                    size = qsizetype(copied);
                }
            }
            ::close(copy);
        }
    }
    ::close(in);
    return map;
}
#endif

} // namespace

TFileSnapshot::~TFileSnapshot()
{
    Close();
}

void TFileSnapshot::Close()
{
#if defined(Q_OS_LINUX)
    if (m_map)
        ::munmap(m_map, size_t(m_size));
#endif
    m_map = nullptr;
    m_bytes.clear();
    m_data = nullptr;
    m_size = 0;
}

bool TFileSnapshot::Open(const QString& path)
{
    Close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
#if defined(Q_OS_LINUX)
    qsizetype size = 0;
    if (void* map = mapCopy(path, size)) {
        m_map = map;
        m_data = static_cast<const char*>(map);
        m_size = size;
        return true;
    }
#endif
    m_bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_bytes.clear();
        return false;
    }
    m_data = m_bytes.constData();
    m_size = m_bytes.size();
    return true;
}

void TFileSnapshot::SetBytes(const QByteArray& bytes)
{
    Close();
    m_bytes = bytes;
    m_data = m_bytes.constData();
    m_size = m_bytes.size();
}
