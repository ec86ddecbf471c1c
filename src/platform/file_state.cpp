// File states and the open of regular files.
#include "platform/file_state.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace nivelo {

FileState StateOf(const struct stat& info) {
  FileState state;
  state.device = static_cast<std::uint64_t>(info.st_dev);
  state.inode = static_cast<std::uint64_t>(info.st_ino);
  state.size = static_cast<std::int64_t>(info.st_size);
  state.changed =
      static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  state.modified =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  state.links = static_cast<std::uint64_t>(info.st_nlink);
  return state;
}

int NotAFileError(mode_t mode) {
  return S_ISREG(mode) ? 0 : S_ISDIR(mode) ? EISDIR : EACCES;
}

// Opens `name` in `directory` for reading without ever blocking on it (a
// FIFO with no writer would): first the entry is checked, then it is opened
// without waiting, then the open file is checked again, as the entry may
// have been swapped in between. Returns the descriptor, or -1 with `error`.
int OpenRegularFile(int directory, const char* name, int flags, struct stat& info, int& error) {
  if (fstatat(directory, name, &info, flags & O_NOFOLLOW ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    error = errno;
    return -1;
  }
  if ((error = NotAFileError(info.st_mode)) != 0) return -1;
  int fd = openat(directory, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = errno == ELOOP && (flags & O_NOFOLLOW) ? EACCES : errno;
    return -1;
  }
  error = fstat(fd, &info) != 0 ? errno : NotAFileError(info.st_mode);
  if (error != 0) {
    close(fd);
    return -1;
  }
  // Regular files never block; reads go on as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Reads up to `capacity` bytes at `offset`, fewer only at the end; -1 with

}  // namespace nivelo
