// Running the real nivelo binary as a child process for the fault and
// hostile command-line tests: in a directory of the test's own, in a session
// of its own, with given bytes on standard input and standard output read
// through a pipe (a pipe, so that a file-size limit on the child never cuts
// what it prints). The child can be waited for or killed in mid-run.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace nivelo::faults {

namespace fs = std::filesystem;

/// The bytes of a file; empty when it does not exist.
inline std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Writes `bytes` to `path`.
inline void PutFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

/// The names in `dir`, sorted.
inline std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// A temporary directory removed with its contents when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "nivelo-faults-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  /// The directory.
  const fs::path& Path() const { return path_; }
  /// A path inside it.
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

/// How a child ended.
struct ChildEnd {
  int exitCode = -1;    ///< Its exit code, or -1 when a signal ended it.
  int signal = 0;       ///< The signal that ended it, or 0.
  bool timedOut = false;  ///< It had to be killed at the deadline.
  std::string out;      ///< Its standard output and standard error.
};

/// A running child process.
class Child {
 public:
  /// Starts `argv` in `workDir` with `input` (a few bytes) on standard input.
  Child(const std::vector<std::string>& argv, const fs::path& workDir, const std::string& input) {
    int inEnds[2], outEnds[2];
    if (pipe(inEnds) != 0) return;
    if (pipe(outEnds) != 0) {
      close(inEnds[0]);
      close(inEnds[1]);
      return;
    }
    // The answer fits in the pipe; its end reads as the end of input.
    ssize_t written = write(inEnds[1], input.data(), input.size());
    (void)written;
    close(inEnds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (chdir(workDir.c_str()) != 0) _exit(126);
      dup2(inEnds[0], 0);
      dup2(outEnds[1], 1);
      dup2(outEnds[1], 2);
      close(inEnds[0]);
      close(outEnds[0]);
      close(outEnds[1]);
      std::vector<char*> args;
      for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(inEnds[0]);
    close(outEnds[1]);
    readEnd_ = outEnds[0];
  }
  ~Child() {
    if (pid_ > 0 && !ended_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (readEnd_ >= 0) close(readEnd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// True while the child has not ended.
  bool Running() {
    Drain(0);
    if (ended_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) Record(status);
    return !ended_;
  }

  /// Sends `signal` to the child's session.
  void Signal(int signal) { kill(-pid_, signal); }

  /// Waits for the end, killing the child after `limit`.
  ChildEnd Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running()) {
      if (std::chrono::steady_clock::now() > deadline) {
        result_.timedOut = true;
        kill(-pid_, SIGKILL);
      }
      Drain(10);
    }
    while (Drain(0)) {
    }
    return result_;
  }

 private:
  // Reads what the child has written; true when something was read.
  bool Drain(int waitMs) {
    if (readEnd_ < 0) return false;
    pollfd p{readEnd_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(readEnd_, buffer, sizeof buffer);
    if (n <= 0) {
      close(readEnd_);
      readEnd_ = -1;
      return false;
    }
    result_.out.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  void Record(int status) {
    ended_ = true;
    if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  }

  pid_t pid_ = -1;
  int readEnd_ = -1;
  bool ended_ = false;
  ChildEnd result_;
};

/// Runs `argv` to its end.
inline ChildEnd RunToEnd(const std::vector<std::string>& argv, const fs::path& workDir,
                         const std::string& input = "") {
  Child child(argv, workDir, input);
  return child.Wait();
}

}  // namespace nivelo::faults
