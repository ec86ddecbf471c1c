// The DOS error numbers that the run reports for failed file operations,
// which are also its exit codes, and the line that reports one.
#pragma once

#include <string>
#include <string_view>

#include "base/program_stop.h"

namespace nivelo {

/// A DOS error number.
enum class DosError : int {
  None = 0,              ///< No error.
  FileNotFound = 2,      ///< The directory is there, the file is not.
  PathNotFound = 3,      ///< A directory on the way is missing.
  TooManyOpenFiles = 4,  ///< No descriptor left.
  AccessDenied = 5,      ///< Not allowed, or not a file.
  ReadFailure = 100,     ///< Any other failure to open or read.
  WriteFailure = 101,    ///< Any other failure to create, write or close.
};

/// What was being done when a file operation failed.
enum class FileOperation { Open, Create, Read, Write, Close };

/// The DOS error for the host error `error` of `operation` on `hostPath`.
/// A missing entry is a missing file when the directory that would hold it
/// exists, else a missing path.
DosError DosErrorFor(int error, FileOperation operation, const std::string& hostPath);

/// The stop for `dosError` on `displayName` (printed as QuotedName prints
/// it): the line "I/O error N (wording): name", with its line end, and the
/// DOS error number as the exit code.
ProgramStop FileErrorStop(DosError dosError, std::string_view displayName);

/// Stops the run for a failed file operation with FileErrorStop.
[[noreturn]] void FileError(DosError dosError, std::string_view displayName);

}  // namespace nivelo
