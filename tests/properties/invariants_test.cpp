// The invariant checker itself: it must accept what the engine writes and
// reject outputs that lose, change or add text. The places where the
// specified behaviour departs from the plain invariants are pinned here too.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/reindent.h"
#include "properties/invariants.h"

namespace nivelo {
namespace {

std::string SampleProgram() {
  std::ifstream in(std::string(NIVELO_SOURCE_DIR) + "/samples/demo.pas", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A source that reaches most of the rules: headings, records with a variant
// part, comments of every kind, strings, brackets, a directive, form feeds,
// a case label, and a copy-through after the final END.
const char kMixedSource[] =
    "PROGRAM Mixed(input, output);\r\n"
    "{ a brace comment } (* a star comment\r\n"
    "   over two lines *)\r\n"
    "TYPE\r\n"
    "  Shape = (circle,\r\n"
    "           square);\r\n"
    "  Rec = RECORD\r\n"
    "    CASE k: integer OF\r\n"
    "      1: (a: char);\r\n"
    "  END;\r\n"
    "<* angle *> -- dash comment\r\n"
    "PROCEDURE Show(VAR x: integer;\r\n"
    "               y: char);\r\n"
    "BEGIN\r\n"
    "  {$I inc.pas}\r\n"
    "  $DIRECTIVE\r\n"
    "  CASE x OF\r\n"
    "    1: writeln('It''s ; here: (');\f  x := \"dq\";\r\n"
    "  ELSE x := 2 END;\r\n"
    "  WITH p DO a := 1;\r\n"
    "  REPEAT LOOP ENDLOOP UNTIL x\tDIV 2 = 0;   \r\n"
    "END;\r\n"
    "BEGIN\r\n"
    "END.\r\n"
    "  copied   as it stands  \r\n"
    "\f\ttoo\r\n";

// Regions left alone in every comment form, with tabs, blank lines, a form
// feed and a line of blanks and tabs inside them, and one that runs to the end.
const char kRegionSource[] =
    "program Regions;\n"
    "const\n"
    "  { nivelo: off }\n"
    "\t  Table: array[0..1] of Integer = (  1,\n"
    "\n"
    "           2 );   \n"
    " \t \n"
    "  {nivelo: on} x = 1;\n"
    "begin\n"
    "  (* NIVELO: OFF *)\n"
    "      if   x then\f   y := 'nivelo: on';\n"
    "  (* nivelo: on *)\n"
    "  <* nivelo: off *>\n"
    "       while x do\n"
    "  <* nivelo: on *> -- nivelo: off\n"
    "         z := 1;\n"
    "end.\n";

TEST(InvariantChecker, AcceptsTheEngineOutputForEveryDialectAndOptionSet) {
  for (const std::string& source :
       {SampleProgram(), std::string(kMixedSource), std::string(kRegionSource)}) {
    ASSERT_FALSE(source.empty());
    for (Dialect dialect : kAllDialects) {
      EXPECT_EQ(CheckAllOptionSets(source, dialect), "");
      for (const OptionSet& set : InvariantOptionSets(dialect))
        EXPECT_EQ(CheckShortReadsAgree(source, set.settings), "") << set.name;
    }
  }
}

// One wrong output: the real output of `source`, with `from` replaced by
// `to` at its first occurrence (or at the end when `from` is empty).
struct BrokenCase {
  const char* name;
  std::string source;
  std::function<void(Settings&)> options;
  std::string from, to;
};

TEST(InvariantChecker, RejectsOutputsThatBreakAnInvariant) {
  const std::string program = "PROGRAM p;\r\nBEGIN\r\n  x := 1; { Comment }\r\nEND.\r\nrest\r\n";
  auto none = [](Settings&) {};
  auto marks = [](Settings& s) { s.marksOn = true; };
  auto xray = [](Settings& s) { s.xrayOn = true; };
  auto numbers = [](Settings& s) { s.numbersOn = true; };
  auto caseChange = [](Settings& s) {
    s.keywordCase = CaseMode::Uc;
    s.identifierCase = CaseMode::Lc;
  };
  auto own = [](Settings& s) { s.indent = IndentMode::Own; };
  // Free Pascal with its margins in tabs: "x;" stands in column 12.
  auto tabbed = [](Settings& s) {
    s.dialect = Dialect::ObjFpc;
    s.style = Style{};
    s.style->step = 4;
    s.style->tabs = true;
  };
  const std::string tabbedSource = "begin\r\nif a then\r\nif b then\r\nx;\r\nend;\r\n";
  const BrokenCase cases[] = {
      {"a character lost", program, none, "x := 1;", "x := ;"},
      {"a character changed", program, none, "x := 1;", "x := 2;"},
      {"a blank added inside the text", program, none, "x := 1;", "x :=  1;"},
      {"letter case changed without the option", program, none, "Comment", "comment"},
      {"letter case changed inside a comment", program, caseChange, "Comment", "COMMENT"},
      {"a non-letter changed by the case pass", program, caseChange, ":=", "=="},
      {"a line end changed", program, none, "BEGIN\r\n", "BEGIN\n"},
      {"a line lost", program, none, "   x := 1; { Comment }\r\n", ""},
      {"a line added", program, none, "", "   extra\r\n"},
      {"a mark without MARK", program, none, "   x := 1;", "  !x := 1;"},
      {"a letter in the indentation", program, marks, "  ! x := 1;", "  # x := 1;"},
      {"the copy-through changed", program, none, "rest\r\n", "rust\r\n"},
      {"the copy-through lost", program, none, "rest\r\n", ""},
      {"a wrong line number", program, numbers, "    2: ", "    3: "},
      {"a malformed trace line", program, xray, "ResW ", "ResW   99"},
      {"a trace line without XRAY", program, none, "", "ResW   -1   0 DO            \r\n"},
      {"an X-ray prefix that disagrees with the indentation", program, xray, "   3   1   2   4  ",
       "   4   1   2   4  "},
      {"a form feed turned into a line end", "a\fb\r\n", none, "\f", "\r\n"},
      {"trailing blanks kept", "a   \r\n", none, "a\r\n", "a  \r\n"},
      {"own indentation lost", "\t  a\r\n", own, "\t  a", "a"},
      {"a line left alone re-indented", "BEGIN\r\n{nivelo: off}\r\n\t x;\r\n", none, "\t x;",
       "    x;"},
      {"a blank before a tab in the margin", tabbedSource, tabbed, "\t    x;", "    \tx;"},
      {"eight blanks after a tab", tabbedSource, tabbed, "\t    x;", "\t        x;"},
      {"a tab in the margin without the style's tabs", tabbedSource,
       [](Settings& s) {
         s.dialect = Dialect::ObjFpc;
         s.style = Style{};
         s.style->step = 4;
       },
       "        if b", "\tif b"},
      {"a line left alone case-converted", "BEGIN\r\n{nivelo: off}\r\n\t begin\r\n", caseChange,
       "\t begin", "\t BEGIN"},
  };
  for (const BrokenCase& c : cases) {
    Settings settings;
    c.options(settings);
    ReindentResult good = ReindentMemory(c.source, settings);
    ASSERT_EQ(CheckReindentOutput(c.source, settings, good.output, good.console).error, "")
        << c.name;
    std::string bad = good.output;
    if (c.from.empty()) {
      bad += c.to;
    } else {
      std::size_t at = bad.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.name << ": " << good.output;
      bad.replace(at, c.from.size(), c.to);
    }
    EXPECT_NE(CheckReindentOutput(c.source, settings, bad, good.console).error, "") << c.name;
  }
}

TEST(InvariantChecker, ReportsTheLayoutItFound) {
  const std::string source = "BEGIN\r\n\r\n  x;\r\nEND;\r\n";
  for (const OptionSet& set : InvariantOptionSets(Dialect::Turbo)) {
    ReindentResult result = ReindentMemory(source, set.settings);
    OutputCheck check = CheckReindentOutput(source, set.settings, result.output, result.console);
    ASSERT_EQ(check.error, "") << set.name;
    std::vector<long long> expected = {1, -1, 3, 1};
    if (set.settings.NoIndentation()) expected = {-1, -1, -1, -1};
    EXPECT_EQ(check.columns, expected) << set.name;
  }
}

TEST(InvariantChecker, RejectsUnexpectedStandardOutput) {
  ReindentResult good = ReindentMemory("x\r\n", Settings{});
  EXPECT_NE(CheckReindentOutput("x\r\n", Settings{}, good.output, "1 lines truncated\n").error, "");
}

// After a run of digits the case pass steps over the next character unseen,
// except one that may open a string or a comment: the string of 1'abc'
// keeps its letters, and the next line is converted as usual.
TEST(InvariantChecker, StringsAfterDigitsAreShielded) {
  Settings settings;
  settings.identifierCase = CaseMode::Uc;
  const std::string source = "x := 1'abc';\r\ny := 'q';\r\n";
  ReindentResult result = ReindentMemory(source, settings);
  EXPECT_EQ(result.output, "    X := 1'abc';\r\n    Y := 'q';\r\n");
  EXPECT_EQ(CheckReindentProperties(source, settings), "");
}

// Text after a form feed on the final END line is copied as it stands,
// before the lines after it, so a second pass writes the same bytes.
TEST(InvariantChecker, FormFeedAfterTheFinalEndIsCopiedAsItStands) {
  const std::string source = "BEGIN\r\nEND.\fX\r\nY\r\n";
  ReindentResult first = ReindentMemory(source, Settings{});
  EXPECT_EQ(first.output, "  BEGIN\r\n  END.\fX\r\nY\r\n");
  EXPECT_EQ(ReindentMemory(first.output, Settings{}).output, first.output);
  OutputCheck check = CheckReindentOutput(source, Settings{}, first.output, first.console);
  EXPECT_EQ(check.error, "");
  EXPECT_TRUE(check.copiedThrough);
  EXPECT_EQ(CheckReindentProperties(source, Settings{}), "");
  // An output that puts that text after the copied lines, as the copy once
  // did, is refused.
  EXPECT_NE(CheckReindentOutput(source, Settings{}, "  BEGIN\r\n  END.\fY\r\n  X\r\n", "").error,
            "");
}

// With INDENT OFF or OWN an empty line cut at a form feed is written as its
// form feed alone. Right after another form feed the two stand side by side,
// and a second pass reads them as one run: the empty line goes.
TEST(InvariantChecker, FormFeedsSideBySideAreOneRunOnTheSecondPass) {
  Settings settings;
  settings.indent = IndentMode::Off;
  const std::string source = "g\f \fh\r\n";
  ReindentResult first = ReindentMemory(source, settings);
  EXPECT_EQ(first.output, "g\f\fh\r\n");
  EXPECT_EQ(ReindentMemory(first.output, settings).output, "g\fh\r\n");
  OutputCheck check = CheckReindentOutput(source, settings, first.output, first.console);
  EXPECT_EQ(check.error, "");
  EXPECT_TRUE(check.formFeedsJoin);
  EXPECT_EQ(CheckReindentProperties(source, settings), "");
  // With INDENT ON the margin blank keeps them apart.
  EXPECT_EQ(ReindentMemory(source, Settings{}).output, "    g\f \f    h\r\n");
  EXPECT_EQ(CheckReindentProperties(source, Settings{}), "");
}

// The "!" bars of MARK (and LIST) stand where a second pass reads text, so
// re-indenting such an output keeps them as text.
TEST(InvariantChecker, MarkedOutputIsNotInputAgain) {
  Settings settings;
  settings.marksOn = true;
  EXPECT_FALSE(ReindentIsIdempotent(settings));
  const std::string source = "BEGIN\r\nx;\r\nEND;\r\n";
  ReindentResult first = ReindentMemory(source, settings);
  EXPECT_EQ(first.output, "  BEGIN\r\n  ! x;\r\n  END;\r\n");
  EXPECT_NE(ReindentMemory(first.output, settings).output, first.output);
}

}  // namespace
}  // namespace nivelo
