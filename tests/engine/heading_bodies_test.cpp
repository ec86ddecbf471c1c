// Which routine headings have a body: one letter per line, "n" where the
// heading on the line reaches no body of its own, "." elsewhere.
#include "engine/heading_bodies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nivelo {
namespace {

// Runs FindBodilessHeadings over small Pascal texts and compares its answer, spelled as a string
// of letters, with one written by hand. Each BodyCase reaches the parameterised test, which asks
// the returned object about one line index after another through Letters. The same expectation
// serves both ways of calling the function, on a list of lines and on one joined text, so the two
// must number the lines alike.
struct BodyCase {
  const char* name;
  std::vector<std::string> lines;
  const char* expected;
};

// GoogleTest finds this by the argument's type and prints a failing case by its name; without it
// the struct would be dumped as raw bytes.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class HeadingBodiesTest : public ::testing::TestWithParam<BodyCase> {};

// One letter per line of `count`.
std::string Letters(const BodilessHeadings& bodiless, std::size_t count) {
  std::string got;
  for (std::size_t i = 0; i < count; ++i)
    got += bodiless.Has(static_cast<std::int64_t>(i)) ? 'n' : '.';
  return got;
}

TEST_P(HeadingBodiesTest, MarksTheHeadingsWithoutABody) {
  const BodyCase& c = GetParam();
  // The views point into c.lines, which lives as long as the test's parameter.
  const std::vector<std::string_view> views(c.lines.begin(), c.lines.end());
  EXPECT_EQ(Letters(FindBodilessHeadings(views), views.size()), c.expected);
  // The same read off the whole text, its lines ending in CR LF.
  std::string text;
  for (const std::string& line : c.lines) text += line + "\r\n";
  EXPECT_EQ(Letters(FindBodilessHeadings(text), views.size()), c.expected);
}

// A string needs as many letters as its case has lines. In DeclaredElsewhere the FORWARD and
// EXTERNAL headings get a dot although no block follows them: only a heading that neither has a
// body nor says it is elsewhere gets an "n".
const BodyCase kBodyCases[] = {
    {"SectionsBetweenHeadingsOfDeclarations",
     {"function A: word;", "type", "  T = integer;", "procedure B;", "const", "  C = 1;",
      "function D: word;"},
     "n..n..n"},
    {"ARoutineWithItsOwnSectionsAndBlock",
     {"procedure P;", "var", "  i: integer;", "begin", "end;"},
     "....."},
    {"ANestedRoutineBeforeTheOuterBlock",
     {"procedure Outer;", "var", "  i: integer;", "  procedure Inner;", "  begin", "  end;",
      "begin", "end;"},
     "........"},
    {"ANestedRoutineRightAfterItsHeading",
     {"procedure Outer;", "procedure Inner; cdecl;", "begin", "end;", "begin", "end;"},
     "......"},
    {"DeclaredElsewhere",
     {"procedure F; forward;", "procedure G; external 'lib' name 'g';", "procedure H;",
      "begin", "end;"},
     "....."},
    {"DirectivesBeforeTheSections",
     {"function F: integer; cdecl; inline;", "var", "  i: integer;", "begin", "end;",
      "function G: integer; stdcall;", "const", "  C = 1;"},
     ".....n.."},
    {"DeclarationsThenBodies",
     {"{$ifdef read_interface}", "function fA(var a: T): word;", "type", "  R = record",
      "    f: word;", "  end;", "{$endif}", "{$ifdef read_implementation}",
      "function fA(var a: T): word;", "  begin", "    fA := a.f;", "  end;", "{$endif}"},
     ".n..........."},
    {"ClassBodiesProceduralTypesAndNestedBlocksAreSkipped",
     {"procedure P;", "type", "  TProc = procedure(a: integer);", "  TFoo = class(TObject)",
      "    procedure M;", "  end;", "  TRec = record case integer of 0: (a: integer); end;",
      "var", "  f: function: integer;", "begin", "  case x of", "    1: begin end;", "  end;",
      "  try", "    repeat until y;", "  finally", "  end;", "  asm", "    nop", "  end;",
      "end;", "procedure Q;", "type", "  T = integer;"},
     ".....................n.."},
};

INSTANTIATE_TEST_SUITE_P(Cases, HeadingBodiesTest, ::testing::ValuesIn(kBodyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nivelo
