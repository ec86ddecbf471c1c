// The file tests.
#include "platform/file_queries.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::ScratchDir;

// Tells directories from regular files: IsDirectory accepts the scratch directory but neither a
// file nor a missing name, while CanOpenRegularFile accepts the file but neither the directory nor
// /dev/null.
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

}  // namespace
}  // namespace nivelo
