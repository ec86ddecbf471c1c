// The host's answers to the questions of name lookups.
#include "platform/file_system.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/file_queries.h"

namespace nivelo {

namespace {

// The file system of the host: each question is one system call or two.
class HostFiles final : public FileSystem {
 public:
  bool HasEntry(const std::string& hostPath) const override {
    struct stat info;
    return lstat(hostPath.c_str(), &info) == 0;
  }

  bool IsDirectory(const std::string& hostPath) const override {
    return nivelo::IsDirectory(hostPath);
  }

  bool CanOpenRegularFile(const std::string& hostPath, bool forWriting) const override {
    return nivelo::CanOpenRegularFile(hostPath, forWriting);
  }

  bool ListNames(const std::string& hostPath, std::vector<std::string>& names) const override {
    DIR* entries = opendir(hostPath.c_str());
    if (entries == nullptr) return false;
    while (dirent* entry = readdir(entries)) names.emplace_back(entry->d_name);
    closedir(entries);
    return true;
  }
};

}  // namespace

const FileSystem& HostFileSystem() {
  static const HostFiles host;
  return host;
}

}  // namespace nivelo
