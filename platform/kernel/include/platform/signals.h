// The end signals: SIGTERM, SIGINT (Ctrl-C) and SIGHUP end a program as its
// own close would, instead of killing it where it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <spawn.h>

namespace q5 {

class Clock;

// Installs the handlers and makes the calling thread (the program's main
// thread) the one that closes. The handler only writes the signal's number
// into a pipe; a thread of the layer reads it and carries `close` to the
// closing thread, which runs it the next time it looks at its messages: its
// message loop, a modal loop, PeekMessage, or a wait that takes messages.
// Signals that come while the close runs leave it alone as long as it makes
// progress (see NoteCloseProgress); only a close that has stood still for
// the stuck time (SetStuckClose) is ended by a repeated signal.
// SIGHUP and SIGINT inherited as ignored (nohup, a background job of a
// script) stay ignored; SIGTERM is always taken.
// Asking again re-arms the handlers and replaces the call and the thread.
// False when the handlers cannot be installed.
bool CloseOnEndSignals(std::function<void(int signal)> close);

// Asks for the same close without a signal (signal 0), from any thread: the
// display's window closed. False when no program asked for the close.
bool RequestClose();

// True once an end signal carried the close since the handlers were armed,
// also before the closing thread has run it: a program that is still
// starting ends instead of beginning its work.
bool CloseWasAsked();

// The close took a step (a file ended, a thread joined, a wait that ends by
// itself is still running): the time it has stood still starts again.
void NoteCloseProgress();

// A close that has taken no step for `stillMs` of the layer's clock since it
// was asked or since its last step (or for four times as long in real time,
// for a clock that stopped with it) is stuck. Under a stepped clock
// (<platform/clock_driver.h>), which jumps to the next deadline whenever
// every thread waits, only the real-time bound counts. An end signal that comes after
// the close was asked ends a stuck program: `cut` runs first, on the layer's
// thread (it must not wait for anything the stuck close may hold: plain file
// calls only), then the signal's own action ends the program. Default: 5000
// ms and no cut.
void SetStuckClose(std::uint32_t stillMs, std::function<void()> cut);

// True when a close was asked and is stuck as above.
bool CloseIsStuck();

// A write to a pipe or socket whose reader has gone (an X server that went
// away, a program at the other end that ended, standard output into `| head`)
// fails with EPIPE, which the caller handles, instead of ending the program:
// every program of the layer ignores SIGPIPE from the moment the layer loads.
// The programs it starts get SIGPIPE as this program inherited it (the
// default, unless its own caller ignored it) and hold no signal, whatever
// the starting thread holds.
// SetChildSignals sets the posix_spawn attributes for that (their flags
// included; the caller initialised them and destroys them).
void SetChildSignals(posix_spawnattr_t& attributes);
// The same in a child made by fork, before its exec: async-signal-safe.
void SetChildSignalsAfterFork();
// True when this program's caller had SIGPIPE ignored.
bool SigpipeInheritedIgnored();

// Test hook: the clock that stands for real time in the stuck test (a
// manual clock); nullptr restores the system's steady clock. The caller
// keeps ownership and removes it before destroying it.
void SetStuckCloseRealClock(Clock* clock);

} // namespace q5
