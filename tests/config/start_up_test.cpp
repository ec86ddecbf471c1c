// Start-up: the command line read, the output name, the plan and whether to
// ask before overwriting.
#include "config/start_up.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/program_stop.h"
#include "support/memory_file_system.h"
#include "support/stop_text.h"

namespace nivelo {
namespace {

using testing::MemoryFileSystem;
using testing::StopText;

TEST(DeriveOutputName, KeepsDirectoryAndBaseName) {
  struct Case {
    const char* input;
    const char* output;
  };
  // The directory part ends at the last "\", "/" or ":". Only after that is the first "." looked
  // for, so "./SRC/PROG.ZAM" keeps its leading dot, and a name without any "." just gains ".IND".
  const Case cases[] = {
      {"PROG.ZAM", "PROG.IND"},
      {"SRC\\PROG.ZAM", "SRC\\PROG.IND"},
      {"C:PROG.ZAM", "C:PROG.IND"},
      {"SRC/PROG.PAS", "SRC/PROG.IND"},
      {"/ABS/PATH/PROG.PAS", "/ABS/PATH/PROG.IND"},
      {"A.B.C", "A.IND"},                   // the base name ends at the first "."
      {"DIR.X\\PROG.", "DIR.X\\PROG.IND"},  // a "." in the directory does not count
      {"./SRC/PROG.ZAM", "./SRC/PROG.IND"},
      {"LONGBASENAME.PASCAL", "LONGBASENAME.IND"},  // no 8.3 cuts
      {"PROG.INDX", "PROG.IND"},
      {"PROG", "PROG.IND"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeriveOutputName(c.input), c.output) << c.input;
  // A clash is a derived name equal to the input, letter case aside: "prog.ind" would give
  // "prog.IND". "A/.IND" has an empty base name and derives itself. "PROG.INDX" above is no clash,
  // as the whole extension counts.
  for (const char* clash : {"PROG.IND", "prog.ind", "SRC\\PROG.Ind", "A/.IND"}) {
    EXPECT_EQ(StopText([&] { DeriveOutputName(clash); }), "\n*** NIVELO ERROR *** FileName Clash\n")
        << clash;
  }
}

TEST(ReadCommandLine, NoWordsOrAQuestionMarkFirstAskForTheHelpAlone) {
  MemoryFileSystem files;
  // The cases say "prog" without an extension, which has to find this file.
  files.AddFile("prog.zam");
  struct Case {
    std::vector<std::string> words;
    bool help;
  };
  // Empty words are skipped before the first word is judged, so {"", "?"} still asks for help,
  // while a "?" after "prog" does not.
  const Case cases[] = {
      {{}, true},
      {{""}, true},
      {{"?"}, true},
      {{"", "?", "/Q:x", "missing"}, true},  // nothing after it is read
      {{"prog", "?"}, false},
      {{"prog"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    CommandLine line = ReadCommandLine(c.words, files);
    EXPECT_EQ(line.help, c.help);
    // Only the help cases promise that nothing was refused or parsed; for the others just the flag
    // is compared.
    if (c.help) {
      EXPECT_FALSE(line.refused);
      EXPECT_TRUE(line.parameters.empty()) << "nothing parsed";
    }
  }
}

TEST(ReadCommandLine, TellsWhereTheTextGoesEvenWhenAWordIsRefused) {
  MemoryFileSystem files;
  files.AddFile("prog.zam");
  struct Case {
    std::vector<std::string> words;
    bool outputIsStream;
    const char* refused;  // the stop text, "" for none
  };
  // The output is a stream when the output name is "-", or when the input is "-" and no output is
  // named: {"-"} is true, {"-", "out.pas"} is false. {"missing", "-"} shows that the second name
  // still counts after the first was refused.
  const Case cases[] = {
      {{"prog", "", "/K:U"}, false, ""},
      {{"prog", "-"}, true, ""},
      {{"-"}, true, ""},
      {{"-", "out.pas"}, false, ""},
      {{"-", "-", "/Q"}, true, "Parameters:  Option not found:  /Q\n"},
      {{"missing", "-"}, true, "Parameters: File not known, parameter: missing\n"},
      {{"missing", "out"}, false, "Parameters: File not known, parameter: missing\n"},
      {{"-", "-", "third"}, true, "Parameters: Too many parameters\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    CommandLine line = ReadCommandLine(c.words, files);
    EXPECT_FALSE(line.help);
    EXPECT_EQ(line.outputIsStream, c.outputIsStream);
    // StopFor is called only when there is a complaint to turn into text; an accepted line
    // compares as "".
    EXPECT_EQ(line.refused ? StopFor(*line.refused).text : "", c.refused);
  }
  // Empty words are dropped from `words` wherever they stand.
  EXPECT_EQ(ReadCommandLine({"", "prog", ""}, files).words, (std::vector<std::string>{"prog"}));
}

TEST(PlanRun, AsksBeforeOverwritingOnlyAnExistingFileThatNoStreamStandsBeside) {
  MemoryFileSystem files;
  files.AddFile("prog.zam");
  files.AddFile("unit.pas");
  // Upper case here against "prog.ind" in the cases: the existing file must be found all the same.
  files.AddFile("PROG.IND");
  files.AddDirectory("UNIT.IND");  // a directory is no output file
  struct Case {
    std::vector<std::string> words;
    bool ask;
  };
  // {"prog"} asks because its derived name meets PROG.IND; {"unit.pas"} does not, since its
  // derived name meets only the directory.
  const Case cases[] = {
      {{"prog"}, true},       {{"prog", "prog.ind"}, true}, {{"prog", "new.ind"}, false},
      {{"unit.pas"}, false},  {{"-", "prog.ind"}, false},  // the answer could not come from
                                                           // standard input
      {{"prog", "-"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    CommandLine line = ReadCommandLine(c.words, files);
    // PlanRun is tried only with accepted lines, so a refusal ends the test here.
    ASSERT_FALSE(line.refused);
    EXPECT_EQ(PlanRun(line, files).askBeforeOverwriting, c.ask);
  }
}

TEST(PlanRun, TheFlagsGoOverTheOptions) {
  MemoryFileSystem files;
  files.AddFile("prog.zam");
  // Only the dialect is fixed in this layer; what it leaves open must come through from the
  // options.
  SettingsLayer flags;
  flags.dialect = Dialect::ObjFpc;
  // Both sources name a dialect and the flag wins, OBJFPC over TURBO, while /K:UC stays in force
  // because the layer says nothing about it.
  RunPlan plan =
      PlanRun(ReadCommandLine({"prog", "/P:TURBO", "/K:UC"}, files), files, nullptr, &flags);
  EXPECT_EQ(plan.settings.dialect, Dialect::ObjFpc);
  EXPECT_EQ(plan.settings.keywordCase, CaseMode::Uc);
  // The same option without a layer, to show that /P:TURBO does work when no flag covers it.
  plan = PlanRun(ReadCommandLine({"prog", "/P:TURBO"}, files), files);
  EXPECT_EQ(plan.settings.dialect, Dialect::Turbo);
  // /I is a known option with a bad value, so the text is "not valid" rather than "not found".
  // Both calls sit inside the lambda, so a stop from either is caught.
  EXPECT_EQ(StopText([&] {
              PlanRun(ReadCommandLine({"prog", "/I:X"}, files), files);
            }),
            "\n*** NIVELO ERROR *** Option not valid \n");
}

}  // namespace
}  // namespace nivelo
