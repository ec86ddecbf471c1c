// The program's entry, run as the real binary: the help request, and the
// standard streams.
//
// "?" as the first word shows the help instead of running, whatever
// follows; nothing is parsed and no file is written. Into a pipe the help
// is plain text. No words at all with text piped in are a filter.
//
// "-" as the input, the output or both gives exactly the bytes of the run
// between files, and the program's own text, unchanged but for the banner,
// moves to standard error whenever standard output carries the re-indented
// text.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using namespace nivelo::testing;

// Standard output is no terminal here, so the help comes as plain text,
// the whole help file, and nothing else is done.
TEST(HelpDispatch, AQuestionMarkFirstShowsTheHelp) {
  const std::vector<std::vector<std::string>> commandLines = {
      {"?"}, {"", "?"}, {"?", "prog", "/NUMBERS"}, {"?", "missing", "/Q:x", "third"}};
  for (const auto& words : commandLines) {
    SCOPED_TRACE(::testing::PrintToString(words));
    ScratchDir scratch;
    fs::create_directories(scratch / "work");
    scratch.Write("work/prog.zam", "BEGIN END.\r\n");
    std::vector<std::string> argv = {NIVELO_BINARY};
    argv.insert(argv.end(), words.begin(), words.end());
    ChildEnd outcome = RunChild(argv, StreamsApart(scratch / "work"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out.find("     NIVELO - re-indents Pascal source"), 0u) << outcome.out;
    EXPECT_EQ(outcome.out.find("NIVELO (v."), std::string::npos) << "no banner";
    EXPECT_EQ(outcome.err, "") << "nothing parsed";
    EXPECT_EQ(FileTree(scratch / "work").size(), 1u) << "no file written";
  }
}

// Text piped in and no words that name files: the program is a filter, as
// with "- -"; the flags still count. (At a terminal no words are the help.)
TEST(HelpDispatch, NoWordsWithInputPipedInAreAFilter) {
  const std::string source = "program p;\nbegin\nx;\nend.\n";
  const std::string reindented = "  program p;\n  begin\n    x;\n  end.\n";
  struct Case {
    std::vector<std::string> words;
    std::string out;
  };
  const Case cases[] = {
      {{}, reindented},
      {{""}, reindented},
      {{"", ""}, reindented},
      {{"--no-config"}, reindented},
      {{"--stdin-name", "sub/x.pas"}, "  PROGRAM p;\n  BEGIN\n    x;\n  END.\n"},
      {{"--stdin-name", "sub/x.pas", "--"}, "  PROGRAM p;\n  BEGIN\n    x;\n  END.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    ScratchDir scratch;
    fs::create_directories(scratch / "work/sub");
    scratch.Write("work/sub/.nivelo", "/KEYWORDS:UC\n");
    std::vector<std::string> argv = {NIVELO_BINARY};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ChildOptions options = StreamsApart(scratch / "work");
    options.inputFile.reset();
    options.input = source;
    ChildEnd outcome = RunChild(argv, options);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(FileTree(scratch / "work").size(), 1u) << "no file written";
  }
}

// Sources that exercise the writer's line-end rules and the end-of-run text.
const std::pair<const char*, std::string> kSources[] = {
    {"crlf", ReadBytes(fs::path(NIVELO_SOURCE_DIR) / "samples/demo.pas")},
    {"lf", "program p;\nvar i: integer;\nbegin\nif i > 0 then\nbegin\ni := 1;\nend;\nend.\n"},
    {"form feed and ctrl-z", "BEGIN\r\n  x;\fy;\r\nEND;\r\n\x1a ignored"},
    {"open comment", "PROGRAM P;\r\nBEGIN\r\n(* never closed\r\nx;\r\n"},
};

// Option sets that change every part of the output and of the console text.
const std::vector<std::string> kOptionSets[] = {
    {},
    {"/NUMBERS"},
    {"/LIST", "/K:U", "/V:L"},
    {"/XRAY"},
    {"/INDENT:OFF", "/P:PASCAL86"},
    {"/INDENT:OWN", "/MARK"},
};

TEST(StandardStreams, EveryStreamFormGivesTheBytesOfTheFileRun) {
  for (const auto& [label, source] : kSources) {
    for (const auto& options : kOptionSets) {
      SCOPED_TRACE(std::string(label) + " " + ::testing::PrintToString(options));
      ScratchDir scratch;
      fs::path work = scratch / "work";
      scratch.Write("work/prog.pas", source);
      scratch.Write("stdin", source);
      auto run = [&](std::vector<std::string> words) {
        words.insert(words.begin(), NIVELO_BINARY);
        words.insert(words.end(), options.begin(), options.end());
        return RunChild(words, StreamsApart(work, scratch / "stdin"));
      };

      ChildEnd fileRun = run({"prog.pas", "out.ind"});
      ASSERT_EQ(fileRun.exitCode, 0) << fileRun.out;
      std::string fileOutput = ReadBytes(work / "out.ind");
      ASSERT_EQ(fileRun.err, "");
      ASSERT_EQ(fileRun.out.rfind(" NIVELO (v.1.2)\n", 0), 0u);

      for (const auto& words : {std::vector<std::string>{"-", "-"},
                                std::vector<std::string>{"-"},
                                std::vector<std::string>{"prog.pas", "-"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        ChildEnd streamRun = run(words);
        EXPECT_EQ(streamRun.exitCode, 0);
        EXPECT_EQ(streamRun.out, fileOutput) << "standard output carries only the text";
        EXPECT_EQ(streamRun.err, fileRun.out.substr(std::string(" NIVELO (v.1.2)\n").size()))
            << "the same messages, without the banner, on standard error";
      }
      // And the other way round: a file from standard input.
      fs::remove(work / "out.ind");
      ChildEnd fromStdin = run({"-", "out.ind"});
      EXPECT_EQ(fromStdin.exitCode, 0);
      EXPECT_EQ(fromStdin.out, fileRun.out);
      EXPECT_EQ(ReadBytes(work / "out.ind"), fileOutput);
    }
  }
}

// An editor's filter replaces the buffer with what reaches standard output:
// a run that fails must leave it empty, and say why on standard error.
TEST(StandardStreams, AFilterThatFailsWritesNothingOnStandardOutput) {
  const std::vector<std::vector<std::string>> commandLines = {
      {"-", "-", "/K:X"},           {"-", "-", "/Q"},
      {"-", "-", "--bogus"},        {"-", "-", "-K:U"},
      {"-", "-", "extra"},          {"/P:ZAM", "-", "-"},
      {"-", "-", "--style=step=9"}, {"-", "-", "--stdin-name"},
      {"-", "-", "/NUMBERS", "/I:O"}, {"-", "-", "--stdin-name", "bad/x.pas"},
      {"-", "-", "--stdin-name", "x.pas", "/KEY"},
  };
  for (const auto& words : commandLines) {
    SCOPED_TRACE(::testing::PrintToString(words));
    ScratchDir scratch;
    scratch.Write("work/bad/.nivelo", "/QUIET\n");
    scratch.Write("stdin", "program p;\nbegin\nx;\nend.\n");
    std::vector<std::string> argv = {NIVELO_BINARY};
    argv.insert(argv.end(), words.begin(), words.end());
    ChildEnd outcome = RunChild(argv, StreamsApart(scratch / "work", scratch / "stdin"));
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err, "");
  }
}

// A filter stopped half-way (the editor gave up on it, say) has written
// nothing either, although it has read and re-indented more than a block
// of its text.
TEST(StandardStreams, AFilterStoppedHalfWayHasWrittenNothing) {
  ScratchDir scratch;
  std::string source = "program p;\nbegin\n";
  for (int i = 0; i < 60000; ++i) source += "x;\n";  // some 400 KB of output
  fs::path fifo = scratch / "input";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open at both ends here: the child's open does not wait, and the input
  // never ends while this test holds it.
  int feed = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(feed, 0);
  Child child({NIVELO_BINARY, "-", "-"}, StreamsApart(scratch.Path(), fifo));
  std::size_t sent = 0;
  fcntl(feed, F_SETFL, O_NONBLOCK);
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // All the text is sent and read: the pipe is empty and the child waits
  // for more.
  for (;;) {
    ASSERT_TRUE(child.Running()) << "the filter ended early";
    ASSERT_LT(std::chrono::steady_clock::now(), guard) << "the filter did not read its input";
    if (sent < source.size()) {
      ssize_t n = write(feed, source.data() + sent, source.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      continue;
    }
    int unread = -1;
    ioctl(feed, FIONREAD, &unread);
    std::ifstream stat("/proc/" + std::to_string(child.Pid()) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    if (unread == 0 && close != std::string::npos && line.compare(close + 2, 1, "S") == 0) break;
  }
  child.Signal(SIGTERM);
  ChildEnd end = child.Wait();
  close(feed);
  EXPECT_EQ(end.out.size(), 0u) << "bytes on standard output";
}

// The quick start of README: the Free Pascal sample comes out as README
// shows it (every line of its excerpt, in order), with the blanks at the
// end of a line gone and a line end after the last line; a second run
// changes nothing.
TEST(QuickStart, TheSampleComesOutAsReadmeShowsIt) {
  const fs::path sample = fs::path(NIVELO_SOURCE_DIR) / "samples/shapes.pas";
  const std::string source = ReadBytes(sample);
  ASSERT_NE(source.find("FName := AName;   \n"), std::string::npos) << "the sample changed";
  ASSERT_NE(source.back(), '\n') << "the sample changed";
  ScratchDir scratch;
  ChildEnd run = RunChild({NIVELO_BINARY, sample.string(), "-", "/PASCAL:OBJFPC"},
                          StreamsApart(scratch.Path()));
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("  FName := AName;\n"), std::string::npos);
  EXPECT_EQ(run.out.substr(run.out.size() - 5), "end.\n");

  // README's excerpt: the block after the command of the quick start.
  const std::string readme = ReadBytes(fs::path(NIVELO_SOURCE_DIR) / "README.md");
  const std::string command = "./build/nivelo samples/shapes.pas - /PASCAL:OBJFPC\n```\n";
  std::size_t commandAt = readme.find(command);
  ASSERT_NE(commandAt, std::string::npos);
  std::size_t open = readme.find("```\n", commandAt + command.size());
  std::size_t close = readme.find("```\n", open + 4);
  ASSERT_NE(close, std::string::npos);
  std::size_t at = 0;
  std::size_t start = open + 4;
  while (start < close) {
    std::size_t end = readme.find('\n', start);
    std::string line = readme.substr(start, end - start + 1);
    start = end + 1;
    if (line == "...\n") continue;
    at = run.out.find(line, at);
    ASSERT_NE(at, std::string::npos) << "not in the output, in this order: " << line;
    at += line.size();
  }

  scratch.Write("once.pas", run.out);
  ChildEnd again = RunChild({NIVELO_BINARY, "once.pas", "-", "/PASCAL:OBJFPC"},
                            StreamsApart(scratch.Path()));
  EXPECT_EQ(again.out, run.out);
}

TEST(StandardStreams, AClosedOutputPipeEndsTheRunAsItEndsOtherTools) {
  // A reader that goes away early (head) ends the run with the status of a
  // closed pipe and no message of a failed write: nobody is left to read
  // the rest, and nothing went wrong.
  ScratchDir scratch;
  std::string source;
  for (int i = 0; i < 20000; ++i) source += "WriteLn('a fairly long line of text');\r\n";
  scratch.Write("big.pas", source);
  std::string command = std::string("'") + NIVELO_BINARY + "' - - < '" + (scratch / "big.pas") +
                        "' 2> '" + (scratch / "err") + "' | head -c 10 > /dev/null; " +
                        "echo ${PIPESTATUS[0]} > '" + (scratch / "code") + "'";
  ChildEnd outcome = RunChild({"/bin/bash", "-c", command}, StreamsApart(scratch.Path()));
  ASSERT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(ReadBytes(scratch / "code"), "141\n");
  EXPECT_EQ(ReadBytes(scratch / "err"), "");
}

}  // namespace
}  // namespace nivelo
