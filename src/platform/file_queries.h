// Questions about the entries of the file system: is this a directory, a
// file that can be opened, where does a link lead, which file is this.
#pragma once

#include <cstdint>
#include <string>

namespace nivelo {

/// True when `hostPath` is a directory (after following links).
bool IsDirectory(const std::string& hostPath);

/// True when `hostPath` is a regular file (links followed), readable or not.
bool IsRegularFile(const std::string& hostPath);

/// True when `hostPath` is a regular file that can be opened, for reading or
/// for reading and writing, without creating it.
bool CanOpenRegularFile(const std::string& hostPath, bool forWriting);

/// The path that `hostPath` leads to when its last component is a symbolic
/// link, followed link by link to the end, also when the end does not
/// exist (yet); `hostPath` itself when it is no link. A relative link is
/// read from the directory that holds it. After 40 links the last one is
/// returned, a link still.
std::string FollowFinalLink(const std::string& hostPath);

/// Which file `hostPath` is, links followed: two paths of the same file give
/// the same identity; `links`, when given, receives how many names it has,
/// and `size` its size in bytes. False when it cannot be found.
bool FileIdentity(const std::string& hostPath, std::uint64_t& device, std::uint64_t& inode,
                  std::uint64_t* links = nullptr, std::uint64_t* size = nullptr);

}  // namespace nivelo
