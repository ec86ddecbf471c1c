// Directory listings on Linux.
#include "platform/directory_listing.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/dos_errors.h"

namespace nivelo {

// Takes one pass over the directory with readdir, turns each entry into a DirectoryEntry and sorts
// the result at the end. An open failure returns early with an empty list, while a read failure
// only ends the loop, so the entries gathered so far are still sorted and returned.
std::vector<DirectoryEntry> ReadDirectory(const std::string& hostPath, DosError& dosError) {
  std::vector<DirectoryEntry> entries;
  dosError = DosError::None;
  DIR* listing = opendir(hostPath.c_str());
  if (listing == nullptr) {
    dosError = DosErrorFor(errno, FileOperation::Open, hostPath);
    return entries;
  }
  std::string prefix = hostPath.empty() || hostPath.back() == '/' ? hostPath : hostPath + '/';
  for (;;) {
    // readdir returns null both at the end and on failure, and only a changed errno tells them
    // apart, so any value left by earlier calls must be cleared first.
    errno = 0;
    dirent* entry = readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) dosError = DosErrorFor(errno, FileOperation::Read, hostPath);
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry found;
    found.name = name;
    found.isDirectory = entry->d_type == DT_DIR;
    found.isRegular = entry->d_type == DT_REG;
    struct stat info;
    // lstat describes a link itself, so links get neither flag; if it fails, both flags stay
    // false.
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

}  // namespace nivelo
