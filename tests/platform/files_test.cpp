// DOS names to host paths, the file test and the DOS error numbers.
#include "platform/files.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_dir.h"
#include "textutil/text_util.h"

namespace nivelo {
namespace {

using testing::ScratchDir;

TEST(HostPathFor, MapsDosNamesToTheFilesTheyMean) {
  ScratchDir dir;
  dir.Write("prog.zam", "");
  dir.Write("src/prog.zam", "");
  dir.Write("src/deep/unit.pas", "");
  dir.Write("both/Prog.zam", "");
  dir.Write("both/PROG.ZAM", "");
  dir.Write("both/prog.Zam", "");
  dir.Write("plain", "");
  dir.Write("caf\xc3\xa9.zam", "");
  struct Case {
    const char* name;      // as the program formed it
    const char* expected;  // the host path under the scratch directory
  };
  const Case cases[] = {
      {"PROG.ZAM", "prog.zam"},           // letter case does not matter
      {"SRC\\PROG.ZAM", "src/prog.zam"},  // "\" between directories
      {"SRC\\DEEP\\UNIT.PAS", "src/deep/unit.pas"},
      {"SRC/PROG.ZAM", "src/prog.zam"},  // host separators work too
      {"src//deep/UNIT.pas", "src/deep/unit.pas"},
      {"SRC\\PROG.IND", "src/PROG.IND"},       // a new file keeps the formed name
      {"NODIR\\PROG.IND", "NODIR\\PROG.IND"},  // no such directory: taken literally
      {"PLAIN\\X", "PLAIN\\X"},                // a file is no directory
      {"BOTH/PROG.ZAM", "both/PROG.ZAM"},      // an exact match wins
      {"BOTH/prog.Zam", "both/prog.Zam"},
      {"BOTH/Prog.ZAM", "both/PROG.ZAM"},      // otherwise the lowest match
      {"CAF\xc3\xa9.ZAM", "caf\xc3\xa9.zam"},  // only ASCII letters fold ...
      {"CAF\xc3\xaa.ZAM", "CAF\xc3\xaa.ZAM"},  // ... bytes above 127 never
      {"CAF\xc3\x89.ZAM", "CAF\xc3\x89.ZAM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostPathFor(dir / c.name, UpperCaseChar), dir / c.expected) << c.name;
  }
}

TEST(HostPathFor, RelativeAndRootedNames) {
  EXPECT_EQ(HostPathFor("/", UpperCaseChar), "/");
  EXPECT_EQ(HostPathFor("//tmp", UpperCaseChar), "/tmp");
  EXPECT_EQ(HostPathFor("NO-SUCH-FILE-HERE.ZAM", UpperCaseChar), "NO-SUCH-FILE-HERE.ZAM");
  EXPECT_EQ(HostPathFor("\\X", UpperCaseChar), "\\X") << "no directory before the backslash";
  EXPECT_EQ(HostPathFor("", UpperCaseChar), "");
}

TEST(FileTests, DirectoriesAndRegularFiles) {
  ScratchDir dir;
  dir.Write("f", "x");
  EXPECT_TRUE(IsDirectory(dir.Path()));
  EXPECT_FALSE(IsDirectory(dir / "f"));
  EXPECT_FALSE(IsDirectory(dir / "missing"));
  EXPECT_TRUE(CanOpenRegularFile(dir / "f", true));
  EXPECT_FALSE(CanOpenRegularFile(dir.Path(), false));
  EXPECT_FALSE(CanOpenRegularFile("/dev/null", false)) << "a device is not a file";
}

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

}  // namespace
}  // namespace nivelo
