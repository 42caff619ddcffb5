#pragma once
// Named steps inside changes that span several files: the places where a
// killed program leaves a change half done for the next start to complete
// or report. Tests set a hook that stops the program at one of them; the
// program itself sets none, and then a step costs one test of a pointer.

namespace killpoint {

using Hook = void (*)(const char* step);

void SetHook(Hook hook);
void Reached(const char* step);

} // namespace killpoint
