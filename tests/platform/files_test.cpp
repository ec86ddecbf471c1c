// The input and output files: block reads, the temporary file and its
// rename, permission bits, and the numbers of their failures.
#include "platform/dos_errors.h"
#include "platform/input_files.h"
#include "platform/output_file.h"
#include "platform/signals.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/program_stop.h"
#include "support/scratch_dir.h"
#include "textutil/text_util.h"

namespace nivelo {
namespace {

using testing::ScratchDir;


// The names in `dir`, to show that nothing was left behind.
std::set<std::string> Listing(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The permission bits of `path`.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Runs `action` and returns the stop it ends with.
template <typename Action>
ProgramStop StopOf(Action action) {
  try {
    action();
  } catch (const ProgramStop& stop) {
    return stop;
  }
  return {"", 0};
}

TEST(InputFile, ReadsEverythingInBlocks) {
  ScratchDir dir;
  std::string bytes(300000, 'x');
  bytes[12345] = '\0';
  bytes.back() = '\x1a';
  dir.Write("in.zam", bytes);
  InputFile in(dir / "in.zam", "IN.ZAM");
  std::string read;
  char block[65536];
  while (std::size_t n = in.Read(block, sizeof block)) read.append(block, n);
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(in.Read(block, sizeof block), 0u);
  in.Close();
}

TEST(InputFile, OpenFailuresAreNumbered) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "sub");
  dir.Write("plain", "");
  struct Case {
    std::string path;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {dir / "missing.zam", 2, "I/O error 2 (file not found): NAME\n"},
      {dir / "nodir/x.zam", 3, "I/O error 3 (path not found): NAME\n"},
      {dir / "plain/x.zam", 3, "I/O error 3 (path not found): NAME\n"},
      {dir / "sub", 5, "I/O error 5 (access denied): NAME\n"},
  };
  for (const Case& c : cases) {
    ProgramStop stop = StopOf([&] { InputFile in(c.path, "NAME"); });
    EXPECT_EQ(stop.exitCode, c.code) << c.path;
    EXPECT_EQ(stop.text, c.text) << c.path;
  }
}

// The text of the file of a tree `path` (below `start`, "/" between them),
// opened through `hold`; or the stop its open ends with, as "stop N".
std::string PinnedText(const std::string& start, const std::string& path, DirectoryHold* hold) {
  std::string text;
  ProgramStop stop = StopOf([&] {
    PinnedFile file(start + "/" + path, start.size(), path, hold);
    char block[256];
    while (std::size_t n = file.Read(block, sizeof block)) text.append(block, n);
  });
  return stop.exitCode != 0 ? "stop " + std::to_string(stop.exitCode) : text;
}

TEST(PinnedFile, AHeldDirectoryServesTheFilesInItAndNoOther) {
  ScratchDir dir;
  for (const char* name : {"a/x.pas", "a/y.pas", "a/z.pas", "b/x.pas", "x.pas", "a/c/x.pas"})
    dir.Write(std::string("tree/") + name, name);
  ASSERT_EQ(symlink("b", (dir / "tree/link").c_str()), 0);
  const std::string start = dir / "tree";
  DirectoryHold hold;
  struct Case {
    const char* path;
    const char* text;  // what is read, or the stop
  };
  // Files in turn through one hold: each is the file its own path names.
  const Case cases[] = {
      {"a/x.pas", "a/x.pas"}, {"a/y.pas", "a/y.pas"},     {"b/x.pas", "b/x.pas"},
      {"x.pas", "x.pas"},     {"a/c/x.pas", "a/c/x.pas"}, {"a/x.pas", "a/x.pas"},
      {"a/gone.pas", "stop 2"},
      // Below the start no link is followed, not even to the directory held.
      {"b/x.pas", "b/x.pas"}, {"link/x.pas", "stop 3"},   {"b/x.pas", "b/x.pas"},
  };
  for (const Case& c : cases) EXPECT_EQ(PinnedText(start, c.path, &hold), c.text) << c.path;
  // The directory held is not looked up again: the next file of it is
  // found there even once its path leads elsewhere.
  EXPECT_EQ(PinnedText(start, "a/y.pas", &hold), "a/y.pas");
  std::filesystem::rename(dir / "tree/a", dir / "tree/moved");
  EXPECT_EQ(PinnedText(start, "a/z.pas", &hold), "a/z.pas");
  EXPECT_EQ(PinnedText(start, "a/z.pas", nullptr), "stop 3");
}

TEST(OutputFile, NewFileAppearsOnlyWhenCommitted) {
  ScratchDir dir;
  dir.Write("probe", "");
  {
    OutputFile out(dir / "NEW.IND", "NEW.IND");
    out.Write("abc", 3);
    out.Write("", 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "NEW.IND"));
    EXPECT_TRUE(std::filesystem::exists(out.TemporaryPath()));
    out.Commit();
  }
  EXPECT_EQ(dir.Read("NEW.IND"), "abc");
  EXPECT_EQ(ModeOf(dir / "NEW.IND"), ModeOf(dir / "probe")) << "the usual bits for a new file";
  EXPECT_EQ(Listing(dir), (std::set<std::string>{"NEW.IND", "probe"}));
}

TEST(OutputFile, ReplacesAnExistingFileKeepingItsPermissions) {
  ScratchDir dir;
  dir.Write("OLD.IND", "old contents");
  chmod((dir / "OLD.IND").c_str(), 0751);
  OutputFile out(dir / "OLD.IND", "OLD.IND");
  out.Write("new", 3);
  EXPECT_EQ(dir.Read("OLD.IND"), "old contents") << "untouched until the commit";
  out.Commit();
  EXPECT_EQ(dir.Read("OLD.IND"), "new");
  EXPECT_EQ(ModeOf(dir / "OLD.IND"), 0751u);
  EXPECT_EQ(Listing(dir), (std::set<std::string>{"OLD.IND"}));
}

TEST(OutputFile, RootKeepsTheOwnerOfAReplacedFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  ScratchDir dir;
  dir.Write("USER.IND", "old");
  ASSERT_EQ(chown((dir / "USER.IND").c_str(), 65534, 65534), 0);
  OutputFile out(dir / "USER.IND", "USER.IND");
  out.Write("new", 3);
  out.Commit();
  struct stat info;
  ASSERT_EQ(stat((dir / "USER.IND").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

TEST(OutputFile, AnUncommittedFileLeavesNothingBehind) {
  ScratchDir dir;
  dir.Write("OLD.IND", "old contents");
  {
    OutputFile out(dir / "OLD.IND", "OLD.IND");
    out.Write("partial", 7);
  }
  EXPECT_EQ(dir.Read("OLD.IND"), "old contents");
  EXPECT_EQ(Listing(dir), (std::set<std::string>{"OLD.IND"}));
}

TEST(OutputFile, WritesThroughALink) {
  ScratchDir dir;
  dir.Write("real/target.ind", "old");
  std::filesystem::create_symlink(dir / "real/target.ind", dir / "LINK.IND");
  OutputFile out(dir / "LINK.IND", "LINK.IND");
  out.Write("new", 3);
  out.Commit();
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.IND"));
  EXPECT_EQ(dir.Read("real/target.ind"), "new");
}

// A link that leads nowhere yet is written where it leads, as a live one
// is: the link stays, and the file it names appears.
TEST(OutputFile, WritesThroughALinkThatLeadsNowhereYet) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, where it leads
    std::string written;                                     // the file that must appear
  };
  const Case cases[] = {
      {"relative", {{"OUT.IND", "real/new.ind"}}, "real/new.ind"},
      {"relative inside a directory", {{"real/OUT.IND", "new.ind"}}, "real/new.ind"},
      {"absolute", {{"OUT.IND", "@/real/new.ind"}}, "real/new.ind"},
      {"a chain", {{"OUT.IND", "second"}, {"second", "real/new.ind"}}, "real/new.ind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    fs::create_directory(dir / "real");
    for (const auto& [link, target] : c.links) {
      std::string to = target[0] == '@' ? dir.Path() + target.substr(1) : target;
      fs::create_symlink(to, dir / link);
    }
    std::string first = c.links.front().first;
    OutputFile out(dir / first, "OUT.IND");
    out.Write("new", 3);
    out.Commit();
    for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(dir / link.first)) << link.first;
    EXPECT_EQ(dir.Read(c.written), "new");
    EXPECT_EQ(dir.Read(first), "new") << "read through the link";
  }
  // A link into a directory that does not exist, and a loop of links: each
  // fails with nothing changed.
  ScratchDir dir;
  fs::create_symlink("nodir/new.ind", dir / "NOWHERE.IND");
  fs::create_symlink("LOOP2.IND", dir / "LOOP1.IND");
  fs::create_symlink("LOOP1.IND", dir / "LOOP2.IND");
  std::set<std::string> before = Listing(dir);
  for (const char* name : {"NOWHERE.IND", "LOOP1.IND"}) {
    EXPECT_EQ(StopOf([&] { OutputFile out(dir / name, name); }).exitCode, 3) << name;
    EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
  }
  EXPECT_EQ(Listing(dir), before);
}

TEST(OutputFile, RefusedTargetsAreNumbered) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "sub");
  dir.Write("plain", "");
  mkfifo((dir / "fifo").c_str(), 0666);
  struct Case {
    std::string path;
    int code;
  };
  const Case cases[] = {
      {dir / "sub", 5},          // a directory
      {dir / "fifo", 5},         // not a regular file
      {dir / "nodir/x.ind", 3},  // no such directory
      {dir / "plain/x.ind", 3},  // a file where a directory should be
  };
  std::set<std::string> before = Listing(dir);
  for (const Case& c : cases) {
    ProgramStop stop = StopOf([&] { OutputFile out(c.path, "X.IND"); });
    EXPECT_EQ(stop.exitCode, c.code) << c.path;
    EXPECT_NE(stop.text.find("error " + std::to_string(c.code)), std::string::npos) << stop.text;
    EXPECT_NE(stop.text.find("X.IND"), std::string::npos) << stop.text;
  }
  EXPECT_EQ(Listing(dir), before);
}

TEST(OutputFile, WriteProtectedTargetOrDirectoryIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anything";
  ScratchDir dir;
  dir.Write("LOCKED.IND", "keep");
  chmod((dir / "LOCKED.IND").c_str(), 0444);
  EXPECT_EQ(StopOf([&] { OutputFile out(dir / "LOCKED.IND", "LOCKED.IND"); }).exitCode, 5);
  EXPECT_EQ(dir.Read("LOCKED.IND"), "keep");
  std::filesystem::create_directory(dir / "ro");
  chmod((dir / "ro").c_str(), 0555);
  EXPECT_EQ(StopOf([&] { OutputFile out(dir / "ro/NEW.IND", "NEW.IND"); }).exitCode, 5);
}

// Lowers the file-size limit for one test, as a full disk would. The
// program's signal policy makes going past it a failed write.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    HandleEndingSignals();
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_;
};

TEST(OutputFile, AFailedWriteKeepsTheEarlierFile) {
  ScratchDir dir;
  dir.Write("OLD.IND", "old contents");
  std::set<std::string> before = Listing(dir);
  ProgramStop stop;
  {
    FileSizeLimit limit(4096);
    stop = StopOf([&] {
      OutputFile out(dir / "OLD.IND", "OLD.IND");
      std::string block(10000, 'x');
      out.Write(block.data(), block.size());
      out.Commit();
    });
  }
  EXPECT_EQ(stop.exitCode, 101);
  EXPECT_EQ(stop.text, "I/O error 101 (write failure): OLD.IND\n");
  EXPECT_EQ(dir.Read("OLD.IND"), "old contents");
  EXPECT_EQ(Listing(dir), before);
}

TEST(OutputFile, ASignalThatEndsTheProcessRemovesTheTemporaryFile) {
  ScratchDir dir;
  dir.Write("OLD.IND", "old contents");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    pid_t child = fork();
    if (child == 0) {
      HandleEndingSignals();  // as the program does at its start
      OutputFile out(dir / "OLD.IND", "OLD.IND");
      out.Write("partial", 7);
      kill(getpid(), signal);
      _exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_EQ(dir.Read("OLD.IND"), "old contents");
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"OLD.IND"})) << "signal " << signal;
  }
}


TEST(OutputFile, AFailedWriteBackKeepsTheNewTextAndNamesIt) {
  ScratchDir dir;
  dir.Write("A.IND", "old");
  ASSERT_EQ(link((dir / "A.IND").c_str(), (dir / "B.IND").c_str()), 0);
  const std::string text(100000, 'n');
  pid_t child = fork();
  if (child == 0) {
    // The whole text goes into the temporary file; then a size limit
    // leaves no room to write it back into the linked file.
    HandleEndingSignals();  // as the program does at its start
    OutputFile out(dir / "A.IND", "A.IND");
    out.Write(text.data(), text.size());
    std::string kept = out.TemporaryPath();
    struct rlimit limit = {50000, 50000};
    setrlimit(RLIMIT_FSIZE, &limit);
    ProgramStop stop = StopOf([&] { out.Commit(); });
    bool right =
        stop.exitCode == 101 &&
        stop.text ==
            "I/O error 101 (write failure): A.IND\nA.IND: the re-indented text is kept in " + kept +
                "\n";
    std::ifstream in(kept, std::ios::binary);
    std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    _exit(right && held == text ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  // Both names still lead to the one file, which is as it was: not half
  // written.
  struct stat a {
  }, b{};
  ASSERT_EQ(stat((dir / "A.IND").c_str(), &a), 0);
  ASSERT_EQ(stat((dir / "B.IND").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(dir.Read("A.IND"), "old");
  EXPECT_EQ(Listing(dir).size(), 3u) << "the temporary file stays";
}

}  // namespace
}  // namespace nivelo
