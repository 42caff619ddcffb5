#pragma once
// An outcome of a lower layer as the window that started the command shows
// it, for tests that drive the lower layer directly.

#include "platform/msgbox.h"
#include "platform/outcome.h"

namespace pelmartest {

// Shows the outcome's notices in their boxes; 1 for success, else 0.
inline int shown(const TOutcome& outcome)
{
    msgbox::Show(outcome);
    return outcome.Ok() ? 1 : 0;
}

} // namespace pelmartest
