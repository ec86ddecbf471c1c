// The file tests and links on Linux.
#include "platform/file_queries.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/paths.h"

namespace nivelo {

// Answers each question about a path with fresh system calls and keeps nothing between them, so an
// answer can be outdated by the time the caller acts on it. The tests and FileIdentity use stat,
// which looks through links, while FollowFinalLink needs lstat and readlink to see the links
// themselves.
bool IsDirectory(const std::string& hostPath) {
  struct stat info;
  return !hostPath.empty() && stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& hostPath) {
  struct stat info;
  return !hostPath.empty() && stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool CanOpenRegularFile(const std::string& hostPath, bool forWriting) {
  struct stat info;
  if (hostPath.empty() || stat(hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  // O_NONBLOCK keeps the open from waiting if a FIFO has taken the file's place since the stat.
  int flags = (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = open(hostPath.c_str(), flags);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string FollowFinalLink(const std::string& hostPath) {
  constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup
  std::string path = hostPath;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat info;
    if (path.empty() || lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    // Links under /proc can report a size of 0, hence the fallback to PATH_MAX.
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) break;
    // readlink cuts off a target that does not fit without reporting an error, so only a count
    // below the buffer size proves it whole.
    if (static_cast<std::size_t>(n) == target.size()) {
      // Changed while being read: read it again, with room to spare.
      target.assign(PATH_MAX, '\0');
      n = readlink(path.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<std::size_t>(n) == target.size()) break;
    }
    target.resize(static_cast<std::size_t>(n));
    if (target.front() == '/') {
      path = target;
    } else {
      std::size_t slash = path.find_last_of('/');
      // A link "a/b" to "c" leads to "a/c"; a link "b" without a slash leads to just "c".
      path = slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
  }
  return path;
}

bool FileIdentity(const std::string& hostPath, std::uint64_t& device, std::uint64_t& inode,
                  std::uint64_t* links, std::uint64_t* size) {
  struct stat info;
  // On failure the output arguments keep their earlier values.
  if (hostPath.empty() || stat(hostPath.c_str(), &info) != 0) return false;
  device = static_cast<std::uint64_t>(info.st_dev);
  inode = static_cast<std::uint64_t>(info.st_ino);
  if (links != nullptr) *links = static_cast<std::uint64_t>(info.st_nlink);
  if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

}  // namespace nivelo
