// The "--" flags: taken out of the words before the DOS parser sees them,
// their errors, and the one-screen usage summary.
#include "config/extension_flags.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/program_stop.h"

namespace nivelo {
namespace {

// The flags that `words` give, taken out of them; a complaint fails the test.
ExtensionFlags Flags(std::vector<std::string>& words) {
  ExtensionFlags flags;
  MaybeComplaint refused = TakeExtensionFlags(words, flags);
  // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions that
  // return void. The streamed message is evaluated only when the expectation fails, so `refused`
  // is not dereferenced while it is empty.
  EXPECT_FALSE(refused) << refused->message;
  return flags;
}

// The text of the stop for what is wrong with `words`; "" when nothing is.
// The stop must carry exit code 1.
std::string StopText(std::vector<std::string> words) {
  // `words` is this function's own copy: TakeExtensionFlags edits the vector it is given, and the
  // tables still print their words after the call.
  ExtensionFlags flags;
  MaybeComplaint refused = TakeExtensionFlags(words, flags);
  if (!refused) return "";
  ProgramStop stop = StopFor(*refused);
  EXPECT_EQ(stop.exitCode, 1);
  return stop.text;
}

// The style that the flags of `words` fix, if any.
std::optional<Style> StyleOf(std::vector<std::string> words) {
  // MergeLayers is given a pointer to the layer, so the layer has to be a named local that lives
  // through the call.
  SettingsLayer layer = FlagLayer(Flags(words));
  return MergeLayers({&layer}).style;
}

TEST(TakeExtensionFlags, FlagsLeaveTheOtherWordsInOrder) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> rest;
    // The order of these four is the order of the booleans at the end of each row; swapping two of
    // them would still compile and would silently change what the rows mean.
    bool check, inPlace, help, version;
  };
  const Case cases[] = {
      {{"prog", "/N"}, {"prog", "/N"}, false, false, false, false},
      {{"--check", "a", "/N", "b"}, {"a", "/N", "b"}, true, false, false, false},
      {{"a", "--in-place", "b"}, {"a", "b"}, false, true, false, false},
      {{"--help", "--version"}, {}, false, false, true, true},
      {{"--check", "--check", "-", "/-x"}, {"-", "/-x"}, true, false, false, false},
      // A lone "--" ends the flags; it is not passed on itself.
      {{"--check", "--", "--help", "--odd"}, {"--help", "--odd"}, true, false, false, false},
      {{"--", "--"}, {"--"}, false, false, false, false},
      // Only a word that begins with "--" is a flag.
      {{"a--check", "-check", "/--check"}, {"a--check", "-check", "/--check"}, false, false,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    // The table is const and the call removes words from its argument, so each row works on a
    // copy.
    std::vector<std::string> words = c.words;
    ExtensionFlags flags = Flags(words);
    EXPECT_EQ(words, c.rest);
    EXPECT_EQ(flags.check, c.check);
    EXPECT_EQ(flags.inPlace, c.inPlace);
    EXPECT_EQ(flags.help, c.help);
    EXPECT_EQ(flags.version, c.version);
  }
}

TEST(TakeExtensionFlags, StyleFlagsFixTheStyleInOrder) {
  std::vector<std::string> words = {"a", "--style=step=4", "/P:O", "--style=ctlblock=flat"};
  // Called only for what it does to `words`. The style is read below from a fresh list, as these
  // words have lost their flags by then.
  Flags(words);
  EXPECT_EQ(words, (std::vector<std::string>{"a", "/P:O"}));
  std::optional<Style> style = StyleOf({"a", "--style=step=4", "/P:O", "--style=ctlblock=flat"});
  // A fatal assertion, since the lines after it dereference the optional.
  ASSERT_TRUE(style.has_value());
  EXPECT_EQ(style->step, 4);
  // The later flag changes only the setting it names: step is still 4 from the first flag.
  EXPECT_EQ(style->ctlblock, CtlBlock::Flat);

  style = StyleOf({"a", "--style=step=4", "--style=default"});
  ASSERT_TRUE(style.has_value());
  // "default" wipes out the step=4 before it, and still counts as fixing a style. That differs
  // from giving no style flag, which leaves the optional empty, as the last expectation shows.
  EXPECT_EQ(*style, Style{});

  EXPECT_FALSE(StyleOf({"a"}).has_value());
}

TEST(TakeExtensionFlags, UnknownFlagsAndConflictsStop) {
  struct Case {
    std::vector<std::string> words;
    const char* text;
  };
  // A conflict names its two flags in a fixed order, not in the order typed: "--in-place x
  // --check" is reported as --check and --in-place. The first rows also show that --help does not
  // excuse a bad flag after it.
  const Case cases[] = {
      {{"prog", "--chek"}, "nivelo: unknown flag --chek (nivelo --help shows the usage)\n"},
      {{"--help", "--check=yes"},
       "nivelo: unknown flag --check=yes (nivelo --help shows the usage)\n"},
      {{"--CHECK"}, "nivelo: unknown flag --CHECK (nivelo --help shows the usage)\n"},
      {{"--in-place", "x", "--check"}, "nivelo: --check and --in-place cannot be combined\n"},
      {{"x", "--style"},
       "nivelo: --style needs a value, as in --style=step=4,ctlblock=align or --style=default\n"},
      {{"x", "--style=step=7"},
       "nivelo: bad value \"7\" for step in --style (valid: 2, 3, 4, 1, 8)\n"},
      {{"--show-settings", "x", "--diff"}, "nivelo: --show-settings and --diff cannot be combined\n"},
      {{"--show-style", "--show-settings", "x"},
       "nivelo: --show-settings and --show-style cannot be combined\n"},
      {{"--check", "x", "--exclude="},
       "nivelo: --exclude needs a PATTERN, as in --exclude=gen/ or --exclude=*_gen.pas\n"},
      {{"--check", "x", "--exclude"},
       "nivelo: --exclude needs a PATTERN, as in --exclude=gen/ or --exclude=*_gen.pas\n"},
      {{"x.pas", "--exclude=gen/"}, "nivelo: --exclude needs --check, --diff, --in-place or --show-style\n"},
      {{"-", "-", "--force-exclude"},
       "nivelo: --force-exclude needs --check, --diff, --in-place or --show-style\n"},
      {{"--root", "x"},
       "nivelo: --root belongs in a settings file (.nivelo), where it ends the search above it\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StopText(c.words), c.text) << ::testing::PrintToString(c.words);
  }
}

TEST(TakeExtensionFlags, ExclusionsInOrderInBothForms) {
  // The word after a bare --exclude is its value even when it begins with "--", so "--odd/"
  // becomes a pattern here and is not refused as an unknown flag.
  std::vector<std::string> words = {"--exclude=gen/", "--in-place", "--exclude", "--odd/", "src",
                                    "--force-exclude", "--exclude=*_gen.pas"};
  ExtensionFlags flags = Flags(words);
  EXPECT_EQ(words, (std::vector<std::string>{"src"}));
  EXPECT_EQ(flags.excludes, (std::vector<std::string>{"gen/", "--odd/", "*_gen.pas"}));
  EXPECT_TRUE(flags.forceExclude);
}

TEST(TakeExtensionFlags, TheFlagsWithValues) {
  std::vector<std::string> words = {"--stdin-name", "--odd/x.pas", "-", "--no-config", "--diff",
                                    "--color=never", "src"};
  ExtensionFlags flags = Flags(words);
  EXPECT_EQ(words, (std::vector<std::string>{"-", "src"}));
  EXPECT_EQ(flags.stdinName, "--odd/x.pas");
  EXPECT_TRUE(flags.noConfig);
  EXPECT_TRUE(flags.diff);
  EXPECT_TRUE(flags.check);  // a diff is a check shown in full
  EXPECT_EQ(flags.color, ColorWhen::Never);
  // Flags() starts from new ExtensionFlags, so the --diff of the first half, which had also set
  // `check`, must not show in this result.
  words = {"--stdin-name=a b.pas", "--color", "--color=always"};
  flags = Flags(words);
  EXPECT_EQ(flags.stdinName, "a b.pas");
  EXPECT_EQ(flags.color, ColorWhen::Always);
  EXPECT_FALSE(flags.check);
  // Only the fact that these stop is checked, not their wording. An empty word after --stdin-name
  // is refused just as a missing one is.
  for (auto bad : std::vector<std::vector<std::string>>{
           {"--stdin-name"}, {"--stdin-name="}, {"--stdin-name", ""}, {"--color=yes"},
           {"--diff", "--in-place"}}) {
    EXPECT_NE(StopText(bad), "") << ::testing::PrintToString(bad);
  }
}

TEST(TakeExtensionFlags, JobsTakeAWholeNumberInFourSpellings) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> rest;
    unsigned jobs;
  };
  // A count of 0 stands for no jobs flag, as 0 itself is refused when given. The last flag wins,
  // so 16 followed by 3 gives 3, and leading zeros are accepted: "007" is 7.
  const Case cases[] = {
      {{"src"}, {"src"}, 0},
      {{"--check", "-j", "4", "src"}, {"src"}, 4},
      {{"-j1", "src"}, {"src"}, 1},
      {{"--jobs", "16", "a", "--jobs=3"}, {"a"}, 3},
      {{"--jobs=1024", "a"}, {"a"}, 1024},
      {{"-j", "007"}, {}, 7},
      // After "--", and with more after the number, -j is a word like others.
      {{"--", "-j", "2"}, {"-j", "2"}, 0},
      {{"-j2x", "-jx", "-J2"}, {"-j2x", "-jx", "-J2"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    std::vector<std::string> words = c.words;
    ExtensionFlags flags = Flags(words);
    EXPECT_EQ(words, c.rest);
    EXPECT_EQ(flags.jobs, c.jobs);
  }
  const std::string range = " (the files to re-indent at once: a whole number from 1 to 1024)\n";
  struct Bad {
    std::vector<std::string> words;
    // A std::string, unlike the other tables' texts, because most rows are joined with `range` at
    // run time; a const char* into such a temporary would dangle.
    std::string text;
  };
  // A missing or empty separate word is told that a number is needed, whereas "--jobs=" counts as
  // an invalid value. The message repeats the spelling used, "-j 0" or "-j0". The twenty-digit
  // number is larger than 64 bits can hold and must be refused, not wrapped into the range.
  const Bad bad[] = {
      {{"src", "-j"}, "nivelo: -j needs the number of files to re-indent at once, as in -j 4\n"},
      {{"--jobs", ""}, "nivelo: --jobs needs the number of files to re-indent at once, as in --jobs 4\n"},
      {{"-j", "0"}, "nivelo: invalid -j 0" + range},
      {{"-j0"}, "nivelo: invalid -j0" + range},
      {{"--jobs=1025"}, "nivelo: invalid --jobs=1025" + range},
      {{"--jobs="}, "nivelo: invalid --jobs=" + range},
      {{"--jobs", "-1"}, "nivelo: invalid --jobs -1" + range},
      {{"--jobs", "+2"}, "nivelo: invalid --jobs +2" + range},
      {{"-j", "4x"}, "nivelo: invalid -j 4x" + range},
      {{"-j", "src"}, "nivelo: invalid -j src" + range},
      {{"-j99999999999999999999"}, "nivelo: invalid -j99999999999999999999" + range},
  };
  for (const Bad& c : bad) {
    EXPECT_EQ(StopText(c.words), c.text) << ::testing::PrintToString(c.words);
  }
}

TEST(UsageText, FitsOneScreen) {
  std::string text = UsageText();
  ASSERT_FALSE(text.empty());
  // The loop below depends on this: without a final newline, find would return npos, `end + 1`
  // would wrap to 0, and the scan would start over for ever.
  ASSERT_EQ(text.back(), '\n');
  int lines = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The length leaves out the newline, so a line may hold 79 characters before it.
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    ++lines;
    start = end + 1;
  }
  EXPECT_LE(lines, 24);
  // Plain substring searches: they show that each text occurs somewhere in the summary, not where
  // or how often.
  for (const char* flag :
       {"--check", "--in-place", "--help", "--version", "/PASCAL", "--style=", "-j N", "141",
        "70 out of memory"}) {
    EXPECT_NE(text.find(flag), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace nivelo
