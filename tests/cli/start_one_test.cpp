// Start-up of one re-indentation on the program's console: the banner, or
// the move to standard error beside a text on standard output, and the
// overwrite question.
#include "cli/program.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/program_stop.h"
#include "support/memory_file_system.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::MemoryFileSystem;
using testing::ScratchDir;

// Runs start-up over a working directory that holds a source.
class StartOneRun : public ::testing::Test {
 protected:
  void SetUp() override { files.AddFile("prog.zam"); }

  // Start-up with `words` in `fileSystem` (the one in memory unless given),
  // answering the question with `answers` (then end of input); what it
  // returns is kept in `started`, and in `plan` when there is a plan; the
  // text of a stop is returned, and `stopped` tells whether there was one.
  std::string Run(const std::vector<std::string>& words, const std::string& answers = "",
                  const FileSystem* fileSystem = nullptr) {
    console.bytes.clear();
    errors.bytes.clear();
    questionsRead = 0;
    channel.emplace(console, errors);
    started.reset();
    stopped = false;
    try {
      started =
          StartOne(words, fileSystem != nullptr ? *fileSystem : files, *channel, [&]() -> int {
            return questionsRead < answers.size()
                       ? static_cast<unsigned char>(answers[questionsRead++])
                       : -1;
          });
    } catch (const ProgramStop& stop) {
      stopped = true;
      return stop.text;
    }
    if (started) plan = *started;
    return {};
  }

  MemoryFileSystem files;                 ///< The working directory's files.
  MemorySink console;                     ///< What start-up wrote on standard output.
  MemorySink errors;                      ///< What start-up wrote on standard error.
  std::optional<ConsoleChannel> channel;  ///< The channel of the last run.
  std::optional<RunPlan> started;         ///< What the last run returned.
  bool stopped = false;                   ///< The last run stopped.
  RunPlan plan;                           ///< The plan of the last run that had one.
  std::size_t questionsRead = 0;          ///< How many answer bytes were taken.
};

TEST_F(StartOneRun, BannerThenThePlan) {
  ASSERT_EQ(Run({"prog", "/NUMBERS"}), "");
  EXPECT_EQ(console.bytes, " NIVELO (v.1.2)\n");
  EXPECT_EQ(plan.inputName, "PROG.ZAM");
  EXPECT_EQ(plan.outputName, "PROG.IND");
  EXPECT_TRUE(plan.settings.numbersOn);
  EXPECT_EQ(plan.inputPath, "prog.zam") << "the file as found on disk";
  EXPECT_EQ(plan.outputPath, "prog.IND") << "the source's own base name";
  ASSERT_EQ(Run({"prog", "Other.Txt"}), "");
  EXPECT_EQ(plan.outputName, "OTHER.TXT");
  EXPECT_EQ(plan.outputPath, "Other.Txt") << "the user's spelling";
  ASSERT_EQ(Run({"-", "-"}), "");
  EXPECT_EQ(plan.inputPath, "-");
  EXPECT_EQ(plan.outputPath, "-");
}

// On the host, so that the file is seen to stay as it was.
TEST_F(StartOneRun, OverwriteQuestionTakesOneByte) {
  ScratchDir dir;
  dir.Write("prog.zam", "BEGIN END.\r\n");
  dir.Write("PROG.IND", "old");
  // The program's names are upper-cased; the scratch directory's is ASCII.
  auto upper = [](std::string name) {
    for (char& c : name) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return name;
  };
  const std::string question =
      " NIVELO (v.1.2)\n" + upper(dir / "PROG.IND") + ", already exists, OVERWRITE (Y/N)?";
  // The answer is the first byte; the rest of its line is read and
  // dropped, and nothing after the line end is read.
  struct Case {
    const char* answers;
    bool yes;
    std::size_t read;  // bytes taken
  };
  const Case cases[] = {{"y", true, 1},  {"Y\nnext", true, 2}, {"yes\nls\n", true, 4},
                        {"n", false, 1}, {"N\n", false, 2},    {"\nrest", false, 1},
                        {"", false, 0},  {" y\n", false, 3},   {"no thanks\nrm", false, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.answers)));
    std::string stop = Run({dir / "prog"}, c.answers, &HostFileSystem());
    EXPECT_EQ(stop, "");
    EXPECT_EQ(console.bytes, question);
    EXPECT_EQ(questionsRead, c.read);
    EXPECT_EQ(plan.inputName == upper(dir / "PROG.ZAM"), c.yes);
    // A "no" is a run that ends well, at once: no plan, and no stop.
    EXPECT_EQ(started.has_value(), c.yes);
    EXPECT_FALSE(stopped);
    plan = RunPlan{};
  }
  EXPECT_EQ(dir.Read("PROG.IND"), "old");
}

TEST_F(StartOneRun, NoQuestionWithoutAnExistingFile) {
  files.AddDirectory("PROG.IND");  // a directory is not a file
  ASSERT_EQ(Run({"prog"}, "n"), "");
  EXPECT_EQ(questionsRead, 0u);
}

TEST_F(StartOneRun, ParserErrorsComeAfterTheBanner) {
  EXPECT_EQ(Run({"prog", "/Q"}), "Parameters:  Option not found:  /Q\n");
  EXPECT_EQ(console.bytes, " NIVELO (v.1.2)\n");
  EXPECT_EQ(Run({"prog.ind"}), "Parameters: File not known, parameter: prog.ind\n");
  files.AddFile("prog.ind");
  EXPECT_EQ(Run({"prog.ind"}), "\n*** NIVELO ERROR *** FileName Clash\n");
}

TEST_F(StartOneRun, StreamsAndWhereTheProgramsTextGoes) {
  files.AddFile("PROG.IND");
  struct Case {
    std::vector<std::string> words;
    const char* input;
    const char* output;
    bool onStandardError;  // the program's text goes to standard error
  };
  const Case cases[] = {
      {{"-", "-"}, "-", "-", true},
      {{"-"}, "-", "-", true},
      {{"prog", "-"}, "PROG.ZAM", "-", true},
      {{"-", "out.pas"}, "-", "OUT.PAS", false},
      // An existing output beside a standard input is replaced unasked:
      // the answer could not come from standard input.
      {{"-", "prog.ind"}, "-", "PROG.IND", false},
      {{"-", "-", "/NUMBERS"}, "-", "-", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    ASSERT_EQ(Run(c.words, "n"), "");
    EXPECT_EQ(plan.inputName, c.input);
    EXPECT_EQ(plan.outputName, c.output);
    EXPECT_EQ(plan.inputIsStream, std::string(c.input) == "-");
    EXPECT_EQ(plan.outputIsStream, std::string(c.output) == "-");
    EXPECT_EQ(questionsRead, 0u) << "no question for a stream";
    EXPECT_EQ(channel->OnStandardError(), c.onStandardError);
    // No banner beside a text on standard output: it would land in the
    // text where an editor captures both streams together.
    EXPECT_EQ(console.bytes, c.onStandardError ? "" : " NIVELO (v.1.2)\n");
    EXPECT_EQ(errors.bytes, "");
  }
}

TEST_F(StartOneRun, StopsWithTheOutputOnStandardOutputAreReportedOnStandardError) {
  // The stop text goes to standard error, with no banner before it.
  const std::vector<std::vector<std::string>> commandLines = {
      {"-", "-", "/Q"}, {"missing", "-"}, {"-", "-", "third"}, {"-", "-", "/INDENT:X"}};
  for (const auto& words : commandLines) {
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_NE(Run(words), "");
    EXPECT_TRUE(channel->OnStandardError());
    EXPECT_EQ(errors.bytes, "");
    EXPECT_EQ(console.bytes, "");
  }
  // With the output in a file the usual channel stays.
  EXPECT_EQ(Run({"-", "out", "/Q"}), "Parameters:  Option not found:  /Q\n");
  EXPECT_EQ(console.bytes, " NIVELO (v.1.2)\n");
}

}  // namespace
}  // namespace nivelo
