// A hostile file system under --check and --in-place, with the real binary:
// entries swapped for links or FIFOs after the tree walk, FIFOs named on the
// command line, signals in the middle of a batch, files edited while they are
// being re-indented, extended attributes, ACLs and groups, hard links, a low
// limit on open files, fewer threads than asked for, and files far larger
// than the memory a run may take.
// Whatever happens, no file outside the tree is touched, no edit is lost, no
// temporary file stays behind and nothing hangs.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/reindent.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace nivelo::faults {
namespace {

using namespace nivelo::testing;

// A program of `blocks` IF ... BEGIN ... END blocks, its first line indented
// so that re-indenting changes it right at the start.
std::string Program(std::size_t blocks) {
  std::string text = "   PROGRAM big;\r\nVAR i: integer;\r\nBEGIN\r\n";
  for (std::size_t b = 0; b < blocks; ++b)
    text += "IF i > " + std::to_string(b) + " THEN\r\nBEGIN\r\ni := i - 1; { step }\r\nEND;\r\n";
  return text + "END.\r\n";
}

// The re-indented text of `source` with the default options.
std::string Reindented(const std::string& source) {
  return ReindentMemory(source, Settings{}).output;
}

// The names in `dir` that are temporary files of a run.
std::vector<std::string> TemporaryFiles(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.find(".tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

struct stat StatOf(const fs::path& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info;
}

// True when the build runs under a sanitizer, whose shadow memory defeats a
// limit on the data size.
constexpr bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// ---------------------------------------------------------------------------
// Entries swapped after the walk.

// Something put in the place of a file of the tree once the walk is over.
struct Swap {
  const char* name;
  const char* entry;  // the entry replaced, below src/
  void (*make)(const ScratchDir& dir, const fs::path& entry);
};

TEST(HostileTree, EntriesSwappedAfterTheWalkAreNeverFollowed) {
  const Swap swaps[] = {
      {"a link to a file outside the tree", "zz.pas",
       [](const ScratchDir& d, const fs::path& e) {
         fs::create_symlink(d / "victim/secret.pas", e);
       }},
      {"a directory replaced by a link to one outside the tree", "zz",
       [](const ScratchDir& d, const fs::path& e) { fs::create_symlink(d / "victim", e); }},
      {"a FIFO", "zz.pas", [](const ScratchDir&, const fs::path& e) { mkfifo(e.c_str(), 0644); }},
  };
  const std::string big = Program(20000);
  const std::string secret = Program(3);
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.name);
    ScratchDir dir;
    fs::create_directories(dir / "src/zz");
    fs::create_directory(dir / "victim");
    WriteBytes(dir / "victim/secret.pas", secret);
    // One worker, many slow files first: the entry is swapped while the
    // first files are being re-indented, long before its turn.
    for (int i = 0; i < 30; ++i)
      WriteBytes(dir / ("src/a" + std::to_string(100 + i) + ".pas"), big);
    WriteBytes(dir / "src/zz.pas", secret);
    WriteBytes(dir / "src/zz/secret.pas", secret);
    Child child({"taskset", "-c", "0", NIVELO_BINARY, "--in-place", "src"},
                StreamsTogether(dir.Path(), ""));
    bool swapped = false;
    while (!swapped && child.Running()) {
      if (ReadBytes(dir / "src/a100.pas") != big || !TemporaryFiles(dir / "src").empty()) {
        fs::path entry = fs::path(dir / "src") / swap.entry;
        fs::remove_all(entry);
        swap.make(dir, entry);
        swapped = true;
      }
    }
    ChildEnd end = child.Wait();
    ASSERT_TRUE(swapped) << "the batch ended before the swap: " << end.out;
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(ReadBytes(dir / "victim/secret.pas"), secret) << end.out;
    EXPECT_NE(end.exitCode, 0) << end.out;
    EXPECT_NE(end.out.find(std::string("src/") + swap.entry), std::string::npos) << end.out;
    EXPECT_EQ(ReadBytes(dir / "src/a129.pas"), Reindented(big));
    EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>{});
  }
}

TEST(HostileTree, AFifoNamedAsAFileDoesNotHang) {
  for (const char* flag : {"--check", "--in-place"}) {
    SCOPED_TRACE(flag);
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "f.pas").c_str(), 0644), 0);
    WriteBytes(dir / "g.pas", Program(2));
    ChildEnd end =
        RunChild({NIVELO_BINARY, flag, "f.pas", "g.pas"}, StreamsTogether(dir.Path(), ""));
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(end.exitCode, 5) << end.out;
    EXPECT_NE(end.out.find("I/O error 5 (access denied): f.pas"), std::string::npos) << end.out;
    EXPECT_TRUE(S_ISFIFO(StatOf(dir / "f.pas").st_mode));
  }
}

// ---------------------------------------------------------------------------
// Signals in a batch.

TEST(HostileTree, SignalsInABatchLeaveNoTemporaryFile) {
  const std::string source = Program(1500);
  int trial = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGUSR1, SIGRTMIN}) {
    for (int round = 0; round < 4; ++round, ++trial) {
      SCOPED_TRACE("signal " + std::to_string(signal) + ", round " + std::to_string(round));
      ScratchDir dir;
      fs::create_directory(dir / "src");
      for (int i = 0; i < 200; ++i)
        WriteBytes(dir / ("src/f" + std::to_string(i) + ".pas"), source);
      Child child({"prlimit", "--core=0", NIVELO_BINARY, "--in-place", "src"},
                  StreamsTogether(dir.Path(), ""));
      // The signal comes at a different moment in each trial, once files are
      // being written.
      bool sent = false;
      while (!sent && child.Running()) {
        if (!TemporaryFiles(dir / "src").empty()) {
          std::this_thread::sleep_for(std::chrono::microseconds(500 * (trial % 5)));
          child.Signal(signal);
          sent = true;
        }
      }
      ChildEnd end = child.Wait();
      if (!sent) continue;  // over before the signal: nothing to show
      EXPECT_EQ(end.signal, signal) << end.out;
      EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>{});
      for (int i = 0; i < 200; ++i) {
        std::string now = ReadBytes(dir / ("src/f" + std::to_string(i) + ".pas"));
        EXPECT_TRUE(now == source || now == Reindented(source)) << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Edits during the run.

// An edit of `file` that takes no time: `edited` holds its new text, ready.
struct Edit {
  const char* name;
  void (*apply)(const fs::path& file, const fs::path& edited);
};

TEST(HostileTree, AnEditSavedDuringTheRunIsKept) {
  const Edit edits[] = {
      {"appended to the file",
       [](const fs::path& f, const fs::path&) {
         std::ofstream(f, std::ios::binary | std::ios::app) << "{edit}\r\n";
       }},
      {"saved as a new file renamed over it",
       [](const fs::path& f, const fs::path& edited) { fs::rename(edited, f); }},
  };
  struct Run {
    std::vector<std::string> words;
    const char* answer;
    const char* report;  // the line that tells of the edit
  };
  const Run runs[] = {
      {{"--in-place", "e.pas"},
       "",
       "e.pas: changed while it was being re-indented; left as it is\n"},
      {{"e.pas", "e.pas"}, "y", "e.pas: changed while it was being re-indented; left as it is\n"},
  };
  for (const Run& run : runs) {
    for (const Edit& edit : edits) {
      SCOPED_TRACE(run.words[0] + ", " + edit.name);
      bool edited = false;
      for (std::size_t blocks : {300000u, 1000000u}) {
        ScratchDir dir;
        const std::string source = Program(blocks);
        WriteBytes(dir / "e.pas", source);
        fs::create_directory(dir / "editor");
        WriteBytes(dir / "editor/e.pas", source + "{edit}\r\n");
        std::vector<std::string> argv = {NIVELO_BINARY};
        argv.insert(argv.end(), run.words.begin(), run.words.end());
        Child child(argv, StreamsTogether(dir.Path(), run.answer));
        while (!edited && child.Running()) {
          if (!TemporaryFiles(dir.Path()).empty()) {
            edit.apply(dir / "e.pas", dir / "editor/e.pas");
            edited = true;
          }
        }
        ChildEnd end = child.Wait();
        if (!edited) continue;  // the run was over first: try a larger file
        EXPECT_EQ(end.exitCode, 1) << end.out;
        EXPECT_NE(end.out.find(run.report), std::string::npos) << end.out;
        EXPECT_TRUE(ReadBytes(dir / "e.pas") == source + "{edit}\r\n");
        EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>{});
        break;
      }
      EXPECT_TRUE(edited) << "every run ended before the edit";
    }
  }
}

// This process's environment with `extra` added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

TEST(HostileTree, AnEditThatLandsJustAfterTheRenameIsKept) {
  // A writer holds the file open and writes to it right after the new text
  // has taken its name, too late for any check before.
  struct Run {
    std::vector<std::string> words;
    const char* answer;
  };
  const Run runs[] = {{{"--in-place", "e.pas"}, ""}, {{"e.pas", "e.pas"}, "y"}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.words[0]);
    ScratchDir dir;
    const std::string source = Program(20);
    WriteBytes(dir / "e.pas", source);
    std::vector<std::string> argv = {NIVELO_BINARY};
    argv.insert(argv.end(), run.words.begin(), run.words.end());
    ChildOptions options = StreamsTogether(dir.Path(), run.answer);
    options.environment =
        EnvironmentWith({std::string("LD_PRELOAD=") + NIVELO_LATE_EDIT, "LATE_EDIT={edit}\r\n"});
    ChildEnd end = RunChild(argv, options);
    EXPECT_EQ(end.exitCode, 1) << end.out;
    EXPECT_EQ(ReadBytes(dir / "e.pas"), source + "{edit}\r\n");
    // The re-indented text stays beside it, under the name the message gives.
    std::vector<std::string> kept = TemporaryFiles(dir.Path());
    ASSERT_EQ(kept.size(), 1u) << end.out;
    EXPECT_NE(end.out.find("e.pas: changed while it was being re-indented; left as it is\n"
                           "e.pas: the re-indented text is kept in " +
                           kept[0] + "\n"),
              std::string::npos)
        << end.out;
    EXPECT_EQ(ReadBytes(dir / kept[0]), Reindented(source));
  }
}

// ---------------------------------------------------------------------------
// What a rewritten file keeps.

// An access ACL in the kernel's extended-attribute form: the owner, one
// named user and the group with `groupBits`, the mask, and the others.
std::string AccessAcl(unsigned named, unsigned groupBits) {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const Entry entries[] = {{0x01, 6, 0xFFFFFFFF},  // the owner
                           {0x02, 6, named},       // a named user
                           {0x04, static_cast<std::uint16_t>(groupBits), 0xFFFFFFFF},
                           {0x10, 6, 0xFFFFFFFF},   // the mask
                           {0x20, 4, 0xFFFFFFFF}};  // the others
  std::string acl(4, '\0');
  const std::uint32_t version = 2;
  std::memcpy(&acl[0], &version, 4);
  for (const Entry& e : entries) acl.append(reinterpret_cast<const char*>(&e), sizeof e);
  return acl;
}

// The value of attribute `name` of `path`, or "<none>".
std::string Attribute(const fs::path& path, const char* name) {
  char value[4096];
  ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(n));
}

TEST(HostileTree, ExtendedAttributesAndAclsAreKept) {
  ScratchDir dir;
  const std::string source = Program(5);
  WriteBytes(dir / "a.pas", source);
  if (setxattr((dir / "a.pas").c_str(), "user.origin", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "the file system takes no user attributes: " << std::strerror(errno);
  }
  const std::string acl = AccessAcl(4242, 4);
  if (setxattr((dir / "a.pas").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) !=
      0) {
    GTEST_SKIP() << "the file system has no ACL support: " << std::strerror(errno);
  }
  const mode_t modeBefore = StatOf(dir / "a.pas").st_mode;
  ChildEnd end = RunChild({NIVELO_BINARY, "--in-place", "a.pas"}, StreamsTogether(dir.Path(), ""));
  EXPECT_EQ(end.exitCode, 0) << end.out;
  EXPECT_EQ(ReadBytes(dir / "a.pas"), Reindented(source));
  EXPECT_EQ(Attribute(dir / "a.pas", "user.origin"), "kept");
  EXPECT_EQ(Attribute(dir / "a.pas", "system.posix_acl_access"), acl);
  EXPECT_EQ(StatOf(dir / "a.pas").st_mode, modeBefore);
}

TEST(HostileTree, TheGroupIsKeptWhenTheOwnerCannotBe) {
  if (geteuid() != 0) GTEST_SKIP() << "setting up another user's file needs root";
  if (system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  // A shared tree: the file belongs to another user and to a group that the
  // one who re-indents it is in.
  ScratchDir dir;
  chmod(dir.Path().c_str(), 0777);
  const std::string source = Program(5);
  WriteBytes(dir / "shared.pas", source);
  const gid_t group = 4343;
  ASSERT_EQ(chown((dir / "shared.pas").c_str(), 4242, group), 0);
  ASSERT_EQ(chmod((dir / "shared.pas").c_str(), 0664), 0);
  ChildEnd end =
      RunChild({"setpriv", "--reuid=65534", "--regid=65534", "--groups=" + std::to_string(group),
                NIVELO_BINARY, "--in-place", "shared.pas"},
               StreamsTogether(dir.Path(), ""));
  ASSERT_EQ(end.exitCode, 0) << end.out;
  EXPECT_EQ(ReadBytes(dir / "shared.pas"), Reindented(source));
  struct stat info = StatOf(dir / "shared.pas");
  EXPECT_EQ(info.st_gid, group);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
}

TEST(HostileTree, AFileWithSeveralLinksKeepsItsIdentity) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* answer;
  };
  const Case cases[] = {
      {"--in-place", {"--in-place", "a.pas"}, ""},
      {"the input named as the output", {"a.pas", "a.pas"}, "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string source = Program(50);
    WriteBytes(dir / "a.pas", source);
    fs::create_directory(dir / "other");
    fs::create_hard_link(dir / "a.pas", dir / "other/b.pas");
    chmod((dir / "a.pas").c_str(), 0640);
    const ino_t inode = StatOf(dir / "a.pas").st_ino;
    std::vector<std::string> argv = {NIVELO_BINARY};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ChildEnd end = RunChild(argv, StreamsTogether(dir.Path(), c.answer));
    EXPECT_EQ(end.exitCode, 0) << end.out;
    EXPECT_EQ(ReadBytes(dir / "a.pas"), Reindented(source));
    EXPECT_EQ(ReadBytes(dir / "other/b.pas"), Reindented(source));
    EXPECT_EQ(StatOf(dir / "a.pas").st_ino, inode);
    EXPECT_EQ(StatOf(dir / "a.pas").st_nlink, 2u);
    EXPECT_EQ(StatOf(dir / "a.pas").st_mode & 07777, 0640u);
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"a.pas", "other"}));
  }
}

// How to run a command in a mount namespace of its own, where a small file
// system can be mounted: as root, or as a user mapped to root; empty when
// neither works here.
std::vector<std::string> OwnMountNamespace() {
  if (system("unshare -rm true >/dev/null 2>&1") == 0) return {"unshare", "-rm"};
  if (geteuid() == 0 && system("unshare -m true >/dev/null 2>&1") == 0) return {"unshare", "-m"};
  return {};
}

TEST(HostileTree, AFileWithSeveralLinksOnAFullDiskIsLeftWhole) {
  const std::vector<std::string> unshare = OwnMountNamespace();
  if (unshare.empty()) GTEST_SKIP() << "no mount namespace of our own for a small file system";
  // A short source whose re-indented text is many times larger: the disk
  // has room for the temporary file, but not for writing it back too.
  std::string source = "PROGRAM deep;\r\n";
  for (int i = 0; i < 1500; ++i) source += "BEGIN\r\n";
  for (int i = 0; i < 1500; ++i) source += "END;\r\n";
  source += "END.\r\n";
  const std::string text = Reindented(source);
  ASSERT_GT(text.size(), 8 * source.size());
  // On a small file system of its own: the seed files, a second name for
  // a.pas, the disk filled up to `room` bytes; then the run, and what it
  // left copied out.
  const std::string script = R"(set -e
binary=$1; room=$2; shift 2
mkdir disk after
mount -t tmpfs -o size=4m nivelo-test disk
cp seed/* disk/
cd disk
ln a.pas b.pas
avail=$(df -B1 --output=avail . | tail -n 1)
head -c $((avail - room)) /dev/zero > filler || true
set +e
"$binary" "$@" < ../answer > ../out 2>&1
echo $? > ../rc
set -e
if [ a.pas -ef b.pas ]; then echo linked > ../linked; fi
rm -f filler
cp -p * ../after/
)";
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* answer;
    std::string before;  // what a.pas holds
  };
  const Case cases[] = {
      {"--in-place", {"--in-place", "a.pas"}, "", source},
      {"the input named as the output", {"a.pas", "a.pas"}, "y", source},
      {"another input", {"x.pas", "a.pas"}, "y", "{ old }\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteBytes(dir / "seed/a.pas", c.before);
    WriteBytes(dir / "seed/x.pas", source);
    WriteBytes(dir / "answer", c.answer);
    std::vector<std::string> argv = unshare;
    argv.insert(argv.end(), {"sh", "-c", script, "sh", NIVELO_BINARY,
                             std::to_string(text.size() + text.size() / 2)});
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ChildEnd end = RunChild(argv, StreamsTogether(dir.Path()));
    ASSERT_EQ(end.exitCode, 0) << end.out;
    const std::string out = ReadBytes(dir / "out");
    EXPECT_EQ(ReadBytes(dir / "rc"), "101\n") << out;
    // The target untouched and still one file under both names.
    EXPECT_EQ(ReadBytes(dir / "after/a.pas"), c.before);
    EXPECT_EQ(ReadBytes(dir / "linked"), "linked\n");
    // The whole new text kept, under the name the message gives.
    std::vector<std::string> kept = TemporaryFiles(dir / "after");
    ASSERT_EQ(kept.size(), 1u) << out;
    EXPECT_NE(out.find("I/O error 101 (write failure): a.pas\n"
                       "a.pas: the re-indented text is kept in " +
                       kept[0] + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadBytes(fs::path(dir / "after") / kept[0]), text);
  }
}

// ---------------------------------------------------------------------------
// Limits.

TEST(HostileTree, RunningOutOfMemoryHasAnExitCodeOfItsOwn) {
  if (UnderSanitizer()) GTEST_SKIP() << "a sanitizer's shadow memory defeats a limit on memory";
  // One line of 24 MB (a sparse file: all NULs, which are ordinary text)
  // under a limit of 16 MB on the address space: the line cannot be held.
  struct Case {
    std::vector<std::string> words;
    const char* report;
  };
  const Case cases[] = {
      {{"big.pas", "OUT.IND"}, "\n*** NIVELO ERROR *** out of memory\n"},
      {{"--in-place", "big.pas"}, "big.pas: *** NIVELO ERROR *** out of memory\n"},
      {{"--check", "big.pas"}, "big.pas: *** NIVELO ERROR *** out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    ScratchDir dir;
    WriteBytes(dir / "OUT.IND", "earlier\r\n");
    { std::ofstream(dir / "big.pas", std::ios::binary); }
    fs::resize_file(dir / "big.pas", 24u << 20);
    std::vector<std::string> argv = {"prlimit", "--as=" + std::to_string(16u << 20),
                                     NIVELO_BINARY};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ChildEnd end = RunChild(argv, StreamsTogether(dir.Path(), "y"));
    EXPECT_EQ(end.exitCode, 70) << end.out;
    EXPECT_NE(end.out.find(c.report), std::string::npos) << end.out;
    // Nothing touched, nothing left over.
    EXPECT_EQ(ReadBytes(dir / "OUT.IND"), "earlier\r\n");
    EXPECT_EQ(fs::file_size(dir / "big.pas"), 24u << 20);
    EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>{});
  }
}

TEST(HostileTree, ALowLimitOnOpenFilesStillRunsTheWholeBatch) {
  ScratchDir dir;
  fs::create_directory(dir / "src");
  const std::string source = Program(20);
  for (int i = 0; i < 200; ++i) WriteBytes(dir / ("src/f" + std::to_string(i) + ".pas"), source);
  ChildEnd end = RunChild({"prlimit", "--nofile=8", NIVELO_BINARY, "--in-place", "src"},
                          StreamsTogether(dir.Path(), ""));
  EXPECT_EQ(end.exitCode, 0) << end.out.substr(0, 2000);
  EXPECT_EQ(end.out.find("I/O error"), std::string::npos) << end.out.substr(0, 2000);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(ReadBytes(dir / ("src/f" + std::to_string(i) + ".pas")), Reindented(source)) << i;
}

TEST(HostileTree, FewerThreadsThanAskedForStillReindentEveryFile) {
  // A Free Pascal unit in a style of its own but for one line, so that its
  // candidate styles are tried side by side; and a system that starts none, or only some, of
  // the threads asked for. The text after the END. makes each file large
  // enough to be worth threads, alone and in the batch.
  const std::string unit =
      "unit u;\n\ninterface\n\ntype\n   TFoo = class\n   private\n      FX: Integer;\n"
      "   public\n      procedure Run;\n   end;\n\nimplementation\n\n"
      "procedure TFoo.Run;\nvar\n   i: Integer;\nbegin\n   for i := 0 to 3 do\n   begin\n"
      "      if i > 1 then\n         FX := i\n      else\n FX := 0;\n   end;\nend;\n\n"
      "end.\n" +
      std::string(std::size_t{70} << 10, 'x') + "\n";
  ScratchDir plain;
  WriteBytes(plain / "u.pas", unit);
  const std::vector<std::string> single = {NIVELO_BINARY, "/PASCAL:OBJFPC", "u.pas", "-"};
  ChildEnd usual = RunChild(single, StreamsApart(plain.Path()));
  ASSERT_EQ(usual.exitCode, 0) << usual.err;
  ASSERT_NE(usual.out, unit);  // one line moves
  for (const char* allowed : {"0", "1", "2", "5"}) {
    SCOPED_TRACE(std::string("threads allowed: ") + allowed);
    ScratchDir dir;
    fs::create_directory(dir / "src");
    WriteBytes(dir / "u.pas", unit);
    for (int i = 0; i < 20; ++i) WriteBytes(dir / ("src/f" + std::to_string(i) + ".pas"), unit);
    ChildOptions options = StreamsApart(dir.Path());
    options.environment = EnvironmentWith(
        {std::string("LD_PRELOAD=") + NIVELO_THREAD_LIMIT, std::string("THREADS_ALLOWED=") + allowed});
    ChildEnd one = RunChild(single, options);
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.signal, 0) << one.err;
    EXPECT_EQ(one.out, usual.out);
    ChildEnd many = RunChild({NIVELO_BINARY, "--in-place", "-j", "8", "/PASCAL:OBJFPC", "src"},
                             options);
    EXPECT_EQ(many.exitCode, 0) << many.err;
    EXPECT_EQ(many.signal, 0) << many.err;
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(ReadBytes(dir / ("src/f" + std::to_string(i) + ".pas")), usual.out) << i;
  }
}

TEST(HostileTree, MemoryDoesNotGrowWithTheFile) {
  if (UnderSanitizer()) GTEST_SKIP() << "a sanitizer's shadow memory defeats the data limit";
  // A file larger than the data a run may take (one worker: every thread
  // has a stack that counts).
  ScratchDir dir;
  const std::string source = Program(800000);
  ASSERT_GT(source.size(), 40u << 20);
  const std::string limit = "--data=" + std::to_string(24 << 20);
  struct Case {
    const char* flag;
    int exitCode;
    const char* out;
  };
  for (const Case& c : {Case{"--check", 1, "big.pas: would be re-indented\n"},
                        Case{"--in-place", 0, "big.pas: re-indented\n"}}) {
    SCOPED_TRACE(c.flag);
    WriteBytes(dir / "big.pas", source);
    ChildEnd end =
        RunChild({"taskset", "-c", "0", "prlimit", limit, NIVELO_BINARY, c.flag, "big.pas"},
                 StreamsTogether(dir.Path(), ""));
    EXPECT_EQ(end.exitCode, c.exitCode) << end.out;
    EXPECT_EQ(end.out, c.out);
    EXPECT_TRUE(ReadBytes(dir / "big.pas") == (c.exitCode == 0 ? Reindented(source) : source));
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"big.pas"});
  }
}

}  // namespace
}  // namespace nivelo::faults
