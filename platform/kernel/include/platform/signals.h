// The end signals: SIGTERM, SIGINT (Ctrl-C) and SIGHUP end a program as its
// own close would, instead of killing it where it stands.
#pragma once

#include <functional>

namespace q5 {

// Installs the handlers and makes the calling thread (the program's main
// thread) the one that closes. The handler only writes the signal's number
// into a pipe; a thread of the layer reads it and carries `close` to the
// closing thread, which runs it the next time it looks at its messages: its
// message loop, a modal loop, PeekMessage, or a wait that takes messages.
// A second signal of the same kind before the program has ended takes the
// system's default action, so a program stuck in its close still ends.
// Asking again re-arms the handlers and replaces the call and the thread.
// False when the handlers cannot be installed.
bool CloseOnEndSignals(std::function<void(int signal)> close);

// Asks for the same close without a signal (signal 0), from any thread: the
// display's window closed. False when no program asked for the close.
bool RequestClose();

} // namespace q5
