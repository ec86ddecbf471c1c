// The signals that end the process. One handler serves them all: it runs the
// clean-ups that parts of the program have asked for (removing temporary
// files, putting the terminal back), then lets the signal end the process as
// it would have, so that whoever waits for the process sees it end by that
// very signal.
//
// Served is every signal whose default action ends the process: those that
// come from the terminal or from another process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1 ...), the limits (SIGXCPU, SIGXFSZ), the timers, SIGPIPE,
// SIGABRT, SIGSYS, SIGTRAP and the real-time signals. Left alone are SIGKILL
// and SIGSTOP, which no process can catch, and SIGSEGV, SIGBUS, SIGFPE and
// SIGILL: they report a fault of the program itself, whose state cannot be
// trusted at that moment, and a core dump or a sanitizer should see the
// fault as it happened.
//
// SIGPIPE and SIGXFSZ are also how the kernel tells a process that its
// write went to a closed pipe or past the file size limit. Those are let
// pass, so that the write fails (EPIPE, EFBIG) and the run reports a failed
// write; the same signals sent by another process end the run like any
// other.
#pragma once

#include <vector>

namespace nivelo {

/// Something to do before a signal ends the process. It runs inside the
/// signal handler, so it may only do what is safe there.
using SignalCleanup = void (*)();

/// Installs the handler, once for the process, for each ending signal that
/// is not ignored: a signal that the process was started with ignored stays
/// ignored. The program does so at its start, before it opens anything;
/// until then an ending signal ends the process without the clean-ups.
void HandleEndingSignals();

/// Adds `cleanup` to what the handler does (once, however often it is
/// added).
void CleanUpOnEndingSignal(SignalCleanup cleanup);

/// The signals that the handler serves.
std::vector<int> EndingSignalNumbers();

/// While an object of this class lives, the ending signals wait in the
/// thread that made it, and are delivered when it goes.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  alignas(8) unsigned char saved_[128];  ///< The thread's signal mask before.
};

}  // namespace nivelo
