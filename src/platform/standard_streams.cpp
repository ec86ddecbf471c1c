// Standard output, error and input through their file descriptors,
// unbuffered: the answer to the question is one byte, and no more is taken
// from the input, which may be shared with whatever runs next. The engine
// collects its output in large blocks itself, so writing each block at once
// costs nothing.
#include "platform/standard_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "base/program_stop.h"
#include "platform/descriptor_io.h"
#include "platform/dos_errors.h"

namespace nivelo {

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool StandardInputIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

bool OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, which is `fd`, as the ones below it
    // are open by now.
    int opened = open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened < 0) return false;
    if (opened != fd) {
      int moved = dup2(opened, fd);
      close(opened);
      if (moved != fd) return false;
    }
  }
  return true;
}

// Stops the run for a failed write on `stream`: without a word when the
// reader has gone, as nowhere is left to say it and nobody to read it.
[[noreturn]] void StreamWriteFailed(std::string_view stream) {
  if (errno == EPIPE) throw ProgramStop{"", kReaderGoneExit};
  FileError(DosError::WriteFailure, stream);
}

void EndAsReaderGone() {
  signal(SIGPIPE, SIG_DFL);
  sigset_t closedPipe;
  sigemptyset(&closedPipe);
  sigaddset(&closedPipe, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &closedPipe, nullptr);
  raise(SIGPIPE);
  _exit(kReaderGoneExit);
}

void StandardOutput::Write(const char* data, std::size_t size) {
  if (!WriteStandardOutput(std::string_view(data, size))) StreamWriteFailed("standard output");
}

void StandardError::Write(const char* data, std::size_t size) {
  if (!WriteStandardError(std::string_view(data, size))) StreamWriteFailed("standard error");
}

std::size_t StandardInput::Read(char* buffer, std::size_t capacity) {
  ssize_t n = ReadSome(STDIN_FILENO, buffer, capacity);
  if (n < 0) FileError(DosErrorFor(errno, FileOperation::Read, ""), "standard input");
  return static_cast<std::size_t>(n);
}

bool WriteStandardOutput(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text.data(), text.size()) == 0;
}

bool WriteStandardError(std::string_view text) {
  return WriteAll(STDERR_FILENO, text.data(), text.size()) == 0;
}

int ReadStandardInputByte() {
  unsigned char byte;
  // No input at all (a closed descriptor) reads as its end.
  return ReadSome(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
}

}  // namespace nivelo
