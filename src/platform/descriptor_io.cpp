// The read and write loops of every descriptor the program uses.
#include "platform/descriptor_io.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace nivelo {

namespace {

// Waits until `fd` is ready for `events`, after a non-blocking descriptor
// had nothing to give or no room to take.
void WaitUntilReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  poll(&ready, 1, -1);
}

// Writes all `size` bytes with `write` (a write at the position, or at an
// offset that grows with what was written).
template <typename WriteOnce>
int WriteEvery(int fd, const char* data, std::size_t size, WriteOnce write) {
  std::uint64_t done = 0;
  while (size > 0) {
    ssize_t n = write(data, size, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        WaitUntilReady(fd, POLLOUT);
        continue;
      }
      return errno;
    }
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
    done += static_cast<std::uint64_t>(n);
  }
  return 0;
}

}  // namespace

ssize_t ReadSome(int fd, void* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t n = read(fd, buffer, capacity);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return -1;
    WaitUntilReady(fd, POLLIN);
  }
}

ssize_t ReadAllAt(int fd, void* buffer, std::size_t capacity, std::uint64_t offset) {
  char* into = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < capacity) {
    ssize_t n = pread(fd, into + done, capacity - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return -1;
      WaitUntilReady(fd, POLLIN);
      continue;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

int WriteAll(int fd, const void* data, std::size_t size) {
  return WriteEvery(
      fd, static_cast<const char*>(data), size,
      [fd](const char* from, std::size_t count, std::uint64_t) { return write(fd, from, count); });
}

int WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  return WriteEvery(fd, static_cast<const char*>(data), size,
                    [fd, offset](const char* from, std::size_t count, std::uint64_t done) {
                      return pwrite(fd, from, count, static_cast<off_t>(offset + done));
                    });
}

}  // namespace nivelo
