// Trusted files: whose file may be read and who may write it, and what
// stands in the file's place (a link, a second name of another file, a
// FIFO, a directory, a huge file), none of which is read.
#include "platform/trusted_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::ScratchDir;

// The user id that no account on a usual system has, for files given away.
constexpr std::uint32_t kNobody = 65534;

TEST(TrustOf, TheUserOrRootOwnsItAndNobodyElseMayWrite) {
  struct Case {
    std::uint32_t owner;
    std::uint32_t mode;
    std::uint32_t user;
    TrustedFileState state;
  };
  const Case cases[] = {
      {1000, 0644, 1000, TrustedFileState::Read},
      {1000, 0600, 1000, TrustedFileState::Read},
      {1000, 0444, 1000, TrustedFileState::Read},
      {0, 0644, 1000, TrustedFileState::Read},  // root's own files are trusted
      {0, 0644, 0, TrustedFileState::Read},
      {1001, 0644, 1000, TrustedFileState::OwnedByOther},
      {1000, 0644, 0, TrustedFileState::OwnedByOther},  // root trusts no other user either
      {1000, 0664, 1000, TrustedFileState::WritableByOthers},
      {1000, 0646, 1000, TrustedFileState::WritableByOthers},
      {0, 0666, 1000, TrustedFileState::WritableByOthers},
      {0, 0620, 0, TrustedFileState::WritableByOthers},
      {1001, 0666, 1000, TrustedFileState::OwnedByOther},  // the owner is judged first
      {1000, 0744, 1000, TrustedFileState::Read},          // execute bits do not matter
      {1000, 01644, 1000, TrustedFileState::Read},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrustOf(c.owner, c.mode, c.user), c.state)
        << "owner " << c.owner << " mode " << std::oct << c.mode << std::dec << " user " << c.user;
  }
}

TEST(ReadTrustedFile, ReadsTheUsersOwnFile) {
  ScratchDir dir;
  dir.Write("own", "/K:UC\n");
  chmod((dir / "own").c_str(), 0644);
  TrustedFile file = ReadTrustedFile(dir / "own", 100);
  EXPECT_EQ(file.state, TrustedFileState::Read);
  EXPECT_EQ(file.text, "/K:UC\n");
  EXPECT_EQ(ReadTrustedFile(dir / "none", 100).state, TrustedFileState::Absent);
  EXPECT_EQ(ReadTrustedFile(dir / "own/below", 100).state, TrustedFileState::Absent);
}

TEST(ReadTrustedFile, AFileOthersMayWriteIsNotRead) {
  ScratchDir dir;
  for (mode_t mode : {0664, 0646, 0666, 0620}) {
    dir.Write("shared", "/K:UC\n");
    chmod((dir / "shared").c_str(), mode);
    TrustedFile file = ReadTrustedFile(dir / "shared", 100);
    EXPECT_EQ(file.state, TrustedFileState::WritableByOthers) << std::oct << mode;
    EXPECT_EQ(file.text, "");
  }
}

TEST(ReadTrustedFile, AnotherUsersFileIsNotRead) {
  ScratchDir dir;
  dir.Write("theirs", "/K:UC\n");
  chmod((dir / "theirs").c_str(), 0644);
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root can give a file to another user";
  }
  ASSERT_EQ(chown((dir / "theirs").c_str(), kNobody, static_cast<gid_t>(-1)), 0);
  TrustedFile file = ReadTrustedFile(dir / "theirs", 100);
  EXPECT_EQ(file.state, TrustedFileState::OwnedByOther);
  EXPECT_EQ(file.text, "");
}

// The state in which the user `user` finds `path`, read in a child process
// that runs as that user; only root can start one.
TrustedFileState StateForUser(const std::string& path, uid_t user) {
  pid_t child = fork();
  if (child == 0) {
    if (setgid(user) != 0 || setuid(user) != 0) _exit(100);
    _exit(static_cast<int>(ReadTrustedFile(path, 100).state));
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 100) << "could not become user " << user;
  return static_cast<TrustedFileState>(WEXITSTATUS(status));
}

TEST(ReadTrustedFile, AnotherUserTrustsTheirOwnFilesAndRootsOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a test as another user";
  ScratchDir dir;
  chmod(dir.Path().c_str(), 0755);  // for the other user to look into
  dir.Write("roots", "");
  dir.Write("nobodys", "");
  dir.Write("strangers", "");
  for (const char* name : {"roots", "nobodys", "strangers"}) chmod((dir / name).c_str(), 0644);
  ASSERT_EQ(chown((dir / "nobodys").c_str(), kNobody, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chown((dir / "strangers").c_str(), 4242, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(StateForUser(dir / "roots", kNobody), TrustedFileState::Read);
  EXPECT_EQ(StateForUser(dir / "nobodys", kNobody), TrustedFileState::Read);
  EXPECT_EQ(StateForUser(dir / "strangers", kNobody), TrustedFileState::OwnedByOther);
}

TEST(ReadTrustedFile, WhatIsNoRegularFileIsNotRead) {
  ScratchDir dir;
  dir.Write("target", "/K:UC\n");
  chmod((dir / "target").c_str(), 0644);
  ASSERT_EQ(symlink("target", (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // nobody writes it: never waited on
  ASSERT_EQ(mkdir((dir / "directory").c_str(), 0700), 0);
  EXPECT_EQ(ReadTrustedFile(dir / "link", 100).state, TrustedFileState::SymbolicLink);
  EXPECT_EQ(ReadTrustedFile(dir / "dangling", 100).state, TrustedFileState::SymbolicLink);
  EXPECT_EQ(ReadTrustedFile(dir / "fifo", 100).state, TrustedFileState::NotRegular);
  EXPECT_EQ(ReadTrustedFile(dir / "directory", 100).state, TrustedFileState::NotRegular);
  EXPECT_EQ(ReadTrustedFile("/dev/null", 100).state, TrustedFileState::NotRegular);
  EXPECT_EQ(ReadTrustedFile(dir / "link", 100).text, "");
}

TEST(ReadTrustedFile, AFileWithOtherNamesIsNotRead) {
  // Where anyone may link any file (no protection of hard links), a second
  // name in a shared directory can stand for the user's own secret, which
  // then passes every other test.
  ScratchDir dir;
  dir.Write("secret", "CI_TOKEN=s3cr3t\n");
  chmod((dir / "secret").c_str(), 0600);
  ASSERT_EQ(link((dir / "secret").c_str(), (dir / "planted").c_str()), 0);
  for (const char* name : {"planted", "secret"}) {
    TrustedFile file = ReadTrustedFile(dir / name, 100);
    EXPECT_EQ(file.state, TrustedFileState::HardLink) << name;
    EXPECT_EQ(file.text, "") << name;
  }
  // Once the other name is gone, the file is the user's own again.
  ASSERT_EQ(unlink((dir / "planted").c_str()), 0);
  EXPECT_EQ(ReadTrustedFile(dir / "secret", 100).state, TrustedFileState::Read);
}

TEST(ReadTrustedFile, AFileOverTheLimitIsNotRead) {
  ScratchDir dir;
  dir.Write("exact", std::string(100, '#'));
  dir.Write("over", std::string(101, '#'));
  chmod((dir / "exact").c_str(), 0644);
  chmod((dir / "over").c_str(), 0644);
  EXPECT_EQ(ReadTrustedFile(dir / "exact", 100).state, TrustedFileState::Read);
  EXPECT_EQ(ReadTrustedFile(dir / "exact", 100).text.size(), 100u);
  TrustedFile over = ReadTrustedFile(dir / "over", 100);
  EXPECT_EQ(over.state, TrustedFileState::TooLarge);
  EXPECT_EQ(over.text, "");
  // A sparse file of 2 GB is refused by its size alone; reading it would
  // take seconds and gigabytes.
  int fd = open((dir / "huge").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{2} << 30), 0);
  close(fd);
  EXPECT_EQ(ReadTrustedFile(dir / "huge", 64 * 1024).state, TrustedFileState::TooLarge);
}

TEST(ReadTrustedFile, AnUnreadableFileIsAFailure) {
  if (geteuid() == 0) GTEST_SKIP() << "root may read anything";
  ScratchDir dir;
  dir.Write("locked", "/K:UC\n");
  chmod((dir / "locked").c_str(), 0200);
  TrustedFile file = ReadTrustedFile(dir / "locked", 100);
  EXPECT_EQ(file.state, TrustedFileState::Failed);
  EXPECT_EQ(file.dosError, DosError::AccessDenied);
}

}  // namespace
}  // namespace nivelo
