// The file system as the lookups of names ask about it: whether an entry is
// there, whether it is a directory or a file that opens, and which names a
// directory holds. Start-up asks these questions of the words it is given;
// the program answers them from the host, a test from a tree held in memory,
// so that no test needs a working directory of its own.
#pragma once

#include <string>
#include <vector>

namespace nivelo {

/// The questions that name lookups ask, by host path. A relative path is
/// read from the file system's working directory.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// True when there is an entry at `hostPath`, of any kind and whatever its
  /// permissions; a final symbolic link counts itself, not where it leads.
  virtual bool HasEntry(const std::string& hostPath) const = 0;

  /// True when `hostPath` is a directory (after following links).
  virtual bool IsDirectory(const std::string& hostPath) const = 0;

  /// True when `hostPath` is a regular file (links followed) that can be
  /// opened, for reading or for reading and writing, without creating it.
  virtual bool CanOpenRegularFile(const std::string& hostPath, bool forWriting) const = 0;

  /// Fills `names` with the names that the directory `hostPath` holds, in
  /// no particular order; false when it cannot be read.
  virtual bool ListNames(const std::string& hostPath, std::vector<std::string>& names) const = 0;

  /// True when there is an entry at `hostPath` that is no directory (nor a
  /// link to one): writing there would replace something. A symbolic link
  /// counts, also one that leads nowhere.
  bool WouldReplace(const std::string& hostPath) const {
    return HasEntry(hostPath) && !IsDirectory(hostPath);
  }
};

/// The host's file system, from the process's working directory.
const FileSystem& HostFileSystem();

}  // namespace nivelo
