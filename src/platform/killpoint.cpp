/*
 * Keeps one process-wide hook; Reached is false while none is set.
 */
#include "killpoint.h"

namespace killpoint {

namespace {
Hook g_hook = nullptr;
}

void SetHook(Hook hook)
{
    g_hook = hook;
}

Hook CurrentHook()
{
    return g_hook;
}

bool Reached(const char* step)
{
    return g_hook && g_hook(step);
}

} // namespace killpoint
