// Standard output and input through their file descriptors, unbuffered: the
// answer to the question is one byte, and no more is taken from the input,
// which may be shared with whatever runs next.
#include "platform/standard_streams.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "platform/files.h"

namespace nivelo {

StandardOutput::StandardOutput() {
  signal(SIGPIPE, SIG_IGN);
}

void StandardOutput::Write(const char* data, std::size_t size) {
  if (!WriteStandardOutput(std::string_view(data, size))) FileError(101, "standard output");
}

bool WriteStandardOutput(std::string_view text) {
  const char* data = text.data();
  std::size_t size = text.size();
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Someone left the stream non-blocking: wait until it takes more.
        pollfd ready{STDOUT_FILENO, POLLOUT, 0};
        poll(&ready, 1, -1);
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int ReadStandardInputByte() {
  unsigned char byte;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      poll(&ready, 1, -1);
      continue;
    }
    return -1;
  }
}

}  // namespace nivelo
