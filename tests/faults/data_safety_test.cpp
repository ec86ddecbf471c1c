// Data safety under faults, with the real binary: a write that fails at any
// point (a file-size limit set with prlimit), a kill in mid-run, and an
// in-place re-indent of a file larger than any buffer. An existing output
// file must keep its earlier bytes, a failed run must leave no temporary
// file behind, and a run that completes must write exactly what the engine
// gives for the input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/reindent.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace nivelo::faults {
namespace {

using namespace nivelo::testing;

// A program of `blocks` IF ... BEGIN ... END blocks: real re-indenting work
// over every line, about 60 bytes a block.
std::string Program(std::size_t blocks, const char* lineEnd = "\r\n") {
  std::string le = lineEnd;
  std::string text = "PROGRAM big;" + le + "VAR i: integer;" + le + "BEGIN" + le;
  for (std::size_t b = 0; b < blocks; ++b)
    text += "IF i > " + std::to_string(b) + " THEN" + le + "BEGIN" + le + "i := i - 1; { step }" +
            le + "END;" + le;
  return text + "END." + le;
}

bool HavePrlimit() { return system("prlimit --version >/dev/null 2>&1") == 0; }

const std::string kOld = "the earlier output\r\n";

TEST(WriteFailure, AtAnySizeKeepsEveryEarlierFile) {
  if (!HavePrlimit()) GTEST_SKIP() << "prlimit is not installed";
  const std::string source = Program(20000);
  const std::string expected = ReindentMemory(source, Settings{}).output;
  ASSERT_GT(expected.size(), 1000000u);
  // Limits at the edges of the blocks the program writes, and inside them.
  for (long limit : {0L, 1L, 100L, 4095L, 4096L, 65535L, 65536L, 65537L, 200000L, 1000000L}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    std::vector<std::string> run = {"prlimit", "--fsize=" + std::to_string(limit), NIVELO_BINARY};
    const std::string failure = "I/O error 101 (write failure): ";

    {  // an existing output file
      ScratchDir dir;
      WriteBytes(dir / "PROG.PAS", source);
      WriteBytes(dir / "PROG.IND", kOld);
      std::vector<std::string> argv = run;
      argv.push_back("PROG.PAS");
      ChildEnd end = RunChild(argv, StreamsTogether(dir.Path(), "y"));
      EXPECT_EQ(end.exitCode, 101) << end.out;
      EXPECT_NE(end.out.find(failure + "PROG.IND"), std::string::npos) << end.out;
      EXPECT_EQ(ReadBytes(dir / "PROG.IND"), kOld);
      EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"PROG.IND", "PROG.PAS"}));
    }
    {  // no output file yet
      ScratchDir dir;
      WriteBytes(dir / "PROG.PAS", source);
      std::vector<std::string> argv = run;
      argv.insert(argv.end(), {"PROG.PAS", "NEW.OUT"});
      ChildEnd end = RunChild(argv, StreamsTogether(dir.Path()));
      EXPECT_EQ(end.exitCode, 101) << end.out;
      EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"PROG.PAS"}));
    }
    {  // in place: the input is the output
      ScratchDir dir;
      WriteBytes(dir / "PROG.PAS", source);
      std::vector<std::string> argv = run;
      argv.insert(argv.end(), {"PROG.PAS", "PROG.PAS"});
      ChildEnd end = RunChild(argv, StreamsTogether(dir.Path(), "y"));
      EXPECT_EQ(end.exitCode, 101) << end.out;
      EXPECT_EQ(ReadBytes(dir / "PROG.PAS"), source);
      EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"PROG.PAS"}));
    }
  }
  // A limit above the output's size: the run completes and writes it all.
  ScratchDir dir;
  WriteBytes(dir / "PROG.PAS", source);
  WriteBytes(dir / "PROG.IND", kOld);
  ChildEnd end = RunChild({"prlimit", "--fsize=" + std::to_string(expected.size() + 1),
                           NIVELO_BINARY, "PROG.PAS"},
                          StreamsTogether(dir.Path(), "y"));
  EXPECT_EQ(end.exitCode, 0) << end.out;
  EXPECT_EQ(ReadBytes(dir / "PROG.IND"), expected);
  EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"PROG.IND", "PROG.PAS"}));
}

TEST(WriteFailure, StandardOutputThatFailsIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir;
  WriteBytes(dir / "prog.pas", Program(10));
  const std::string binary = NIVELO_BINARY;
  // The re-indented text, the banner, the list of --check, the help, the
  // usage and the version, each on a standard output where every write
  // fails. The failure is told on standard error, also when standard output
  // was to carry the program's own messages.
  for (const std::string& words :
       {binary + " prog.pas - >/dev/full", binary + " - - <prog.pas >/dev/full",
        binary + " prog.pas x.out >/dev/full", binary + " --check prog.pas >/dev/full",
        binary + " '?' >/dev/full", binary + " --help >/dev/full",
        binary + " --version >/dev/full"}) {
    SCOPED_TRACE(words);
    ChildEnd end = RunChild({"sh", "-c", words}, StreamsTogether(dir.Path()));
    EXPECT_EQ(end.exitCode, 101) << end.out;
    EXPECT_NE(end.out.find("I/O error 101 (write failure): standard output\n"), std::string::npos)
        << end.out;
  }
  // Whatever else happened, the source is untouched and nothing is left over.
  EXPECT_EQ(ReadBytes(dir / "prog.pas"), Program(10));
  EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"prog.pas"});
}

// Starts a run whose output grows large and ends it with `signal` once its
// temporary file has been written to. Returns false when the run was over
// before that could happen.
bool InterruptMidRun(const ScratchDir& dir, int signal, ChildEnd& end) {
  // Each unclosed BEGIN deepens the next line by 2, up to the margin's
  // bound: a small input, an output over thirty times larger, written block
  // by block for long enough that the signal comes before it is complete.
  for (std::size_t lines : {100000u, 400000u, 800000u}) {
    std::string source;
    for (std::size_t i = 0; i < lines; ++i) source += "BEGIN\r\n";
    WriteBytes(dir / "PROG.PAS", source);
    WriteBytes(dir / "PROG.IND", kOld);
    Child child({NIVELO_BINARY, "PROG.PAS"}, StreamsTogether(dir.Path(), "y"));
    bool interrupted = false;
    while (child.Running()) {
      for (const std::string& name : Listing(dir.Path())) {
        if (name == "PROG.PAS" || name == "PROG.IND") continue;
        std::error_code ec;
        if (fs::file_size(dir / name, ec) > 0 && !ec) {
          child.Signal(signal);
          interrupted = true;
        }
      }
      if (interrupted) break;
    }
    end = child.Wait();
    // A signal that came only after the output was renamed into place shows
    // nothing; neither does a run that finished first. Try a larger one.
    if (interrupted && end.signal == signal && ReadBytes(dir / "PROG.IND") == kOld) return true;
    for (const std::string& name : Listing(dir.Path())) fs::remove(dir / name);
  }
  return false;
}

TEST(Interrupted, SigkillKeepsTheEarlierOutput) {
  ScratchDir dir;
  ChildEnd end;
  ASSERT_TRUE(InterruptMidRun(dir, SIGKILL, end)) << "the run always ended before the kill";
  EXPECT_EQ(ReadBytes(dir / "PROG.IND"), kOld);
  // Nothing can remove the temporary file after SIGKILL; it stands beside
  // the target under a name that shows what it is.
  for (const std::string& name : Listing(dir.Path())) {
    if (name != "PROG.PAS" && name != "PROG.IND") {
      EXPECT_EQ(name.rfind("PROG.IND.tmp", 0), 0u) << name;
    }
  }
}

TEST(Interrupted, SigtermKeepsTheEarlierOutputAndRemovesTheTemporaryFile) {
  ScratchDir dir;
  ChildEnd end;
  ASSERT_TRUE(InterruptMidRun(dir, SIGTERM, end)) << "the run always ended before the signal";
  EXPECT_EQ(ReadBytes(dir / "PROG.IND"), kOld);
  EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"PROG.IND", "PROG.PAS"}));
}

TEST(Interrupted, EverySignalThatEndsTheRunRemovesTheTemporaryFile) {
  const std::vector<int> signals = SignalsARunCleansUpAfter();
  // Those that the earlier handling missed are among them.
  for (int known : {SIGXCPU, SIGUSR1, SIGALRM, SIGPIPE, SIGXFSZ, SIGABRT, SIGRTMIN}) {
    ASSERT_NE(std::find(signals.begin(), signals.end(), known), signals.end()) << known;
  }
  for (int signal : signals) {
    SCOPED_TRACE(std::string(strsignal(signal)) + " (" + std::to_string(signal) + ")");
    ScratchDir dir;
    // The source comes from a pipe that stays open, so the run waits in a
    // read with its temporary file made; the signal comes from another
    // process, as a limit or a user would send it.
    ChildOptions options = StreamsTogether(dir.Path(), "PROGRAM p;\r\nBEGIN\r\n");
    options.holdInput = true;
    Child child({NIVELO_BINARY, "-", "OUT.IND"}, options);
    bool made = false;
    while (!made && child.Running()) {
      made = !Listing(dir.Path()).empty();
      if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(made) << "the run ended before it made its temporary file: " << child.Wait().out;
    child.Signal(signal);
    ChildEnd end = child.Wait();
    EXPECT_EQ(end.signal, signal) << "exit code " << end.exitCode << ": " << end.out;
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{});
  }
}

// Files of many sizes for a batch: each must end up either as it was or
// re-indented whole, never cut and never lost.
std::vector<std::pair<std::string, std::string>> BatchFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  std::size_t blocks[] = {0, 1, 10, 100, 1000, 3000, 10000, 20000};
  for (std::size_t i = 0; i < sizeof blocks / sizeof blocks[0]; ++i)
    files.emplace_back("f" + std::to_string(i) + ".pas", Program(blocks[i]));
  files.emplace_back("sub/deep.pp", Program(5000, "\n"));
  return files;
}

// Every file under `root`, by relative path. A running batch creates and
// removes temporary files while this looks, so names are made from the path
// alone and an entry that vanishes is no error.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error))
    if (!it->is_directory(error)) names.push_back(it->path().lexically_relative(root).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFailure, InPlaceBatchLeavesEachFileWholeOldOrNew) {
  if (!HavePrlimit()) GTEST_SKIP() << "prlimit is not installed";
  const auto files = BatchFiles();
  for (long limit : {0L, 4096L, 65537L, 300000L}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ScratchDir dir;
    fs::create_directory(dir / "src");
    fs::create_directory(dir / "src/sub");
    std::vector<std::string> names;
    bool someTooLarge = false;
    for (const auto& [name, bytes] : files) {
      WriteBytes(dir / ("src/" + name), bytes);
      names.push_back(name);
      std::string result = ReindentMemory(bytes, Settings{}).output;
      if (result != bytes && static_cast<long>(result.size()) > limit) someTooLarge = true;
    }
    std::sort(names.begin(), names.end());
    ChildEnd end = RunChild({"prlimit", "--fsize=" + std::to_string(limit), NIVELO_BINARY,
                             "--in-place", "src"},
                            StreamsTogether(dir.Path()));
    EXPECT_EQ(end.exitCode, someTooLarge ? 101 : 0) << end.out;
    for (const auto& [name, bytes] : files) {
      std::string now = ReadBytes(dir / ("src/" + name));
      EXPECT_TRUE(now == bytes || now == ReindentMemory(bytes, Settings{}).output)
          << name << " is neither its old nor its new text (" << now.size() << " bytes)";
    }
    EXPECT_EQ(Tree(dir / "src"), names);
  }
}

TEST(Interrupted, SigkillInAnInPlaceBatchLeavesEachFileWholeOldOrNew) {
  const auto files = BatchFiles();
  ScratchDir dir;
  fs::create_directory(dir / "src");
  fs::create_directory(dir / "src/sub");
  for (const auto& [name, bytes] : files) WriteBytes(dir / ("src/" + name), bytes);
  // Large outputs, so that the kill comes while files are being replaced.
  std::string deep;
  for (int i = 0; i < 12000; ++i) deep += "BEGIN\r\n";
  for (int i = 0; i < 4; ++i) WriteBytes(dir / ("src/z" + std::to_string(i) + ".pas"), deep);
  Child child({NIVELO_BINARY, "--in-place", "src"}, StreamsTogether(dir.Path()));
  bool killed = false;
  while (!killed && child.Running()) {
    for (const std::string& name : Tree(dir / "src")) {
      if (name.find(".tmp") != std::string::npos) {
        child.Signal(SIGKILL);
        killed = true;
        break;
      }
    }
  }
  ChildEnd end = child.Wait();
  EXPECT_TRUE(killed) << "the batch ended before the kill: " << end.out;
  for (const auto& [name, bytes] : files) {
    std::string now = ReadBytes(dir / ("src/" + name));
    EXPECT_TRUE(now == bytes || now == ReindentMemory(bytes, Settings{}).output) << name;
  }
  for (int i = 0; i < 4; ++i) {
    std::string now = ReadBytes(dir / ("src/z" + std::to_string(i) + ".pas"));
    EXPECT_TRUE(now == deep || now == ReindentMemory(deep, Settings{}).output) << "z" << i;
  }
}

struct InPlaceCase {
  const char* name;
  std::vector<std::string> options;  // the command-line options
  Settings settings;                 // what they mean
  const char* lineEnd;
};

TEST(InPlace, FileLargerThanAnyBufferIsReindentedCorrectly) {
  Settings own;
  own.indent = IndentMode::Own;
  Settings cased;
  cased.keywordCase = CaseMode::Uc;
  cased.identifierCase = CaseMode::Lc;
  cased.dialect = Dialect::Zam286;
  const InPlaceCase cases[] = {
      {"default", {}, Settings{}, "\r\n"},
      {"LF lines", {}, Settings{}, "\n"},
      {"INDENT OWN", {"/INDENT:OWN"}, own, "\r\n"},
      {"case and dialect", {"/K:UC", "/V:LC", "/P:ZAM2"}, cased, "\r\n"},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // About 4 MB, many times the input and output blocks.
    const std::string source = Program(80000, c.lineEnd);
    ASSERT_GT(source.size(), 3u * 1024 * 1024);
    WriteBytes(dir / "BIG.PAS", source);
    chmod((dir / "BIG.PAS").c_str(), 0640);
    std::vector<std::string> argv = {NIVELO_BINARY, "BIG.PAS", "BIG.PAS"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    ChildEnd end = RunChild(argv, StreamsTogether(dir.Path(), "y"));
    EXPECT_EQ(end.exitCode, 0) << end.out;
    std::string result = ReadBytes(dir / "BIG.PAS");
    EXPECT_TRUE(result == ReindentMemory(source, c.settings).output)
        << "in-place output differs; " << result.size() << " bytes";
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"BIG.PAS"});
    struct stat info {};
    ASSERT_EQ(stat((dir / "BIG.PAS").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
  }
}

}  // namespace
}  // namespace nivelo::faults
