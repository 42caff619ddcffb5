#pragma once
// Long work (a received archive of thousands of files) done on a thread of
// its own while the window's thread goes on: windows repaint, buttons
// answer, and the window shows how far the work is.

#include <functional>

// Runs `work` on a thread of its own and returns once it is done. Meanwhile
// this thread handles its events and calls `tick` every `intervalMs`
// milliseconds. `work` must not touch a window.
void RunAside(const std::function<void()>& work, const std::function<void()>& tick, int intervalMs = 100);
