// The input files on Linux.
#include "platform/input_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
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
  if (fd_ < 0) FileError(DosErrorNumber(error, FileOperation::Open, hostPath_), displayName_);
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
    FileError(DosErrorNumber(errno, FileOperation::Read, hostPath_), displayName_);
  }
}

// ---------------------------------------------------------------------------
// A file of a tree.

PinnedFile::PinnedFile(const std::string& hostPath, std::size_t trustedLength,
                       std::string displayName)
    : hostPath_(hostPath), displayName_(std::move(displayName)) {
  trustedLength = std::min(trustedLength, hostPath.size());
  std::string start = hostPath.substr(0, trustedLength);
  int error = 0;
  directory_ = open(start.empty() ? "." : start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) error = errno;
  // Each directory below the start, without following a link.
  std::size_t pos = trustedLength;
  while (error == 0) {
    while (pos < hostPath.size() && hostPath[pos] == '/') ++pos;
    std::size_t slash = hostPath.find('/', pos);
    if (slash == std::string::npos) break;
    std::string component = hostPath.substr(pos, slash - pos);
    int next = openat(directory_, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      error = errno;
    } else {
      close(directory_);
      directory_ = next;
    }
    pos = slash;
  }
  if (error == 0) {
    name_ = hostPath.substr(pos);
    struct stat info;
    fd_ = OpenRegularFile(directory_, name_.c_str(), O_RDONLY | O_NOFOLLOW, info, error);
    if (fd_ >= 0) state_ = StateOf(info);
  }
  if (error != 0) {
    if (directory_ >= 0) close(directory_);
    directory_ = -1;
    FileError(DosErrorNumber(error, FileOperation::Open, hostPath_), displayName_);
  }
}

PinnedFile::~PinnedFile() {
  if (fd_ >= 0) close(fd_);
  if (directory_ >= 0) close(directory_);
}

std::size_t PinnedFile::Read(char* buffer, std::size_t capacity) {
  return ReadBlock(fd_, buffer, capacity, hostPath_, displayName_);
}

std::size_t PinnedFile::ReadAt(char* buffer, std::size_t capacity, std::uint64_t offset) {
  ssize_t n = ReadAllAt(fd_, buffer, capacity, offset);
  if (n < 0) FileError(DosErrorNumber(errno, FileOperation::Read, hostPath_), displayName_);
  return static_cast<std::size_t>(n);
}

}  // namespace nivelo
