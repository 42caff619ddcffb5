#pragma once
// The file system as tests make it misbehave through the program's fault
// seam (platform/faults.h): one call that fails, and a file system without
// folder locks and without renaming that never replaces (a share).

#include "platform/faults.h"

#include <QString>

#include <optional>

namespace pelmartest {

class FaultyFileSystem {
public:
    FaultyFileSystem() = default;
    ~FaultyFileSystem();
    FaultyFileSystem(const FaultyFileSystem&) = delete;
    FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

    // No flock and no RENAME_NOREPLACE, from now on.
    FaultyFileSystem& WithoutFolderLocks();
    // The nth call of the kind whose path holds `where` (any path when
    // empty) fails with err; the others go as usual.
    FaultyFileSystem& Failing(faults::Call call, const QString& where, int err, int nth = 1);
    // Whether the failing call came.
    bool Failed() const { return m_fired; }

private:
    void install();

    bool m_noLocks = false;
    std::optional<faults::Call> m_call;
    QString m_where;
    int m_err = 0;
    int m_nth = 1;
    int m_seen = 0;
    bool m_fired = false;
};

} // namespace pelmartest
