// The input files on Linux.
#include "platform/input_files.h"

#include <errno.h>
#include <fcntl.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/descriptor_io.h"
#include "platform/dos_errors.h"

namespace nivelo {

namespace {

// Reads the next block of up to `capacity` bytes of `fd`; 0 at the end. A
// failed read stops the run.
std::size_t ReadBlock(int fd, char* buffer, std::size_t capacity, const std::string& hostPath,
                      const std::string& displayName) {
  ssize_t n = ReadSome(fd, buffer, capacity);
  if (n < 0) FileError(DosErrorFor(errno, FileOperation::Read, hostPath), displayName);
  return static_cast<std::size_t>(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// The input file.

InputFile::InputFile(std::string hostPath, std::string displayName)
    : hostPath_(std::move(hostPath)), displayName_(std::move(displayName)) {
  struct stat info;
  int error = 0;
  fd_ = OpenRegularFile(AT_FDCWD, hostPath_.c_str(), O_RDONLY, info, error);
  if (fd_ < 0) FileError(DosErrorFor(error, FileOperation::Open, hostPath_), displayName_);
  state_ = StateOf(info);
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity) {
  return ReadBlock(fd_, buffer, capacity, hostPath_, displayName_);
}

void InputFile::Close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && close(fd) != 0 && errno != EINTR) {
    FileError(DosErrorFor(errno, FileOperation::Read, hostPath_), displayName_);
  }
}

// ---------------------------------------------------------------------------
// A file of a tree.

namespace {

// Where the name of the file `hostPath` starts: after the last "/", or
// after the first `trustedLength` characters when that "/" is among them.
std::size_t NameStart(const std::string& hostPath, std::size_t trustedLength) {
  trustedLength = std::min(trustedLength, hostPath.size());
  const std::size_t lastSlash = hostPath.find_last_of('/');
  return lastSlash == std::string::npos || lastSlash < trustedLength ? trustedLength
                                                                     : lastSlash + 1;
}

// Opens the directory `below` (one or more components, "/" between them)
// in `directory` without following a symbolic link anywhere in it: in one
// step where the system can, else component by component. Returns the
// descriptor, or -1 with `error`.
int OpenDirectoryBelow(int directory, const std::string& below, int& error) {
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
  struct open_how how = {};
  how.flags = kFlags;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = syscall(SYS_openat2, directory, below.c_str(), &how, sizeof how);
  if (fd >= 0) return static_cast<int>(fd);
  // A link on the way reads as one met without following it.
  if (errno == ELOOP) {
    error = ENOTDIR;
    return -1;
  }
  if (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG) {
    error = errno;
    return -1;
  }
#endif
  int current = directory;
  for (std::size_t pos = 0;;) {
    while (pos < below.size() && below[pos] == '/') ++pos;
    if (pos == below.size()) break;
    std::size_t slash = below.find('/', pos);
    if (slash == std::string::npos) slash = below.size();
    const std::string component = below.substr(pos, slash - pos);
    const int next = openat(current, component.c_str(), kFlags);
    if (current != directory) close(current);
    if (next < 0) {
      error = errno;
      return -1;
    }
    current = next;
    pos = slash;
  }
  if (current == directory) {
    // Nothing below: the directory itself, as a descriptor of its own.
    current = openat(directory, ".", kFlags);
    if (current < 0) error = errno;
  }
  return current;
}

}  // namespace

DirectoryHold::~DirectoryHold() {
  if (fd_ >= 0 && fd_ != startFd_) close(fd_);
  if (startFd_ >= 0) close(startFd_);
}

void DirectoryHold::Keep(int& slot, int fd) {
  if (slot >= 0) close(slot);
  slot = fd;
}

bool DirectoryHold::Holds(const std::string& hostPath, std::size_t trustedLength) const {
  return fd_ >= 0 && pathStart_ == std::min(trustedLength, hostPath.size()) &&
         path_.size() == NameStart(hostPath, trustedLength) &&
         hostPath.compare(0, path_.size(), path_) == 0;
}

PinnedFile::PinnedFile(const std::string& hostPath, std::size_t trustedLength,
                       std::string displayName, DirectoryHold* hold)
    : hostPath_(hostPath), displayName_(std::move(displayName)) {
  // The path is the start (looked up as usual), the directories below it,
  // and the name.
  const std::size_t nameStart = NameStart(hostPath, trustedLength);
  trustedLength = std::min(trustedLength, hostPath.size());
  int error = 0;
  if (hold != nullptr && hold->Holds(hostPath, trustedLength)) {
    directory_ = hold->fd_;
    ownsDirectory_ = false;
  } else {
    const std::string start = hostPath.substr(0, trustedLength);
    // The start: the one held when it is this file's too.
    int startFd = -1;
    bool startHeld = hold != nullptr && hold->startFd_ >= 0 && hold->start_ == start;
    if (startHeld) {
      startFd = hold->startFd_;
    } else {
      startFd = open(start.empty() ? "." : start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (startFd < 0) error = errno;
    }
    // Each directory below the start, without following a link.
    // (A "/" that begins it would make it a path from the root.)
    const std::size_t belowStart =
        std::min(hostPath.find_first_not_of('/', trustedLength), nameStart);
    const std::string below = hostPath.substr(belowStart, nameStart - belowStart);
    const bool inStart = below.empty();
    if (error == 0) {
      directory_ = inStart ? startFd : OpenDirectoryBelow(startFd, below, error);
    }
    if (hold != nullptr && startFd >= 0) {
      // Both kept for the next file, in place of those held so far.
      if (hold->fd_ >= 0 && hold->fd_ != hold->startFd_) close(hold->fd_);
      hold->fd_ = -1;
      if (!startHeld) {
        DirectoryHold::Keep(hold->startFd_, startFd);
        hold->start_ = start;
      }
      if (directory_ >= 0) {
        hold->fd_ = directory_;
        hold->path_.assign(hostPath, 0, nameStart);
        hold->pathStart_ = trustedLength;
      }
      ownsDirectory_ = false;
    } else if (startFd >= 0 && directory_ != startFd) {
      close(startFd);
    }
  }
  if (error == 0) {
    name_ = hostPath.substr(nameStart);
    struct stat info;
    fd_ = OpenRegularFile(directory_, name_.c_str(), O_RDONLY | O_NOFOLLOW, info, error);
    if (fd_ >= 0) state_ = StateOf(info);
  }
  if (error != 0) {
    if (directory_ >= 0 && ownsDirectory_) close(directory_);
    directory_ = -1;
    FileError(DosErrorFor(error, FileOperation::Open, hostPath_), displayName_);
  }
}

PinnedFile::~PinnedFile() {
  if (fd_ >= 0) close(fd_);
  if (directory_ >= 0 && ownsDirectory_) close(directory_);
}

std::size_t PinnedFile::Read(char* buffer, std::size_t capacity) {
  return ReadBlock(fd_, buffer, capacity, hostPath_, displayName_);
}

std::size_t PinnedFile::ReadAt(char* buffer, std::size_t capacity, std::uint64_t offset) {
  ssize_t n = ReadAllAt(fd_, buffer, capacity, offset);
  if (n < 0) FileError(DosErrorFor(errno, FileOperation::Read, hostPath_), displayName_);
  return static_cast<std::size_t>(n);
}

}  // namespace nivelo
