// The entries of a directory, as a walk over a tree needs them.
#pragma once

#include <string>
#include <vector>

#include "platform/dos_errors.h"

namespace nivelo {

/// One entry of a directory, as the entry itself is (links are not followed).
struct DirectoryEntry {
  std::string name;          ///< The entry's name, without the directory.
  bool isDirectory = false;  ///< A directory (not a link to one).
  bool isRegular = false;    ///< A regular file (not a link to one).
};

/// The entries of the directory `hostPath`, "." and ".." left out, sorted by
/// name byte by byte. A failure to read it leaves `dosError` at its DOS error
/// (None otherwise) and gives what was read.
std::vector<DirectoryEntry> ReadDirectory(const std::string& hostPath, DosError& dosError);

}  // namespace nivelo
