#include "filesnapshot.h"

#include "hugepages.h"

#include <QFile>
#include <limits>

TFileSnapshot::~TFileSnapshot()
{
    Close();
}

void TFileSnapshot::Close()
{
    m_bytes.clear();
}

bool TFileSnapshot::Open(const QString& path)
{
    Close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // The size when the copy is taken; a file that grows meanwhile is read
    // that far, one that shrinks as far as it goes.
    const qint64 size = file.size();
    if (size <= 0 || size > qint64(std::numeric_limits<qsizetype>::max() / 2)) {
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
        m_bytes = std::move(bytes);
        return true;
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    AdviseHugePages(bytes.constData(), bytes.size());
    qsizetype got = 0;
    while (got < bytes.size()) {
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    bytes.truncate(got);
    m_bytes = std::move(bytes);
    return true;
}

void TFileSnapshot::SetBytes(const QByteArray& bytes)
{
    m_bytes = bytes;
}
