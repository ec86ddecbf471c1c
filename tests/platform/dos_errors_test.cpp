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

TEST(DosErrorNumber, FollowsTheClassicList) {
  ScratchDir dir;
  struct Case {
    int error;
    FileOperation operation;
    std::string path;
    int expected;
  };
  const Case cases[] = {
      {ENOENT, FileOperation::Open, dir / "missing", 2},
      {ENOENT, FileOperation::Create, dir / "missing", 2},
      {ENOENT, FileOperation::Open, dir / "nodir/x", 3},
      {ENOENT, FileOperation::Open, "no-such-file-here", 2},  // in the working directory
      {ENOENT, FileOperation::Create, "/no-such-file-here", 2},
      {ENOENT, FileOperation::Create, dir / "nodir/x", 3},
      {ENOTDIR, FileOperation::Open, dir / "f/x", 3},
      {EMFILE, FileOperation::Open, "x", 4},
      {ENFILE, FileOperation::Create, "x", 4},
      {EACCES, FileOperation::Create, "x", 5},
      {EPERM, FileOperation::Open, "x", 5},
      {EROFS, FileOperation::Create, "x", 5},
      {EISDIR, FileOperation::Read, "x", 5},
      {EIO, FileOperation::Read, "x", 100},
      {EIO, FileOperation::Write, "x", 101},
      {ENOSPC, FileOperation::Write, "x", 101},
      {EDQUOT, FileOperation::Close, "x", 101},
      {EFBIG, FileOperation::Write, "x", 101},
      {EPIPE, FileOperation::Write, "x", 101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorNumber(c.error, c.operation, c.path), c.expected)
        << "errno " << c.error << " on " << c.path;
  }
}

TEST(FileError, OneLineNamesTheNumberItsWordingAndTheFile) {
  struct Case {
    int dosError;
    std::string name;
    std::string line;
  };
  const Case cases[] = {
      {2, "A.PAS", "I/O error 2 (file not found): A.PAS\n"},
      {3, "D/A.PAS", "I/O error 3 (path not found): D/A.PAS\n"},
      {4, "x", "I/O error 4 (too many open files): x\n"},
      {5, "standard output", "I/O error 5 (access denied): standard output\n"},
      {100, "a\\b", "I/O error 100 (read failure): \"a\\\\b\"\n"},
      {101, "new\nline", "I/O error 101 (write failure): \"new\\nline\"\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IoErrorLine(c.dosError, c.name), c.line);
    try {
      FileError(c.dosError, c.name);
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.text, c.line);
      EXPECT_EQ(stop.exitCode, c.dosError);
    }
  }
}

}  // namespace
}  // namespace nivelo
