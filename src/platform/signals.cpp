// The one handler of the signals that end the process.
#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <mutex>

namespace nivelo {

namespace {

// The signals that end a process by default and come from outside, from a
// limit, a timer, or the program's own abort: everything but the faults of
// the program itself and the two that cannot be caught.
constexpr int kFixedEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP,
    SIGABRT,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The clean-ups that the handler runs, in the order they were added.
constexpr int kMaxCleanups = 4;
std::atomic<SignalCleanup> cleanups[kMaxCleanups];

// The ending signals as a set, made once.
const sigset_t& EndingSet() {
  static const sigset_t set = [] {
    sigset_t made;
    sigemptyset(&made);
    for (int signal : EndingSignalNumbers()) sigaddset(&made, signal);
    return made;
  }();
  return set;
}

// True when the kernel sent `signal` for a write of this very process that
// went to a closed pipe or past the file size limit: it comes as if the
// process had sent it to itself.
bool ReportsAFailedWrite(int signal, const siginfo_t* info) {
  return (signal == SIGPIPE || signal == SIGXFSZ) && info != nullptr &&
         info->si_code == SI_USER && info->si_pid == getpid();
}

// Runs the clean-ups, then ends the process with `signal` as it would have
// ended without the handler.
void OnEndingSignal(int signal, siginfo_t* info, void*) {
  if (ReportsAFailedWrite(signal, info)) return;  // the write itself fails
  const int savedErrno = errno;
  for (std::atomic<SignalCleanup>& cleanup : cleanups) {
    if (SignalCleanup run = cleanup.load()) run();
  }
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
  raise(signal);
  // Every signal served ends the process by default, so this is reached
  // only if someone set it back to being ignored in between.
  errno = savedErrno;
}

}  // namespace

std::vector<int> EndingSignalNumbers() {
  std::vector<int> signals(std::begin(kFixedEndingSignals), std::end(kFixedEndingSignals));
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

void HandleEndingSignals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = OnEndingSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    // One ending signal at a time in a thread: a second one waits until
    // the first has ended the process.
    action.sa_mask = EndingSet();
    for (int signal : EndingSignalNumbers()) {
      struct sigaction previous {};
      if (sigaction(signal, nullptr, &previous) != 0) continue;
      if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
      sigaction(signal, &action, nullptr);
    }
  });
}

void CleanUpOnEndingSignal(SignalCleanup cleanup) {
  static std::mutex adding;
  {
    std::lock_guard<std::mutex> guard(adding);
    bool known = false;
    for (std::atomic<SignalCleanup>& slot : cleanups) {
      if (slot.load() == cleanup) known = true;
    }
    for (std::atomic<SignalCleanup>& slot : cleanups) {
      if (known) break;
      if (slot.load() == nullptr) {
        slot.store(cleanup);
        known = true;
      }
    }
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  static_assert(sizeof(sigset_t) <= sizeof saved_, "room for a signal mask");
  pthread_sigmask(SIG_BLOCK, &EndingSet(), reinterpret_cast<sigset_t*>(saved_));
}

EndingSignalsHeld::~EndingSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

}  // namespace nivelo
