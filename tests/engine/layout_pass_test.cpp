// The layout pass on hand-made lines: source widths, the split into lines,
// the kinds the classifier gives, and the places the rules give from the
// engine's indentation.
#include "engine/layout_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nivelo {
namespace {

// Tests the layout pass from its small parts up to whole placements. Source text is split into
// lines, ClassifyLines or ClassifyText gives each line a kind, a width and a reference line, and
// PlaceLines combines these with the engine's places into the final ones. StreamPlacer does the
// placing line by line and needs the places a first run collected in ComingCodeIndents. Tables of
// hand-written cases pin the single rules, and a second, plain version of the rules is compared
// with PlaceLines on random texts.
std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

TEST(SourceWidth, BlanksAndTabsAsRead) {
  struct Case {
    const char* line;
    std::int64_t width;
  };
  // A tab goes on to the next multiple of 8: three blanks and a tab give 8, eight blanks and a tab
  // give 16, and " \t \t" runs 1, 8, 9, 16. Counting stops at the first other character, a form
  // feed included, so "  \fx" is 2 wide.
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
  // CR LF counts as one line end, and a line end that closes the text starts no further line, so
  // "a\n" is one line and "a\n\n" two. Where a Ctrl-Z is followed by a letter such as c or b, the
  // literal is split in two, because a hex escape would otherwise take that letter in as another
  // digit.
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
      // A run of form feeds at the end, or before a Ctrl-Z, still leaves an
      // empty line after it.
      {"a\f", {"a", ""}},
      {"\f\f", {"", ""}},
      {"a\f\x1a" "b", {"a", ""}},
      {"\r\n\r", {"", ""}},
  };
  for (const Case& c : cases) {
    // The result is views into c.text, copied into strings below only so that they can be compared
    // and printed.
    std::vector<std::string_view> got = SplitSourceLines(c.text);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.lines)
        << ::testing::PrintToString(c.text);
  }
}


// A short name for each kind, to write expectations as one string.
char KindLetter(LineKind kind) {
  // There is no default branch, so a compiler that checks switches over enums can point out a kind
  // added later. Until it has a letter here, such a kind shows up as "?" in the strings.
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
  // The views made here point into the caller's lines, which stay alive for the whole call.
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

// A line becomes a continuation when a bracket is still open or the code line before it has not
// ended. In EachConditionalBranchStartsFromTheBracketsAtItsIf one bracket is open at the IFDEF and
// each branch opens one more, starting again from one. Two are open after the ENDIF, "4));" closes
// both, and "y := 1;" is code again. Were the branches added up, four would be open there and the
// last line would be a continuation.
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
  // One telling line is enough for a whole program: a unit, program or library heading, a section
  // word at the start of a line, or END with a period, even with a blank between them. The same
  // words count for nothing inside a comment or string, and neither does INTERFACE after "IFoo ="
  // or the period in "end_.x".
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

// Places count from 1, so place 1 is column 0, while source widths count from 0. Both lists hold
// one entry per source line, blank lines included.
struct PlaceCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::int64_t> engine;  // E
  std::vector<std::int64_t> placed;  // F
};

class PlaceLinesTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceLinesTest, PlacesEachLine) {
  const PlaceCase& c = GetParam();
  // A row with a missing number stops here, before PlaceLines is handed lists that do not match.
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
  // The lines are 2, 5, 7, 2 and 2 wide.
  LineClassification c = ClassifyLines(Views(lines));
  // Both continuations measure from the code line and not from each other: 3 + 5 - 2 = 6 and 3 + 7
  // - 2 = 8. The engine's 5 for them is not used.
  EXPECT_EQ(PlaceLines(c, {3, 5, 5, 3, 3}), (std::vector<std::int64_t>{3, 6, 8, 3, 3}));
  // With the code line at 5 the same widths give 8 and 10, so the first call must have left
  // nothing of its own places in the classification.
  EXPECT_EQ(PlaceLines(c, {5, 9, 9, 5, 5}), (std::vector<std::int64_t>{5, 8, 10, 5, 5}));
}

// The reference line of every line, as ReferenceOf gives it.
std::vector<std::int64_t> ReferencesOf(const LineClassification& c) {
  std::vector<std::int64_t> refs;
  // A line without a reference gives -1, which is why the list is signed.
  for (std::size_t i = 0; i < c.kinds.size(); ++i) refs.push_back(c.ReferenceOf(i));
  return refs;
}

TEST(LineClassification, ReferencesFollowFromTheKindsAndTheCommentOpeners) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::int64_t> refs;
  };
  const Case cases[] = {
      // Comment lines measure from the next code line, or after the last
      // one from it; with no code at all from none.
      {{"// a", "", "{$i x}", "x;", "// b", "  y;", "// c"}, {3, -1, 3, -1, 5, -1, 5}},
      {{"// a", "{ b }"}, {-1, -1}},
      // Continuation and ASM lines measure from the code line before; an
      // ASM line of a text that starts in ASM from none.
      {{"x := f(1,", "// n", "", "2);"}, {-1, 3, -1, 0}},
      {{"asm", "  nop", "end;"}, {-1, 0, -1}},
      // A comment body measures from the line its comment opened on, past
      // blank lines and the bodies before it.
      {{"x := 1; { open", "", "  body", "  body }", "y;"}, {-1, -1, 0, 0, -1}},
      // A body that opens the next comment is where the bodies after it
      // measure from.
      {{"(* a", "b *) (* c", "d *)", "e;"}, {3, 0, 1, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReferencesOf(ClassifyLines(Views(c.lines))), c.refs)
        << ::testing::PrintToString(c.lines);
  }
}

// Texts that reach every kind of line, every line end and the cuts.
std::vector<std::string> VariedTexts() {
  std::vector<std::string> texts;
  const char* ends[] = {"\n", "\r\n", "\r", "\f", "\f\f\n"};
  // The counter runs on from one case to the next and is not reset, so the five line ends fall on
  // different lines in different cases, and a short case does not always get just the first few.
  std::size_t k = 0;
  for (const KindCase& c : kKindCases) {
    std::string text;
    for (const std::string& line : c.lines) text += line + ends[k++ % 5];
    texts.push_back(text);
    texts.push_back(text + "tail with no line end");
    // Everything after the Ctrl-Z must be left out by both ways of reading. The literal is split
    // because the "a" of "after" would otherwise belong to the hex escape.
    texts.push_back(text + "\x1a" "after the end\n");
  }
  texts.push_back("");
  // 300 blanks make a width that does not fit in a byte, and the 70 line ends in a row give a run
  // of blank lines longer than a 64-bit word has bits.
  texts.push_back(std::string(300, ' ') + "x;\n" + std::string(70, '\n') + "\t\t  y;");
  return texts;
}

TEST(ClassifyText, TheSameAsTheLinesSplitFirst) {
  for (const std::string& text : VariedTexts()) {
    SCOPED_TRACE(::testing::PrintToString(text));
    // The split lines are the yardstick: their number and their widths are what both
    // classifications are held to below.
    const std::vector<std::string_view> lines = SplitSourceLines(text);
    CodeTokenList fromText, fromLines;
    const LineClassification a = ClassifyText(text, &fromText);
    const LineClassification b = ClassifyLines(lines, &fromLines);
    // These two stop the test on a mismatch, since the loop below uses one index for the lines and
    // for both classifications.
    ASSERT_EQ(a.kinds, b.kinds);
    ASSERT_EQ(a.kinds.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // A blank line counts as 0 wide even if it holds blanks or tabs, for which SourceWidth alone
      // would give more than 0.
      EXPECT_EQ(a.widths[i], a.kinds[i] == LineKind::Blank ? 0 : SourceWidth(lines[i])) << i;
      EXPECT_EQ(a.widths[i], b.widths[i]) << i;
      EXPECT_EQ(a.ReferenceOf(i), b.ReferenceOf(i)) << i;
      EXPECT_EQ(a.OpensComment(i), b.OpensComment(i)) << i;
    }
    EXPECT_EQ(a.elseThenIf, b.elseThenIf);
    EXPECT_EQ(a.anyCase, b.anyCase);
    EXPECT_EQ(a.anyCode, b.anyCode);
    EXPECT_EQ(a.waitingAtMost, b.waitingAtMost);
    EXPECT_EQ(a.longestLine, b.longestLine);
    // Only the number of token entries is compared here, not what is in them.
    ASSERT_EQ(fromText.size(), fromLines.size());
  }
}

TEST(LineWidths, EachLineWithTextHasItsWidthBlankLinesNone) {
  LineWidths widths;
  std::vector<std::int32_t> expected;
  // Blank lines and lines with text across several words of the bits, and
  // widths beyond what a byte holds.
  for (std::int32_t i = 0; i < 300; ++i) {
    const bool blank = i % 3 == 1;
    const std::int32_t width = i % 7 == 0 ? 250 + i * 1000 : i;
    // Blank lines are handed a width as well, which must not come back: they read as 0.
    widths.Add(blank, width);
    expected.push_back(blank ? 0 : width);
  }
  ASSERT_EQ(widths.size(), expected.size());
  std::size_t text = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(widths[i], expected[i]) << i;
    // Blank lines are left out before the counter moves on, as they have no index among the lines
    // with text.
    if (i % 3 == 1) continue;
    EXPECT_EQ(widths.TextLinesBefore(i), text) << i;
    EXPECT_EQ(widths.OfText(text++), expected[i]) << i;
  }
}

TEST(CodeTokenList, GivesBackEveryTokenAsItCame) {
  using layout_words::LayoutWord;
  using layout_words::Token;
  // Each helper sets just the fields its type of token uses and leaves the others at their
  // defaults.
  auto word = [](LayoutWord w) { Token t; t.type = Token::Word; t.word = w; return t; };
  auto chr = [](char c) { Token t; t.type = Token::Char; t.ch = c; return t; };
  auto of = [](Token::Type type) { Token t; t.type = type; return t; };
  // The flags differ from line to line, with one line all true and one all false, so a flag lost
  // or swapped with its neighbour shows. The character 0xFF is negative where char is signed and
  // must still come back unchanged.
  const std::vector<CodeLineTokens> lines = {
      {word(LayoutWord::With), chr(';'), false, true, false},
      {chr('\xff'), word(LayoutWord::Other), true, false, true},
      {of(Token::Number), of(Token::String), true, true, true},
      {of(Token::None), chr('('), false, false, false},
  };
  CodeTokenList list;
  for (const CodeLineTokens& t : lines) list.push_back(t);
  ASSERT_EQ(list.size(), lines.size());
  // All three fields are compared whatever the type, so a Number, for example, must also come back
  // with the default word and character.
  auto same = [](const Token& a, const Token& b) {
    return a.type == b.type && a.word == b.word && a.ch == b.ch;
  };
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const CodeLineTokens got = list[k];
    EXPECT_TRUE(same(got.first, lines[k].first)) << k;
    EXPECT_TRUE(same(got.last, lines[k].last)) << k;
    EXPECT_EQ(got.lone, lines[k].lone) << k;
    EXPECT_EQ(got.colon, lines[k].colon) << k;
    EXPECT_EQ(got.colonBracket, lines[k].colonBracket) << k;
  }
}

// The rules of the layout pass, written out over the whole text at once
// from each line's reference: the placement a run makes as it goes must
// agree with it.
std::vector<std::int64_t> PlacedByTheRules(const LineClassification& c,
                                           std::vector<std::int64_t> placed) {
  const auto& w = c.widths;
  auto relative = [&](std::size_t i, std::size_t r) {
    // Takes the place of the reference line and adds how much further right line i stood in the
    // source. The sum is made in 64 bits and never goes below 1, which is column 0.
    return std::max<std::int64_t>(1, placed[r] + std::int64_t{w[i]} - w[r]);
  };
  // Continuation and ASM lines come first, because a comment can open on a continuation line and
  // the body of that comment must measure from the line's final place. The second loop would
  // otherwise add its offset to the engine's place.
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const LineKind kind = c.kinds[i];
    if (kind != LineKind::Continuation && kind != LineKind::Asm) continue;
    const std::int64_t ref = c.ReferenceOf(i);
    if (ref < 0) continue;
    const auto r = static_cast<std::size_t>(ref);
    // With both lines flush left in an unindented source the widths say nothing about a wanted
    // offset, so the engine's place stays.
    if (c.unindented && w[i] == 0 && w[r] == 0) continue;
    const std::int64_t f = relative(i, r);
    // In such a source a continuation does not go to column 0 by its offset either, but an ASM
    // line may, as a label often stands there.
    if (c.unindented && kind == LineKind::Continuation && f == 1) continue;
    placed[i] = f;
  }
  // Going forward matters here too: a body can measure from a comment line above it, which this
  // same loop has already moved. A directive keeps the engine's place when it and its code line
  // are both flush left. GroupDirective has no rule here; the random test's pieces open a
  // conditional but never close one.
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const LineKind kind = c.kinds[i];
    const std::int64_t ref = c.ReferenceOf(i);
    if (ref < 0) continue;
    const auto r = static_cast<std::size_t>(ref);
    if (kind == LineKind::Comment || kind == LineKind::CommentBody ||
        (kind == LineKind::Directive && !(w[i] == 0 && w[r] == 0)))
      placed[i] = relative(i, r);
  }
  return placed;
}

TEST(PlaceLines, AsTheRulesPlaceEveryLineOfRandomTexts) {
  const char* pieces[] = {"x := 1;", "f(a,", "b)", "begin", "end;", "if a then", "{ c }",
                          "{ open", "close }", "(* p", "q *) r;", "// s", "{$ifdef t}", "asm",
                          "mov eax, 1", "", "y :=", "z;", "{ a } x; (* b"};
  // The fixed seed gives the same texts on every run, so a trial number in a failure message is
  // enough to find its text again.
  std::uint32_t seed = 12345;
  // The low bits of a generator of this kind repeat after few steps, so they are shifted out
  // before the callers take a remainder.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<std::string> lines;
    const std::size_t count = 1 + next() % 40;
    // A third of the texts flush left: a source with no layout of its own.
    const bool flat = trial % 3 == 0;
    for (std::size_t i = 0; i < count; ++i) {
      // In a flat text the condition is settled at once, and no random number is drawn for the
      // margin.
      std::string margin(flat || next() % 4 == 0 ? 0 : next() % 12, ' ');
      // The tab comes after the blanks, so 0 to 7 of them end at width 8 and 8 to 11 at width 16.
      if (!flat && next() % 9 == 0) margin += '\t';
      lines.push_back(margin + pieces[next() % (sizeof pieces / sizeof *pieces)]);
    }
    const LineClassification c = ClassifyLines(Views(lines));
    // The cast comes before the subtraction, so the values run from -3 to 296 and do not wrap
    // round as unsigned numbers would.
    std::vector<std::int64_t> engine;
    // Copied lines (0), surplus closers (below 0) and deep levels too.
    for (std::size_t i = 0; i < count; ++i)
      engine.push_back(next() % 7 == 0 ? 0 : static_cast<std::int64_t>(next() % 300) - 3);
    // The rules get their own copy of the engine's places, so both sides start from the same
    // numbers.
    EXPECT_EQ(PlaceLines(c, engine), PlacedByTheRules(c, engine))
        << "trial " << trial << " " << ::testing::PrintToString(lines);
  }
}

TEST(StreamPlacer, KeepsTheEnginesPlacesWhenTheFirstRunCountedOtherLines) {
  const std::vector<std::string> lines = {"  // about y", "  y := f(1,", "         2);"};
  const LineClassification c = ClassifyLines(Views(lines));
  // One line too few and one too many. In both cases the collected places cannot be matched to the
  // lines, and the engine's 3, 5, 5 must come out untouched.
  for (std::size_t counted : {2u, 4u}) {
    ComingCodeIndents coming(c);
    // The collecting is finished before the placer is made: a comment line is placed before its
    // code line is reached, so that line's place has to be known from an earlier run.
    for (std::size_t i = 0; i < counted; ++i) coming.Add(5);
    StreamPlacer placer(c, coming);
    for (std::int64_t e : {3, 5, 5}) EXPECT_EQ(placer.Next(e), e) << counted;
  }
}

TEST(ComingCodeIndents, OneForEachRunOfCommentLinesThatACodeLineEnds) {
  // The blank line does not break up the first run of comment lines, which "x;" ends. The second
  // goes from "// c" through the comment body to "  y;". Nothing is kept for "z;", which follows
  // code, or for the last comment, which no code follows.
  const std::vector<std::string> lines = {"// a", "{$i b}", "", "x;", "// c", "(* d", "*)",
                                          "  y;", "z;", "// e"};
  const LineClassification c = ClassifyLines(Views(lines));
  ComingCodeIndents coming(c);
  for (std::int64_t e : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) coming.Add(e);
  EXPECT_EQ(coming.Lines(), lines.size());
  // Stops the test if there are not two entries, before they are read by index.
  ASSERT_EQ(coming.Count(), 2u);
  EXPECT_EQ(coming[0], 4);
  EXPECT_EQ(coming[1], 8);
}

}  // namespace
}  // namespace nivelo
