// The input files: an existing regular file read in large blocks, by its
// path or held open with the directory it was found in. Every failure stops
// the run with its DOS error number.
#pragma once

#include <cstdint>
#include <string>

#include "base/byte_stream.h"
#include "platform/file_state.h"

namespace nivelo {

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

/// The directory that the last file opened through it was found in, and
/// the directory its walk started from, kept open for the next file: the
/// files of one directory then look its path up once, not once each, and
/// those of another directory of the same walk only the part below the
/// start. It holds two descriptors at most.
class DirectoryHold {
 public:
  DirectoryHold() = default;
  /// Closes the directories.
  ~DirectoryHold();
  DirectoryHold(const DirectoryHold&) = delete;
  DirectoryHold& operator=(const DirectoryHold&) = delete;
  /// True when it holds the directory that the file `hostPath`, whose first
  /// `trustedLength` characters are looked up as usual, would be found in.
  bool Holds(const std::string& hostPath, std::size_t trustedLength) const;

 private:
  friend class PinnedFile;
  /// Keeps `fd` in `slot` in place of what it held.
  static void Keep(int& slot, int fd);
  std::string start_;       ///< The start's path: the first characters of the files' paths.
  int startFd_ = -1;        ///< The start, or -1.
  std::string path_;        ///< The directory's path, as the files' paths begin.
  std::size_t pathStart_ = 0;  ///< How much of `path_` is the start.
  /// The directory, or -1; the start itself when that is where the files are.
  int fd_ = -1;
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
  /// names it in error messages. With `hold`, the directory is the one the
  /// hold keeps when that is the file's, found the same way; else the one
  /// found is kept there for the next file. The hold must outlive the file.
  PinnedFile(const std::string& hostPath, std::size_t trustedLength, std::string displayName,
             DirectoryHold* hold = nullptr);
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
  bool ownsDirectory_ = true;  ///< `directory_` is closed with this object, not held.
  int fd_ = -1;              ///< The open file.
  FileState state_;          ///< The file when it was opened.
};


}  // namespace nivelo
