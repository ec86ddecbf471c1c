// DOS names on the host. The program handles names the DOS way
// (upper-cased, "\" between directories, no case distinction); this maps
// such a name to the host path that it means, asking a file system which
// entries there are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace nivelo {

/// Folds one character so that two names that differ only in letter case
/// fold to the same text.
using NameFold = unsigned char (*)(unsigned char);

/// The directory listings that the lookups given this object have read,
/// kept so that looking up many names in one directory costs one listing
/// rather than one each. For lookups between which nothing creates or
/// renames files, made by one thread at a time; the listings go with the
/// object, each kept for the file system it was read from. Lookups without
/// one read each listing afresh.
class DirectoryListings {
 public:
  DirectoryListings();
  ~DirectoryListings();
  DirectoryListings(const DirectoryListings&) = delete;
  DirectoryListings& operator=(const DirectoryListings&) = delete;

  /// The kept listings (what dos_names.cpp keeps in them).
  struct Kept;

 private:
  friend struct ListingAccess;
  Kept* kept_;  ///< By file system, directory and fold.
};

/// The host path that a DOS name or host path means in `files`. "/" always
/// separates directories. A name holding a "\" is first read as the host
/// reads it, "\" and all: when that names an existing entry, it is the one
/// meant. Only otherwise does "\" separate directories, where the part
/// before it names an existing directory; elsewhere it is an ordinary
/// character. Each component is matched exactly when it exists as written,
/// and otherwise against the directory's entries with `fold` on both sides
/// (bytes above 127 are compared as they are); of several matches the
/// lowest name, byte by byte, is taken. A component that matches nothing is
/// kept as written, so a new file gets the spelling it was given. With
/// `listings`, the directories are matched against the listings kept there,
/// each read once.
std::string HostPathFor(const FileSystem& files, std::string_view name, NameFold fold,
                        DirectoryListings* listings = nullptr);

/// The host path of the entry `name` of the directory `hostDirectory` of
/// `files` ("" for the working directory, else ending in "/"): `name` is one
/// component, every byte of it part of the name, matched as HostPathFor
/// matches a component.
std::string HostPathIn(const FileSystem& files, const std::string& hostDirectory,
                       const std::string& name, NameFold fold);

/// How FileExists tries to open the file.
enum class OpenMode { ReadOnly, ReadWrite };

/// True when `name` (a DOS name or a host path) is an existing regular file
/// of `files` that can be opened in `mode`.
bool FileExists(const FileSystem& files, std::string_view name, OpenMode mode = OpenMode::ReadWrite,
                DirectoryListings* listings = nullptr);

/// True when `name` (a DOS name or a host path) is an existing directory of
/// `files`.
bool DirectoryExists(const FileSystem& files, std::string_view name,
                     DirectoryListings* listings = nullptr);

/// How many directory listings HostPathFor has read so far in this process.
std::uint64_t DirectoryListingsRead();

}  // namespace nivelo
