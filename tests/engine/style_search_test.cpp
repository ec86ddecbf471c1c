// The style derivation on hand-made data: the agreement score, the
// unindented test, the seed's votes, and the search over a fake engine whose
// scores are scripted per style, so that the order of the runs and every
// tie can be checked.
#include "engine/style_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace nivelo {
namespace {

std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

std::string StyleName(const Style& s) {
  const char* ctl[] = {"indent", "align", "flat"};
  return std::to_string(s.step) + "," + std::to_string(s.secstep) + "," +
         ctl[static_cast<int>(s.ctlblock)] + "," + std::to_string(s.bodyindent) + "," +
         std::to_string(s.unitindent);
}

Style MakeStyle(std::int64_t step, std::int64_t secstep, CtlBlock ctl, std::int64_t body,
                std::int64_t unit) {
  Style s;
  s.step = step;
  s.secstep = secstep;
  s.ctlblock = ctl;
  s.bodyindent = body;
  s.unitindent = unit;
  return s;
}

TEST(AgreementScore, CountsKeptChangesAndTheCommonShift) {
  struct Case {
    const char* name;
    std::vector<std::string> source;
    std::vector<std::int64_t> output;
    std::int64_t score;
  };
  const std::vector<Case> cases = {
      // Four non-blank lines: three changes and four shifts.
      {"Identical", {"a;", "  b;", "", "  c;", "d;"}, {0, 2, 0, 2, 0}, 7},
      {"ShiftedAsAWhole", {"a;", "  b;", "", "  c;", "d;"}, {2, 4, 0, 4, 2}, 7},
      // One line off: the changes into and out of it, and its shift.
      {"OneLineMoved", {"a;", "  b;", "  c;", "d;"}, {0, 2, 4, 0}, 4},
      // Blank lines count for nothing, whatever the output holds there.
      {"BlankLinesIgnored", {"a;", "", "b;"}, {0, 9, 0}, 3},
      // The reference shift is the first code line's, not the first line's.
      {"ShiftOfTheFirstCodeLine", {"// c", "a;", "b;"}, {0, 2, 2}, 1 + 2},
      // With no code line the most frequent shift counts; among equals the
      // first seen.
      {"MostFrequentShiftWithoutCode", {"// a", "// b", "// c"}, {1, 2, 2}, 1 + 2},
      {"FirstSeenShiftOnATie", {"// a", "// b"}, {1, 2}, 0 + 1},
      {"LineCountDiffers", {"a;", "b;"}, {0, 0, 0}, kNoScore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AgreementScore(ClassifyLines(Views(c.source)), c.output), c.score);
  }
}

TEST(LooksUnindented, UnderATenthOfTheCodeLinesIndented) {
  auto source = [](int indented, int flush) {
    std::vector<std::string> lines;
    for (int i = 0; i < indented; ++i) lines.push_back("  x;");
    for (int i = 0; i < flush; ++i) lines.push_back("x;");
    lines.push_back("    // comments do not count");
    return lines;
  };
  struct Case {
    int indented, flush;
    bool unindented;
  };
  const Case cases[] = {{0, 10, true}, {1, 10, true}, {1, 9, false}, {3, 27, false},
                        {2, 29, true}, {5, 5, false}, {0, 0, false}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = source(c.indented, c.flush);
    EXPECT_EQ(LooksUnindented(ClassifyLines(Views(lines))), c.unindented)
        << c.indented << " of " << c.indented + c.flush;
  }
}

struct SeedCase {
  const char* name;
  std::vector<std::string> lines;
  Style seed;
};

class SeedStyleTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SeedStyleTest, ReadsTheVotesOffTheSource) {
  std::vector<std::string_view> lines = Views(GetParam().lines);
  EXPECT_EQ(StyleName(SeedStyle(lines, ClassifyLines(lines))), StyleName(GetParam().seed));
}

const Style kDefault;

const SeedCase kSeedCases[] = {
    {"NoVotesGiveTheDefault", {"x;", "  y;"}, kDefault},
    {"StepAfterAControlLine",
     {"if a then", "    x;", "while b do", "    y;", "for i := 1 to 2 do", "   z;"},
     MakeStyle(4, 2, CtlBlock::Indent, 0, 0)},
    {"StepMovedToTheNearestCandidate", {"if a then", "     x;"}, MakeStyle(4, 2, CtlBlock::Indent, 0, 0)},
    {"AStepOfZeroIsOne", {"if a then", "x;"}, MakeStyle(1, 2, CtlBlock::Indent, 0, 0)},
    {"MostVotedFirstSeenOnATie",
     {"if a then", "   x;", "if b then", "    y;", "if c then", "    z;", "if d then", "   w;"},
     MakeStyle(3, 2, CtlBlock::Indent, 0, 0)},
    {"SectionStep", {"var", "        i: integer;", "const", "        c = 1;"},
     MakeStyle(2, 8, CtlBlock::Indent, 0, 0)},
    {"SectionStepTieGoesToTheEarlierCandidate", {"type", "      t = integer;"},
     MakeStyle(2, 4, CtlBlock::Indent, 0, 0)},
    {"BodyIndent", {"procedure p;", "  var", "    i: integer;", "  begin", "  end;"},
     MakeStyle(2, 2, CtlBlock::Indent, 2, 0)},
    {"BodyIndentNeedsAHeadingThatEnds", {"procedure p(a,", "  b);", "  begin"}, kDefault},
    {"CtlBlockAlign", {"if a then", "begin", "  x;", "end;"}, MakeStyle(2, 2, CtlBlock::Align, 0, 0)},
    {"CtlBlockFlat", {"if a then", "  begin", "  x;", "  end;"}, MakeStyle(2, 2, CtlBlock::Flat, 0, 0)},
    {"CtlBlockIndent", {"if a then", "  begin", "    x;", "  end;"}, kDefault},
    {"AnEmptyBlockCastsNoVote", {"if a then", "begin", "end;"}, kDefault},
    {"ContinuationsAreSkipped",
     {"if a and", "   b then", "      x;", "y;"},
     kDefault},
    {"CommentsAreSkipped", {"if a then", "// note", "    x;"}, MakeStyle(4, 2, CtlBlock::Indent, 0, 0)},
};

INSTANTIATE_TEST_SUITE_P(Cases, SeedStyleTest, ::testing::ValuesIn(kSeedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A fake engine: the source is K indented code lines; the output for a style
// keeps the first s(style) lines in place and moves the rest one column,
// which scores K - 2 + s. Every run is recorded.
class ScriptedEngine {
 public:
  explicit ScriptedEngine(std::function<int(const Style&)> kept) : kept_(std::move(kept)) {
    for (int i = 0; i < kLines; ++i) source_.push_back("  x;");
    lines_ = Views(source_);
    classes_ = ClassifyLines(lines_);
  }
  Derivation Derive() {
    return DeriveStyle(lines_, classes_, [this](const Style& style) {
      runs.push_back(StyleName(style));
      int s = kept_(style);
      std::vector<std::int64_t> widths(kLines, 3);
      for (int i = 0; i < s && i < kLines; ++i) widths[i] = 2;
      return widths;
    });
  }
  std::vector<std::string> runs;

 private:
  static constexpr int kLines = 40;
  std::function<int(const Style&)> kept_;
  std::vector<std::string> source_;
  std::vector<std::string_view> lines_;
  LineClassification classes_;
};

TEST(DeriveStyle, TheDefaultWinsWhenNothingScoresHigher) {
  ScriptedEngine engine([](const Style&) { return 10; });
  Derivation d = engine.Derive();
  EXPECT_EQ(StyleName(d.style), StyleName(kDefault));
  // The default, then its eleven neighbours in table order.
  const std::vector<std::string> expected = {
      "2,2,indent,0,0", "3,2,indent,0,0", "4,2,indent,0,0", "1,2,indent,0,0",
      "2,3,indent,0,0", "2,4,indent,0,0", "2,8,indent,0,0", "2,2,align,0,0",
      "2,2,flat,0,0",   "2,2,indent,2,0", "2,2,indent,0,2", "2,2,indent,0,4"};
  EXPECT_EQ(engine.runs, expected);
  EXPECT_EQ(d.runs, 12);
}

TEST(DeriveStyle, ThreeRoundsOfSteepestAscentAtMost) {
  // Four improvements are there to take; only three rounds are run.
  ScriptedEngine engine([](const Style& s) {
    return 10 + (s.step == 4 ? 8 : 0) + (s.ctlblock == CtlBlock::Flat ? 4 : 0) +
           (s.unitindent == 4 ? 2 : 0) + (s.bodyindent == 2 ? 1 : 0);
  });
  Derivation d = engine.Derive();
  EXPECT_EQ(StyleName(d.style), "4,2,flat,0,4");
  EXPECT_EQ(d.score, 40 - 2 + 10 + 8 + 4 + 2);
  // 1 + 11 + 8 + 8: each round skips the styles already run.
  EXPECT_EQ(d.runs, 28);
  std::map<std::string, int> seen;
  for (const std::string& r : engine.runs) EXPECT_EQ(++seen[r], 1) << r << " run twice";
}

TEST(DeriveStyle, TiesKeepTheEarlierCandidate) {
  // Step 3 and secstep 4 score alike: step comes first in the table.
  ScriptedEngine engine([](const Style& s) {
    return 10 + (s.step == 3 ? 5 : 0) + (s.secstep == 4 ? 5 : 0);
  });
  Derivation d = engine.Derive();
  EXPECT_EQ(StyleName(d.style), "3,4,indent,0,0");
  ASSERT_GE(engine.runs.size(), 13u);
  // Round 2 starts from step 3; the other steps were run in round 1.
  EXPECT_EQ(engine.runs[12], "3,3,indent,0,0");
}

TEST(DeriveStyle, AnUnindentedSourceKeepsTheDefaultAfterOneRun) {
  std::vector<std::string> source(20, "x;");
  source.push_back("  y;");
  std::vector<std::string_view> lines = Views(source);
  LineClassification classes = ClassifyLines(lines);
  int runs = 0;
  Derivation d = DeriveStyle(lines, classes, [&](const Style&) {
    ++runs;
    return std::vector<std::int64_t>(source.size(), 0);
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(StyleName(d.style), StyleName(kDefault));
}

TEST(DeriveStyle, TheSeedRunsSecondAndTheAscentStartsFromIt) {
  std::vector<std::string> source = {"if a then", "    x;", "if b then", "    y;"};
  std::vector<std::string_view> lines = Views(source);
  LineClassification classes = ClassifyLines(lines);
  std::vector<std::string> runs;
  Derivation d = DeriveStyle(lines, classes, [&](const Style& style) {
    runs.push_back(StyleName(style));
    // The output of a step-4 style agrees with the source.
    std::int64_t in = style.step == 4 ? 4 : 2;
    return std::vector<std::int64_t>{0, in, 0, in};
  });
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[1], "4,2,indent,0,0");
  // The default is a neighbour of the seed that was run already.
  EXPECT_EQ(runs[2], "3,2,indent,0,0");
  EXPECT_EQ(StyleName(d.style), "4,2,indent,0,0");
  // The seed's neighbours with step 4 score alike: no strictly higher move.
  EXPECT_EQ(d.runs, 1 + 1 + 10);
}

}  // namespace
}  // namespace nivelo
