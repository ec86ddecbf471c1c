// Layout cases of the Free Pascal dialect: each source line with the
// indentation it must get under a pinned house style. The outermost level
// stands in column 0 and an empty line stays empty. Every case is also
// re-indented a second time, which must change nothing.
#include <gtest/gtest.h>

#include "engine/test_text.h"
#include "keywords/dialects.h"

namespace nivelo::testing {
namespace {

// One row of the table whose texts carry no indentation of their own. The layout serves twice:
// LayoutSource makes the input from it and ObjFpcOutput the expected output, so a row cannot show
// a rule that depends on how the source was indented. Such a case belongs in ObjFpcTextCase, which
// keeps both texts as written.
struct ObjFpcCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores, or GoogleTest refuses to register the row.
  const char* name;
  // Filled by position: statement step, section step, placing of a control block, indentation of a
  // routine's body, indentation of a unit's parts. With {2, 2, CtlBlock::Indent, 2, 4} a procedure
  // in the implementation part stands in column 5 (1 + 4), its "begin" in 7 (5 + 2) and a
  // statement in 9 (7 + 2).
  Style style;
  // Pairs of a column and a text, in source order. Columns count from 1, so 1 is the outermost
  // level and 3 means two blanks.
  Layout layout;
};

// A failing case is named by its name, not by its bytes.
void PrintTo(const ObjFpcCase& c, std::ostream* os) { *os << c.name; }

// The output of a case: indentation - 1 blanks before each text.
std::string ObjFpcOutput(const Layout& layout) {
  // Built line by line in the order of the layout; an empty layout gives an empty string.
  std::string text;
  for (const auto& [indentation, line] : layout) {
    // An empty line gets no blanks whatever its number says, so trailing blanks are never
    // expected. For other lines the number must be at least 1: a 0 would turn into -1, which the
    // cast makes a huge count that std::string rejects by throwing. Column 5 gives four blanks.
    if (!line.empty()) text += std::string(static_cast<std::size_t>(indentation - 1), ' ') + line;
    // The last line is ended like the others, so the expected text finishes with CR LF and an
    // output without that final line end fails the comparison.
    text += "\r\n";
  }
  return text;
}

// Storing a style pins it. The style member is optional, so a test that wants the style derived
// from the text calls this first and then resets that member; everything else keeps the defaults
// of Settings.
Settings ObjFpcSettings(const Style& style) {
  Settings settings;
  settings.dialect = Dialect::ObjFpc;
  settings.style = style;
  return settings;
}

// Holds no state and only ties the tests to their parameter type, so a further TEST_P on this
// fixture would run over the whole table as well.
class ObjFpcLayoutTest : public ::testing::TestWithParam<ObjFpcCase> {};

// Two checks share one expected text: the bare source must come out as that text, and that text
// must come out as itself. Both use EXPECT, so a failure of the first does not hide the result of
// the second.
TEST_P(ObjFpcLayoutTest, IndentsEachLineAndIsStable) {
  const ObjFpcCase& c = GetParam();
  const Settings settings = ObjFpcSettings(c.style);
  const std::string expected = ObjFpcOutput(c.layout);
  // A mismatch prints both whole texts, which is where to look for the line that moved; the row's
  // name alone tells only which rule is concerned.
  EXPECT_EQ(Reindent(LayoutSource(c.layout), settings), expected);
  // The expected text goes in here, not the output of the first run. The check therefore still
  // says something when the first one fails: a row whose own columns are not a fixed point of the
  // engine is caught by itself.
  EXPECT_EQ(Reindent(expected, settings), expected);
}

// Most rows pin steps of 2, so a column grows by 2 for each open level. A continued heading counts
// as one more level: in ClassBodyVisibilityOneStepLeft "procedure SetX(v: integer;" stands in 5
// and its second line in 7. Where a row varies the style, compare it with a neighbour:
// StepFourSectionStepEight puts "TFoo" in 9 (1 + 8) but "if i > 0 then" in 5 (1 + 4), which tells
// the two steps apart.
const ObjFpcCase kObjFpcCases[] = {
    {"UnitSectionsAndUnitLevelRoutines",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "unit u;"},
      {1, "interface"},
      {1, "uses"},
      {3, "a, b;"},
      {1, "procedure P(x: integer);"},
      {1, "function F: integer;"},
      {1, "implementation"},
      {1, "const"},
      {3, "c = 1;"},
      {1, "procedure P(x: integer);"},
      {1, "var"},
      {3, "i: integer;"},
      {1, "begin"},
      {3, "i := x;"},
      {1, "end;"},
      {1, "function F: integer;"},
      {1, "begin"},
      {3, "F := 0;"},
      {1, "end;"},
      {1, "initialization"},
      {3, "P(1);"},
      {1, "finalization"},
      {3, "P(2);"},
      {1, "end."}}},
    {"AClassMethodStandsAsAnyRoutineAfterAPartWordOrASection",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "unit u;"},
      {1, "interface"},
      {1, "type"},
      {3, "TFoo = class"},
      {5, "class function Make: TFoo;"},
      {5, "class procedure Reset;"},
      {3, "end;"},
      {1, "implementation"},
      {1, "class function TFoo.Make: TFoo;"},
      {1, "begin"},
      {3, "Result := nil;"},
      {1, "end;"},
      {1, "var"},
      {3, "Count: integer;"},
      {1, "class procedure TFoo.Reset;"},
      {1, "begin"},
      {3, "Count := 0;"},
      {1, "end;"},
      {1, "end."}}},
    {"AClassMethodStaysInAnIndentedPart",
     {2, 2, CtlBlock::Indent, 0, 2},
     {{1, "unit u;"},
      {1, "implementation"},
      {3, "class function TFoo.Make: TFoo;"},
      {3, "begin"},
      {5, "Result := nil;"},
      {3, "end;"},
      {3, "const"},
      {5, "Limit = 3;"},
      {3, "class procedure TFoo.Reset;"},
      {3, "begin"},
      {3, "end;"},
      {1, "end."}}},
    {"NestedRoutineNestsInItsParentsSection",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "procedure Outer;"},
      {1, "var"},
      {3, "i: integer;"},
      {3, "procedure Inner;"},
      {3, "begin"},
      {5, "i := 1;"},
      {3, "end;"},
      {1, "begin"},
      {3, "Inner;"},
      {1, "end;"}}},
    {"ClassBodyVisibilityOneStepLeft",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "TFoo = class(TBar)"},
      {3, "private"},
      {5, "FX: integer;"},
      {5, "procedure SetX(v: integer;"},
      {7, "w: integer); virtual;"},
      {3, "strict protected"},
      {5, "function GetX: integer;"},
      {3, "public"},
      {5, "property X: integer"},
      {7, "read GetX write SetX;"},
      {3, "end;"},
      {3, "TBaz = integer;"}}},
    {"DeclarationsThatOpenNoBody",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "TFoo = class;"},
      {3, "TFooClass = class of TFoo;"},
      {3, "EErr = class(Exception);"},
      {3, "TBar = class"},
      {5, "class function Make(a: integer;"},
      {7, "b: integer): TBar;"},
      {5, "class var Count: integer;"},
      {3, "end;"},
      {1, "procedure TBar.X;"},
      {1, "begin"},
      {1, "end;"}}},
    {"SectionsInAClassEndAtTheNextVisibility",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "TFoo = class"},
      {3, "private"},
      {5, "type"},
      {7, "TInner = integer;"},
      {5, "var"},
      {7, "FI: TInner;"},
      {3, "public"},
      {5, "procedure Run;"},
      {3, "end;"}}},
    {"SectionInAClassEndsAtAMemberHeading",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "unit u;"},
      {1, "interface"},
      {1, "type"},
      {3, "TFoo = class"},
      {3, "public"},
      {5, "const"},
      {7, "Max = 10;"},
      {5, "constructor Create;"},
      {5, "var"},
      {7, "F: integer;"},
      {5, "destructor Destroy; override;"},
      {5, "type"},
      {7, "TInner = integer;"},
      {5, "property P: TInner read F;"},
      {5, "const"},
      {7, "Min = 0;"},
      {5, "operator + (a, b: TFoo): TFoo;"},
      {3, "end;"},
      {1, "implementation"},
      {1, "end."}}},
    {"ClassMembersAndClassVarCloseASection",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "TRec = record"},
      {5, "const"},
      {7, "Zero = 0;"},
      {5, "class operator Add(a, b: TRec): TRec;"},
      {5, "class var"},
      {7, "Count: integer;"},
      {7, "Max: integer;"},
      {5, "class function Make: TRec; static;"},
      {5, "var"},
      {7, "a: integer;"},
      {5, "class threadvar"},
      {7, "Local: integer;"},
      {5, "class procedure Reset;"},
      {5, "var"},
      {7, "b: integer;"},
      {5, "class property Total: integer read Count;"},
      {3, "end;"},
      {3, "TNext = integer;"}}},
    {"SectionInAClassEndsWithTheBody",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "TObj = object"},
      {5, "var"},
      {7, "a: integer;"},
      {3, "end;"},
      {3, "THelp = record helper for TRec"},
      {5, "const"},
      {7, "One = 1;"},
      {3, "end;"},
      {3, "TFoo = class"},
      {3, "strict private"},
      {5, "class var"},
      {7, "FCount: integer;"},
      {3, "end;"},
      {3, "IFoo = interface"},
      {5, "const"},
      {7, "Id = 1;"},
      {3, "end;"},
      {1, "var"},
      {3, "x: integer;"}}},
    {"ProceduralTypesStayInTheSectionOfAGenericClass",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "generic TList<T> = class(TObject)"},
      {3, "public"},
      {5, "type"},
      {7, "TItems = array of T;"},
      {7, "TProc = procedure(a: T);"},
      {7, "TFunc = function: T of object;"},
      {7, "TMeth = procedure of object;"},
      {5, "var"},
      {7, "FItems: TItems;"},
      {7, "FOnDone: procedure(x: T;"},
      {9, "y: T);"},
      {5, "function Count: integer;"},
      {3, "end;"},
      {3, "TIntList = specialize TList<integer>;"},
      {1, "implementation"}}},
    {"NestedClassInASectionOfAClass",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "TOuter = class"},
      {5, "type"},
      {7, "TInner = class"},
      {9, "const"},
      {11, "X = 1;"},
      {9, "procedure P;"},
      {7, "end;"},
      {7, "TPoint = record"},
      {9, "x, y: integer;"},
      {7, "end;"},
      {5, "var"},
      {7, "F: TInner;"},
      {7, "G: record"},
      {9, "a: integer;"},
      {7, "end;"},
      {3, "end;"},
      {1, "procedure TOuter.TInner.P;"},
      {1, "begin"},
      {1, "end;"}}},
    {"InterfaceTypeHelperAndAlias",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "IFoo = interface(IInterface)"},
      {5, "['{0}']"},
      {5, "function GetX: integer;"},
      {3, "end;"},
      {3, "IBar = interface;"},
      {3, "TInt = type Integer;"},
      {3, "THelp = type helper for Integer"},
      {5, "function Twice: integer;"},
      {3, "end;"}}},
    {"ProceduralTypesAreBodiless",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "TProc = procedure(a: integer);"},
      {3, "TFunc = function: integer of object;"},
      {3, "TMeth = procedure of object;"},
      {1, "var"},
      {3, "x: integer;"}}},
    {"RecordBodyLikeAClassBody",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "TRec = record"},
      {3, "private"},
      {5, "FX: integer;"},
      {3, "public"},
      {5, "a, b: integer;"},
      {3, "end;"},
      {3, "TNext = integer;"}}},
    {"ExternalClosesOnlyARoutineHeading",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "var"},
      {3, "a: integer external;"},
      {3, "b: integer;"},
      {1, "procedure P; external 'lib';"},
      {1, "procedure Q;"},
      {1, "begin"},
      {1, "end;"}}},
    {"TryExceptFinallyOnDoCaseElse",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "begin"},
      {3, "try"},
      {5, "try"},
      {7, "x;"},
      {5, "finally"},
      {7, "y;"},
      {5, "end;"},
      {3, "except"},
      {5, "on E: Exception do"},
      {7, "z;"},
      {5, "else"},
      {7, "w;"},
      {3, "end;"},
      {3, "case i of"},
      {5, "1: a;"},
      {5, "else"},
      {7, "b;"},
      {3, "end;"},
      {1, "end;"}}},
    {"ElseIfReplacesOneStatementLevel",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "begin"},
      {3, "if a then"},
      {5, "x"},
      {3, "else if b then"},
      {5, "y"},
      {3, "else"},
      {5, "z;"},
      {3, "w;"},
      {1, "end;"}}},
    {"AsmBlockOnlyCommentsAndEndCount",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "procedure P; assembler;"},
      {1, "asm"},
      {3, "mov eax, 1 // begin"},
      {3, "{ end }"},
      {3, "db 'x'"},
      {1, "end;"},
      {1, "procedure Q;"},
      {1, "begin"},
      {1, "end;"}}},
    {"LineCommentsAndLineEndingStrings",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "begin"}, {3, "// don't open a string"}, {3, "x := 'a;"}, {5, "y;"}, {1, "end;"}}},
    {"DirectivesAtColumnZeroAndConditionalBranches",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "procedure P;"},
      {1, "begin"},
      {1, "{$ifdef A}"},
      {3, "if x then begin"},
      {1, "{$else}"},
      {3, "if y then begin"},
      {1, "{$endif}"},
      {7, "z;"},
      {5, "end;"},
      {1, "end;"},
      {1, "procedure Q;"},
      {1, "begin"},
      {1, "end;"}}},
    {"EscapedNamesNumbersAndForOutsideStatements",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "THelp = record helper for TRec"},
      {3, "end;"},
      {1, "var"},
      {3, "_end, &type: integer;"},
      {3, "x: array[0..$0FF] of byte;"},
      {1, "begin"},
      {3, "_begin := 1end;"},
      {1, "end;"}}},
    {"GenericParametersSkippedOnTheirLine",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {3, "TList<T> = class(TObject)"},
      {5, "procedure Add(const x: T);"},
      {3, "end;"},
      {1, "var"},
      {3, "a: integer;"}}},
    {"HeadingSkipPassesOverCommentsAndStrings",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "procedure P(s: string = ';'; { ; }"},
      {3, "(* ; *) t: integer); // ;"},
      {1, "var"},
      {3, "i: integer;"},
      {1, "begin"},
      {1, "end;"}}},
    {"AssignmentReplacesOneStatementLevel",
     {2, 2, CtlBlock::Indent, 0, 0},
     {{1, "begin"}, {3, "if a then"}, {5, "x := f(1,"}, {5, "2);"}, {3, "y;"}, {1, "end;"}}},
    {"StepFourSectionStepEight",
     {4, 8, CtlBlock::Indent, 0, 0},
     {{1, "type"},
      {9, "TFoo = integer;"},
      {1, "procedure P;"},
      {1, "var"},
      {9, "i: integer;"},
      {1, "begin"},
      {5, "if i > 0 then"},
      {9, "i := 0;"},
      {1, "end;"}}},
    {"BeginAlignedWithItsControlLine",
     {2, 2, CtlBlock::Align, 0, 0},
     {{1, "begin"},
      {3, "if a then"},
      {3, "begin"},
      {5, "x;"},
      {3, "end"},
      {3, "else"},
      {3, "begin"},
      {5, "y;"},
      {3, "end;"},
      {1, "end;"}}},
    {"BeginFlatUnderItsControlLine",
     {2, 2, CtlBlock::Flat, 0, 0},
     {{1, "begin"}, {3, "for i := 1 to 2 do"}, {5, "begin"}, {5, "x;"}, {5, "end;"}, {1, "end;"}}},
    {"UnitPartsAndRoutineBodiesIndented",
     {2, 2, CtlBlock::Indent, 2, 4},
     {{1, "unit u;"},
      {1, "interface"},
      {5, "uses"},
      {7, "a;"},
      {5, "procedure P;"},
      {1, "implementation"},
      {5, "procedure P;"},
      {7, "var"},
      {9, "i: integer;"},
      {7, "begin"},
      {9, "i := 0;"},
      {7, "end;"},
      {1, "end."}}},
};

// The prefix "Cases" is used for both tables; the fixture's name is also part of the full test
// name, so they do not collide.
INSTANTIATE_TEST_SUITE_P(Cases, ObjFpcLayoutTest, ::testing::ValuesIn(kObjFpcCases),
                         [](const ::testing::TestParamInfo<ObjFpcCase>& info) {
                           // Without this function GoogleTest would number the rows, and inserting
                           // a row would rename the tests after it. With it a single case can be
                           // picked by a filter on its name.
                           return std::string(info.param.name);
                         });

// Cases whose source is written with its own indentation, since the rules
// they show read it: files that are not a whole unit or program, headings
// one under the other, fragments that stand right of column 0. The style
// is derived unless the case pins one; `expected` null means the source
// comes out as it is. The output is re-indented again, which must change
// nothing, and derives the style that made it.
struct ObjFpcTextCase {
  // Follows the same rules as the name of an ObjFpcCase; here one name serves two tests, since
  // both tests of the fixture run over each row.
  const char* name;
  // Chooses between two kinds of row. When true, the style below is used and only the text is
  // checked. When false, the style is derived from the source, the derivation itself is checked as
  // well, and the X-ray test takes part.
  bool pinned;
  // Rows that pin {} run under the default Style, which the expected texts show with steps of 2:
  // in ANestedRoutineWrittenDeeperNests the inner heading moves from four blanks to two.
  Style style;  // when pinned
  // Written with plain "\n" line ends, unlike the layout table, and expected back with them.
  const char* source;
  // Null is the stronger claim for an unpinned row: the text must already be what the engine
  // writes under the style it derives from that text. Give a text only where lines have to move.
  const char* expected;
};

// GoogleTest finds this overload through the namespace of the argument's type, so it has to stay
// in the same namespace as the struct; otherwise the row would be printed as raw bytes.
void PrintTo(const ObjFpcTextCase& c, std::ostream* os) { *os << c.name; }

// Shared by the two tests that follow, so a new row has to satisfy both of them, or be pinned, in
// which case the second one skips it.
class ObjFpcTextTest : public ::testing::TestWithParam<ObjFpcTextCase> {};

// Runs source to output, then output to output, and for an unpinned row also compares the two
// derivations. The third check matters because a text can survive a second run unchanged although
// a slightly different style was found for it.
TEST_P(ObjFpcTextTest, IndentsTheTextAndIsStable) {
  const ObjFpcTextCase& c = GetParam();
  // The row's style is stored first even if it is not meant to count; the next line takes it out
  // again for unpinned rows, so their {} never reaches the engine as a pinned default.
  Settings settings = ObjFpcSettings(c.style);
  if (!c.pinned) settings.style.reset();
  // Resolves the null shorthand before the comparison, since a std::string must not be built from
  // a null pointer.
  const std::string expected = c.expected != nullptr ? c.expected : c.source;
  const std::string output = Reindent(c.source, settings);
  EXPECT_EQ(output, expected);
  // Feeds the real output back, where the layout test feeds the expected text. For an unpinned row
  // this second run derives its style anew, from the output instead of from the source.
  EXPECT_EQ(Reindent(output, settings), output);
  // Left out for pinned rows: their output follows the pinned style, so there is no reason for it
  // to lead to the style the source suggests.
  if (!c.pinned) {
    const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
    // AStyleParameterTheOutputCannotShowIsNotKept is the row to think of here. Its last "const"
    // stands four blanks in and is moved to column 0, so a style that still recorded those four
    // blanks could not be found again from the output.
    EXPECT_EQ(DeriveTextStyle(output, keywords).style, DeriveTextStyle(c.source, keywords).style);
  }
}

// An X-ray shows the engine's own state, so a derived style is shown as
// the style the derivation names: the one a derivation of the output finds
// again, which writes the same output as the style first chosen.
TEST_P(ObjFpcTextTest, AnXrayRunsTheStyleTheDerivationNames) {
  const ObjFpcTextCase& c = GetParam();
  // GTEST_SKIP leaves the test at once, so pinned rows are reported as skipped and not as passed.
  if (c.pinned) GTEST_SKIP() << "a pinned style is shown as it is";
  Settings derived = ObjFpcSettings(c.style);
  derived.style.reset();
  // Set before the settings are copied, so that both runs draw the X-ray and differ in nothing but
  // where their style comes from.
  derived.xrayOn = true;
  Settings named = derived;
  // Derives from the source with the same dialect's keywords, then pins the result. The engine's
  // own derivation in the other run must therefore end in this very style, or the state shown in
  // the two outputs would differ.
  named.style = DeriveTextStyle(c.source, DialectKeywordTable(Dialect::ObjFpc)).style;
  // Only the output is compared; the console text that ReindentMemory also returns plays no part.
  EXPECT_EQ(ReindentMemory(c.source, derived).output, ReindentMemory(c.source, named).output);
}

// Each text is a run of adjacent literals, so every line needs its own "\n". Mind the comma
// between source and expected: without it the literals join into one source, expected becomes
// null, and the row still compiles but claims something else. As an example of a row that moves
// lines, in ABracketEndingItsLineHoldsItsContentsOneStepIn "($00,$01)," goes from column 0 to four
// blanks: two for the section and two for the bracket left open at the end of the line above.
const ObjFpcTextCase kObjFpcTextCases[] = {
    {"HeadingsOfADeclarationsFileAreSiblings", false, {},
     "procedure P1(const s: string);\n"
     "procedure P2;\n"
     "function F3: Integer;\n"
     "function F4(a,\n"
     "  b: Integer): Integer; cdecl;\n"
     "operator + (a, b: TFoo): TFoo;\n"
     "procedure P5;\n",
     nullptr},
    {"ANestedRoutineWrittenDeeperNests", true, {},
     "procedure Outer;\n"
     "    procedure Inner;\n"
     "    begin\n"
     "    end;\n"
     "begin\n"
     "end;\n"
     "procedure Flat;\n"
     "procedure Next;\n"
     "begin\n"
     "end;\n",
     "procedure Outer;\n"
     "  procedure Inner;\n"
     "  begin\n"
     "  end;\n"
     "begin\n"
     "end;\n"
     "procedure Flat;\n"
     "procedure Next;\n"
     "begin\n"
     "end;\n"},
    {"AHeadingAfterASectionOfItsRoutineNests", true, {},
     "procedure Outer;\n"
     "var\n"
     "  i: integer;\n"
     "procedure Inner;\n"
     "begin\n"
     "end;\n"
     "begin\n"
     "end;\n",
     "procedure Outer;\n"
     "var\n"
     "  i: integer;\n"
     "  procedure Inner;\n"
     "  begin\n"
     "  end;\n"
     "begin\n"
     "end;\n"},
    {"ClassMethodsOfAClassBodyFragment", false, {},
     "    procedure Foo; virtual;\n"
     "    class function Bar: Integer;\n"
     "    class procedure Baz; static;\n"
     "    function Qux: Integer;\n"
     "    property X: Integer read FX;\n",
     nullptr},
    {"ADeclarationsIncludeThatStartsInATypeSection", false, {},
     "{$IFDEF read_interface_types}\n"
     "  PGHook = ^TGHook;\n"
     "  TGHook = record\n"
     "    data: pointer;\n"
     "    next: PGHook;\n"
     "  end;\n"
     "{$ENDIF read_interface_types}\n"
     "\n"
     "{$IFDEF read_interface_rest}\n"
     "const\n"
     "  G_HOOK_FLAG_ACTIVE = 1 shl 0;\n"
     "\n"
     "function G_HOOK(hook: pointer): PGHook;\n"
     "function G_HOOK_FLAGS(hook: PGHook): guint;\n"
     "procedure g_hook_free(hook_list: PGHookList); cdecl; external gliblib;\n"
     "{$ENDIF read_interface_rest}\n",
     nullptr},
    {"StatementsOfAFragmentStayInColumnZero", false, {},
     "x := 1;\n"
     "if x > 0 then\n"
     "  y := 2;\n"
     "while y > 0 do\n"
     "  begin\n"
     "    Dec(y);\n"
     "  end;\n",
     nullptr},
    {"AFragmentIncludedDeeperKeepsItsColumn", false, {},
     "      x := 1;\n"
     "      if x > 0 then\n"
     "        y := 2;\n"
     "      Result := y;\n",
     nullptr},
    {"MethodBodiesOfAnInclude", false, {},
     "procedure TFoo.A;\n"
     "begin\n"
     "  x := 1;\n"
     "end;\n"
     "\n"
     "function TFoo.B: integer;\n"
     "var\n"
     "  i: integer;\n"
     "begin\n"
     "  Result := i;\n"
     "end;\n",
     nullptr},
    {"AGeneratedTableOfValues", false, {},
     "{ generated }\n"
     "(\n"
     "  (\n"
     "    opcode : A_NONE;\n"
     "    ops : 0\n"
     "  ),\n"
     "  (\n"
     "    opcode : A_ADC;\n"
     "    ops : 2\n"
     "  )\n"
     ");\n",
     nullptr},
    {"AHeadingCutOffInAConditionalEndsWithIt", true, {},
     "type\n"
     "  IFoo = interface\n"
     "{$ifndef A}\n"
     "    function Bind(a: integer): integer;\n"
     "{$else}\n"
     "    function Bind(a: integer; b: integer; O\n"
     "{$endif}\n"
     "    function Next(a: integer\n"
     "{$ifdef B}\n"
     "      ; b: integer\n"
     "{$endif}\n"
     "      ): integer;\n"
     "  end;\n"
     "  TBar = integer;\n",
     nullptr},
    {"ADeclarationsIncludeWithSectionsBetweenItsHeadings", false, {},
     "  const\n"
     "     bm_DDEACK_fAck = $8000;\n"
     "     bp_DDEACK_fAck = 15;\n"
     "  function fAck(var a : DDEACK) : word;\n"
     "  procedure set_fAck(var a : DDEACK; __fAck : word);\n"
     "\n"
     "  type\n"
     "     DDEADVISE = record\n"
     "       flag0 : word;\n"
     "     end;\n"
     "     PDDEADVISE = ^DDEADVISE;\n"
     "  const\n"
     "     bm_DDEADVISE_reserved = $3FFF;\n"
     "  function reserved(var a : DDEADVISE) : word;\n"
     "  var\n"
     "     Count : integer;\n"
     "  function fDeferUpd(var a : DDEADVISE) : word;\n",
     nullptr},
    {"AnIncludeOfDeclarationsAndTheirBodies", false, {},
     "{$ifdef read_interface}\n"
     "  function fBinary(var a : DCB) : DWORD;\n"
     "  procedure set_fBinary(var a : DCB; __fBinary : DWORD);\n"
     "\n"
     "  type\n"
     "     DDEACK = record\n"
     "        flag0 : word;\n"
     "     end;\n"
     "  const\n"
     "     bm_DDEACK_fAck = $8000;\n"
     "  function fAck(var a : DDEACK) : word;\n"
     "\n"
     "  var\n"
     "     Count : integer;\n"
     "{$endif read_interface}\n"
     "\n"
     "{$ifdef read_implementation}\n"
     "  function fBinary(var a : DCB) : DWORD;\n"
     "    begin\n"
     "       fBinary:=a.flags;\n"
     "    end;\n"
     "\n"
     "  function fAck(var a : DDEACK) : word;\n"
     "    var\n"
     "       f : word;\n"
     "    begin\n"
     "       fAck:=a.flag0;\n"
     "    end;\n"
     "{$endif read_implementation}\n",
     nullptr},
    {"AnInlineConditionalPicksAPartOfAHeading", false, {},
     "const\n"
     "  A = 1;\n"
     "\n"
     "  {$IFDEF S}function{$ELSE}var{$ENDIF} f{$IFDEF D}: function{$ENDIF}(a: cint): cint;\n"
     "  {$IFDEF S}function{$ELSE}var{$ENDIF} g{$IFDEF D}: function{$ENDIF}(p: array of const): cint;\n"
     "\n"
     "const\n"
     "  B = 2;\n"
     "\n"
     "function h: cint;\n",
     nullptr},
    {"AFlushTableInAnIndentedFileStaysFlush", false, {},
     "const\n"
     "  Entries: array [0..2] of TEntry =(\n"
     "($00,$01),\n"
     "($02,$03),\n"
     "($04,$05)\n"
     "  );\n"
     "  Names: array[0..1] of string = (\n"
     "'a',\n"
     "'b');\n"
     "\n"
     "procedure P;\n"
     "begin\n"
     "  if x then\n"
     "    y;\n"
     "end;\n",
     nullptr},
    {"ABracketEndingItsLineHoldsItsContentsOneStepIn", true, {},
     "const\n"
     "Entries: array [0..2] of TEntry = (\n"
     "($00,$01),\n"
     "($02,$03));\n"
     "Table: array[0..1] of integer =\n"
     "(\n"
     "1,\n"
     "2\n"
     ");\n"
     "Pairs: array[0..1] of TPair = ((a: 1;\n"
     "b: 2), (a: 3; b: 4));\n",
     "const\n"
     "  Entries: array [0..2] of TEntry = (\n"
     "    ($00,$01),\n"
     "    ($02,$03));\n"
     "  Table: array[0..1] of integer =\n"
     "  (\n"
     "  1,\n"
     "  2\n"
     "  );\n"
     "  Pairs: array[0..1] of TPair = ((a: 1;\n"
     "                                  b: 2), (a: 3; b: 4));\n"},
    {"AUnitWhoseFirstBranchEndsAtOnce", false, {},
     "unit U;\n"
     "{$ifdef NODEBUG}\n"
     "interface\n"
     "implementation\n"
     "end.\n"
     "{$else}\n"
     "interface\n"
     "  var\n"
     "     A: integer;\n"
     "     B: integer;\n"
     "{$endif}\n"
     "implementation\n"
     "end.\n",
     nullptr},
    {"AStyleParameterTheOutputCannotShowIsNotKept", false, {},
     "const\n"
     "   A = 1;\n"
     "type\n"
     "   R = record\n"
     "      f: integer;\n"
     "      g: integer;\n"
     "   end;\n"
     "   S = record\n"
     "      h: integer;\n"
     "   end;\n"
     "function F1(a: integer): Boolean;\n"
     "procedure P1(var a: integer);\n"
     "\n"
     "    const\n"
     "       B = 2;\n"
     "       C = 3;\n",
     "const\n"
     "   A = 1;\n"
     "type\n"
     "   R = record\n"
     "      f: integer;\n"
     "      g: integer;\n"
     "   end;\n"
     "   S = record\n"
     "      h: integer;\n"
     "   end;\n"
     "function F1(a: integer): Boolean;\n"
     "procedure P1(var a: integer);\n"
     "\n"
     "const\n"
     "   B = 2;\n"
     "   C = 3;\n"},
    {"ASectionWordInBracketsOpensNoSection", true, {},
     "{$ifdef NEVER}\n"
     "extern int strcasecmp(const char *, const char *);\n"
     "extern int strncasecmp(const char *, var char *, unsigned);\n"
     "{$endif}\n"
     "type\n"
     "  T = integer;\n"
     "var\n"
     "  x: integer;\n",
     nullptr},
    {"EnglishInADeadBranchOpensNoBody", true, {},
     "{$ifdef C_HEADER}\n"
     "ADDRESS ReplaceObject(CARDINAL32 * ItemSize,  /* size of new object. */\n"
     "TAG * ItemTag,  /* the tag of object data, or of object */\n"
     "BOOLEAN MakeCurrent);\n"
     "{$endif}\n"
     "type\n"
     "  T = integer;\n"
     "var\n"
     "  x: integer;\n",
     nullptr},
    {"APartWordAndTheFinalEndCloseWhatIsLeftOpen", true, {},
     "unit u;\n"
     "interface\n"
     "{$ifdef never}\n"
     "type TFoo = class\n"
     "{$endif}\n"
     "procedure P;\n"
     "implementation\n"
     "procedure P;\n"
     "begin\n"
     "  if x then\n"
     "end.\n",
     "unit u;\n"
     "interface\n"
     "{$ifdef never}\n"
     "type TFoo = class\n"
     "{$endif}\n"
     "    procedure P;\n"
     "implementation\n"
     "procedure P;\n"
     "begin\n"
     "  if x then\n"
     "end.\n"},
    {"AProgramLeftOpenEndsInColumnZero", true, {},
     "program p;\n"
     "begin\n"
     "  case x of\n"
     "  1: begin\n"
     "end.\n",
     "program p;\n"
     "begin\n"
     "  case x of\n"
     "    1: begin\n"
     "end.\n"},
};

// Each row gives two tests here, one for each TEST_P of the fixture, told apart by the test's name
// in front of the row's.
INSTANTIATE_TEST_SUITE_P(Cases, ObjFpcTextTest, ::testing::ValuesIn(kObjFpcTextCases),
                         [](const ::testing::TestParamInfo<ObjFpcTextCase>& info) {
                           // The names need to be unique only within this table, as the other
                           // table belongs to another fixture.
                           return std::string(info.param.name);
                         });

// The branches open 41 records, one for each of the 40 {$if} and one for the last {$else}, yet a
// single "end;" follows. The text comes out unchanged only if the branches are taken as
// alternatives; were their levels added up, the field after the ladder would stand far to the
// right.
TEST(ObjFpcDirectives, ALadderOfConditionalsEachInTheElseOfTheOneBefore) {
  // "{$else}{$if ...}" forty times over, each branch opening a record: the
  // ladder is one group, however long, and every branch starts from the
  // state at its first {$if}. The classification follows it alike.
  std::string text = "{$if defined(A0)}\ntype\n  T = record\n";
  // Gathers the {$endif} of the inner conditionals, because they can only be written once the
  // innermost branch is complete.
  std::string closers;
  // Starts at 1, since the text already holds A0: 39 rounds make 40 conditionals in all and leave
  // 39 closers.
  for (int i = 1; i < 40; ++i) {
    text += "{$else}{$if defined(A" + std::to_string(i) + ")}\ntype\n  T = record\n";
    closers += "{$endif}";
  }
  // This {$else} belongs to A39, the innermost conditional. Its own {$endif} and the 39 gathered
  // ones make 40, so the conditionals balance and all end on one line.
  text += "{$else}\ntype\n  T = record\n{$endif}" + closers + "\n";
  // The tail reads off the state after the ladder: four blanks for a field of one open record, two
  // for its "end;", none for "var", and a continued heading to show that later levels still work.
  text += "    a: integer;\n  end;\nvar\n  x: T;\nprocedure P(a: integer;\n  b: integer);\n";
  Settings settings = ObjFpcSettings(Style{});
  EXPECT_EQ(Reindent(text, settings), text);
  // The second run has no pinned style, so the derivation has to read its steps through the same
  // ladder and must not be misled by its length.
  settings.style.reset();
  EXPECT_EQ(Reindent(text, settings), text);
}

// The tail of the text is the proof: after a hundred links the last branch must still stand one
// step in, and the statement after it must be back in the column of the chain.
TEST(ObjFpcElseIf, AChainLongerThanTheLevelsGoDeepKeepsItsColumn) {
  // A hundred "else" / "if" links in one column: each IF takes its ELSE's
  // level over, so the chain never runs out of levels.
  std::string text = "procedure P;\nbegin\n";
  // Each link ends in ELSE followed by a comment, so the IF that belongs to it is the first word
  // of the next line. The comment also makes sure that an ELSE is recognised as the last word
  // although text follows it.
  for (int i = 0; i < 100; ++i)
    text += "  if (Code=" + std::to_string(i) + ") or (Name='a') then E:='x'   else { c }\n";
  // The semicolon after the last assignment ends the whole chain at once. "Found" at two blanks
  // and "end;" at none show that no level of any link is left behind.
  text += "    E:='';\n  Found:=false;\nend;\n";
  Style style;
  // The source is written for this setting, with each IF in the column of the link before it; the
  // other members of the style keep their defaults.
  style.elseif = ElseIf::Align;
  EXPECT_EQ(Reindent(text, ObjFpcSettings(style)), text);
}

// Separates a text that merely stops in the middle of something from one whose end was swallowed
// by a comment. The layout of these texts is not checked, only the message.
TEST(ObjFpcEnds, OnlyACommentLeftOpenEndsTheTextEarly) {
  struct Case {
    const char* source;
    // Whether the console must hold the message. It is compared in both directions, so a message
    // that appears without need fails as well.
    bool early;
  };
  // The first three leave a bracket or a heading open, at the end of the text or inside a type or
  // a conditional, and must stay silent. The last two leave a comment open, one for each form of
  // bracketed comment, { and (*.
  const Case cases[] = {
      {"procedure P(a: integer;\n  b: integer\n", false},
      {"type\n  T = interface\n    function F(a: integer; O\n  end;\n", false},
      {"{$ifdef A}\nprocedure P(a: integer; O\n{$endif}\nprocedure Q;\n", false},
      {"procedure P(a: integer; { open\n", true},
      {"begin\n  x; (* open\nend.\n", true},
  };
  for (const Case& c : cases) {
    // ReindentMemory is used because its result carries the console text besides the output.
    const ReindentResult result = ReindentMemory(c.source, ObjFpcSettings(Style{}));
    EXPECT_EQ(result.console.find("premature end of file") != std::string::npos, c.early)
        << c.source;
  }
}

// The line of `output` that holds `text` after its indentation.
std::string LineWith(const std::string& output, std::string_view text) {
  // Takes the first match, in any position of a line and with case respected. Search texts must
  // therefore not occur earlier: "procedure Q" works where "procedure" alone would find P.
  std::size_t at = output.find(text);
  // No line compares equal to the empty string in the tests below, so a missing text shows up as a
  // failed comparison and not as an exception from substr.
  if (at == std::string::npos) return "";
  // Searches backwards from the match; finding no line end means the match is in the first line,
  // which starts at 0.
  std::size_t start = output.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  // The blanks before the text are kept, as they are what the callers check. The end is found by
  // '\r', so the output has to use CR LF; on a last line without one the count becomes very large
  // and substr stops at the end of the text.
  return output.substr(start, output.find('\r', at) - start);
}

// Two sources that differ by a single outer conditional stand on either side of the limit. With 15
// the inner IF still gets the sixteenth snapshot; with 16 it finds them all taken.
TEST(ObjFpcDirectives, SixteenConditionalsAreSavedAndDeeperOnesOnlyCounted) {
  // `outer` conditionals around one that opens a block in each branch: its
  // ELSE branch starts again from the state at its IF, unless that IF found
  // 16 snapshots held.
  auto source = [](int outer) {
    // Written with CR LF because LineWith looks for '\r'.
    std::string text = "procedure P;\r\nbegin\r\n";
    for (int i = 0; i < outer; ++i) text += "{$ifdef A" + std::to_string(i) + "}\r\n";
    // Both branches open a block but only one "end;" follows, so the levels balance only if the
    // ELSE branch starts again from the state at the IF.
    text +=
        "{$IFDEF B}\r\nif x then begin\r\n{$ELSE}\r\nif y then begin\r\n{$ENDIF}\r\nz;\r\nend;\r\n";
    for (int i = 0; i < outer; ++i) text += "{$endif}\r\n";
    return text + "end;\r\nprocedure Q;\r\n";
  };
  const Settings settings = ObjFpcSettings(Style{});
  const std::string saved = Reindent(source(15), settings);
  EXPECT_EQ(LineWith(saved, "{$ELSE}"), "{$ELSE}");  // a directive line in column 0
  // Two blanks is the level of the body of P, the state before "if x then begin" was read.
  EXPECT_EQ(LineWith(saved, "if y"), "  if y then begin");
  EXPECT_EQ(LineWith(saved, "procedure Q"), "procedure Q;");
  const std::string counted = Reindent(source(16), settings);
  // Nothing was restored, so the line counts as a statement inside the block that "if x then
  // begin" opened and stands at six blanks.
  EXPECT_EQ(LineWith(counted, "if y"), "      if y then begin");
  // Three blocks were opened and two "end;" were read, for "if y" and "if x". The "begin" of P is
  // still open, which leaves the next heading one step in.
  EXPECT_EQ(LineWith(counted, "procedure Q"), "  procedure Q;");
}

// Runs one source three ways: under a pinned style, under a derived one and as a listing. The
// first two must return the source itself.
TEST(ObjFpcLayout, ALineBelowTheOutermostLevelIsWrittenWithNoMargin) {
  // Surplus closing brackets take the indentation below 1: the line is
  // still written, with nothing before its text, as plain and as a listing.
  const std::string source = Crlf({"END CASE))", "U", "V;"});
  Settings settings = ObjFpcSettings(Style{});
  EXPECT_EQ(Reindent(source, settings), source);
  settings.style.reset();
  EXPECT_EQ(Reindent(source, settings), source);
  // The style stays derived for this run, as it was reset above. The first line now has two blanks
  // before it and the two below the outermost level have one, so the expected text is spelled out
  // instead of reusing the source.
  settings.marksOn = true;
  EXPECT_EQ(Reindent(source, settings), Crlf({"  END CASE))", " U", " V;"}));
}

// No layout is written down here: the output of the other dialect is the reference. The test
// therefore says that the two agree, while the correct columns are left to the tables above. The
// empty string among the lines puts an empty line into the listing too.
TEST(ObjFpcListing, NumbersAndMarksKeepTheMarginBlankAndTheColumns) {
  // A source that TURBO lays out alike: with NUMBERS or MARK the output is a
  // listing, with the old prefix, and the same as TURBO's.
  const std::string source = Crlf({"program p;", "var", "i: integer;", "", "begin", "if i > 0 then",
                                   "begin", "i := 0;", "end;", "end."});
  // MARK is on in both rounds, and NUMBERS joins it in the second.
  for (bool numbers : {false, true}) {
    Settings settings = ObjFpcSettings(Style{});
    settings.numbersOn = numbers;
    settings.marksOn = true;
    // Copied after the switches are set, so the two runs differ in their dialect alone.
    Settings turbo = settings;
    turbo.dialect = Dialect::Turbo;
    EXPECT_EQ(Reindent(source, settings), Reindent(source, turbo)) << numbers;
  }
}

}  // namespace
}  // namespace nivelo::testing
