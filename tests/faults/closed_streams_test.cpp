// Started with standard input, output or error closed, as a careless script
// or a cron job may do: no file that the program opens may take a stream's
// number, or the text meant for that stream would be written into it (an
// in-place re-indent would then rename the messages over a source file).
// And writing into a pipe whose reader has gone (nivelo --diff . | head):
// the run ends as a closed pipe ends a program, without a word and without
// leaving a temporary file.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "engine/reindent.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace nivelo::faults {
namespace {

using namespace nivelo::testing;

// A source whose run ends with a message (its comment is never closed), and
// one that runs cleanly.
const std::string kOpenComment = "PROGRAM p;\r\nBEGIN\r\n(* never closed\r\nx;\r\n";
const std::string kClean = "PROGRAM q;\r\nBEGIN\r\nx;\r\nEND.\r\n";

std::string Reindented(const std::string& source) {
  return ReindentMemory(source, Settings{}).output;
}

TEST(ClosedStreams, NoFileTakesTheNumberOfAClosedStream) {
  struct Case {
    const char* name;
    const char* redirections;  // for the shell, after the command
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"error closed, in place", "2>&-", {"--in-place", "t"}},
      {"all three closed, in place", "<&- >&- 2>&-", {"--in-place", "t"}},
      {"all three closed, check", "<&- >&- 2>&-", {"--check", "t"}},
      {"output closed, one file", ">&-", {"t/A.PAS", "OUT.PAS"}},
      {"error closed, one file to standard output", "2>&-", {"t/A.PAS", "-"}},
      {"input closed, source from it", "<&-", {"-", "OUT.PAS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    fs::create_directory(dir / "t");
    WriteBytes(dir / "t/A.PAS", kOpenComment);
    WriteBytes(dir / "t/B.PAS", kClean);
    std::string command = "exec \"$0\" \"$@\" " + std::string(c.redirections);
    std::vector<std::string> argv = {"/bin/sh", "-c", command, NIVELO_BINARY};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ChildEnd end = RunChild(argv, StreamsTogether(dir.Path()));
    ASSERT_FALSE(end.timedOut);

    std::string first = c.words.front();
    if (first == "--in-place") {
      EXPECT_EQ(end.exitCode, 0) << end.out;
      EXPECT_EQ(ReadBytes(dir / "t/A.PAS"), Reindented(kOpenComment));
      EXPECT_EQ(ReadBytes(dir / "t/B.PAS"), Reindented(kClean));
    } else if (first == "--check") {
      EXPECT_EQ(end.exitCode, 1) << end.out;  // both would change
      EXPECT_EQ(ReadBytes(dir / "t/A.PAS"), kOpenComment);
      EXPECT_EQ(ReadBytes(dir / "t/B.PAS"), kClean);
    } else if (c.words.back() == "-") {
      EXPECT_EQ(end.exitCode, 0);
      EXPECT_EQ(end.out, Reindented(kOpenComment)) << "the message is not in the text";
    } else if (first == "-") {
      EXPECT_EQ(end.exitCode, 0) << end.out;
      EXPECT_EQ(ReadBytes(dir / "OUT.PAS"), "") << "an empty source gives an empty output";
    } else {
      EXPECT_EQ(end.exitCode, 0) << end.out;
      EXPECT_EQ(ReadBytes(dir / "OUT.PAS"), Reindented(kOpenComment));
    }
    EXPECT_EQ(Listing(dir / "t"), (std::vector<std::string>{"A.PAS", "B.PAS"}))
        << "no temporary file is left";
  }
}

TEST(ClosedStreams, AReaderThatHasGoneEndsTheRunQuietly) {
  struct Case {
    std::vector<std::string> words;
    bool errorsToo;  // standard error goes into the same pipe
  };
  const Case cases[] = {
      {{"--check", "t"}, false},
      {{"--diff", "t"}, false},
      {{"--show-style", "t"}, false},
      {{"--in-place", "t"}, false},
      {{"-j", "1", "--in-place", "t"}, false},
      {{"t/F1.PAS", "-"}, false},
      {{"--help"}, false},
      {{"--version"}, false},
      // The messages cannot be written either: a missing file's report.
      {{"--check", "t", "missing.pas"}, true},
      {{"t/F0.PAS", "OUT.PAS"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    ScratchDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
      names.push_back("F" + std::to_string(i) + ".PAS");
      WriteBytes(dir / ("t/" + names.back()), i % 2 == 0 ? kOpenComment : kClean);
    }
    std::vector<std::string> argv = {NIVELO_BINARY};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ChildOptions options = StreamsApart(dir.Path());
    options.separateErrors = !c.errorsToo;
    options.readerGone = true;
    ChildEnd end = RunChild(argv, options);
    ASSERT_FALSE(end.timedOut);
    EXPECT_EQ(end.signal, SIGPIPE) << "exit code " << end.exitCode;
    EXPECT_EQ(end.err, "");
    // Each file is as it was or wholly re-indented, and no temporary file
    // is left beside them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Listing(dir / "t"), names);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"t"});
    for (int i = 0; i < 40; ++i) {
      std::string source = i % 2 == 0 ? kOpenComment : kClean;
      std::string now = ReadBytes(dir / ("t/F" + std::to_string(i) + ".PAS"));
      EXPECT_TRUE(now == source || now == Reindented(source)) << i;
    }
  }
}

}  // namespace
}  // namespace nivelo::faults
