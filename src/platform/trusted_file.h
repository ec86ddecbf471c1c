// Small files that change how the program works, such as a project's
// settings file, read only when nobody but the user could have put them
// there. Such a file may sit in a shared directory (/tmp, a build area)
// above the user's own files: one that another user owns or may write, or
// that is a symbolic link to somewhere else, or a file with other names
// (a hard link), or no regular file at all, is not read. Every test is made on the opened file itself, so that nothing
// put in its place between the test and the read is read instead.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_errors.h"

namespace nivelo {

/// What was found at the path of a trusted file.
enum class TrustedFileState {
  Read,              ///< Read: its text is at hand.
  Absent,            ///< There is no such entry (or its directory cannot be searched).
  SymbolicLink,      ///< A symbolic link stands there; it was not followed.
  NotRegular,        ///< A directory, FIFO, device or socket stands there.
  HardLink,          ///< A regular file that has other names too.
  OwnedByOther,      ///< A regular file of another user (neither the user nor root).
  WritableByOthers,  ///< A regular file that its group or everybody may write.
  TooLarge,          ///< A regular file larger than the limit; nothing was read.
  Failed,            ///< It could not be opened or read.
};

/// The outcome of reading a trusted file.
struct TrustedFile {
  TrustedFileState state = TrustedFileState::Absent;  ///< What was found.
  std::string text;                                   ///< The whole file, when it was read.
  DosError dosError = DosError::None;                 ///< The DOS error of a failure.
};

/// Whether a regular file with owner `owner` and permission bits `mode` may
/// be trusted by the user `user`: Read when it may, else OwnedByOther or
/// WritableByOthers (ownership is judged first).
TrustedFileState TrustOf(std::uint32_t owner, std::uint32_t mode, std::uint32_t user);

/// Reads the file at `hostPath` when it is a regular file (not a link to
/// one) with no other name, that the running user or root owns and that
/// neither its group nor others may write, and when it holds at most
/// `limit` bytes; anything else
/// is reported without being read. Opening it never waits (on a FIFO, say).
TrustedFile ReadTrustedFile(const std::string& hostPath, std::uint64_t limit);

}  // namespace nivelo
