// The output file, written in full beside its target before it takes the
// target's place.
#pragma once

#include <cstdint>
#include <string>

#include "base/byte_stream.h"
#include "platform/dos_errors.h"
#include "platform/file_state.h"
#include "platform/input_files.h"
#include "platform/temporary_files.h"

namespace nivelo {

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

 private:
  /// Checks the target in `directory_` (which `mustExist`; a final link is
  /// followed only when `followLink`) and creates the temporary file.
  void Prepare(bool mustExist, bool followLink);
  /// Puts the finished text in the place of the file it was made from,
  /// which someone may still be changing (see KeepChangesOf).
  void ReplaceWatchingForEdits();
  /// Writes the finished text back into the target, which has other names.
  void WriteBack();
  /// Opens the target for writing, unless it is open already: 0, or the
  /// error the open met (access denied when another file has taken its
  /// name).
  int OpenTargetForWriteBack();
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
  bool targetSeen_ = false;    ///< A target existed: `targetState_` is what it was.
  FileState targetState_;      ///< The existing target when it was checked.
  bool guarded_ = false;       ///< Commit first checks `guard_`.
  FileState guard_;            ///< What the target must still be at Commit.
  int sourceFd_ = -1;          ///< The target as it was read, held open by its reader.
  std::string temporaryName_;  ///< The file being written, in `directory_`.
  std::string temporaryPath_;  ///< The same as a host path.
  int fd_ = -1;                ///< The temporary file, or -1.
  std::uint64_t written_ = 0;  ///< Bytes written to it.
  TemporaryRecord record_;     ///< Its entry in the registry, while it exists.
};

}  // namespace nivelo
