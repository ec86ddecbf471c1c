// The layout pass on hand-made lines: source widths, the split into lines,
// the kinds the classifier gives, and the places the rules give from the
// engine's indentation.
#include "engine/layout_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nivelo {
namespace {

std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

TEST(SourceWidth, BlanksAndTabsAsRead) {
  struct Case {
    const char* line;
    std::int64_t width;
  };
  const Case cases[] = {
      {"", 0},          {"x", 0},           {"   x", 3},       {"\tx", 8},
      {"   \tx", 8},    {"       \tx", 8},  {"        \tx", 16}, {" \t \tx", 16},
      {"  ", 2},        {"  \fx", 2},       {"\t  ", 10},
  };
  for (const Case& c : cases) EXPECT_EQ(SourceWidth(c.line), c.width) << '"' << c.line << '"';
}

TEST(SplitSourceLines, LineEndsFormFeedsAndCtrlZ) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\n", {"a", ""}},
      // A form feed cuts a line; the rest, after the run of form feeds, is a
      // line of its own even when empty.
      {"a\fb\n", {"a", "b"}},
      {"a\f\f  b\n", {"a", "  b"}},
      {"a\f\nb\n", {"a", "", "b"}},
      // Ctrl-Z ends the text, also in mid-line.
      {"a\nb\x1a" "c\nd\n", {"a", "b"}},
      {"a\n\x1a\nb", {"a"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> got = SplitSourceLines(c.text);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.lines)
        << ::testing::PrintToString(c.text);
  }
}


// A short name for each kind, to write expectations as one string.
char KindLetter(LineKind kind) {
  switch (kind) {
    case LineKind::Blank: return '_';
    case LineKind::CommentBody: return 'b';
    case LineKind::Comment: return 'c';
    case LineKind::Directive: return 'd';
    case LineKind::GroupDirective: return 'g';
    case LineKind::Asm: return 'a';
    case LineKind::Continuation: return '+';
    case LineKind::Code: return 'C';
  }
  return '?';
}

std::string KindsOf(const std::vector<std::string>& lines) {
  LineClassification c = ClassifyLines(Views(lines));
  std::string letters;
  for (LineKind k : c.kinds) letters += KindLetter(k);
  return letters;
}

struct KindCase {
  const char* name;
  std::vector<std::string> lines;
  const char* kinds;  // one letter per line: _ b c d g a + C
};

class ClassifyLinesTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ClassifyLinesTest, GivesEachLineItsKind) {
  EXPECT_EQ(KindsOf(GetParam().lines), GetParam().kinds);
}

const KindCase kKindCases[] = {
    {"BlankLinesAreBlankEvenInComments", {"", "   ", "{", "  \t", "}"}, "__c_b"},
    {"CommentsAndDirectives",
     {"{ a }", "(* b *) // c", "// d", "{$ifdef x}", "(*$i+*) { e }", "{ f } {$ifdef y}"},
     "cccddc"},
    {"CommentBodyUntilTheCloserLine",
     {"x := 1; { open", "  still", "  closed } y := 2;", "z;"},
     "CbbC"},
    {"ParenStarCommentsNeedTheirOwnCloser", {"(* a }", "b", "c *)", "d;"}, "cbbC"},
    {"AStringHidesCommentOpeners", {"s := '{ not a comment';", "t;"}, "CC"},
    {"AnUnclosedStringEndsWithItsLine", {"s := 'open", "t;"}, "C+"},
    {"BracketDepthMakesContinuations",
     {"x := f(a,", "b,", "end);", "y;"},
     "C++C"},
    {"SquareBracketsToo", {"a := [1,", "2];", "b;"}, "C+C"},
    {"BracketsInCommentsAndStringsDoNotCount", {"x { ( } := '(';", "y;"}, "CC"},
    {"ALineThatDoesNotEndIsContinued", {"x := a +", "b;", "if c then", "d;"}, "C+CC"},
    {"WordsThatStartTheirOwnLine",
     {"x := a", "begin", "y := b", "end", "z := c", "procedure p;", "w := d", "private"},
     "CCCCCCCC"},
    {"EndingTokens",
     {"a;", "b;", "c:", "d;", "e.", "f;", "g of", "h;", "i class", "j;", "k", "l;"},
     "CCCCCCCCCCC+"},
    {"AGuidEnds", {"['{00000000-0000}']", "x: integer;"}, "CC"},
    {"AClassBodyLineEnds",
     {"TFoo = class(TBar)", "a: integer;", "TBaz = class of TFoo", "x;", "TQux = packed object(TBar)",
      "y;", "T = class(TBar); z", "w;"},
     "CCC+CCC+"},
    {"AHelperLineEnds", {"T = record helper for Integer", "a: integer;", "U = type helper", "v"},
     "CCCC"},
    {"FirstLineIsNeverAContinuation", {"(a,", "b)"}, "C+"},
    {"CommentLinesDoNotBreakAContinuation", {"x := a +", "// note", "b;"}, "Cc+"},
    {"AsmLinesUntilEnd",
     {"asm", "  mov eax, 1", "  (ebx", "@@x:", "end;", "y;"},
     "CaaaCC"},
    {"AsmOpensAndClosesOnOneLine", {"asm nop end;", "x;"}, "CC"},
    {"BracketsInAsmDoNotCount", {"asm", "  mov eax, (ebx", "end;", "x;"}, "CaCC"},
    {"CommentsInAsmAreComments", {"asm", "  { note }", "  nop", "end;"}, "CcaC"},
    {"EachConditionalBranchStartsFromTheBracketsAtItsIf",
     {"x := f(", "{$ifdef a}", "  (1,", "{$elseif b}", "  (2,", "{$else}", "  (3,", "{$endif}",
      "  4));", "y := 1;"},
     "Cd+g+g+g+C"},
    {"AfterTheEndifTheLastBranchCounts",
     {"{$ifdef a}", "x := (1 +", "{$endif}", "  2);", "y;"},
     "dCg+C"},
    {"EachConditionalBranchStartsFromTheAsmBlockAtItsIf",
     {"{$ifdef a}", "asm", "{$else}", "begin", "{$endif}", "  nop;", "end;"},
     "dCgCgCC"},
    {"NestedConditionalsKeepTheirOwnBrackets",
     {"(*$ifdef a*)", "x := (", "{$IFDEF B}", "(1,", "{$ELSE}", "(2,", "{$ENDIF}", "3));",
      "(*$else*)", "x := (4);", "(*$endif*)", "y;"},
     "dCg+g+g+gCgC"},
    {"NumbersAndEscapedNamesAreOneToken",
     {"x := $FF", "y := &end", "z := 1end", "w := #13"},
     "C+++"},
    // A conditional group whose lines all start with their directive, in one
    // column: the lines after its first are placed from that one.
    {"GroupInOneColumn", {"{$ifdef a}", "x;", "{$else}", "y;", "{$endif}"}, "dCgCg"},
    {"GroupInTwoColumns", {"{$ifdef a}", "x;", "  {$else}", "y;", "{$endif}"}, "dCdCd"},
    {"GroupWithADirectiveAfterCode", {"{$ifdef a}", "x;", "y; {$else}", "{$endif}"}, "dCCd"},
    {"GroupWithMoreCommentsOnItsLines",
     {"(*$ifdef a*)", "x;", "(*$else*) {$i b}", "{$endif} { c }"},
     "dCgg"},
    {"GroupWithACommentBeforeItsEndif", {"{$ifdef a}", "x;", "{$else}", "{ c } {$endif}"}, "dCdc"},
    {"GroupNeverClosed", {"{$ifdef a}", "x;", "{$else}"}, "dCd"},
    {"GroupOpenedBeforeTheText", {"{$else}", "x;", "{$endif}"}, "dCd"},
    // A group inside another is placed from the line of the outer group it
    // follows, whatever its columns.
    {"NestedGroups",
     {"{$ifdef a}", "  {$ifdef b}", "  x;", "    {$endif}", "{$else}", "   {$if c}", "y;",
      "   {$ifend}", "{$endif}"},
     "dgCdggCgg"},
    {"NotADirectiveInsideAComment", {"{$ifdef a}", "(* {$else} *)", "x;", "{$endif}"}, "dcCg"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ClassifyLinesTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClassifyLines, TellsAWholeUnitOrProgramFromAFragment) {
  struct Case {
    std::vector<std::string> lines;
    bool whole;
  };
  const std::vector<Case> cases = {
      {{"unit u;"}, true},
      {{"{ x }", "  Program p;"}, true},
      {{"library l;"}, true},
      {{"interface"}, true},
      {{"implementation", "uses a;"}, true},
      {{"initialization"}, true},
      {{"  finalization", "  x;"}, true},
      {{"begin", "end."}, true},
      {{"x := 1; end . "}, true},
      {{"procedure p;", "begin", "end;"}, false},
      {{"x := 1;", "y := 2;"}, false},
      {{"{ unit u; }", "// program p;", "s := 'end.';"}, false},
      {{"IFoo = interface", "end;"}, false},
      {{"x := y.z;", "e := end_.x;"}, false},
      {{}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyLines(Views(c.lines)).wholeProgram, c.whole)
        << ::testing::PrintToString(c.lines);
}

struct PlaceCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::int64_t> engine;  // E
  std::vector<std::int64_t> placed;  // F
};

class PlaceLinesTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceLinesTest, PlacesEachLine) {
  const PlaceCase& c = GetParam();
  ASSERT_EQ(c.lines.size(), c.engine.size());
  EXPECT_EQ(PlaceLines(ClassifyLines(Views(c.lines)), c.engine), c.placed);
}

const PlaceCase kPlaceCases[] = {
    {"CodeKeepsTheEnginesPlace", {"begin", "x;", "  y;"}, {1, 3, 3}, {1, 3, 3}},
    {"ContinuationKeepsItsOffset",
     {"  x := Foo(1,", "           2) +", "       3;"},
     {3, 5, 5},
     {3, 12, 8}},
    {"ContinuationFollowsAMovedCodeLine",
     {"      x := Foo(1,", "               2);"},
     {3, 5},
     {3, 12}},
    {"FlushLeftContinuationTakesTheEnginesPlace",
     {"x := Foo(1,", "2);"},
     {3, 5},
     {3, 5}},
    {"InAnIndentedSourceAContinuationKeepsItsOffsetDownToColumnZero",
     {"\tx := f(1,", "  2);"},
     {1, 3},
     {1, 1}},
    {"InAnUnindentedSourceAContinuationNeverLandsInColumnZeroByItsOffset",
     {"a;", "a;", "a;", "a;", "a;", "a;", "a;", "a;", "a;", "a;", "a;", "  x := f(1,", "2);"},
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 5},
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 5}},
    {"AnIndentedSourcesFlushLeftTableStaysFlushLeft",
     {"  t: array[0..2] of integer = (", "1,", "2,", "3);", "  u: integer;"},
     {3, 33, 33, 33, 3},
     {3, 1, 1, 1, 3}},
    {"AnIndentedSourcesFlushLeftAsmLinesStayFlushLeft",
     {"asm", "mov eax, 1", "nop", "end;", "  x;"},
     {1, 3, 3, 1, 3},
     {1, 1, 1, 1, 3}},
    {"AsmLinesKeepTheirOffsetAndMayStandInColumnZero",
     {"  asm", "    mov eax, 1", "@@x:", "    nop", "  end;"},
     {3, 5, 5, 5, 3},
     {3, 5, 1, 5, 3}},
    {"CommentAtItsNextCodeLinesOffset",
     {"  // about y", "    // deeper", "  y := 1;"},
     {3, 3, 5},
     {5, 7, 5}},
    {"CommentAfterTheLastCodeLine", {"  x;", "  // tail", "// flush"}, {5, 5, 5}, {5, 5, 3}},
    {"CommentsWithNoCodeStayWhereTheEngineWroteThem", {"  { a }", "// b"}, {1, 1}, {1, 1}},
    {"CommentNeverLeftOfColumnZero", {"// a", "        x;"}, {1, 3}, {1, 3}},
    {"DirectiveFollowsItsNextCodeLine", {"  {$ifdef x}", "  y;"}, {1, 5}, {5, 5}},
    {"FlushLeftDirectiveStaysInColumnZero", {"{$ifdef x}", "y;"}, {1, 5}, {1, 5}},
    {"FlushLeftCommentFollowsItsCodeLine", {"// a", "y;"}, {1, 5}, {5, 5}},
    {"CommentBodyKeepsItsOffsetFromItsFirstLine",
     {"    { start", "        body", "  }", "    x;"},
     {3, 3, 3, 7},
     {7, 11, 5, 7}},
    {"CommentBodyAfterCode", {"  x := 1; (* a", "     b *)"}, {3, 3}, {3, 6}},
    {"BlankLinesUnchanged", {"x;", "", "  y;"}, {3, 4, 5}, {3, 4, 5}},
    // A group written in one column keeps to the column its first line gets,
    // even flush left; the code in it keeps the engine's place.
    {"GroupInOneColumnFollowsItsFirstLine",
     {"  {$ifdef a}", "  x;", "  {$else}", "      y;", "  {$endif}", "z;"},
     {1, 3, 1, 3, 1, 3},
     {3, 3, 3, 3, 3, 3}},
    {"FlushLeftGroupAfterAMovedFirstLine",
     {"{$ifdef a}", "  x;", "{$else}", "y;", "{$endif}"},
     {1, 5, 1, 3, 1},
     {3, 5, 3, 3, 3}},
    // A nested group keeps its offset from the line of the outer one before it.
    {"NestedGroupKeepsItsOffset",
     {"{$ifdef a}", "  {$ifdef b}", "    x;", "  {$else}", "   {$ifdef c}", "    y;",
      "   {$endif}", "  {$endif}", "{$endif}"},
     {1, 1, 3, 1, 1, 3, 1, 1, 1},
     {1, 3, 3, 3, 4, 3, 4, 3, 1}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlaceLinesTest, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceLines, ReferencesAreSharedByEveryRun) {
  // One classification, two runs with different engine places.
  std::vector<std::string> lines = {"  x := a", "     + b", "       + c;", "  // n", "  d;"};
  LineClassification c = ClassifyLines(Views(lines));
  EXPECT_EQ(PlaceLines(c, {3, 5, 5, 3, 3}), (std::vector<std::int64_t>{3, 6, 8, 3, 3}));
  EXPECT_EQ(PlaceLines(c, {5, 9, 9, 5, 5}), (std::vector<std::int64_t>{5, 8, 10, 5, 5}));
}

}  // namespace
}  // namespace nivelo
