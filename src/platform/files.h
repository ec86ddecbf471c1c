// Files and names on the host. The program handles names the DOS way
// (upper-cased, "\" between directories, no case distinction); this layer
// maps such a name to the host path that it means, tests files, and gives the
// program its input and output files as block streams. A failed file
// operation stops the run with the DOS error number of the failure as the
// exit code and one line that names the file and the number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"

namespace nivelo {

/// Folds one character so that two names that differ only in letter case
/// fold to the same text.
using NameFold = unsigned char (*)(unsigned char);

/// The host path that a DOS name or host path means. "/" always separates
/// directories; "\" does so when the part before it names an existing
/// directory, and is an ordinary character otherwise. Each component is
/// matched exactly when it exists as written, and otherwise against the
/// directory's entries with `fold` on both sides (bytes above 127 are
/// compared as they are); of several matches the lowest name, byte by byte,
/// is taken. A component that matches nothing is kept as written, so a new
/// file gets the spelling it was given.
std::string HostPathFor(std::string_view name, NameFold fold);

/// While an object of this class lives, HostPathFor reads each directory's
/// listing once and keeps it, so that looking up many names in one
/// directory costs one listing rather than one each. For lookups between
/// which nothing creates or renames files; the listings go with the last
/// object.
class CachedListings {
 public:
  CachedListings();
  ~CachedListings();
  CachedListings(const CachedListings&) = delete;
  CachedListings& operator=(const CachedListings&) = delete;
};

/// How many directory listings HostPathFor has read so far in this process.
std::uint64_t DirectoryListingsRead();

/// True when `hostPath` is a directory (after following links).
bool IsDirectory(const std::string& hostPath);

/// True when `hostPath` is a regular file that can be opened, for reading or
/// for reading and writing, without creating it.
bool CanOpenRegularFile(const std::string& hostPath, bool forWriting);

/// True when the directory entry `hostPath` exists, whatever its
/// permissions, and is not a directory (nor a link to one): writing there
/// would replace something. A symbolic link counts, also one that leads
/// nowhere.
bool EntryExists(const std::string& hostPath);

/// The path that `hostPath` leads to when its last component is a symbolic
/// link, followed link by link to the end, also when the end does not
/// exist (yet); `hostPath` itself when it is no link. A relative link is
/// read from the directory that holds it. After 40 links the last one is
/// returned, a link still.
std::string FollowFinalLink(const std::string& hostPath);

/// One entry of a directory, as the entry itself is (links are not followed).
struct DirectoryEntry {
  std::string name;          ///< The entry's name, without the directory.
  bool isDirectory = false;  ///< A directory (not a link to one).
  bool isRegular = false;    ///< A regular file (not a link to one).
};

/// The entries of the directory `hostPath`, "." and ".." left out, sorted by
/// name byte by byte. A failure to read it leaves `dosError` at its DOS error
/// number (0 otherwise) and gives what was read.
std::vector<DirectoryEntry> ReadDirectory(const std::string& hostPath, int& dosError);

/// Which file `hostPath` is, links followed: two paths of the same file give
/// the same identity. False when it cannot be found.
bool FileIdentity(const std::string& hostPath, std::uint64_t& device, std::uint64_t& inode);

/// What was being done when a file operation failed.
enum class FileOperation { Open, Create, Read, Write, Close };

/// The DOS error number for the host error `error` of `operation` on
/// `hostPath`: 2 file not found, 3 path not found, 4 too many open files,
/// 5 access denied, 100 read failure, 101 write failure.
int DosErrorNumber(int error, FileOperation operation, const std::string& hostPath);

/// Stops the run for a failed file operation: one line naming `displayName`
/// and the DOS error number, which is also the exit code.
[[noreturn]] void FileError(int dosError, std::string_view displayName);

/// An existing regular file opened for reading, read in large blocks. Every
/// failure stops the run with its DOS error number.
class InputFile : public ByteSource {
 public:
  /// Opens `hostPath`; `displayName` names it in an error message.
  InputFile(std::string hostPath, std::string displayName);
  /// Closes the file if it is still open.
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  /// Reads the next block of up to `capacity` bytes; 0 at the end.
  std::size_t Read(char* buffer, std::size_t capacity) override;
  /// Closes the file; a failure stops the run.
  void Close();

 private:
  std::string hostPath_;     ///< The file on the host.
  std::string displayName_;  ///< The name in error messages.
  int fd_ = -1;              ///< The open file, or -1.
};

/// The output file. Everything is written to a new temporary file in the
/// target's directory; Commit closes it and renames it over the target, with
/// an existing target's permission bits (and its owner, where that is
/// allowed). A target that is a symbolic link is written where the link
/// leads, also when nothing is there yet; the link stays. Until then the
/// target is untouched,
/// and on any failure, or when the object goes away uncommitted, the
/// temporary file is removed; a signal that ends the process (Ctrl-C, say)
/// removes it too. An existing target that is a directory, not a
/// regular file, or not writable is refused (access denied).
class OutputFile : public ByteSink {
 public:
  /// Prepares writing `hostPath`; `displayName` names it in error messages.
  OutputFile(std::string hostPath, std::string displayName);
  /// Removes the temporary file unless it was committed.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  /// Writes the whole block to the temporary file.
  void Write(const char* data, std::size_t size) override;
  /// Closes the temporary file and puts it in the target's place.
  void Commit();
  /// The temporary file's host path (empty once committed or discarded).
  const std::string& TemporaryPath() const { return temporaryPath_; }

 private:
  /// Closes and removes the temporary file.
  void Discard();
  /// Stops tracking the temporary file (it is gone or renamed).
  void Forget();
  /// Discards the temporary file and stops the run for `error` of `operation`.
  [[noreturn]] void Fail(int error, FileOperation operation);

  std::string targetPath_;     ///< The file to replace or create.
  std::string displayName_;    ///< The name in error messages.
  std::string temporaryPath_;  ///< The file being written.
  int fd_ = -1;                ///< The temporary file, or -1.
  bool registered_ = false;    ///< A signal would remove the temporary file.
};

}  // namespace nivelo
