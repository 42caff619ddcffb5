#pragma once
// Named steps inside changes that span several files: the places where a
// killed program leaves a change half done for the next start to complete
// or report. Tests set the one hook that stops the program at one of them,
// either by throwing or, for the steps of a folder change ("change-..."),
// by answering true: the change is then abandoned there as it stands. The
// program itself sets none, and then a step costs one test of a pointer.

namespace killpoint {

using Hook = bool (*)(const char* step);

void SetHook(Hook hook);
Hook CurrentHook();
// True when the hook says the program stops at this step.
bool Reached(const char* step);

} // namespace killpoint
