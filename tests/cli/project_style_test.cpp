// The style of many files: which lines count as kept, the order in which
// the search tries its candidates and breaks ties, the ascent to a style no
// file has, and the scores summed over files read from disk and from
// standard input.
#include "cli/project_style.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "engine/layout_pass.h"
#include "keywords/dialects.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using namespace nivelo::testing;

TEST(LinesKept, NonBlankLinesInTheirColumn) {
  struct Case {
    const char* source;
    const char* output;
    std::int64_t kept;
  };
  const Case cases[] = {
      {"a\n  b\n", "a\n  b\n", 2},
      {"a\n  b\n", "a\n    b\n", 1},
      // A tab stands for the blanks up to its stop.
      {"\tx\n", "        x\n", 1},
      // Blank lines count for nothing, however they are written.
      {"a\n   \n\nb\n", "a\n\n\nb\n", 2},
      // Line ends of either kind, and a form feed, end a line.
      {"a\r\n  b\r\n", "a\n  b\n", 2},
      {"a\f  b\n", "a\n  b\n", 2},
      // Lines beyond the shorter text count for nothing.
      {"a\nb\nc\n", "a\n", 1},
      {"", "a\n", 0},
      // A run of form feeds ends one line; a Ctrl-Z ends the text.
      {"a\f\f  b\n", "a\f  b\n", 2},
      {"x\n  y\n", "x\x1a  y\n", 1},
      {"a\r\fb\n", "a\r\fb\n", 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinesKept(c.source, c.output), c.kept)
        << ::testing::PrintToString(c.source) << " -> " << ::testing::PrintToString(c.output);
}

TEST(LinesKept, SplitsTheOutputAsTheSourceIsSplit) {
  // Any text kept as it is keeps every line with text, however its lines
  // end: the output's lines are split as the source's.
  const char* pieces[] = {"a", "  b", "\tc", "", "  ", "\n", "\r", "\r\n", "\f", "\f\f", "\x1a"};
  std::uint32_t seed = 7;
  for (int trial = 0; trial < 500; ++trial) {
    std::string text;
    for (int k = 0; k < 12; ++k) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 8) % (sizeof pieces / sizeof *pieces)];
    }
    std::int64_t withText = 0;
    SourceLineCursor lines(text);
    for (std::string_view line; lines.Next(line);)
      withText += line.find_first_not_of(" \t") != std::string_view::npos;
    EXPECT_EQ(LinesKept(text, text), withText) << ::testing::PrintToString(text);
  }
}

// A style by its step alone, the others default.
Style Step(std::int64_t step) {
  Style s;
  s.step = step;
  return s;
}

// A scorer that gives each style the lines `kept` says (0 for any other)
// and writes down every list it was asked for.
struct FakeScorer {
  std::map<std::tuple<std::int64_t, std::int64_t, int>, std::int64_t> kept;
  std::vector<std::vector<Style>> asked;

  void Set(const Style& s, std::int64_t lines) {
    kept[{s.step, s.secstep, static_cast<int>(s.ctlblock)}] = lines;
  }
  ProjectScorer Scorer() {
    return [this](const std::vector<Style>& candidates) {
      asked.push_back(candidates);
      std::vector<std::int64_t> out;
      for (const Style& s : candidates) {
        auto found = kept.find({s.step, s.secstep, static_cast<int>(s.ctlblock)});
        out.push_back(found == kept.end() ? 0 : found->second);
      }
      return out;
    };
  }
};

TEST(ProjectStyleSearch, TheFilesOwnStylesFirstTheMostCommonFirst) {
  ProjectStyleSearch search;
  for (std::int64_t step : {3, 4, 4, 1, 3, 4}) search.AddFileStyle(Step(step));
  EXPECT_EQ(search.Files(), 6u);
  FakeScorer fake;
  search.Search(fake.Scorer());
  ASSERT_FALSE(fake.asked.empty());
  // Three files have step 4, two step 3 (noted before step 1), one step 1.
  EXPECT_EQ(fake.asked[0], (std::vector<Style>{Step(4), Step(3), Step(1)}));
}

TEST(ProjectStyleSearch, TheMostLinesWinTiesGoToTheFirstTried) {
  struct Case {
    std::vector<std::int64_t> steps;  // the files' own styles, in order
    std::int64_t keptBy3, keptBy4;    // the lines each keeps over all
    std::int64_t chosen;
  };
  const Case cases[] = {
      // Lines decide, not files: one large file outweighs two small ones.
      {{4, 4, 3}, 100, 40, 3},
      {{4, 4, 3}, 40, 100, 4},
      // On a tie, the style of more files.
      {{4, 3, 4}, 50, 50, 4},
      {{3, 4, 3}, 50, 50, 3},
      // Among styles of as many files, the one seen first.
      {{4, 3}, 50, 50, 4},
      {{3, 4}, 50, 50, 3},
  };
  for (const Case& c : cases) {
    ProjectStyleSearch search;
    for (std::int64_t step : c.steps) search.AddFileStyle(Step(step));
    FakeScorer fake;
    fake.Set(Step(3), c.keptBy3);
    fake.Set(Step(4), c.keptBy4);
    EXPECT_EQ(search.Search(fake.Scorer()), Step(c.chosen))
        << "kept " << c.keptBy3 << " / " << c.keptBy4;
  }
}

TEST(ProjectStyleSearch, ClimbsToAStyleNoFileHas) {
  ProjectStyleSearch search;
  search.AddFileStyle(Step(2));
  search.AddFileStyle(Step(4));
  FakeScorer fake;
  fake.Set(Step(2), 10);
  fake.Set(Step(4), 20);
  // Step 3 alone is better, and step 3 with secstep 3 better still: two
  // steps of the ascent.
  fake.Set(Step(3), 30);
  Style both = Step(3);
  both.secstep = 3;
  fake.Set(both, 40);
  // A neighbour that only ties never replaces the style held.
  Style tie = both;
  tie.ctlblock = CtlBlock::Flat;
  fake.Set(tie, 40);
  EXPECT_EQ(search.Search(fake.Scorer()), both);
  // No style is scored twice.
  std::vector<Style> all;
  for (const auto& list : fake.asked) all.insert(all.end(), list.begin(), list.end());
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_FALSE(all[i] == all[j]) << i << " " << j;
}

TEST(ProjectStyleSearch, AtMostEightOfTheFilesStylesAreScoredFirst) {
  ProjectStyleSearch search;
  // Nine styles, the last one of a single file.
  const std::int64_t secsteps[] = {2, 3, 4, 8};
  for (int k = 0; k < 9; ++k) {
    Style s;
    s.step = k < 4 ? 2 : k < 8 ? 3 : 4;
    s.secstep = secsteps[k % 4];
    for (int copies = k < 8 ? 2 : 1; copies > 0; --copies) search.AddFileStyle(s);
  }
  FakeScorer fake;
  search.Search(fake.Scorer());
  ASSERT_FALSE(fake.asked.empty());
  EXPECT_EQ(fake.asked[0].size(), 8u);
}

TEST(ScoreOverFiles, SumsEachStyleOverFilesAndStandardInput) {
  ScratchDir scratch;
  const std::string two = "program a;\nbegin\n  x;\nend.\n";
  const std::string four = "program b;\nbegin\n    if a then\n        y;\nend.\n";
  WriteBytes(scratch / "a.pas", two);
  WriteBytes(scratch / "b.pas", four);
  // Each found under the scratch directory, as a walk finds it.
  const std::string top = scratch.Path() + "/";
  std::vector<ScoredFile> files = {
      {top + "a.pas", top.size(), "a.pas", false},
      {"", 0, "-", true},
      {top + "gone.pas", top.size(), "gone.pas", false},
      {top + "b.pas", top.size(), "b.pas", false},
  };
  const std::vector<Style> styles = {Step(2), Step(4)};
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  std::vector<std::int64_t> expected(2, 0);
  for (const std::string* text : {&two, &four, &four}) {
    std::vector<std::int64_t> kept = LinesKeptByStyles(*text, keywords, styles);
    for (std::size_t s = 0; s < 2; ++s) expected[s] += kept[s];
  }
  // Step 2 keeps all of a.pas, step 4 all of b.pas (here twice).
  EXPECT_EQ(expected, (std::vector<std::int64_t>{4 + 3 + 3, 3 + 5 + 5}));
  for (unsigned threads : {1u, 3u}) {
    EXPECT_EQ(ScoreOverFiles(files, four, styles, threads), expected) << threads << " threads";
  }
}

}  // namespace
}  // namespace nivelo
