// Running a program, mostly the real nivelo binary, as a child process of a
// test: in a directory and a session of its own (so it never meets the
// test's terminal, and a signal reaches all it started), with the default
// signal handling and no core dumps, with given bytes, a file or nothing on
// standard input (or a pipe that stays open until the test waits for it),
// and with standard output and standard error read through pipes (pipes, so
// that a file-size limit on the child never cuts what it prints), or written
// into files where a test wants the limit to reach them. A child can be
// watched, signalled and waited for; one that hangs is killed at a deadline,
// and the test fails.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace nivelo::testing {

/// How long a child may run before it counts as hung and is killed.
constexpr std::chrono::seconds kChildLimit(120);

/// In a child before exec: every signal back to its default action, none
/// blocked, whatever the test runner ignored or blocked; and no core dump
/// from a signal the test sends.
inline void ResetChildSignals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct rlimit noCore {};
  getrlimit(RLIMIT_CORE, &noCore);
  noCore.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &noCore);
}

/// The signals whose default action ends a process, as the kernel here
/// does it: each is sent to a child of its own that leaves it to its default.
inline std::vector<int> SignalsThatEndAProcess() {
  std::vector<int> ending;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    pid_t child = fork();
    if (child == 0) {
      ResetChildSignals();
      raise(sig);
      _exit(0);  // the signal is ignored by default, or cannot be sent
    }
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {  // a stop signal
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      continue;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == sig) ending.push_back(sig);
  }
  return ending;
}

// The signals after which a run must still clean up: every one that ends a
// process by default, but SIGKILL, which nothing can catch; the faults of
// the program itself, which are left to show as they happened; and the
// real-time signals below SIGRTMIN, which the C library keeps for itself.
inline std::vector<int> SignalsARunCleansUpAfter() {
  std::vector<int> signals;
  for (int signal : SignalsThatEndAProcess()) {
    bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
    bool library = signal > SIGSYS && signal < SIGRTMIN;
    if (!fault && !library) signals.push_back(signal);
  }
  return signals;
}

/// How a child is started.
struct ChildOptions {
  std::filesystem::path workDir = ".";  ///< Where it runs.
  std::string input;                    ///< The bytes on standard input (a pipe), then its end.
  std::optional<std::filesystem::path> inputFile;  ///< Or this file as standard input.
  bool closedInput = false;             ///< Or standard input closed.
  /// The pipe of `input` is kept open after it (the child waits for more)
  /// until the test waits for the child's end.
  bool holdInput = false;
  bool separateErrors = false;          ///< Standard error kept apart from standard output.
  /// Standard output and error into the files "stdout" and "stderr" of this
  /// directory rather than pipes, so that a file-size limit applies to them.
  std::optional<std::filesystem::path> captureDir;
  /// Standard output (and standard error, unless separate) a pipe that
  /// nobody reads: its reading end is closed before the child starts, so
  /// that every write there fails as for a reader that has gone.
  bool readerGone = false;
  /// Its environment (NAME=value strings); this process's when not given.
  std::optional<std::vector<std::string>> environment;
};

/// The options of most command-line runs: in `workDir`, with `inputFile` as
/// standard input, standard error kept apart.
inline ChildOptions StreamsApart(const std::filesystem::path& workDir,
                                 const std::filesystem::path& inputFile = "/dev/null") {
  ChildOptions options;
  options.workDir = workDir;
  options.inputFile = inputFile;
  options.separateErrors = true;
  return options;
}

/// The options of the fault tests' runs: in `workDir`, with `input` on
/// standard input, standard error mixed into standard output as a terminal
/// would show them.
inline ChildOptions StreamsTogether(const std::filesystem::path& workDir,
                                    const std::string& input = "") {
  ChildOptions options;
  options.workDir = workDir;
  options.input = input;
  return options;
}

/// How a child ended.
struct ChildEnd {
  int exitCode = -1;      ///< Its exit code, or -1 when a signal ended it.
  int signal = 0;         ///< The signal that ended it, or 0.
  bool timedOut = false;  ///< It had to be killed at the deadline.
  std::string out;        ///< Its standard output, and standard error unless separate.
  std::string err;        ///< Its standard error, when kept separate.
};

/// A running child process.
class Child {
 public:
  /// Starts `argv` (the program is looked up in PATH) as `options` say.
  Child(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    const bool inputPipe = !options.closedInput && !options.inputFile;
    if ((inputPipe && pipe2(in, O_CLOEXEC) != 0) || pipe2(out, O_CLOEXEC) != 0 ||
        (options.separateErrors && pipe2(err, O_CLOEXEC) != 0)) {
      ADD_FAILURE() << "no pipes for the child";
      return;
    }
    if (options.readerGone) {
      close(out[0]);
      out[0] = -1;
    }
    if (inputPipe) {
      // The whole input goes into the pipe before the child starts, so the
      // test never writes into a pipe that the child has left.
      if (options.input.size() > 65536)
        fcntl(in[1], F_SETPIPE_SZ, static_cast<int>(options.input.size()));
      ssize_t written = write(in[1], options.input.data(), options.input.size());
      if (written != static_cast<ssize_t>(options.input.size()))
        ADD_FAILURE() << "the input does not fit into the pipe; give a file instead";
      if (options.holdInput) {
        heldInput_ = in[1];
      } else {
        close(in[1]);
      }
    }
    std::vector<std::string> words = argv;
    std::vector<std::string> env = options.environment.value_or(std::vector<std::string>{});
    std::vector<char*> args = Pointers(words);
    std::vector<char*> envPointers = Pointers(env);
    pid_ = fork();
    if (pid_ == 0) {
      ResetChildSignals();
      setsid();
      if (chdir(options.workDir.c_str()) != 0) _exit(126);
      if (options.closedInput) {
        close(0);
      } else if (options.inputFile) {
        int file = open(options.inputFile->c_str(), O_RDONLY);
        if (file < 0 || dup2(file, 0) < 0) _exit(126);
      } else {
        dup2(in[0], 0);
      }
      if (options.captureDir) {
        const int flags = O_WRONLY | O_CREAT | O_TRUNC;
        int file = open((*options.captureDir / "stdout").c_str(), flags, 0644);
        int errors = options.separateErrors
                         ? open((*options.captureDir / "stderr").c_str(), flags, 0644)
                         : file;
        if (file < 0 || errors < 0 || dup2(file, 1) < 0 || dup2(errors, 2) < 0) _exit(126);
      } else {
        dup2(out[1], 1);
        dup2(options.separateErrors ? err[1] : out[1], 2);
      }
      // Only the three standard streams: descriptors that the test runner
      // left open would count against a limit on open files.
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      if (options.environment) {
        execvpe(args[0], args.data(), envPointers.data());
      } else {
        execvp(args[0], args.data());
      }
      _exit(127);
    }
    captureDir_ = options.captureDir;
    separateErrors_ = options.separateErrors;
    if (inputPipe) close(in[0]);
    close(out[1]);
    outEnd_ = out[0];
    if (options.separateErrors) {
      close(err[1]);
      errEnd_ = err[0];
    }
    if (pid_ < 0) ADD_FAILURE() << "fork failed";
  }

  ~Child() {
    if (pid_ > 0 && !ended_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (outEnd_ >= 0) close(outEnd_);
    if (errEnd_ >= 0) close(errEnd_);
    if (heldInput_ >= 0) close(heldInput_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// The child's process id; not above 0 when it could not be started.
  pid_t Pid() const { return pid_; }

  /// True while the child has not ended.
  bool Running() {
    Pump(0);
    Reap();
    return !ended_;
  }

  /// Sends `signal` to the child's session.
  void Signal(int signal) {
    if (pid_ > 0) kill(-pid_, signal);
  }

  /// Waits for the end, killing the child (and failing the test) after `limit`.
  ChildEnd Wait(std::chrono::seconds limit = kChildLimit) {
    if (heldInput_ >= 0) close(heldInput_);
    heldInput_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running()) {
      if (std::chrono::steady_clock::now() > deadline && !result_.timedOut) {
        result_.timedOut = true;
        ADD_FAILURE() << "the child did not end within " << limit.count() << " s; killed";
        kill(-pid_, SIGKILL);
      }
      Pump(10);
    }
    // What it wrote last; a process it left behind may keep the pipes open,
    // so what is not there yet is not waited for.
    while (Pump(0)) {
    }
    if (captureDir_) {
      result_.out = ReadAll(*captureDir_ / "stdout");
      if (separateErrors_) result_.err = ReadAll(*captureDir_ / "stderr");
    }
    return result_;
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  // Reads what the child has written, waiting up to `waitMs` for it; true
  // when something was read.
  bool Pump(int waitMs) {
    pollfd ends[2] = {{outEnd_, POLLIN, 0}, {errEnd_, POLLIN, 0}};
    if (poll(ends, 2, waitMs) <= 0) return false;  // with both ends closed, just the wait
    bool read = ReadFrom(ends[0], outEnd_, result_.out);
    read = ReadFrom(ends[1], errEnd_, result_.err) || read;
    return read;
  }

  static bool ReadFrom(const pollfd& end, int& fd, std::string& into) {
    if (fd < 0 || end.revents == 0) return false;
    char buffer[65536];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      close(fd);
      fd = -1;
      return false;
    }
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  void Reap() {
    if (ended_ || pid_ <= 0) {
      ended_ = true;
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return;
    ended_ = true;
    if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  }

  static std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::optional<std::filesystem::path> captureDir_;
  bool separateErrors_ = false;
  pid_t pid_ = -1;
  int outEnd_ = -1;
  int errEnd_ = -1;
  int heldInput_ = -1;  // the test's end of a held input pipe
  bool ended_ = false;
  ChildEnd result_;
};

/// Runs `argv` to its end.
inline ChildEnd RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
  Child child(argv, options);
  return child.Wait();
}

}  // namespace nivelo::testing
