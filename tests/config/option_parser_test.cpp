// The option parser: every message word for word, the kinds of value, the
// collecting of options from the words, names, choices and numbers.
#include "config/option_parser.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/memory_file_system.h"
#include "base/program_stop.h"

namespace nivelo {
namespace {

using testing::MemoryFileSystem;

// A named table that has every kind, two names that share a prefix
// (NUMBERS and NUMERAL) and a row with a faulty kind.
OptionTable NamedTable() {
  return {
      {OptionKind::Switch, false, "NUMBERS", 0, "OFF"},
      {OptionKind::Numeric, false, "NUMERAL", 0, "0"},
      {OptionKind::Choice, false, "PASCAL", 0, "TURBO"},
      {OptionKind::OutputFile, false, "OUT", 0, ""},
      {OptionKind::InputFile, false, "SRC", 0, ".PAS"},
      {static_cast<OptionKind>(7), false, "ODD", 0, ""},
  };
}

// The positional rows of the program: an input file and an output file.
OptionTable FileTable() {
  return {{OptionKind::InputFile, false, "I", 0, ".ZAM"},
          {OptionKind::OutputFile, false, "O", 0, ""}};
}

// One positional row of each kind, the faulty one last.
OptionTable KindTable() {
  return {{OptionKind::Switch, false, "S", 0, "OFF"},
          {OptionKind::Numeric, false, "N", 0, "0"},
          {OptionKind::Choice, false, "C", 0, ""},
          {OptionKind::OutputFile, false, "W", 0, ""},
          {OptionKind::InputFile, false, "R", 0, ".ZAM"},
          {static_cast<OptionKind>(9), false, "X", 0, ""}};
}

// The text of the stop that parsing `words` in `files` ends with; empty when
// it ends normally. A stop must carry exit code 1.
std::string StopText(const std::vector<std::string>& words, OptionTable& positional,
                     OptionTable& named, const FileSystem& files) {
  MaybeComplaint refused = ParseCommandLine(words, positional, named, files);
  if (!refused) return {};
  ProgramStop stop = StopFor(*refused);
  EXPECT_EQ(stop.exitCode, 1) << stop.text;
  return stop.text;
}

// Runs the parser over a working directory holding a few sources.
class OptionParsing : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"prog.zam", "unit.pas", "src/prog.zam", "noext"}) {
      files.AddFile(name);
    }
  }

  // The stop text for `words` with the file rows and the named table.
  std::string Stop(const std::vector<std::string>& words) {
    positional = FileTable();
    named = NamedTable();
    return StopText(words, positional, named, files);
  }

  // The absolute path of `name` in the working directory.
  std::string InWorkingDirectory(const std::string& name) const {
    return files.WorkingDirectory() + "/" + name;
  }

  OptionTable positional;  ///< The positional rows after the last Stop().
  OptionTable named;       ///< The named rows after the last Stop().
  MemoryFileSystem files;  ///< The files the words may name.
};

TEST_F(OptionParsing, EveryMessageWordForWord) {
  struct Case {
    std::vector<std::string> words;
    const char* expected;
  };
  const Case cases[] = {
      {{"prog", "out", "third"}, "Parameters: Too many parameters\n"},
      {{"prog", "out", "unit.pas"}, "Parameters: Too many parameters\n"},
      {{"missing"}, "Parameters: File not known, parameter: missing\n"},
      {{"prog."}, "Parameters: File not known, parameter: prog.\n"},
      {{"/"}, "Parameters:  Option must be specifyed: /\n"},
      {{"/NUMBERS//PASCAL:T"}, "Parameters:  Option must be specifyed: /\n"},
      {{"/:ON"}, "Parameters:  Option must be specifyed: /\n"},
      {{"/nu"}, "Parameters:  Option not unique:  /nu\n"},
      {{"/zz:1"}, "Parameters:  Option not found:  /zz\n"},
      {{"/NUMBERSX"}, "Parameters:  Option not found:  /NUMBERSX\n"},
      {{"/NUMBERS:OF"}, "Parameters: Illegal ON/OFF option: /NUMBERS:OF\n"},
      {{"/NUMBERS", "/NUMBERS:XYZ"}, "Parameters: Illegal ON/OFF option: /NUMBERS:XYZ\n"},
      {{"/numb:yes"}, "Parameters: Illegal ON/OFF option: /NUMBERS:yes\n"},
      {{"/NUMERAL:12 "}, "Parameters: Illegal numeric option: /NUMERAL:12 \n"},
      {{"/numeral:x1"}, "Parameters: Illegal numeric option: /NUMERAL:x1\n"},
      {{"/SRC:missing"}, "Parameters: File not known, option: /SRC:missing\n"},
      {{"/ODD:x"}, "Parameters: Illegal syntax, option: ODD\n"},
      // The positional values are checked before any option, wherever it stands.
      {{"/zz", "missing"}, "Parameters: File not known, parameter: missing\n"},
      {{"/zz", "prog", "out", "more"}, "Parameters: Too many parameters\n"},
      // A word is split at its first "/" unless it names a file as a whole.
      {{"src/prog/NUMBERS"}, "Parameters: File not known, parameter: src\n"},
      {{"prog/zz"}, "Parameters:  Option not found:  /zz\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Stop(c.words), c.expected) << ::testing::PrintToString(c.words);
  }
}

TEST_F(OptionParsing, PositionalKindsAndTheirMessages) {
  struct Case {
    std::vector<std::string> words;
    const char* expected;
  };
  const Case cases[] = {
      {{"maybe"}, "Parameters: Illegal ON/OFF parameter: maybe\n"},
      {{"of"}, "Parameters: Illegal ON/OFF parameter: of\n"},
      {{"on", "1x"}, "Parameters: Illegal numeric parameter: 1x\n"},
      {{"on", "2147483648"}, "Parameters: Illegal numeric parameter: 2147483648\n"},
      {{"on", "1", "any", "out", "missing"}, "Parameters: File not known, parameter: missing\n"},
      {{"on", "1", "any", "out", "prog", "x"}, "Parameters: Illegal syntax, option: X\n"},
  };
  for (const Case& c : cases) {
    OptionTable positional = KindTable();
    OptionTable named = NamedTable();
    EXPECT_EQ(StopText(c.words, positional, named, files), c.expected)
        << ::testing::PrintToString(c.words);
  }
  OptionTable positional = KindTable();
  OptionTable named = NamedTable();
  ASSERT_EQ(StopText({"off", "$10", "MiXed", "new.ind", "prog"}, positional, named, files), "");
  EXPECT_EQ(positional[0].value, "OFF");
  EXPECT_EQ(positional[1].number, 16);
  EXPECT_EQ(positional[1].value, "$10");
  EXPECT_EQ(positional[2].value, "MiXed") << "a choice keeps its letter case";
  EXPECT_EQ(positional[3].value, "NEW.IND");
  EXPECT_EQ(positional[4].value, "PROG.ZAM");
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(positional[static_cast<std::size_t>(i)].given) << i;
  EXPECT_FALSE(positional[5].given);
}

TEST_F(OptionParsing, NamedValuesAreStoredByKind) {
  ASSERT_EQ(
      Stop({"/NUMBERS", "/numeral:$FFFFFFFF", "/PASCAL:zam286", "/out:c:\\x.ind", "/src:UNIT"}),
      "");
  EXPECT_EQ(named[0].value, "ON");
  EXPECT_EQ(named[1].number, -1);
  EXPECT_EQ(named[1].value, "$FFFFFFFF");
  EXPECT_EQ(named[2].value, "zam286");
  EXPECT_EQ(named[3].value, "C:\\X.IND") << "further colons belong to the value";
  EXPECT_EQ(named[4].value, "UNIT.PAS");
  for (const OptionRecord& row : named) EXPECT_EQ(row.given, row.name != "ODD") << row.name;
  EXPECT_FALSE(positional[0].given) << "no plain word, no positional value";
}

TEST_F(OptionParsing, SwitchValues) {
  struct Case {
    std::vector<std::string> words;
    const char* value;
  };
  const Case cases[] = {{{"/NUMBERS"}, "ON"},
                        {{"/NUMBERS:"}, "ON"},
                        {{"/numbers:off"}, "OFF"},
                        {{"/Numb:On"}, "ON"},
                        {{"/NUMBERS:OFF", "/NUMBERS"}, "ON"}};  // the last one wins
  for (const Case& c : cases) {
    ASSERT_EQ(Stop(c.words), "");
    EXPECT_EQ(named[0].value, c.value) << ::testing::PrintToString(c.words);
    EXPECT_TRUE(named[0].given);
  }
  ASSERT_EQ(Stop({"/PASCAL:T"}), "");
  EXPECT_EQ(named[0].value, "OFF") << "a row not mentioned keeps its default";
  EXPECT_FALSE(named[0].given);
}

TEST_F(OptionParsing, WordsAndOptionTextAreSeparated) {
  // One word with two options is the same as two words.
  ASSERT_EQ(Stop({"/NUMBERS/PASCAL:P"}), "");
  EXPECT_EQ(named[0].value, "ON");
  EXPECT_EQ(named[2].value, "P");
  // FILE/NUMBERS is a positional value plus an option.
  ASSERT_EQ(Stop({"prog/NUMBERS"}), "");
  EXPECT_EQ(positional[0].value, "PROG.ZAM");
  EXPECT_EQ(named[0].value, "ON");
  // "/PASCAL:" then "TURBO" as a word of its own: TURBO is the next plain word.
  ASSERT_EQ(Stop({"prog", "/PASCAL:", "TURBO"}), "");
  EXPECT_EQ(named[2].value, "");
  EXPECT_TRUE(named[2].given);
  EXPECT_EQ(positional[1].value, "TURBO");
  // Empty words do not count.
  ASSERT_EQ(Stop({"", "prog", "", "out"}), "");
  EXPECT_EQ(positional[1].value, "OUT");
  // No words at all: nothing is stored.
  ASSERT_EQ(Stop({}), "");
  EXPECT_FALSE(positional[0].given);
  EXPECT_EQ(positional[0].value, ".ZAM");
}

TEST_F(OptionParsing, InputNamesAndTheDefaultExtension) {
  struct Case {
    const char* word;
    const char* value;
  };
  const Case cases[] = {
      {"prog", "PROG.ZAM"},
      {"PROG", "PROG.ZAM"},
      {"prog.zam", "PROG.ZAM"},
      {"SRC\\PROG", "SRC\\PROG.ZAM"},
      {"src/prog", "SRC/PROG.ZAM"},  // a host path is taken whole
      {"src/prog.zam", "SRC/PROG.ZAM"},
      {"./src/prog.zam", "./SRC/PROG.ZAM"},
      {"unit.pas", "UNIT.PAS"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Stop({c.word}), "") << c.word;
    EXPECT_EQ(positional[0].value, c.value) << c.word;
    EXPECT_TRUE(positional[0].given);
  }
  // A "." in the directory part counts: nothing is added.
  EXPECT_EQ(Stop({"./src/prog"}), "Parameters: File not known, parameter: ./src/prog\n");
  EXPECT_EQ(Stop({"noext"}), "Parameters: File not known, parameter: noext\n");
  // An absolute path, upper-cased by the parser, still finds its file.
  ASSERT_EQ(Stop({InWorkingDirectory("src/prog")}), "");
  EXPECT_EQ(positional[0].value, "/WORK/SRC/PROG.ZAM");
}

TEST_F(OptionParsing, OutputWordsWithASlash) {
  // A word whose directory exists is an output path ...
  ASSERT_EQ(Stop({"prog", "src/out.ind"}), "");
  EXPECT_EQ(positional[1].value, "SRC/OUT.IND");
  ASSERT_EQ(Stop({"prog", InWorkingDirectory("src/new")}), "");
  EXPECT_TRUE(positional[1].given);
  // ... any other is split into a value and options.
  EXPECT_EQ(Stop({"prog", "/zz"}), "Parameters:  Option not found:  /zz\n");
  // The root is no output directory, so a lone option stays an option.
  ASSERT_EQ(Stop({"prog", "/OUT:x"}), "");
  EXPECT_FALSE(positional[1].given);
  EXPECT_EQ(named[3].value, "X");
}

TEST_F(OptionParsing, SlipsThatWouldOtherwiseGoUnnoticed) {
  files.AddFile("-x.pas");
  struct Case {
    std::vector<std::string> words;  // the command line
    std::string text;                // the stop's text; empty: no stop
    int exitCode;                    // the stop's exit code
  };
  const Case cases[] = {
      // Another tool's option would become a file of that name.
      {{"prog", "-K:U"}, "Parameters: -K:U names no file, and options start with \"/\": /K:U\n", 1},
      {{"-v", "prog"}, "Parameters: -v names no file, and options start with \"/\": /v\n", 1},
      {{"prog", "-K/NUMB"}, "Parameters: -K names no file, and options start with \"/\": /K\n", 1},
      {{"prog", "out", "-K"}, "Parameters: -K names no file, and options start with \"/\": /K\n", 1},
      // An existing file of that shape is a file, and "-" and a digit is a name.
      {{"-x.pas"}, "", 0},
      {{"-x"}, "Parameters: -x names no file, and options start with \"/\": /x\n", 1},
      {{"prog", "-1.ind"}, "", 0},
      // A path into a missing directory whose "/" part reads as no options.
      {{"prog", "nodir/out.ind"}, "I/O error 3 (path not found): nodir/out.ind\n", 3},
      {{"prog", InWorkingDirectory("nodir/out.ind")},
       "I/O error 3 (path not found): " + InWorkingDirectory("nodir/out.ind") + "\n",
       3},
      {{"prog", "src/nodir/out.ind"}, "I/O error 3 (path not found): src/nodir/out.ind\n", 3},
      {{"nodir/prog.zam"}, "I/O error 3 (path not found): nodir/prog.zam\n", 3},
      {{"prog", "src/x/NUMBERS:XYZ"}, "I/O error 3 (path not found): src/x/NUMBERS:XYZ\n", 3},
      // Options that read stay options; so do bad ones after a file's name
      // ("prog" is prog.zam, "src/prog" is src/prog.zam) or at the root.
      {{"prog", "nodir/NUMB"}, "", 0},
      {{"prog/zz"}, "Parameters:  Option not found:  /zz\n", 1},
      {{"src/prog/zz"}, "Parameters: File not known, parameter: src\n", 1},
      {{"prog", "/nodir/out.ind"}, "Parameters:  Option not found:  /nodir\n", 1},
      {{"prog", "/NUMBERS:XYZ"}, "Parameters: Illegal ON/OFF option: /NUMBERS:XYZ\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    positional = FileTable();
    named = NamedTable();
    std::string text;
    int exitCode = 0;
    if (MaybeComplaint refused = ParseCommandLine(c.words, positional, named, files)) {
      ProgramStop stop = StopFor(*refused);
      text = stop.text;
      exitCode = stop.exitCode;
    }
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(exitCode, c.exitCode);
  }
}

TEST_F(OptionParsing, ADashNamesAStandardStream) {
  // "-" needs no file and gets no extension, as input or output.
  ASSERT_EQ(Stop({"-", "-"}), "");
  EXPECT_EQ(positional[0].value, "-");
  EXPECT_TRUE(positional[0].given);
  EXPECT_EQ(positional[1].value, "-");
  EXPECT_TRUE(positional[1].given);
  // Glued options still come off it; only the exact word is a stream.
  ASSERT_EQ(Stop({"-/NUMBERS"}), "");
  EXPECT_EQ(positional[0].value, "-");
  EXPECT_EQ(named[0].value, "ON");
  EXPECT_EQ(Stop({"--"}), "Parameters: File not known, parameter: --\n");
  // A named input row is no stream.
  EXPECT_EQ(Stop({"prog", "/SRC:-"}), "Parameters: File not known, option: /SRC:-\n");
}

TEST(ParseOptionText, ReturnsTheMessageAloneForTheCallerToPlace) {
  MemoryFileSystem files;
  OptionTable named = NamedTable();
  MaybeComplaint refused = ParseOptionText("/NUMBERS/zz", named, files);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind, ComplaintKind::Parameters);
  EXPECT_EQ(refused->message, " Option not found:  /zz");
  EXPECT_EQ(named[0].value, "ON") << "filled as far as it got";
  named = NamedTable();
  EXPECT_FALSE(ParseOptionText("", named, files));  // nothing to do
  EXPECT_FALSE(named[0].given);
}

TEST(FindOption, PrefixesSelectUniqueRows) {
  OptionTable named = NamedTable();
  named.push_back({OptionKind::Switch, false, "VERYLONGNAME", 0, ""});
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {"NUMBERS", 1}, {"numb", 1}, {"NUMERAL", 2},  {"NUME", 2},      {"NUM", -1},
      {"N", -1},      {"p", 3},    {"PASCALX", 0},  {"O", -1},        {"OU", 4},
      {"ODD", 6},     {"Q", 0},    {"VERYLONG", 7}, {"VERYLONGN", 0},  // a name longer than 8 never
                                                                       // matches
  };
  for (const Case& c : cases) EXPECT_EQ(FindOption(c.name, named), c.expected) << c.name;
}

TEST(MatchChoice, FieldsArePrefixMatched) {
  const char* dialects = "TURBO    PASCAL86 C-ZAM    ZAM5100  ZAM286   ";
  const char* indent = "ON  OFF OWN ";
  struct Case {
    const char* value;
    int width;
    const char* choices;
    int expected;
  };
  const Case cases[] = {
      {"T", 9, dialects, 1},
      {"turbo", 9, dialects, 1},
      {"TURBO    ", 9, dialects, 1},
      {"TURBO     ", 9, dialects, 0},  // longer than a field
      {"TURBOX", 9, dialects, 0},
      {"Pa", 9, dialects, 2},
      {"pascal86", 9, dialects, 2},
      {"c", 9, dialects, 3},
      {"ZAM5", 9, dialects, 4},
      {"zam2", 9, dialects, 5},
      {"ZAM", 9, dialects, -1},
      {"Z", 9, dialects, -1},
      {"", 9, dialects, -1},
      {"O", 4, indent, -1},
      {"OF", 4, indent, 2},
      {"ow", 4, indent, 3},
      {"ON", 4, indent, 1},
      {"OFF ", 4, indent, 2},
      {"X", 4, indent, 0},
      {"", 4, "ONE ", 1},
      {"OF", 4, "ON  OF", 0},  // a short tail is no field
      {"A", 0, "A", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchChoice(c.value, c.width, c.choices), c.expected)
        << '"' << c.value << "\" in \"" << c.choices << '"';
  }
}

TEST(ParseNumber, DecimalAndHexadecimalWithinThirtyTwoBits) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"123", true, 123},
      {"00012", true, 12},
      {"  42", true, 42},
      {" -5", true, -5},
      {"+7", true, 7},
      {"-7", true, -7},
      {"2147483647", true, INT_MAX},
      {"-2147483647", true, -INT_MAX},
      {"2147483648", false, 0},
      {"-2147483648", false, 0},  // the magnitude is checked before the sign
      {"99999999999999999999", false, 0},
      {"$FFFFFFFF", true, -1},
      {"$7fffffff", true, INT_MAX},
      {"$80000000", true, INT_MIN},
      {"-$1", true, -1},
      {"+$a", true, 10},
      {"$0000000001", true, 1},  // leading zeros are not significant
      {"$100000000", false, 0},
      {"12 ", false, 0},
      {"1 2", false, 0},
      {"- 5", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"1x", false, 0},
      {"$G", false, 0},
      {"--1", false, 0},
      {"\t1", false, 0},  // only blanks are skipped
  };
  for (const Case& c : cases) {
    std::int32_t number = 99;
    EXPECT_EQ(ParseNumber(c.text, number), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(number, c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace nivelo
