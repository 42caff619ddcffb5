/*
 * Asks the kernel for transparent huge pages over the whole 2 MB-aligned pages inside a buffer, on
 * Linux where the advice exists; elsewhere it does nothing.
 */
#include "hugepages.h"

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <cstdint>
#endif

void AdviseHugePages(const void* data, qsizetype size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    if (!data || size < qsizetype(2 * huge))
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the end down: begin 0x1F0000 with 5 MB gives pages 0x200000 to
    // 0x600000.
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(size)) & ~(huge - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}
