// The window layer's work when the main thread has nothing left to do, run
// through the kernel's one idle hook in a fixed order: the input script's
// steps, then the screenshot (which waits for the script's end).
#pragma once

#include <chrono>
#include <string>

namespace q5::ui {

enum class IdleWork { InputScript, Screenshot, Count };
// Installs the hook at the first call; a later call for the same work replaces it.
void SetIdleWork(IdleWork which, void (*work)());

// Any thread: the real time until which the running input script rightly
// holds the screenshot back, as its last move said: when its current step
// began, plus the most that step may wait (a wait's bound, a sleep); its
// end counts as a move. The epoch when no script ran.
std::chrono::steady_clock::time_point InputScriptBusyUntil();

// Any thread, for the screenshot's time-out, which counts a wait with its
// bound and so comes after it: a wait of the script of Q5_INPUT_SCRIPT that
// is still under way ends as its bound ends it, its step failed. Returns
// the failure's line to say (empty: no wait was under way). Registers no
// thread with the layer and takes none of its locks.
std::string EndInputScriptWait();

} // namespace q5::ui
