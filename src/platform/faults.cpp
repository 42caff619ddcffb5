/*
 * Keeps the hook in a function-local static, built on first use; Injected answers 0 while that
 * function is empty.
 */
#include "faults.h"

namespace faults {

namespace {
Hook& hook()
{
    static Hook h;
    return h;
}
} // namespace

void SetHook(Hook h)
{
    hook() = std::move(h);
}

int Injected(Call call, const QString& path)
{
    const Hook& h = hook();
    return h ? h(call, path) : 0;
}

} // namespace faults
