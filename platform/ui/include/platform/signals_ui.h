// The end signals for a program with windows: SIGTERM, SIGINT and SIGHUP
// (and the display's window closing) end it as its own close does.
#pragma once

namespace q5::ui {

// Called once at a program's start, on its main thread: an end signal
// posts WM_CLOSE to the program's main window (a modal main dialog ends as
// on its close), or the quit message when it has none. See
// <platform/signals.h> for the handler and the second signal.
bool CloseOnEndSignals();

} // namespace q5::ui
