// A file system held in memory, for tests of the code that looks names up:
// a tree of directories and files with a working directory of its own, so
// that a test can give relative words without changing the process's
// directory. Paths are read as the host reads them: "/" between names, "."
// and "..", a name on the way that is no directory ends the path, and a
// final "/" asks for a directory. There are no links.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace nivelo::testing {

/// The permissions of a file or directory in memory.
struct MemoryAccess {
  bool readable = true;  ///< A file opens for reading; a directory lists.
  bool writable = true;  ///< A file opens for writing.
};

/// A tree of directories and files in memory; the root and the working
/// directory exist from the start.
class MemoryFileSystem : public FileSystem {
 public:
  /// The permissions of a file or directory.
  using Access = MemoryAccess;

  /// An empty tree whose working directory is `workingDirectory` (absolute).
  explicit MemoryFileSystem(std::string workingDirectory = "/work")
      : workingDirectory_(std::move(workingDirectory)) {
    entries_["/"] = {true, {}};
    AddDirectory(workingDirectory_);
  }

  /// The working directory, absolute.
  const std::string& WorkingDirectory() const { return workingDirectory_; }

  /// Adds the file `path` (relative to the working directory, or absolute)
  /// and the directories above it.
  void AddFile(std::string_view path, Access access = {}) {
    std::string key = Key(path);
    AddDirectoriesAbove(key);
    entries_[key] = {false, access};
  }

  /// Adds the directory `path` (or gives it `access`) and the directories
  /// above it.
  void AddDirectory(std::string_view path, Access access = {}) {
    std::string key = Key(path);
    AddDirectoriesAbove(key);
    entries_[key] = {true, access};
  }

  /// How many times a directory was listed.
  int Listings() const { return listings_; }

  bool HasEntry(const std::string& hostPath) const override { return Find(hostPath) != nullptr; }

  bool IsDirectory(const std::string& hostPath) const override {
    const Entry* entry = Find(hostPath);
    return entry != nullptr && entry->directory;
  }

  bool CanOpenRegularFile(const std::string& hostPath, bool forWriting) const override {
    const Entry* entry = Find(hostPath);
    return entry != nullptr && !entry->directory && entry->access.readable &&
           (!forWriting || entry->access.writable);
  }

  bool ListNames(const std::string& hostPath, std::vector<std::string>& names) const override {
    std::optional<std::string> key = Resolve(hostPath);
    if (!key) return false;
    auto found = entries_.find(*key);
    if (found == entries_.end() || !found->second.directory || !found->second.access.readable) {
      return false;
    }
    ++listings_;
    names.push_back(".");
    names.push_back("..");
    const std::string prefix = *key == "/" ? "/" : *key + "/";
    for (auto it = entries_.upper_bound(prefix);
         it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      std::string rest = it->first.substr(prefix.size());
      if (rest.find('/') == std::string::npos) names.push_back(rest);
    }
    return true;
  }

 private:
  // One directory or file.
  struct Entry {
    bool directory = false;  // a directory, else a file
    Access access;           // what may be done with it
  };

  // The absolute key of `path`, which a test names: "." and ".." worked out
  // by text alone.
  std::string Key(std::string_view path) const {
    std::vector<std::string> names =
        Split(path.empty() || path.front() != '/' ? workingDirectory_ + "/" + std::string(path)
                                                  : std::string(path));
    std::vector<std::string> kept;
    for (const std::string& name : names) {
      if (name == "..") {
        if (!kept.empty()) kept.pop_back();
      } else if (name != ".") {
        kept.push_back(name);
      }
    }
    return Join(kept);
  }

  // The key that `hostPath` reaches, as the host would reach it: every name
  // before the last must be a directory, and so must the last when the path
  // ends in "/"; nothing when the path leads nowhere.
  std::optional<std::string> Resolve(const std::string& hostPath) const {
    if (hostPath.empty()) return std::nullopt;
    std::vector<std::string> at =
        Split(hostPath.front() == '/' ? std::string("/") : workingDirectory_);
    std::vector<std::string> names = Split(hostPath);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Going on from `at` needs it to be a directory.
      auto here = entries_.find(Join(at));
      if (here == entries_.end() || !here->second.directory) return std::nullopt;
      if (names[i] == "..") {
        if (!at.empty()) at.pop_back();
      } else if (names[i] != ".") {
        at.push_back(names[i]);
      }
    }
    std::string key = Join(at);
    if (hostPath.back() == '/' || names.empty()) {
      auto last = entries_.find(key);
      if (last == entries_.end() || !last->second.directory) return std::nullopt;
    }
    return key;
  }

  // The entry that `hostPath` names; null when there is none.
  const Entry* Find(const std::string& hostPath) const {
    std::optional<std::string> key = Resolve(hostPath);
    if (!key) return nullptr;
    auto found = entries_.find(*key);
    return found == entries_.end() ? nullptr : &found->second;
  }

  // The names of `path` between its "/", empty ones left out.
  static std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      if (end > start) names.push_back(path.substr(start, end - start));
      start = end + 1;
    }
    return names;
  }

  // The key of the names `names` below the root.
  static std::string Join(const std::vector<std::string>& names) {
    std::string key;
    for (const std::string& name : names) key += "/" + name;
    return key.empty() ? "/" : key;
  }

  // Adds the directories above the entry `key` that are not there yet.
  void AddDirectoriesAbove(const std::string& key) {
    for (std::string parent = Parent(key); entries_.count(parent) == 0; parent = Parent(parent)) {
      entries_[parent] = {true, {}};
    }
  }

  // The key of the directory that holds the entry `key`.
  static std::string Parent(const std::string& key) {
    std::size_t slash = key.find_last_of('/');
    return slash == 0 ? "/" : key.substr(0, slash);
  }

  std::string workingDirectory_;          // absolute
  std::map<std::string, Entry> entries_;  // by absolute key
  mutable int listings_ = 0;              // directories listed so far
};

}  // namespace nivelo::testing
