/*
 * Keeps one test hook in a file-scope pointer; Injected asks it, and answers 0 while none is set.
 */
#include "faultpoint.h"

namespace faultpoint {

namespace {
Hook g_hook = nullptr;
}

void SetHook(Hook hook)
{
    g_hook = hook;
}

int Injected(const char* call, const QString& path)
{
    return g_hook ? g_hook(call, path) : 0;
}

} // namespace faultpoint
