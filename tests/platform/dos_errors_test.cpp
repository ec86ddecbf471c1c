// Host errors as DOS error numbers, and the line that reports one.
#include "platform/dos_errors.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "base/program_stop.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::ScratchDir;

// Checks how host errors become DOS error numbers and how such a number is reported. DosErrorFor
// chooses from the errno value, the operation and, for a missing file, the path. FileErrorStop
// then builds the report line and exit code, and FileError throws the same stop.
TEST(DosErrorFor, FollowsTheClassicList) {
  ScratchDir dir;
  struct Case {
    int error;
    FileOperation operation;
    std::string path;
    DosError expected;
  };
  // ENOENT depends on whether the directory exists: "missing" in the scratch directory gives
  // FileNotFound, but "nodir/x" gives PathNotFound because nodir is not there. EIO depends on the
  // operation: ReadFailure on Read, WriteFailure on Write.
  const Case cases[] = {
      {ENOENT, FileOperation::Open, dir / "missing", DosError::FileNotFound},
      {ENOENT, FileOperation::Create, dir / "missing", DosError::FileNotFound},
      {ENOENT, FileOperation::Open, dir / "nodir/x", DosError::PathNotFound},
      // in the working directory
      {ENOENT, FileOperation::Open, "no-such-file-here", DosError::FileNotFound},
      {ENOENT, FileOperation::Create, "/no-such-file-here", DosError::FileNotFound},
      {ENOENT, FileOperation::Create, dir / "nodir/x", DosError::PathNotFound},
      {ENOTDIR, FileOperation::Open, dir / "f/x", DosError::PathNotFound},
      {EMFILE, FileOperation::Open, "x", DosError::TooManyOpenFiles},
      {ENFILE, FileOperation::Create, "x", DosError::TooManyOpenFiles},
      {EACCES, FileOperation::Create, "x", DosError::AccessDenied},
      {EPERM, FileOperation::Open, "x", DosError::AccessDenied},
      {EROFS, FileOperation::Create, "x", DosError::AccessDenied},
      {EISDIR, FileOperation::Read, "x", DosError::AccessDenied},
      {EIO, FileOperation::Read, "x", DosError::ReadFailure},
      {EIO, FileOperation::Write, "x", DosError::WriteFailure},
      {ENOSPC, FileOperation::Write, "x", DosError::WriteFailure},
      {EDQUOT, FileOperation::Close, "x", DosError::WriteFailure},
      {EFBIG, FileOperation::Write, "x", DosError::WriteFailure},
      {EPIPE, FileOperation::Write, "x", DosError::WriteFailure},
  };
  for (const Case& c : cases) {
    DosError found = DosErrorFor(c.error, c.operation, c.path);
    EXPECT_EQ(found, c.expected) << "errno " << c.error << " on " << c.path << " gave "
                                 << static_cast<int>(found);
  }
}

TEST(FileError, OneLineNamesTheNumberItsWordingAndTheFile) {
  struct Case {
    DosError dosError;
    std::string name;
    std::string line;
    int exitCode;
  };
  // The exit code equals the DOS number. A name with a backslash or line break is quoted and
  // escaped, so the report stays on one line: a\b is shown as "a\\b". A blank alone, as in
  // "standard output", brings no quotes.
  const Case cases[] = {
      {DosError::FileNotFound, "A.PAS", "I/O error 2 (file not found): A.PAS\n", 2},
      {DosError::PathNotFound, "D/A.PAS", "I/O error 3 (path not found): D/A.PAS\n", 3},
      {DosError::TooManyOpenFiles, "x", "I/O error 4 (too many open files): x\n", 4},
      {DosError::AccessDenied, "standard output",
       "I/O error 5 (access denied): standard output\n", 5},
      {DosError::ReadFailure, "a\\b", "I/O error 100 (read failure): \"a\\\\b\"\n", 100},
      {DosError::WriteFailure, "new\nline",
       "I/O error 101 (write failure): \"new\\nline\"\n", 101},
  };
  for (const Case& c : cases) {
    // Built without throwing, so the same text and code can be compared with what FileError throws
    // below.
    ProgramStop made = FileErrorStop(c.dosError, c.name);
    EXPECT_EQ(made.text, c.line);
    EXPECT_EQ(made.exitCode, c.exitCode) << c.line;
    // Without this flag, a FileError that simply returned would skip the checks in the handler and
    // the test would pass.
    bool stopped = false;
    try {
      FileError(c.dosError, c.name);
    } catch (const ProgramStop& stop) {
      stopped = true;
      EXPECT_EQ(stop.text, c.line);
      EXPECT_EQ(stop.exitCode, c.exitCode) << c.line;
    }
    EXPECT_TRUE(stopped) << c.line;
  }
}

}  // namespace
}  // namespace nivelo
