// The file tests, links and directory listings on Linux.
#include "platform/file_queries.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/paths.h"

namespace nivelo {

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
  int flags = (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = open(hostPath.c_str(), flags);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool EntryExists(const std::string& hostPath) {
  struct stat info;
  if (hostPath.empty() || lstat(hostPath.c_str(), &info) != 0) return false;
  return !(stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

std::string FollowFinalLink(const std::string& hostPath) {
  constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup
  std::string path = hostPath;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat info;
    if (path.empty() || lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) break;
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
      path = slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
  }
  return path;
}

std::vector<DirectoryEntry> ReadDirectory(const std::string& hostPath, int& dosError) {
  std::vector<DirectoryEntry> entries;
  dosError = 0;
  DIR* listing = opendir(hostPath.c_str());
  if (listing == nullptr) {
    dosError = DosErrorNumber(errno, FileOperation::Open, hostPath);
    return entries;
  }
  std::string prefix = hostPath.empty() || hostPath.back() == '/' ? hostPath : hostPath + '/';
  for (;;) {
    errno = 0;
    dirent* entry = readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) dosError = DosErrorNumber(errno, FileOperation::Read, hostPath);
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry found;
    found.name = name;
    found.isDirectory = entry->d_type == DT_DIR;
    found.isRegular = entry->d_type == DT_REG;
    struct stat info;
    if (entry->d_type == DT_UNKNOWN && lstat((prefix + name).c_str(), &info) == 0) {
      // Some file systems do not say; ask the entry itself.
      found.isDirectory = S_ISDIR(info.st_mode);
      found.isRegular = S_ISREG(info.st_mode);
    }
    entries.push_back(std::move(found));
  }
  closedir(listing);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

bool FileIdentity(const std::string& hostPath, std::uint64_t& device, std::uint64_t& inode,
                  std::uint64_t* links) {
  struct stat info;
  if (hostPath.empty() || stat(hostPath.c_str(), &info) != 0) return false;
  device = static_cast<std::uint64_t>(info.st_dev);
  inode = static_cast<std::uint64_t>(info.st_ino);
  if (links != nullptr) *links = static_cast<std::uint64_t>(info.st_nlink);
  return true;
}

}  // namespace nivelo
