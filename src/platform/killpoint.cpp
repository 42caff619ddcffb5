#include "killpoint.h"

namespace killpoint {

namespace {
Hook g_hook = nullptr;
}

void SetHook(Hook hook)
{
    g_hook = hook;
}

void Reached(const char* step)
{
    if (g_hook)
        g_hook(step);
}

} // namespace killpoint
