// DOS names to host paths, and whether a DOS name is an existing file that
// can be opened.
#include "platform/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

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
    EXPECT_EQ(HostPathFor(HostFileSystem(), dir / c.name, UpperCaseChar), dir / c.expected)
        << c.name;
  }
}

TEST(HostPathFor, ANameThatExistsWithItsBackslashesIsThatEntry) {
  ScratchDir dir;
  dir.Write("a/b.pas", "");
  dir.Write("a\\b.pas", "");      // beside the directory, "\\" in its name
  dir.Write("a/c.pas", "");
  dir.Write("a\\D.Zam", "");
  dir.Write("d\\e/x.pas", "");    // a directory with "\\" in its name ...
  dir.Write("d/e/x.pas", "");      // ... beside the one the DOS reading finds
  dir.Write("d/f/y.pas", "");
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"a\\b.pas", "a\\b.pas"},      // the entry as written, not a/b.pas
      {"A\\B.PAS", "a\\b.pas"},      // found as any name is, in another case too
      {"a\\c.pas", "a/c.pas"},        // no such entry: "\\" separates
      {"a\\d.zam", "a\\D.Zam"},
      {"a\\new.pas", "a/new.pas"},    // a new file goes where the DOS reading says
      {"d\\e", "d\\e"},
      {"d\\e/x.pas", "d\\e/x.pas"},
      {"d\\f\\y.pas", "d/f/y.pas"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostPathFor(HostFileSystem(), dir / c.name, UpperCaseChar), dir / c.expected)
        << c.name;
  }
}

TEST(HostPathFor, RelativeAndRootedNames) {
  EXPECT_EQ(HostPathFor(HostFileSystem(), "/", UpperCaseChar), "/");
  EXPECT_EQ(HostPathFor(HostFileSystem(), "//tmp", UpperCaseChar), "/tmp");
  EXPECT_EQ(HostPathFor(HostFileSystem(), "NO-SUCH-FILE-HERE.ZAM", UpperCaseChar),
            "NO-SUCH-FILE-HERE.ZAM");
  EXPECT_EQ(HostPathFor(HostFileSystem(), "\\X", UpperCaseChar), "\\X")
      << "no directory before the backslash";
  EXPECT_EQ(HostPathFor(HostFileSystem(), "", UpperCaseChar), "");
}

// Listings kept by one caller answer that caller's lookups only: every
// other lookup reads the directory as it is now.
TEST(DirectoryListings, KeepTheirListingsForTheLookupsGivenThem) {
  ScratchDir dir;
  dir.Write("d/a.pas", "");
  const std::string d = dir / "D";
  DirectoryListings listings;
  const std::uint64_t before = DirectoryListingsRead();
  EXPECT_EQ(HostPathFor(HostFileSystem(), d + "/A.PAS", UpperCaseChar, &listings), dir / "d/a.pas");
  EXPECT_EQ(HostPathFor(HostFileSystem(), d + "/A.PAS", UpperCaseChar, &listings), dir / "d/a.pas");
  EXPECT_EQ(DirectoryListingsRead() - before, 2u) << "the scratch directory and d, once each";
  dir.Write("d/b.pas", "");  // not in the listing kept of d
  EXPECT_EQ(HostPathFor(HostFileSystem(), d + "/B.PAS", UpperCaseChar), dir / "d/b.pas");
  EXPECT_TRUE(FileExists(HostFileSystem(), d + "/B.PAS"));
  EXPECT_EQ(HostPathFor(HostFileSystem(), d + "/B.PAS", UpperCaseChar, &listings), dir / "d/B.PAS")
      << "the kept listing, as it was read";
  DirectoryListings fresh;
  EXPECT_EQ(HostPathFor(HostFileSystem(), d + "/B.PAS", UpperCaseChar, &fresh), dir / "d/b.pas");
}

TEST(FileExists, OnlyRegularFilesCount) {
  ScratchDir dir;
  dir.Write("prog.zam", "x");
  std::filesystem::create_directory(dir / "sub.zam");
  for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    EXPECT_TRUE(FileExists(HostFileSystem(), dir / "prog.zam", mode));
    EXPECT_TRUE(FileExists(HostFileSystem(), dir / "PROG.ZAM", mode))
        << "names match without letter case";
    EXPECT_FALSE(FileExists(HostFileSystem(), dir / "sub.zam", mode))
        << "a directory is not a file";
    EXPECT_FALSE(FileExists(HostFileSystem(), dir / "missing.zam", mode));
    EXPECT_FALSE(FileExists(HostFileSystem(), dir / "nodir/prog.zam", mode));
  }
}

// A regular file that this process can read but not open for writing.
std::string WriteProtectedFile(const ScratchDir& dir) {
  if (geteuid() != 0) {
    dir.Write("locked.zam", "x");
    chmod((dir / "locked.zam").c_str(), 0444);
    return dir / "locked.zam";
  }
  // Root may write any ordinary file; read-only kernel files still refuse.
  for (const char* path : {"/sys/kernel/mm/transparent_hugepage/hpage_pmd_size",
                           "/sys/kernel/profiling", "/sys/power/state"}) {
    struct stat info;
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, R_OK) == 0 &&
        !FileExists(HostFileSystem(), path, OpenMode::ReadWrite)) {
      return path;
    }
  }
  return {};
}

TEST(FileExists, WriteProtectedFileExistsOnlyForReading) {
  ScratchDir dir;
  std::string locked = WriteProtectedFile(dir);
  if (locked.empty()) GTEST_SKIP() << "no write-protected file available";
  EXPECT_TRUE(FileExists(HostFileSystem(), locked, OpenMode::ReadOnly));
  EXPECT_FALSE(FileExists(HostFileSystem(), locked, OpenMode::ReadWrite));
  EXPECT_FALSE(FileExists(HostFileSystem(), locked)) << "the default mode is read and write";
}

}  // namespace
}  // namespace nivelo
