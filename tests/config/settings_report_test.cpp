// The --show-settings report: each word in force for a file with the file
// and line it came from, or the command line, or the default; and the
// words that stop it.
#include "config/settings_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/program_stop.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::ScratchDir;

// A project of three settings files, one of them below a --root.
class SettingsReportTest : public ::testing::Test {
 protected:
  // The report quotes line numbers, so the position of each word in these three texts is part of
  // what the tests expect. A line added or moved here changes the ":1)", ":2)" and ":3)" they
  // compare.
  void SetUp() override {
    Settings("p/.nivelo", "# the project\n/PASCAL:OBJFPC /K:u\n--style=step=4,secstep=4\n");
    Settings("p/src/.nivelo", "/V:LC --style=step=2\n");
    // With --root here, nothing from p/.nivelo may reach a file below vendor: the dialect is
    // expected back at TURBO although p/.nivelo says OBJFPC.
    Settings("p/vendor/.nivelo", "--root\n/I:OWN --style=default\n");
    dir.Write("p/vendor/lib/x.pas", "");
  }
  // Writes a settings file that only its owner may write.
  void Settings(const std::string& name, const std::string& text) {
    dir.Write(name, text);
    // chmod sets the mode outright, whatever the umask gave the new file, and needs the file to
    // exist, so it follows the write.
    chmod((dir / name).c_str(), 0644);
  }
  // The report for the words `words` (flags included).
  std::string Report(std::vector<std::string> words) {
    // Copied before TakeExtensionFlags gets `words`, so that SettingsReport receives the words as
    // given beside what that call leaves.
    const std::vector<std::string> arguments = words;
    ExtensionFlags flags;
    StopOn(TakeExtensionFlags(words, flags));
    return SettingsReport(words, arguments, flags, &warnings);
  }
  ScratchDir dir;
  // Shared by the Report calls of one test and not cleared between them.
  MemorySink warnings;
};

TEST_F(SettingsReportTest, EachWordWithWhereItCameFrom) {
  const std::string top = "(" + (dir / "p/.nivelo");
  const std::string src = "(" + (dir / "p/src/.nivelo");
  // Styles merge parameter by parameter: src overrides step (4 becomes 2), while secstep=4 from
  // the project file survives. The origins line up two blanks after the longest word, here
  // "--style=ctlblock=align" with 22 characters, so they start after 24.
  EXPECT_EQ(Report({"--show-settings", dir / "p/src/a.pas", "/I:OF", "--style=ctlblock=align"}),
            "/INDENT:OFF             (command line)\n"
            "/KEYWORDS:UC            " +
                top +
                ":2)\n"
                "/VARIABLE:LC            " +
                src +
                ":1)\n"
                "/PASCAL:OBJFPC          " +
                top +
                ":2)\n"
                "--style=step=2          " +
                src +
                ":1)\n"
                "--style=secstep=4       " +
                top +
                ":3)\n"
                "--style=ctlblock=align  (command line)\n");
  // A directory stands for a file in it; the options that only the
  // command line may give are listed when it does.
  EXPECT_EQ(Report({"--show-settings", "/N", dir / "p", "/K:LC"}),
            "/INDENT:ON         (default)\n"
            "/KEYWORDS:LC       (command line)\n"
            "/VARIABLE:OWN      (default)\n"
            "/PASCAL:OBJFPC     " +
                top +
                ":2)\n"
                "/NUMBERS:ON        (command line)\n"
                "--style=step=4     " +
                top +
                ":3)\n"
                "--style=secstep=4  " +
                top + ":3)\n");
  // One check covers both reports above, since the sink gathers the warnings of each.
  EXPECT_EQ(warnings.bytes, "");
}

TEST_F(SettingsReportTest, ARootFileAndAStyleBackToItsDefaults) {
  const std::string vendor = "(" + (dir / "p/vendor/.nivelo");
  // The nearest settings file lies one directory above x.pas. A style reset is reported as the
  // single word "--style=default", not as one line for each parameter.
  EXPECT_EQ(Report({"--show-settings", dir / "p/vendor/lib/x.pas"}),
            "/INDENT:OWN      " + vendor +
                ":2)\n"
                "/KEYWORDS:OWN    (default)\n"
                "/VARIABLE:OWN    (default)\n"
                "/PASCAL:TURBO    (default)\n"
                "--style=default  " +
                vendor +
                ":2)\n"
                "--root           " +
                vendor + ":1)\n");
}

TEST_F(SettingsReportTest, StandardInputAndNoSettingsFiles) {
  const std::string src = "(" + (dir / "p/src/.nivelo");
  const std::string top = "(" + (dir / "p/.nivelo");
  // The path after --stdin-name decides which settings files apply. No new.pas is ever written, so
  // the name need not exist.
  EXPECT_EQ(Report({"--show-settings", "-", "--stdin-name", dir / "p/src/new.pas"}),
            "/INDENT:ON         (default)\n"
            "/KEYWORDS:UC       " +
                top +
                ":2)\n"
                "/VARIABLE:LC       " +
                src +
                ":1)\n"
                "/PASCAL:OBJFPC     " +
                top +
                ":2)\n"
                "--style=step=2     " +
                src +
                ":1)\n"
                "--style=secstep=4  " +
                top + ":3)\n");
  // The same directory with --no-config: both settings files are passed over, and with no style
  // given no --style line appears.
  EXPECT_EQ(Report({"--no-config", "--show-settings", dir / "p/src/a.pas"}),
            "/INDENT:ON     (default)\n"
            "/KEYWORDS:OWN  (default)\n"
            "/VARIABLE:OWN  (default)\n"
            "/PASCAL:TURBO  (default)\n");
}

TEST_F(SettingsReportTest, WordsThatStopIt) {
  Settings("bad/.nivelo", "/K:UC\n/QUIET\n");
  struct Case {
    std::vector<std::string> words;
    std::string stop;
  };
  // An option does not count as the FILE, hence the same message for the first two cases. The same
  // bad word is reported after "Parameters:" when typed, but after the path and line when it came
  // from a settings file.
  const Case cases[] = {
      {{"--show-settings"}, "nivelo: --show-settings needs a FILE\n"},
      {{"--show-settings", "/K:UC"}, "nivelo: --show-settings needs a FILE\n"},
      {{"--show-settings", "a.pas", "b.pas"},
       "nivelo: --show-settings takes one FILE (also given: b.pas)\n"},
      {{"--show-settings", dir / "p/a.pas", "/QUIET"}, "Parameters:  Option not found:  /QUIET\n"},
      {{"--show-settings", dir / "p/a.pas", "/K:XX"}, "\n*** NIVELO ERROR *** Option not valid \n"},
      {{"--show-settings", dir / "bad/a.pas"},
       (dir / "bad/.nivelo") + ":2:  Option not found:  /QUIET\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    try {
      Report(c.words);
      // Reached only when Report returns normally. It records the failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "no stop";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.text, c.stop);
      EXPECT_EQ(stop.exitCode, 1);
    }
  }
}

}  // namespace
}  // namespace nivelo
