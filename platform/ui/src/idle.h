// The window layer's work when the main thread has nothing left to do, run
// through the kernel's one idle hook in a fixed order: the input script's
// steps, then the screenshot (which waits for the script's end).
#pragma once

namespace q5::ui {

enum class IdleWork { InputScript, Screenshot, Count };
// Installs the hook at the first call; a later call for the same work replaces it.
void SetIdleWork(IdleWork which, void (*work)());

} // namespace q5::ui
