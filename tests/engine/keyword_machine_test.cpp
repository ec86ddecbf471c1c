// The keyword state machine's layout: each source line with the indentation
// it must get. Every case is also re-indented a second time, which must
// change nothing.
#include <gtest/gtest.h>

#include "engine/test_text.h"

namespace nivelo::testing {
namespace {

// Checks where the engine puts each line, from a table that covers sections, blocks, brackets,
// comments and the differences between dialects. One Layout serves both sides of a case:
// LayoutSource makes the text to indent from it and LayoutOutput the text that must come out, so a
// line is written once, next to its number. The dialect of the case goes into the settings and the
// output is compared as one whole string, so a single wrong line fails the case.
struct LayoutCase {
  const char* name;
  Dialect dialect;
  Layout layout;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Only the dialect is set here, and the other options keep their defaults. The numbers in the
// table therefore hold for the default block style and step, and a change to those defaults can
// move many of them at once.
TEST_P(LayoutTest, IndentsEachLineAndIsStable) {
  const LayoutCase& c = GetParam();
  Settings settings;
  settings.dialect = c.dialect;
  // This text is the right answer for the first run and the input of the second.
  std::string expected = LayoutOutput(c.layout);
  EXPECT_EQ(Reindent(LayoutSource(c.layout), settings), expected);
  // The second run starts from the expected text and not from the first run's output, so a failure
  // here points to stability alone, even when the first comparison has failed too.
  EXPECT_EQ(Reindent(expected, settings), expected);
}

// Numbers after brackets, comments and RECORD depend on where the token stands in its line. In
// "color = (red, green," placed at 3, the bracket is 8 characters in, at 11, so the next line goes
// to 12. In "i: integer; (* about i" the opener is 12 characters in, and the comment goes on at
// 15. "t = RECORD" has RECORD at 7; its variant CASE has no END of its own, so one END closes both
// and stands at 9. Changing the words before such a token means working out the numbers again.
const LayoutCase kLayoutCases[] = {
    {"WorkedExample",
     Dialect::Turbo,
     {{1, "PROGRAM demo;"}, {1, "CONST"}, {3, "max = 10;"}, {1, "TYPE"},
      {3, "pair = RECORD"}, {13, "a, b: integer;"}, {10, "END;"}, {1, "VAR"},
      {3, "i: integer;"}, {3, "PROCEDURE show(x: integer;"}, {5, "y: integer);"},
      {3, "VAR"}, {5, "k: integer;"}, {3, "BEGIN"}, {5, "IF x > y THEN"}, {7, "BEGIN"},
      {9, "k := x;"}, {9, "writeln(k);"}, {7, "END"}, {5, "ELSE"}, {7, "writeln(y);"},
      {3, "END;"}, {1, "BEGIN"}, {3, "i := 0;"}, {3, "REPEAT"}, {5, "i := i + 1;"},
      {5, "CASE i OF"}, {7, "1: show(i, 0);"}, {7, "2: BEGIN"}, {11, "show(0, i);"},
      {9, "END;"}, {5, "END;"}, {3, "UNTIL i > max;"}, {3, "WHILE i > 0 DO"},
      {5, "i := i - 1;"}, {1, "END."}}},
    {"NoKeywordsStaysAtThree", Dialect::Turbo, {{3, "x = 1"}, {3, "y := 2"}, {3, ""}}},
    {"KeywordsInAnyCase",
     Dialect::Turbo,
     {{1, "begin"}, {3, "x;"}, {3, "Begin"}, {5, "y;"}, {3, "eNd;"}, {1, "end;"}}},
    {"RecordWithVariantPart",
     Dialect::Turbo,
     {{1, "TYPE"}, {3, "t = RECORD"}, {10, "CASE k: integer OF"}, {12, "1: (a: integer);"},
      {12, "2: (b: real);"}, {9, "END;"}, {3, "u = integer;"}}},
    {"UnitWithPublicHeadings",
     Dialect::Turbo,
     {{1, "UNIT u;"}, {3, "INTERFACE"}, {1, "USES a;"}, {1, "PROCEDURE p;"},
      {1, "FUNCTION f: integer;"}, {1, "IMPLEMENTATION"}, {3, "PROCEDURE p;"}, {3, "BEGIN"},
      {5, "x;"}, {3, "END;"}, {1, "END."}}},
    {"ForwardLeavesDepthZero",
     Dialect::Turbo,
     {{1, "UNIT u;"}, {1, "PROCEDURE p; FORWARD;"}, {1, "PROCEDURE q;"}, {3, "x"}}},
    {"CaseWithElseInTurbo",
     Dialect::Turbo,
     {{1, "BEGIN"}, {3, "CASE i OF"}, {5, "1: x;"}, {3, "ELSE"}, {5, "y;"}, {1, "END;"},
      {1, "z;"}}},
    {"OtherwiseInPascal86",
     Dialect::Pascal86,
     {{1, "BEGIN"}, {3, "CASE i OF"}, {5, "1: x;"}, {5, "OTHERWISE"}, {7, "y;"}, {3, "END;"},
      {3, "z;"}}},
    {"CommentAtLineStartGoesTwoDeeper",
     Dialect::Turbo,
     {{1, "BEGIN"}, {5, "(* one *)"}, {5, "{ two"}, {5, "still two }"}, {3, "x;"}}},
    {"CommentContinuationUnderItsOpener",
     Dialect::Turbo,
     {{1, "VAR"}, {3, "i: integer; (* about i"}, {15, "more about i *)"}, {3, "j: integer;"}}},
    {"BracketContinuationRightOfBracket",
     Dialect::Turbo,
     {{1, "TYPE"}, {3, "color = (red, green,"}, {12, "blue);"}, {3, "x = 1;"}}},
    {"TwoOpenBracketsAddUp",
     Dialect::Turbo,
     {{1, "CONST"}, {3, "a = f(x, (y,"}, {13, "z));"}, {3, "b = 2;"}}},
    {"LineStartingWithBracketMovesItself",
     Dialect::Turbo,
     {{1, "TYPE"}, {4, "(a, b) = x;"}, {3, "y = 1;"}}},
    {"CompleteCommentsOfThreeCharacters",
     Dialect::Zam5100,
     {{1, "BEGIN"}, {5, "(*) <*> (**)"}, {3, "x;"}}},
    {"BeginBodyOpensABlock",
     Dialect::Zam5100,
     {{1, "PROCESS p;"}, {1, "BEGINBODY"}, {3, "x;"}, {1, "END;"}}},
    {"BracketsInStatementsDoNothing",
     Dialect::Turbo,
     {{1, "BEGIN"}, {3, "f(a,"}, {3, "b);"}, {3, "c;"}}},
    {"WithHeaderIgnoresColons",
     Dialect::Turbo,
     {{1, "BEGIN"}, {3, "IF c THEN"}, {5, "WITH r,"}, {7, "s: t DO"}, {7, "y;"}, {3, "z;"}}},
    {"ColonAfterCaseLabelIndentsByTwo",
     Dialect::Turbo,
     {{1, "BEGIN"}, {3, "CASE i OF"}, {5, "1:"}, {7, "x;"}, {5, "2: y;"}, {3, "END;"}}},
    {"HeadingSkipPassesParameterList",
     Dialect::Turbo,
     {{3, "PROCEDURE p(a: x; b: y)"}, {5, ";"}, {5, "z"}}},
    {"HeadingWithoutNameStopsAtFirstSemicolon",
     Dialect::Turbo,
     {{3, "procedure(a: x; b: y)"}, {3, "z"}}},
    {"BracketRightAfterBracketIsNotNested",
     Dialect::Turbo,
     {{3, "PROCEDURE p(a)(b; c);"}, {3, "x"}}},
    {"CommentInsideParameterList",
     Dialect::Turbo,
     {{3, "PROCEDURE p(a: x (* c *); b: y);"}, {5, "z"}}},
    {"HeadingOverSeveralLines",
     Dialect::Turbo,
     {{3, "FUNCTION f(a: integer;"}, {5, "(* note *) b: (x, y);"}, {5, "c: real): integer;"},
      {3, "BEGIN"}, {3, "END;"}}},
    {"UnderscoreBeginActsAsBegin",
     Dialect::Turbo,
     {{3, "_BEGIN"}, {3, "x;"}, {1, "END;"}, {1, "y;"}}},
    {"RemovedWordIsAnIdentifier", Dialect::Turbo, {{3, "LOOP"}, {3, "x;"}}},
    {"LoopInCZam", Dialect::CZam, {{1, "BEGIN"}, {3, "LOOP"}, {5, "x;"}, {3, "ENDLOOP;"}}},
    {"LineCommentAtLineStart",
     Dialect::Pascal86,
     {{1, "BEGIN"}, {5, "-- BEGIN is not seen here"}, {3, "x; -- nor END here"}, {3, "y;"}}},
    {"DoubleMinusInTurboIsCode", Dialect::Turbo, {{1, "BEGIN"}, {3, "x := --1; BEGIN"}, {5, "y;"}}},
    {"AngleCommentOutsideTurbo",
     Dialect::CZam,
     {{1, "BEGIN"}, {5, "<* BEGIN"}, {5, "END *>"}, {3, "x;"}}},
    {"AngleSkipInDeclarations",
     Dialect::Turbo,
     {{1, "TYPE"}, {3, "t = <a BEGIN"}, {3, "b> x;"}, {3, "u = 1;"}}},
    {"DirectiveAtLineStart",
     Dialect::Turbo,
     {{1, "BEGIN"}, {1, "$define x; BEGIN"}, {3, "y := $FF; BEGIN"}, {5, "z;"}}},
    {"BracesAreTextOutsideTurbo", Dialect::Zam286, {{1, "BEGIN"}, {3, "{ BEGIN"}, {5, "x;"}}},
    {"FinalEndWithBlankBeforePeriodCopiesNothing",
     Dialect::Turbo,
     {{1, "BEGIN"}, {1, "END ."}, {1, "x"}}},
};

// The case name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits, without blanks.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nivelo::testing
