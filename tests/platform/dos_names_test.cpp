// Whether a DOS name is an existing file that can be opened.
#include "platform/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::ScratchDir;

TEST(FileExists, OnlyRegularFilesCount) {
  ScratchDir dir;
  dir.Write("prog.zam", "x");
  std::filesystem::create_directory(dir / "sub.zam");
  for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    EXPECT_TRUE(FileExists(dir / "prog.zam", mode));
    EXPECT_TRUE(FileExists(dir / "PROG.ZAM", mode)) << "names match without letter case";
    EXPECT_FALSE(FileExists(dir / "sub.zam", mode)) << "a directory is not a file";
    EXPECT_FALSE(FileExists(dir / "missing.zam", mode));
    EXPECT_FALSE(FileExists(dir / "nodir/prog.zam", mode));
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
        !FileExists(path, OpenMode::ReadWrite)) {
      return path;
    }
  }
  return {};
}

TEST(FileExists, WriteProtectedFileExistsOnlyForReading) {
  ScratchDir dir;
  std::string locked = WriteProtectedFile(dir);
  if (locked.empty()) GTEST_SKIP() << "no write-protected file available";
  EXPECT_TRUE(FileExists(locked, OpenMode::ReadOnly));
  EXPECT_FALSE(FileExists(locked, OpenMode::ReadWrite));
  EXPECT_FALSE(FileExists(locked)) << "the default mode is read and write";
}

}  // namespace
}  // namespace nivelo
