// Free Pascal idioms that real projects use, each in a table of small
// sources as their authors wrote them, with the output they must get: a style
// that the file's own layout chooses, or one pinned. Every output must come
// out unchanged from a second run, and a derived style must be derived again
// from the output.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/style_flag.h"
#include "engine/reindent.h"
#include "engine/style_search.h"
#include "keywords/dialects.h"

namespace nivelo {
namespace {

struct IdiomCase {
  const char* name;
  const char* style;  // a --style value, or nullptr: derived from the source
  std::vector<const char*> source;
  std::vector<const char*> expected;  // empty: the source comes out unchanged
};

void PrintTo(const IdiomCase& c, std::ostream* os) { *os << c.name; }

std::string Joined(const std::vector<const char*>& lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  return text;
}

Settings IdiomSettings(const char* style) {
  Settings settings;
  settings.dialect = Dialect::ObjFpc;
  if (style != nullptr) {
    StyleLayer pinned;
    EXPECT_FALSE(ReadStyleText(style, pinned)) << style;
    settings.style = Style{};
    pinned.ApplyTo(*settings.style);
  }
  return settings;
}

void CheckIdiom(const IdiomCase& c) {
  const Settings settings = IdiomSettings(c.style);
  const std::string source = Joined(c.source);
  const std::string expected = c.expected.empty() ? source : Joined(c.expected);
  const std::string output = ReindentMemory(source, settings).output;
  EXPECT_EQ(output, expected);
  EXPECT_EQ(ReindentMemory(output, settings).output, output) << "a second run moves lines";
  if (c.style == nullptr) {
    const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
    EXPECT_EQ(StyleFlagText(DeriveTextStyle(output, keywords).style),
              StyleFlagText(DeriveTextStyle(source, keywords).style))
        << "the output derives another style";
  }
}

class StepCandidates : public ::testing::TestWithParam<IdiomCase> {};
TEST_P(StepCandidates, KeepTheAuthorsLayout) { CheckIdiom(GetParam()); }

const IdiomCase kStepCases[] = {
    // Code stepped by whole tabs' widths: 8 columns a level.
    {"EightColumnSteps", nullptr,
     {"procedure P;",
      "var",
      "        i: integer;",
      "begin",
      "        for i := 1 to 3 do",
      "                if i > 1 then",
      "                        Write(i)",
      "                else",
      "                        Write(0);",
      "        while i > 0 do",
      "                Dec(i);",
      "end;"},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, StepCandidates, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StepCandidates, EightIsDerived) {
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  EXPECT_EQ(DeriveTextStyle(Joined(kStepCases[0].source), keywords).style.step, 8);
}


class DanglingElse : public ::testing::TestWithParam<IdiomCase> {};
TEST_P(DanglingElse, PairsWithTheInnermostIfThatHasNone) { CheckIdiom(GetParam()); }

const IdiomCase kDanglingElseCases[] = {
    // The inner IF has its ELSE: the next one is the outer IF's.
    {"InnerIfAlreadyHasItsElse", "ctlblock=align",
     {"function Mark(Line: integer; IsDot: boolean): string;",
      "begin",
      "  if IsDot then",
      "    if Line mod 5 = 0 then",
      "      Result := 'x'",
      "    else",
      "      Result := '.'",
      "  // else format the line number",
      "  else begin",
      "    Result := IntToStr(Line);",
      "  end;",
      "end;"},
     {}},
    // A loop has no ELSE: the ELSE after its body is the IF's around it.
    {"LoopBetweenTheIfAndItsElse", "default",
     {"begin",
      "  if a then",
      "    while b do",
      "      x := 1",
      "  else",
      "    y;",
      "end;"},
     {}},
    // The innermost IF without one takes it, however deep the IFs nest.
    {"ThreeIfsTwoElses", "default",
     {"begin",
      "  if a then",
      "    if b then",
      "      if c then x else y",
      "    else z",
      "  else w;",
      "end;"},
     {}},
    // Written on one line, or as an else-if chain, nothing changes.
    {"OneLineAndElseIfChain", "default",
     {"begin",
      "  if a then if b then x else y else z;",
      "  if a then",
      "    x",
      "  else if b then",
      "    y",
      "  else",
      "    z;",
      "end;"},
     {}},
    // A case label or a block between stops the search: the ELSE of the
    // case stays the case's.
    {"CaseElseIsNotAnIfsElse", "default",
     {"begin",
      "  if a then",
      "    case i of",
      "      1: if b then x",
      "         else y;",
      "      else",
      "        z;",
      "    end",
      "  else",
      "    w;",
      "end;"},
     {"begin",
      "  if a then",
      "    case i of",
      "      1: if b then x",
      "        else y;",
      "      else",
      "        z;",
      "    end",
      "  else",
      "    w;",
      "end;"}},
    // A layout that misleads the reader is re-indented to the pairing.
    {"MisleadingLayoutIsMended", "default",
     {"begin",
      "  if a then",
      "    if b then",
      "      x",
      "    else",
      "      y",
      "    else",
      "      z;",
      "end;"},
     {"begin",
      "  if a then",
      "    if b then",
      "      x",
      "    else",
      "      y",
      "  else",
      "    z;",
      "end;"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, DanglingElse, ::testing::ValuesIn(kDanglingElseCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ElseIfChains : public ::testing::TestWithParam<IdiomCase> {};
TEST_P(ElseIfChains, PlaceTheIfAfterAnElseThatEndsItsLine) { CheckIdiom(GetParam()); }

const IdiomCase kElseIfCases[] = {
    // An IF on the line after a lone ELSE, in the ELSE's column: derived.
    {"ChainInTheElsesColumn", nullptr,
     {"procedure P;",
      "begin",
      "  if a then",
      "    x",
      "  else",
      "  if b then",
      "    y",
      "  else",
      "  if c then",
      "    z",
      "  else",
      "    w;",
      "end;"},
     {}},
    // The chain's IF after END ELSE stands in the END's column.
    {"AfterEndElseInTheEndsColumn", "ctlblock=align,elseif=align",
     {"begin",
      "  if a then begin",
      "    x;",
      "  end else",
      "    if b then begin",
      "      y;",
      "    end else begin",
      "      z;",
      "    end;",
      "end;"},
     {"begin",
      "  if a then begin",
      "    x;",
      "  end else",
      "  if b then begin",
      "    y;",
      "  end else begin",
      "    z;",
      "  end;",
      "end;"}},
    // A comment after the ELSE or between the lines keeps the chain.
    {"CommentsBetweenKeepTheChain", "elseif=align",
     {"begin",
      "  if a then",
      "    x",
      "  else // not a",
      "    // then b",
      "    if b then",
      "      y;",
      "end;"},
     {"begin",
      "  if a then",
      "    x",
      "  else // not a",
      "  // then b",
      "  if b then",
      "    y;",
      "end;"}},
    // Any other statement after the ELSE is one step in, as before; so is
    // an IF in the default style.
    {"OtherStatementsStepIn", "elseif=align",
     {"begin",
      "  if a then",
      "    x",
      "  else",
      "    while b do",
      "      if c then",
      "        y;",
      "end;"},
     {}},
    {"DefaultStepsTheIfIn", "default",
     {"begin",
      "  if a then",
      "    x",
      "  else",
      "    if b then",
      "      y;",
      "end;"},
     {}},
    // A case's ELSE chains an IF too.
    {"CaseElse", "elseif=align",
     {"begin",
      "  case i of",
      "    1: x;",
      "    else",
      "    if a then",
      "      y;",
      "  end;",
      "end;"},
     {}},
    // The chain keeps the dangling ELSE's pairing: an ELSE after the chain's
    // IF is that IF's.
    {"ChainedIfTakesTheNextElse", "elseif=align",
     {"begin",
      "  if a then",
      "    x",
      "  else",
      "  if b then",
      "    if c then",
      "      y",
      "    else",
      "      z",
      "  else",
      "    w;",
      "end;"},
     {}},
    // An ELSE that ends a line it does not start: the chained IF stands
    // where that ELSE would have started its line, under the IF it closes,
    // not under the text before it.
    {"ElseAfterAStatementOfItsOwn", nullptr,
     {"procedure P;",
      "begin",
      "  if a then",
      "    x else",
      "  if b then",
      "    y;",
      "  if c then",
      "    z;",
      "end;"},
     {}},
    // After END ELSE in a style that indents blocks under their IF, each IF
    // of the chain stays in the first one's column: no staircase.
    {"AfterEndElseOfAnIndentedBlock", "step=2,ctlblock=indent,elseif=align",
     {"procedure P;",
      "begin",
      "  if a then",
      "    begin",
      "      x;",
      "    end else",
      "  if b then",
      "    begin",
      "      y;",
      "    end else",
      "  if c then",
      "    begin",
      "      z;",
      "    end;",
      "end;"},
     {}},
    // Nested in a step-4 block, derived, with its own ELSE IF on one line.
    {"DerivedInAFourColumnStyle", nullptr,
     {"procedure P;",
      "begin",
      "    if a then",
      "        x",
      "    else",
      "    if b then",
      "        y",
      "    else if c then",
      "        z",
      "    else",
      "    begin",
      "        w;",
      "    end;",
      "end;"},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, ElseIfChains, ::testing::ValuesIn(kElseIfCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ElseIfChains, TheChainIsDerived) {
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  EXPECT_EQ(DeriveTextStyle(Joined(kElseIfCases[0].source), keywords).style.elseif,
            ElseIf::Align);
}

class CaseLabels : public ::testing::TestWithParam<IdiomCase> {};
TEST_P(CaseLabels, StandWhereTheAuthorPutsThem) { CheckIdiom(GetParam()); }

const IdiomCase kCaseLabelCases[] = {
    {"OneStepInByDefault", nullptr,
     {"procedure P;",
      "begin",
      "  case i of",
      "    1: a;",
      "    2: b;",
      "    else",
      "      c;",
      "  end;",
      "end;"},
     {}},
    {"LabelsAndElseInTheCasesColumn", nullptr,
     {"procedure P;",
      "begin",
      "  case i of",
      "  1: a;",
      "  2: if x then",
      "      b;",
      "  else",
      "    c;",
      "  end;",
      "  case j of",
      "  1: d;",
      "  end;",
      "end;"},
     {}},
    {"ElseInTheCasesColumnOnly", nullptr,
     {"procedure P;",
      "begin",
      "  case i of",
      "    1: a;",
      "    2: b;",
      "  else",
      "    c;",
      "  end;",
      "  case j of",
      "    1: a;",
      "  otherwise",
      "    d;",
      "  end;",
      "end;"},
     {}},
    // A record's variant part and an EXCEPT's ELSE keep their places.
    {"VariantsAndExceptElseUnchanged", "case=align",
     {"type",
      "  TShape = record",
      "    case Kind: integer of",
      "      0: (r: real);",
      "      1: (w, h: real);",
      "  end;",
      "procedure P;",
      "begin",
      "  try",
      "    x;",
      "  except",
      "    on E: EFoo do",
      "      y;",
      "    else",
      "      z;",
      "  end;",
      "end;"},
     {}},
    // The last label's statement without its semicolon: the ELSE is still
    // the CASE's.
    {"ElseAfterAStatementWithoutSemicolon", "case=elsealign",
     {"begin",
      "  case i of",
      "    1: a",
      "    else",
      "      b",
      "  end;",
      "end;"},
     {"begin",
      "  case i of",
      "    1: a",
      "  else",
      "    b",
      "  end;",
      "end;"}},
    // Everything from a CASE's or an EXCEPT's ELSE to the END is one part,
    // however many statements it holds; an IF on the ELSE's line opens its
    // branch inside that part.
    {"ElsePartsToTheEnd", "default",
     {"begin",
      "  case i of",
      "    1: a;",
      "    else",
      "      b;",
      "      if x then y;",
      "      c;",
      "  end;",
      "  try",
      "    x;",
      "  except",
      "    on E: EFoo do",
      "      y;",
      "    else",
      "      z;",
      "      w;",
      "  end;",
      "  case j of",
      "    1: a;",
      "    else if b then",
      "        c;",
      "      d;",
      "  end;",
      "  e;",
      "end;"},
     {}},
    {"ElsePartInTheCasesColumn", "case=elsealign",
     {"begin",
      "  case i of",
      "    1: a;",
      "  otherwise",
      "    b;",
      "    c;",
      "  end;",
      "  d;",
      "end;"},
     {}},
    // A nested CASE in the aligned layout, derived.
    {"NestedAligned", nullptr,
     {"procedure P;",
      "begin",
      "  case i of",
      "  1:",
      "    case j of",
      "    1: a;",
      "    else",
      "      b;",
      "    end;",
      "  2: c;",
      "  end;",
      "end;"},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, CaseLabels, ::testing::ValuesIn(kCaseLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaseLabels, TheLayoutIsDerived) {
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  auto derived = [&](const IdiomCase& c) {
    return DeriveTextStyle(Joined(c.source), keywords).style.caseLayout;
  };
  EXPECT_EQ(derived(kCaseLabelCases[0]), CaseLayout::Indent);
  EXPECT_EQ(derived(kCaseLabelCases[1]), CaseLayout::Align);
  EXPECT_EQ(derived(kCaseLabelCases[2]), CaseLayout::ElseAlign);
}

class BeginAfterALabel : public ::testing::TestWithParam<IdiomCase> {};
TEST_P(BeginAfterALabel, StandsOneStepUnderIt) { CheckIdiom(GetParam()); }

const IdiomCase kLabelBeginCases[] = {
    // Even where a BEGIN after THEN stands in the IF's column.
    {"AlignedBlocksElsewhere", "ctlblock=align",
     {"begin",
      "  case i of",
      "    1:",
      "      begin",
      "        a;",
      "      end;",
      "    2: begin",
      "      b;",
      "    end;",
      "  end;",
      "  if x then",
      "  begin",
      "    c;",
      "  end;",
      "end;"},
     {}},
    {"CaseInTheCasesColumn", "ctlblock=align,case=align",
     {"begin",
      "  case i of",
      "  1:",
      "    begin",
      "      a;",
      "    end;",
      "  else",
      "  begin",
      "    b;",
      "  end;",
      "  end;",
      "end;"},
     {}},
    // "on E: X do" is no label: its BEGIN is aligned as after any DO.
    {"OnDoIsNoLabel", "ctlblock=align",
     {"begin",
      "  try",
      "    x;",
      "  except",
      "    on E: EFoo do",
      "    begin",
      "      y;",
      "    end;",
      "  end;",
      "end;"},
     {}},
    {"FlatBlocksStayFlat", "ctlblock=flat",
     {"begin",
      "  case i of",
      "    1:",
      "      begin",
      "      a;",
      "      end;",
      "  end;",
      "end;"},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, BeginAfterALabel, ::testing::ValuesIn(kLabelBeginCases),
                         [](const auto& info) { return std::string(info.param.name); });

class DirectiveGroups : public ::testing::TestWithParam<IdiomCase> {};
TEST_P(DirectiveGroups, KeepTheirColumnsAndOffsets) { CheckIdiom(GetParam()); }

const IdiomCase kDirectiveGroupCases[] = {
    // The ELSE of an outer group stays in its group's column, the inner group
    // keeps its offset from it; the code keeps its place.
    {"NestedGroupUnderAnElse", "default",
     {"procedure P;",
      "begin",
      "  {$IFDEF FPC_RTL_UNICODE}",
      "  A := 1;",
      "  {$ELSE}",
      "    {$IFDEF MSWindows}",
      "    A := 2;",
      "    {$ENDIF}",
      "  {$ENDIF}",
      "end;"},
     {"procedure P;",
      "begin",
      "  {$IFDEF FPC_RTL_UNICODE}",
      "  A := 1;",
      "  {$ELSE}",
      "    {$IFDEF MSWindows}",
      "  A := 2;",
      "    {$ENDIF}",
      "  {$ENDIF}",
      "end;"}},
    // Three levels, each group in one column, the code nested deeper than
    // the engine puts it.
    {"ThreeLevelsOfOffsets", "default",
     {"procedure InitSystems;",
      "begin",
      "{$ifdef i386}",
      "  {$ifdef cpui386}",
      "    Setup(1);",
      "  {$else cpui386}",
      "   {$ifdef linux}",
      "    Setup(2);",
      "   {$endif}",
      "  {$endif cpui386}",
      "{$endif i386}",
      "end;"},
     {"procedure InitSystems;",
      "begin",
      "{$ifdef i386}",
      "  {$ifdef cpui386}",
      "  Setup(1);",
      "  {$else cpui386}",
      "   {$ifdef linux}",
      "  Setup(2);",
      "   {$endif}",
      "  {$endif cpui386}",
      "{$endif i386}",
      "end;"}},
    // A group not in one column: each line keeps its offset from the code
    // line after it, as any directive line.
    {"GroupInTwoColumnsAsBefore", "default",
     {"procedure P;",
      "begin",
      "{$ifdef a}",
      "  x := 1;",
      "  {$else}",
      "  x := 2;",
      "{$endif}",
      "end;"},
     {}},
    // A conditional after code on its line: the group is not one of lines.
    {"GroupWithADirectiveAfterCode", "default",
     {"procedure P;",
      "begin",
      "  {$ifdef a}",
      "      x := 1; {$else}",
      "      x := 2;",
      "  {$endif}",
      "end;"},
     {"procedure P;",
      "begin",
      "{$ifdef a}",
      "  x := 1; {$else}",
      "  x := 2;",
      "  {$endif}",
      "end;"}},
    // An include that starts inside a group and ends inside another.
    {"FragmentOfGroups", "default",
     {"{$else}",
      "procedure A;",
      "{$endif}",
      "{$ifdef b}",
      "begin"},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, DirectiveGroups, ::testing::ValuesIn(kDirectiveGroupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A unit in one house style (step 3, sections stepped by 3, directives of
// one group in one column, nested groups two columns in) comes out as it is.
TEST(DirectiveGroups, AUnitInOneHouseStyleComesOutUnchanged) {
  CheckIdiom({"NestedDirectivesUnit", nullptr,
              {"unit conds;",
               "",
               "interface",
               "",
               "{$ifdef unix}",
               "  {$ifdef linux}",
               "procedure OpenPort(const Name: string);",
               "  {$else}",
               "procedure OpenPort(Fd: integer);",
               "  {$endif}",
               "{$else}",
               "procedure OpenPort(Number: integer);",
               "{$endif}",
               "",
               "implementation",
               "",
               "uses",
               "   SysUtils;",
               "",
               "var",
               "   Opened: integer;",
               "",
               "procedure Log(const s: string);",
               "begin",
               "   {$ifdef debug}",
               "   WriteLn(s);",
               "     {$ifdef verbose}",
               "   WriteLn(Opened);",
               "     {$endif}",
               "   {$else}",
               "   if s = '' then",
               "      Exit;",
               "   {$endif}",
               "end;",
               "",
               "{$ifdef unix}",
               "procedure OpenPort(const Name: string);",
               "begin",
               "   {$ifdef linux}",
               "   Log(Name);",
               "   {$endif}",
               "   Inc(Opened);",
               "end;",
               "{$endif}",
               "",
               "end."},
              {}});
}

class TabMargins : public ::testing::TestWithParam<IdiomCase> {};
TEST_P(TabMargins, AreWrittenWhereTheAuthorUsesThem) { CheckIdiom(GetParam()); }

const IdiomCase kTabCases[] = {
    // Tab-stepped code keeps its tabs, a continuation its blanks after them.
    {"TabSteppedFile", nullptr,
     {"procedure P;",
      "var",
      "\ti: integer;",
      "begin",
      "\tfor i := 1 to 3 do",
      "\t\tif i > 1 then",
      "\t\t\tWrite(i,",
      "\t\t\t      i)",
      "\t\telse",
      "\t\t\tWrite(0);",
      "end;"},
     {}},
    // Margins of tabs and blanks mixed: the tabs are most of them.
    {"MostMarginsHoldATab", nullptr,
     {"procedure P;",
      "begin",
      "\tif a then",
      "\t\tx;",
      "\tif b then",
      "                y;",
      "end;"},
     {"procedure P;",
      "begin",
      "\tif a then",
      "\t\tx;",
      "\tif b then",
      "\t\ty;",
      "end;"}},
    // Too few margins of tabs: blanks.
    {"MostMarginsAreBlanks", nullptr,
     {"procedure P;",
      "begin",
      "    if a then",
      "\tx;",
      "    if b then",
      "        y;",
      "    if c then",
      "        z;",
      "end;"},
     {"procedure P;",
      "begin",
      "    if a then",
      "        x;",
      "    if b then",
      "        y;",
      "    if c then",
      "        z;",
      "end;"}},
    // A tab in a margin the output does not reach: nothing to write it in,
    // and the output derives the style the source does.
    {"NoMarginATabWide", nullptr,
     {"procedure P;",
      "begin",
      "  if a then",
      "\tx;",
      "end;"},
     {"procedure P;",
      "begin",
      "  if a then",
      "    x;",
      "end;"}},
    // Pinned: blanks turn into tabs, a tab for every 8 columns.
    {"PinnedOnABlankSource", "step=4,tabs=1",
     {"procedure P;",
      "begin",
      "    if a then",
      "        if b then",
      "            x := 1;",
      "end;"},
     {"procedure P;",
      "begin",
      "    if a then",
      "\tif b then",
      "\t    x := 1;",
      "end;"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, TabMargins, ::testing::ValuesIn(kTabCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TabMargins, AreDerivedAndAListingKeepsItsBlanks) {
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  const std::string source = Joined(kTabCases[0].source);
  EXPECT_TRUE(DeriveTextStyle(source, keywords).style.tabs);
  EXPECT_FALSE(DeriveTextStyle(Joined(kTabCases[3].source), keywords).style.tabs);
  // With NUMBERS the output is a listing: its columns are blanks.
  Settings settings = IdiomSettings(nullptr);
  settings.numbersOn = true;
  EXPECT_EQ(ReindentMemory(source, settings).output.find('\t'), std::string::npos);
}

}  // namespace
}  // namespace nivelo
