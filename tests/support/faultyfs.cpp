/*
 * Installs a hook on the program's fault seam that answers each checked call with an errno, or 0
 * to let it go. Both setters reinstall the hook, which captures this; the destructor clears it, so
 * the object must outlive the calls it watches.
 */
#include "faultyfs.h"

#include <cerrno>

namespace pelmartest {

FaultyFileSystem::~FaultyFileSystem()
{
    faults::SetHook({});
}

FaultyFileSystem& FaultyFileSystem::WithoutFolderLocks()
{
    m_noLocks = true;
    install();
    return *this;
}

FaultyFileSystem& FaultyFileSystem::Failing(faults::Call call, const QString& where, int err, int nth)
{
    m_call = call;
    m_where = where;
    m_err = err;
    m_nth = nth;
    m_seen = 0;
    m_fired = false;
    install();
    return *this;
}

void FaultyFileSystem::install()
{
    faults::SetHook([this](faults::Call call, const QString& path) {
        if (m_noLocks && call == faults::Call::FolderLock)
            return ENOLCK;
        if (m_noLocks && call == faults::Call::RenameNoReplace)
            return EINVAL;
        // Only matching calls count: with nth 2 the second match fails, and later ones succeed
        // again.
        if (m_call && call == *m_call && (m_where.isEmpty() || path.contains(m_where)) && ++m_seen == m_nth) {
            m_fired = true;
            return m_err;
        }
        return 0;
    });
}

} // namespace pelmartest
