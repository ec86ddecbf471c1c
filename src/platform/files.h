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
/// directories. A name holding a "\" is first read as the host reads it,
/// "\" and all: when that names an existing entry, it is the one meant.
/// Only otherwise does "\" separate directories, where the part before it
/// names an existing directory; elsewhere it is an ordinary character. Each component is
/// matched exactly when it exists as written, and otherwise against the
/// directory's entries with `fold` on both sides (bytes above 127 are
/// compared as they are); of several matches the lowest name, byte by byte,
/// is taken. A component that matches nothing is kept as written, so a new
/// file gets the spelling it was given.
std::string HostPathFor(std::string_view name, NameFold fold);

/// The host path of the entry `name` of the host directory `hostDirectory`
/// ("" for the working directory, else ending in "/"): `name` is one
/// component, every byte of it part of the name, matched as HostPathFor
/// matches a component.
std::string HostPathIn(const std::string& hostDirectory, const std::string& name, NameFold fold);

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
/// the same identity; `links`, when given, receives how many names it has.
/// False when it cannot be found.
bool FileIdentity(const std::string& hostPath, std::uint64_t& device, std::uint64_t& inode,
                  std::uint64_t* links = nullptr);

/// What was being done when a file operation failed.
enum class FileOperation { Open, Create, Read, Write, Close };

/// The DOS error number for the host error `error` of `operation` on
/// `hostPath`: 2 file not found, 3 path not found, 4 too many open files,
/// 5 access denied, 100 read failure, 101 write failure.
int DosErrorNumber(int error, FileOperation operation, const std::string& hostPath);

/// Stops the run for a failed file operation: one line naming `displayName`
/// (printed as QuotedName prints it) and the DOS error number, which is
/// also the exit code.
[[noreturn]] void FileError(int dosError, std::string_view displayName);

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

/// An existing regular file opened for reading, read in large blocks. Every
/// failure stops the run with its DOS error number. Anything but a regular
/// file (a FIFO, a device) is refused as access denied, and is never waited
/// on.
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
  /// What the file was when it was opened.
  const FileState& State() const { return state_; }

 private:
  friend class OutputFile;
  std::string hostPath_;     ///< The file on the host.
  std::string displayName_;  ///< The name in error messages.
  int fd_ = -1;              ///< The open file, or -1.
  FileState state_;          ///< The file when it was opened.
};

/// A file of a tree, held open together with the directory it was found in,
/// so that reading it and later replacing it never look its path up again:
/// a link or a FIFO that someone puts in its place meanwhile is never
/// followed or opened. The part of the path that the user gave is resolved
/// as usual; every directory below it, and the file itself, is opened
/// without following a symbolic link. Anything in the file's place but a
/// regular file is refused (access denied) without being waited on.
class PinnedFile : public ByteSource {
 public:
  /// Opens `hostPath`, whose first `trustedLength` characters are the
  /// directory to start from ("" for the working directory); `displayName`
  /// names it in error messages.
  PinnedFile(const std::string& hostPath, std::size_t trustedLength, std::string displayName);
  /// Closes the file and its directory.
  ~PinnedFile() override;
  PinnedFile(const PinnedFile&) = delete;
  PinnedFile& operator=(const PinnedFile&) = delete;
  /// Reads the next block of up to `capacity` bytes; 0 at the end.
  std::size_t Read(char* buffer, std::size_t capacity) override;
  /// Reads up to `capacity` bytes from `offset` on, without moving where
  /// Read goes on; fewer only at the end of the file.
  std::size_t ReadAt(char* buffer, std::size_t capacity, std::uint64_t offset);
  /// What the file was when it was opened.
  const FileState& State() const { return state_; }

 private:
  friend class OutputFile;
  std::string hostPath_;     ///< The path it was found under.
  std::string displayName_;  ///< The name in error messages.
  std::string name_;         ///< Its name in `directory_`.
  int directory_ = -1;       ///< The directory it was found in.
  int fd_ = -1;              ///< The open file.
  FileState state_;          ///< The file when it was opened.
};

/// The output file. Everything is written to a new temporary file in the
/// target's directory; Commit closes it and puts it in the target's place,
/// with an existing target's permission bits, owner and group (each as far
/// as that is allowed) and extended attributes, ACLs included. A target that
/// is a symbolic link is written where the link leads, also when nothing is
/// there yet; the link stays. A target with more than one name keeps its
/// identity: the finished text is written back into it, so that every name
/// sees the new text, once the room for all of it has been reserved (when
/// it cannot be, the target stays as it was and the failure names the
/// temporary file, which is kept). Until Commit the target is untouched,
/// and on any other failure, or when the object goes away uncommitted, the
/// temporary file is removed; a signal that ends the process (Ctrl-C, say)
/// removes it too. An existing target that is a directory, not a regular
/// file, or not writable is refused (access denied).
class OutputFile : public ByteSink {
 public:
  /// Prepares writing `hostPath`; `displayName` names it in error messages.
  OutputFile(std::string hostPath, std::string displayName);
  /// Prepares replacing `source` in its own directory; `source` must stay
  /// open while this object lives. Commit fails, and leaves the file as it
  /// is, when it was changed after it was opened. A change made through a
  /// descriptor held open even as the new text takes the file's place is
  /// still seen, and then the file goes back under its name with the
  /// change, and the new text stays under the temporary name, which the
  /// failure names.
  explicit OutputFile(const PinnedFile& source);
  /// Removes the temporary file unless it was committed.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  /// True when the target is the file that `state` describes.
  bool Replaces(const FileState& state) const;
  /// Makes Commit keep an edit of `source`, which is the target (see
  /// Replaces) and must stay open until Commit: when the target is no
  /// longer what it was when `source` was opened (someone changed it or put
  /// another file in its place), Commit leaves it as it is and fails.
  void KeepChangesOf(const InputFile& source);
  /// Writes the whole block to the temporary file.
  void Write(const char* data, std::size_t size) override;
  /// Closes the temporary file and puts its text in the target's place.
  void Commit();
  /// The temporary file's host path (empty once committed or discarded).
  const std::string& TemporaryPath() const { return temporaryPath_; }

  /// Where the registry of live temporary files keeps this one.
  struct Record {
    int directory = -1;          ///< The directory that holds it.
    const char* name = nullptr;  ///< Its name in that directory.
    Record* previous = nullptr;  ///< The neighbours in the registry.
    Record* next = nullptr;
  };

 private:
  /// Checks the target in `directory_` (which `mustExist`; a final link is
  /// followed only when `followLink`) and creates the temporary file.
  void Prepare(bool mustExist, bool followLink);
  /// Puts the finished text in the place of the file it was made from,
  /// which someone may still be changing (see KeepChangesOf).
  void ReplaceWatchingForEdits();
  /// Writes the finished text back into the target, which has other names.
  void WriteBack();
  /// Makes sure that the target can take the whole finished text before it
  /// is written back: 0, or the error that writing would meet.
  int ReserveRoomInTarget();
  /// Closes and removes the temporary file.
  void Discard();
  /// Discards the temporary file and stops the run for `error` of `operation`.
  [[noreturn]] void Fail(int error, FileOperation operation);

  std::string targetPath_;     ///< The file to replace or create.
  std::string displayName_;    ///< The name in error messages.
  std::string targetName_;     ///< Its name in `directory_`.
  int directory_ = -1;         ///< The directory of target and temporary file.
  bool ownsDirectory_ = true;  ///< `directory_` is closed with this object.
  int target_ = -1;            ///< The existing target, open for writing, or -1.
  FileState targetState_;      ///< The existing target when it was checked.
  bool guarded_ = false;       ///< Commit first checks `guard_`.
  FileState guard_;            ///< What the target must still be at Commit.
  int sourceFd_ = -1;          ///< The target as it was read, held open by its reader.
  std::string temporaryName_;  ///< The file being written, in `directory_`.
  std::string temporaryPath_;  ///< The same as a host path.
  int fd_ = -1;                ///< The temporary file, or -1.
  std::uint64_t written_ = 0;  ///< Bytes written to it.
  Record record_;              ///< Its entry in the registry, while it exists.
};

}  // namespace nivelo
