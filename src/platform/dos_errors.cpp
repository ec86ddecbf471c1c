// Host errors as DOS error numbers, and the line that reports them.
#include "platform/dos_errors.h"

#include <errno.h>

#include "base/program_stop.h"
#include "base/quoted_name.h"
#include "platform/file_queries.h"
#include "platform/paths.h"

namespace nivelo {

namespace {

// The usual DOS wording of an error number.
const char* DosErrorText(DosError dosError) {
  // None has no case of its own and would read as "write failure", as would a new enumerator added
  // without a case here.
  switch (dosError) {
    case DosError::FileNotFound:
      return "file not found";
    case DosError::PathNotFound:
      return "path not found";
    case DosError::TooManyOpenFiles:
      return "too many open files";
    case DosError::AccessDenied:
      return "access denied";
    case DosError::ReadFailure:
      return "read failure";
    default:
      return "write failure";
  }
}

}  // namespace

// Errors with a DOS counterpart are matched first; the rest leave the switch and are sorted by
// operation alone.
DosError DosErrorFor(int error, FileOperation operation, const std::string& hostPath) {
  switch (error) {
    case ENOENT:
      // Opening "src/a.pas" with ENOENT gives 2 if "src" is a directory and 3 if not. For Read,
      // Write and Close the parent is not checked, and the general failure below applies.
      if (operation == FileOperation::Open || operation == FileOperation::Create) {
        return IsDirectory(ParentDirectory(hostPath)) ? DosError::FileNotFound
                                                      : DosError::PathNotFound;
      }
      break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::PathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return DosError::AccessDenied;
    default:
      break;
  }
  // For example, EIO gives 100 on Read, and ENOSPC gives 101 on Write; Create counts as writing.
  return operation == FileOperation::Open || operation == FileOperation::Read
             ? DosError::ReadFailure
             : DosError::WriteFailure;
}

// One number feeds both the text and the exit code, so they cannot differ: AccessDenied prints
// "I/O error 5 (access denied)" and exits with 5.
ProgramStop FileErrorStop(DosError dosError, std::string_view displayName) {
  const int number = static_cast<int>(dosError);
  return {"I/O error " + std::to_string(number) + " (" + DosErrorText(dosError) +
              "): " + QuotedName(displayName) + "\n",
          number};
}

void FileError(DosError dosError, std::string_view displayName) {
  throw FileErrorStop(dosError, displayName);
}

}  // namespace nivelo
