// Running the real nivelo binary from a test: a child process in a scratch
// directory, detached from any terminal, with its streams captured.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace nivelo::testing {

namespace fs = std::filesystem;  ///< Short for the file-system library.

/// The bytes of a file; empty when it does not exist.
inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // Whole blocks, not one character at a time: large trees are read too.
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// Writes `bytes` to `path`, creating its directories.
inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

/// The lines of a file, one word each.
inline std::vector<std::string> ReadWords(const fs::path& path) {
  std::vector<std::string> words;
  std::string bytes = ReadBytes(path);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    words.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

/// Every occurrence of `from` in `text` replaced by `to`.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

/// Every regular file under `root`, by relative path, with its bytes.
inline std::map<std::string, std::string> FileTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      tree[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
    }
  }
  return tree;
}

/// What one run of a child process gave.
struct Outcome {
  int exitCode = -1;  ///< The exit code, or 128 + the signal.
  std::string out;    ///< Its standard output.
  std::string err;    ///< Its standard error.
};

/// Runs `argv` in `workDir` as a session of its own (so it never meets our
/// terminal), with `stdinPath` on standard input. Gives up after two minutes.
inline Outcome RunChild(const std::vector<std::string>& argv, const fs::path& workDir,
                        const fs::path& stdinPath, const fs::path& captureDir) {
  fs::path outPath = captureDir / "stdout", errPath = captureDir / "stderr";
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(workDir.c_str()) != 0) _exit(126);
    int in = open(stdinPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  Outcome outcome;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "timed out: " << argv[0];
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = ReadBytes(outPath);
  outcome.err = ReadBytes(errPath);
  return outcome;
}

}  // namespace nivelo::testing
