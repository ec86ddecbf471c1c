// The host's file system as the name lookups ask about it, and the tree in
// memory that tests use instead: on one tree, both give the same answers.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/memory_file_system.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::MemoryFileSystem;
using testing::ScratchDir;

// The paths asked about, relative to the top of the tree: names on the way
// that are files or missing, ".", "..", doubled and final "/".
const char* const kPaths[] = {
    "",
    ".",
    "./",
    "src",
    "src/",
    "src//deep",
    "src/a.pas",
    "src/a.pas/",
    "src/a.pas/.",
    "src/a.pas/..",
    "src/./a.pas",
    "src/deep/..",
    "src/deep/../a.pas",
    "missing",
    "missing/..",
    "missing/",
    "src/missing",
    "src/deep/b.pp",
    "src/deep/../..",
    "locked.pas",
    "shut",
    "shut/in.pas",
};

// Each path of kPaths under `top` gets the same answers from `memory` as from
// the host.
void ExpectSameAnswers(const MemoryFileSystem& memory, const std::string& top) {
  const FileSystem& host = HostFileSystem();
  for (const char* relative : kPaths) {
    // Absolute paths, since the host's working directory is not the tree.
    const std::string path = top + "/" + relative;
    SCOPED_TRACE(relative);
    EXPECT_EQ(memory.HasEntry(path), host.HasEntry(path));
    EXPECT_EQ(memory.IsDirectory(path), host.IsDirectory(path));
    EXPECT_EQ(memory.WouldReplace(path), host.WouldReplace(path));
    for (bool forWriting : {false, true}) {
      EXPECT_EQ(memory.CanOpenRegularFile(path, forWriting),
                host.CanOpenRegularFile(path, forWriting))
          << (forWriting ? "for writing" : "for reading");
    }
    std::vector<std::string> inMemory, onHost;
    EXPECT_EQ(memory.ListNames(path, inMemory), host.ListNames(path, onHost));
    std::sort(inMemory.begin(), inMemory.end());
    std::sort(onHost.begin(), onHost.end());
    EXPECT_EQ(inMemory, onHost);
  }
}

// The tree: a file, a directory in a directory, and two more with their
// permissions as given.
void BuildTree(const ScratchDir& dir, MemoryFileSystem& memory, bool permissions) {
  for (const char* name : {"src/a.pas", "src/deep/b.pp", "locked.pas", "shut/in.pas"}) {
    dir.Write(name, "x");
    memory.AddFile(name);
  }
  if (!permissions) return;
  // A file that opens only for reading, a directory that cannot be listed.
  chmod((dir / "locked.pas").c_str(), 0444);
  chmod((dir / "shut").c_str(), 0311);
  memory.AddFile("locked.pas", {true, false});
  memory.AddDirectory("shut", {false, true});
}

TEST(MemoryFileSystem, AnswersAsTheHostDoesOnTheSameTree) {
  ScratchDir dir;
  MemoryFileSystem memory(dir.Path());
  BuildTree(dir, memory, false);
  ExpectSameAnswers(memory, dir.Path());
}

TEST(MemoryFileSystem, AnswersAsTheHostDoesWithPermissionsTaken) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens and lists everything";
  ScratchDir dir;
  MemoryFileSystem memory(dir.Path());
  BuildTree(dir, memory, true);
  ExpectSameAnswers(memory, dir.Path());
  chmod((dir / "shut").c_str(), 0755);
}

TEST(MemoryFileSystem, RelativePathsStartAtItsWorkingDirectory) {
  MemoryFileSystem memory("/home/me");
  memory.AddFile("prog.zam");
  EXPECT_TRUE(memory.CanOpenRegularFile("prog.zam", true));
  EXPECT_TRUE(memory.CanOpenRegularFile("/home/me/prog.zam", true));
  EXPECT_TRUE(memory.CanOpenRegularFile("../me/prog.zam", true));
  EXPECT_FALSE(memory.HasEntry("/prog.zam"));
  EXPECT_TRUE(memory.IsDirectory("/home"));
  EXPECT_TRUE(memory.IsDirectory("."));
  EXPECT_FALSE(memory.HasEntry(""));
}

// What writing at a path would replace: anything but a directory, also a
// link that leads nowhere.
TEST(HostFileSystem, WouldReplaceAnythingButADirectory) {
  ScratchDir dir;
  dir.Write("file", "x");
  dir.Write("sub/inside", "x");
  ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(symlink("sub", (dir / "to-sub").c_str()), 0);
  ASSERT_EQ(symlink("file", (dir / "to-file").c_str()), 0);
  struct Case {
    const char* name;
    bool hasEntry, isDirectory, wouldReplace;
  };
  const Case cases[] = {
      {"file", true, false, true},     {"sub", true, true, false},
      {"dangling", true, false, true}, {"to-sub", true, true, false},
      {"to-file", true, false, true},  {"missing", false, false, false},
  };
  const FileSystem& host = HostFileSystem();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host.HasEntry(dir / c.name), c.hasEntry);
    EXPECT_EQ(host.IsDirectory(dir / c.name), c.isDirectory);
    EXPECT_EQ(host.WouldReplace(dir / c.name), c.wouldReplace);
  }
}

}  // namespace
}  // namespace nivelo
