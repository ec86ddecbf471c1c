// What a file was when it was opened, and the open that never waits on
// anything but a regular file.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace nivelo {

/// What a file was when it was opened: which file it is and when it last
/// changed. Two states are equal when nobody has written to the file, or put
/// another file in its place, in between.
struct FileState {
  std::uint64_t device = 0;   ///< The file system.
  std::uint64_t inode = 0;    ///< The file in it.
  std::int64_t size = 0;      ///< Its length in bytes.
  std::int64_t changed = 0;   ///< Its status change time, in nanoseconds.
  std::int64_t modified = 0;  ///< Its modification time, in nanoseconds.
  std::uint64_t links = 0;    ///< How many names it has (not compared).
  /// True for the same file with the same contents and times.
  bool operator==(const FileState& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           changed == other.changed && modified == other.modified;
  }
  bool operator!=(const FileState& other) const { return !(*this == other); }
};

/// The state of the file that `info` describes.
FileState StateOf(const struct stat& info);

/// The error that opening something of mode `mode` as a file gives: none for
/// a regular file, EISDIR for a directory, EACCES for anything else.
int NotAFileError(mode_t mode);

/// Opens `name` in `directory` (a descriptor, or AT_FDCWD) with `flags`
/// (O_NOFOLLOW among them or not) for reading a regular file without ever
/// blocking on it: the entry is checked, opened without waiting, and the
/// open file checked again, as the entry may have been swapped in between.
/// Returns the descriptor with `info` of the open file, or -1 with `error`.
int OpenRegularFile(int directory, const char* name, int flags, struct stat& info, int& error);

}  // namespace nivelo
