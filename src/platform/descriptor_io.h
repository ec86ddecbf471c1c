// Reading and writing file descriptors: the loops that go on after a signal
// interrupts a call, and wait when someone left a descriptor non-blocking.
// Each call here is safe in a signal handler.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace nivelo {

/// Reads what is there, up to `capacity` bytes, from `fd`: the count, 0 at
/// the end, or -1 with errno when the read failed.
ssize_t ReadSome(int fd, void* buffer, std::size_t capacity);

/// Reads up to `capacity` bytes of `fd` from `offset` on, fewer only at the
/// end, without moving the descriptor's position: the count, or -1 with
/// errno.
ssize_t ReadAllAt(int fd, void* buffer, std::size_t capacity, std::uint64_t offset);

/// Writes all `size` bytes on `fd`: 0, or the error that stopped it (ENOSPC
/// when a write took nothing).
int WriteAll(int fd, const void* data, std::size_t size);

/// Writes all `size` bytes into `fd` from `offset` on, without moving the
/// descriptor's position: 0, or the error that stopped it.
int WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset);

}  // namespace nivelo
