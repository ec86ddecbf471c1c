// Files and names on the host. The program handles names the DOS way
// (upper-cased, "\" between directories, no case distinction); this layer
// maps such a name to the host path that it means, tests files, and gives the
// program its input and output files as block streams. A failed file
// operation stops the run with the DOS error number of the failure as the
// exit code and one line that names the file and the number.
#pragma once

#include <string>
#include <string_view>

#include "driver/byte_stream.h"

namespace nivelo {

/// Folds one character so that two names that differ only in letter case
/// fold to the same text.
using NameFold = unsigned char (*)(unsigned char);

/// The host path that a DOS name or host path means. "/" always separates
/// directories; "\" does so when the part before it names an existing
/// directory, and is an ordinary character otherwise. Each component is
/// matched exactly when it exists as written, and otherwise against the
/// directory's entries with `fold` on both sides. A component that matches
/// nothing is kept as written, so a new file gets the name the program formed.
std::string HostPathFor(std::string_view name, NameFold fold);

/// True when `hostPath` is a directory (after following links).
bool IsDirectory(const std::string& hostPath);

/// True when `hostPath` is a regular file that can be opened, for reading or
/// for reading and writing, without creating it.
bool CanOpenRegularFile(const std::string& hostPath, bool forWriting);

/// What was being done when a file operation failed.
enum class FileOperation { Open, Create, Read, Write, Close };

/// The DOS error number for the host error `error` of `operation` on
/// `hostPath`: 2 file not found, 3 path not found, 4 too many open files,
/// 5 access denied, 100 read failure, 101 write failure.
int DosErrorNumber(int error, FileOperation operation, const std::string& hostPath);

/// Stops the run for a failed file operation: one line naming `displayName`
/// and the DOS error number, which is also the exit code.
[[noreturn]] void FileError(int dosError, std::string_view displayName);

}  // namespace nivelo
