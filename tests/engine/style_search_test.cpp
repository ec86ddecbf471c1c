// The style derivation on hand-made data: the agreement score, the
// unindented test, the seed's votes, and the search over a fake engine whose
// scores are scripted per style, so that the order of the runs and every
// tie can be checked.
#include "engine/style_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/output_writer.h"

namespace nivelo {
namespace {

std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

// A candidate run over a fake engine that gives every line's output width;
// the test sources hold only code lines, which stand where the engine puts them.
CandidateRun FromWidths(std::function<std::vector<std::int64_t>(const Style&)> widths) {
  return [widths](const Style& style, CandidateScorer& scorer) {
    for (std::int64_t w : widths(style)) scorer.AddLine(w + 1, false);
  };
}

std::string StyleName(const Style& s) {
  const char* ctl[] = {"indent", "align", "flat"};
  return std::to_string(s.step) + "," + std::to_string(s.secstep) + "," +
         ctl[static_cast<int>(s.ctlblock)] + "," + std::to_string(s.bodyindent) + "," +
         std::to_string(s.unitindent) + (s.elseif == ElseIf::Align ? ",chain" : "") +
         (s.caseLayout == CaseLayout::Align       ? ",case"
          : s.caseLayout == CaseLayout::ElseAlign ? ",caseelse"
                                                  : "");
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

TEST(CandidateScorer, ScoresAsThePlacedOutputWould) {
  // The scorer places lines as they come; the whole-text placement and the
  // score of its widths must agree with it on every kind of line.
  const std::vector<std::vector<std::string>> sources = {
      {"// head", "  { a", "     b }", "unit u;", "  x := f(1,", "        2);", "",
       "    // c", "  {$ifdef d}", "  y;", "  asm", "    nop", "@@l:", "  end;", "(* t", "  u *)",
       "  // tail", "   {$endif}"},
      {"// only", "   // comments", "{ and", "   bodies }"},
      {"a := b +", "\tc;", "", "", "  // x", "", "{$i+}", "d;", "   (* e", "f", "g *) h;",
       "   { i } (* j", "   k *)"},
      {"  {$ifdef a}", "  x;", "    {$ifdef b}", "// c", "    y;", "    {$else}", "  z;",
       "    {$endif}", "  {$else}", "w;", "  {$endif}", "{$endif}", "{$else}", "  {$ifdef d}",
       "  {$endif}"},
      // Long runs of held lines: directives in column 0 between comments
      // and the bodies of a comment that opens after code.
      {"x;", "// a", "{$ifdef b}", "", "{$else}", "  { c", "   d }", "{$endif}", "  // e",
       "{$i f}", "(* g", "h", "i *) j := 1; { k", "l }", "", "m;"},
      {},
  };
  std::mt19937 random(12);
  for (const auto& text : sources) {
    std::vector<std::string_view> lines = Views(text);
    LineClassification classes = ClassifyLines(lines);
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<std::int64_t> engine;
      std::vector<bool> copied;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        engine.push_back(trial == 0 ? 300 : 1 + static_cast<std::int64_t>(random() % 12));
        copied.push_back(trial % 7 == 3 && i % 3 == 0);
        if (copied.back()) engine.back() = 0;  // as the engine reports a copied line
      }
      std::vector<std::int64_t> placed = PlaceLines(classes, engine);
      std::vector<std::int64_t> widths;
      CandidateScorer scorer(classes);
      scorer.KeepIndentation();
      // What a first run of the final output keeps of the same lines.
      ComingCodeIndents recorded(classes);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        widths.push_back(copied[i] ? classes.widths[i]
                                   : std::min<std::int64_t>(placed[i] - 1, kMaxMargin));
        scorer.AddLine(engine[i], copied[i]);
        recorded.Add(copied[i] ? 0 : engine[i]);
      }
      EXPECT_EQ(scorer.Finish(), AgreementScore(classes, widths)) << "trial " << trial;
      ComingCodeIndents kept;
      ASSERT_TRUE(scorer.TakeIndentation(kept));
      EXPECT_EQ(kept.Lines(), recorded.Lines());
      ASSERT_EQ(kept.Count(), recorded.Count()) << "trial " << trial;
      for (std::size_t k = 0; k < kept.Count(); ++k) EXPECT_EQ(kept[k], recorded[k]) << k;
    }
  }
}

TEST(DeriveStyle, KeepsWhatTheFinalOutputNeedsOfTheStyleKeptOnAnyThreads) {
  // Comment lines before code lines whose engine place depends on the style:
  // what is kept must be the code lines' places in the run of the style kept.
  const std::vector<std::string> source = {"// a", "if a then", "  // b", "    x;",
                                           "{$i c}", "  y;"};
  std::vector<std::string_view> lines = Views(source);
  const LineClassification classes = ClassifyLines(lines);
  auto engine = [](const Style& style) {
    return std::vector<std::int64_t>{1, 1, 1 + style.step, 1 + style.step, 1, 1 + style.step};
  };
  CandidateRun run = [&](const Style& style, CandidateScorer& scorer) {
    for (std::int64_t e : engine(style)) scorer.AddLine(e, false);
  };
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    const Derivation d = DeriveStyle(lines, classes, run, threads, true);
    EXPECT_EQ(d.style.step, 4);  // the seed's, not the default's
    ASSERT_TRUE(d.haveIndentation);
    ComingCodeIndents expected(classes);
    for (std::int64_t e : engine(d.style)) expected.Add(e);
    EXPECT_EQ(d.indentation.Lines(), expected.Lines());
    ASSERT_EQ(d.indentation.Count(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(d.indentation[k], expected[k]) << k;
  }
}

// A run of a style one local parameter away from the style held, which
// places differently only the lines in that parameter's construct, never
// scores more from a block on than the held style's run bounds it to: the
// cutoff built from those bounds must not stop a run that still reaches its
// own score. The other run puts the construct's lines exactly where the
// source has them, so it gains there, and so do the lines placed from them.
TEST(CandidateScorer, TheHeldRunBoundsARunOneLocalParameterAway) {
  const std::vector<std::vector<std::string>> snippets = {
      {"unit u;", "x;", "  // a", "  { b", "     c }", "  y := f(1,", "        2);",
       "  {$ifdef d}", "  z;", "  asm", "    nop", "  end;", "", "   (* e", "  f *) g;", "w;"},
      {"begin", "  a;", "  // b", "", "  {$else}", "    c;", "{$endif}", "  d +", "    e;",
       "   { f } (* g", "   h *)", "  i;"},
      {"a;", "  b(1,", "    2);", "c;", "  d(3,", "      4);", "   { e", "      f", "   g }",
       "h;", "(* i", " j *)", "  k;", "{$ifdef l}", "m;", "  {$endif}", "n;"},
  };
  std::mt19937 random(7);
  for (const auto& snippet : snippets) {
    std::vector<std::string> text;
    while (text.size() < 5 * 256) text.insert(text.end(), snippet.begin(), snippet.end());
    const std::vector<std::string_view> lines = Views(text);
    const LineClassification classes = ClassifyLines(lines);
    std::int64_t nonBlank = 0;
    for (LineKind kind : classes.kinds) nonBlank += kind != LineKind::Blank ? 1 : 0;
    for (int trial = 0; trial < 60; ++trial) {
      for (unsigned c = 0; c < kLocalConstructs; ++c) {
        // Constructs open over stretches of lines, the held run's places
        // random, the other's inside the construct those of the source
        // shifted as far as the first line (a code line in column 0) is.
        std::vector<unsigned> in(lines.size(), kInNone);
        std::vector<std::int64_t> held(lines.size()), other(lines.size());
        for (std::int64_t& place : held) place = 1 + static_cast<std::int64_t>(random() % 10);
        bool open = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
          if (random() % 9 == 0) open = !open;
          if (open) in[i] = (1u << c) | (trial % 2 == 0 ? 0 : kInAny);
          other[i] = open ? classes.widths[i] + held[0] : held[i];
        }
        CandidateScorer heldRun(classes);
        for (std::size_t i = 0; i < lines.size(); ++i) heldRun.AddLine(held[i], false, in[i]);
        const std::int64_t heldScore = heldRun.Finish();
        ASSERT_NE(heldScore, kNoScore);
        const RunBounds bounds = heldRun.TakeBounds();
        ASSERT_TRUE(bounds.valid);
        std::vector<std::int64_t> suffix(bounds.blocks[c].size() + 1, 0);
        for (std::size_t b = bounds.blocks[c].size(); b-- > 0;)
          suffix[b] = suffix[b + 1] + bounds.blocks[c][b];

        CandidateScorer free(classes);
        for (std::size_t i = 0; i < lines.size(); ++i) free.AddLine(other[i], false, in[i]);
        const std::int64_t reached = free.Finish();
        ASSERT_NE(reached, kNoScore);
        CandidateCutoff cutoff;
        cutoff.atMost = reached - 1;
        cutoff.nonBlank = nonBlank;
        cutoff.reference = bounds.reference;
        cutoff.suffix[c] = &suffix;
        CandidateScorer bounded(classes, &cutoff, static_cast<int>(c));
        EXPECT_NO_THROW({
          for (std::size_t i = 0; i < lines.size(); ++i) bounded.AddLine(other[i], false, in[i]);
        }) << "construct " << c << ", trial " << trial;
        // They hold for the held run itself too.
        cutoff.atMost = heldScore - 1;
        cutoff.suffix[c] = &suffix;
        CandidateScorer again(classes, &cutoff, static_cast<int>(c));
        EXPECT_NO_THROW({
          for (std::size_t i = 0; i < lines.size(); ++i) again.AddLine(held[i], false, in[i]);
        }) << "construct " << c << ", trial " << trial;
      }
    }
  }
}

TEST(CandidateScorer, AnotherLineCountGivesNoScore) {
  std::vector<std::string> text = {"a;", "b;"};
  LineClassification classes = ClassifyLines(Views(text));
  CandidateScorer fewer(classes), more(classes);
  fewer.AddLine(1, false);
  for (int i = 0; i < 3; ++i) more.AddLine(1, false);
  EXPECT_EQ(fewer.Finish(), kNoScore);
  EXPECT_EQ(more.Finish(), kNoScore);
}

// A run is abandoned only once it can no longer score above the cutoff
// (nor reach the best score of its round): a run that would end just above
// it, or level with the best, runs to the end with its true score.
TEST(CandidateScorer, AbandonsOnlyARunThatCanNoLongerWin) {
  constexpr std::int64_t kLines = 1000;
  const std::vector<std::string> source(kLines, "  x;");
  const LineClassification classes = ClassifyLines(Views(source));
  const std::int64_t perfect = 2 * kLines - 1;  // every change and shift kept
  // Feeds a run with every line in place, or every other line one column out.
  auto run = [&](const CandidateCutoff* cutoff, bool zigzag) {
    CandidateScorer scorer(classes, cutoff);
    for (std::int64_t i = 0; i < kLines; ++i) scorer.AddLine(zigzag && i % 2 ? 4 : 3, false);
    return scorer.Finish();
  };
  CandidateCutoff cutoff;
  cutoff.nonBlank = kLines;
  cutoff.atMost = perfect - 1;
  EXPECT_EQ(run(&cutoff, false), perfect);
  EXPECT_THROW(run(&cutoff, true), CandidateAbandoned);

  std::atomic<std::int64_t> best{perfect};
  cutoff.atMost = kNoScore;
  cutoff.beaten = &best;
  EXPECT_EQ(run(&cutoff, false), perfect);
  EXPECT_THROW(run(&cutoff, true), CandidateAbandoned);
  best = 0;
  EXPECT_EQ(run(&cutoff, true), run(nullptr, true));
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
  // The tokens the classification keeps give the same seed.
  CodeTokenList tokens;
  const LineClassification classes = ClassifyLines(lines, &tokens);
  EXPECT_EQ(StyleName(SeedStyle(tokens, classes)), StyleName(GetParam().seed));
}

const Style kDefault;

Style ChainStyle(Style s) {
  s.elseif = ElseIf::Align;
  return s;
}

Style CaseStyle(CaseLayout layout) {
  Style s;
  s.caseLayout = layout;
  return s;
}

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
    {"UnitIndentFromThePartWord",
     {"unit u;", "interface", "    uses a;", "implementation", "    procedure p;"},
     MakeStyle(2, 2, CtlBlock::Indent, 0, 4)},
    // The part words are no section words: what follows them is no vote for
    // the section step.
    {"APartWordIsNoSectionWord", {"implementation", "   const", "      c = 1;"},
     MakeStyle(2, 3, CtlBlock::Indent, 0, 2)},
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
    // An IF after a lone ELSE votes for the chain (in the ELSE's column) and
    // not for the step.
    {"ElseIfChainVotesNoStep",
     {"if a then x", "else", "if b then y", "else", "if c then", "  z;"},
     ChainStyle(kDefault)},
    {"ElseIfNested", {"else", "    if b then", "        y;"}, MakeStyle(4, 2, CtlBlock::Indent, 0, 0)},
    // After END ELSE both places may agree: no vote.
    {"EndElseCastsNoVote", {"if a then begin", "end else", "if b then", "  y;"}, kDefault},
    // Where a CASE statement's first label stands, and its ELSE.
    {"CaseLabelsInTheCasesColumn",
     {"case i of", "1: a;", "else", "  b;", "end;", "case j of", "1: c;", "end;"},
     CaseStyle(CaseLayout::Align)},
    {"CaseElseInTheCasesColumn",
     {"case i of", "  1: a;", "  2:", "    if x then y", "    else z;", "else", "  b;", "end;"},
     CaseStyle(CaseLayout::ElseAlign)},
    {"CaseElseAmongTheLabels",
     {"case i of", "  1: a;", "  else", "    b;", "end;", "case j of", "1: c;", "2: d;", "end;",
      "case k of", "  1: e;", "  else f;", "end;"},
     kDefault},
    {"CaseElseOfTheInnerCase",
     {"case i of", "  1:", "    case j of", "      1: a;", "    else", "      b;", "    end;",
      "  else", "    c;", "end;"},
     CaseStyle(CaseLayout::ElseAlign)},
    // A record's variant part has a tag, or its variants a "(" after the label.
    {"VariantPartsCastNoVote",
     {"case Kind: integer of", "0: (r: real);", "case integer of", "0: (r: real);"},
     kDefault},
    {"CommentsAreSkipped", {"if a then", "// note", "    x;"}, MakeStyle(4, 2, CtlBlock::Indent, 0, 0)},
    {"ACommentOverLinesAndAnAsmBlock",
     {"if a then (* c", " *)", "    x;", "asm", "  mov eax, ebx", "end;"},
     MakeStyle(4, 2, CtlBlock::Indent, 0, 0)},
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
    return DeriveStyle(lines_, classes_, FromWidths([this](const Style& style) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        runs.push_back(StyleName(style));
      }
      int s = kept_(style);
      std::vector<std::int64_t> widths(kLines, 3);
      for (int i = 0; i < s && i < kLines; ++i) widths[i] = 2;
      return widths;
    }), threads);
  }
  std::vector<std::string> runs;
  unsigned threads = 1;

 private:
  static constexpr int kLines = 40;
  std::function<int(const Style&)> kept_;
  std::mutex lock_;
  std::vector<std::string> source_;
  std::vector<std::string_view> lines_;
  LineClassification classes_;
};

TEST(DeriveStyle, TheDefaultWinsWhenNothingScoresHigher) {
  ScriptedEngine engine([](const Style&) { return 10; });
  Derivation d = engine.Derive();
  EXPECT_EQ(StyleName(d.style), StyleName(kDefault));
  // The default, then its twelve neighbours in table order.
  const std::vector<std::string> expected = {
      "2,2,indent,0,0", "3,2,indent,0,0", "4,2,indent,0,0", "1,2,indent,0,0",
      "8,2,indent,0,0", "2,3,indent,0,0", "2,4,indent,0,0", "2,8,indent,0,0",
      "2,2,align,0,0",  "2,2,flat,0,0",   "2,2,indent,2,0", "2,2,indent,0,2",
      "2,2,indent,0,4"};
  EXPECT_EQ(engine.runs, expected);
  EXPECT_EQ(d.runs, 13);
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
  // 1 + 12 + 8 + 9: each round skips the styles already run.
  EXPECT_EQ(d.runs, 30);
  std::map<std::string, int> seen;
  for (const std::string& r : engine.runs) EXPECT_EQ(++seen[r], 1) << r << " run twice";
}

TEST(DeriveStyle, ThreadsChangeNothingButTheOrderOfTheRuns) {
  auto kept = [](const Style& s) {
    return 10 + (s.step == 4 ? 8 : 0) + (s.ctlblock == CtlBlock::Flat ? 4 : 0) +
           (s.unitindent == 4 ? 2 : 0) + (s.secstep == 3 ? 8 : 0);
  };
  ScriptedEngine one(kept), four(kept);
  four.threads = 4;
  Derivation a = one.Derive(), b = four.Derive();
  EXPECT_EQ(StyleName(a.style), StyleName(b.style));
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.runs, b.runs);
  std::sort(one.runs.begin(), one.runs.end());
  std::sort(four.runs.begin(), four.runs.end());
  EXPECT_EQ(one.runs, four.runs);
}

TEST(DeriveStyle, TiesKeepTheEarlierCandidate) {
  // Step 3 and secstep 4 score alike: step comes first in the table.
  ScriptedEngine engine([](const Style& s) {
    return 10 + (s.step == 3 ? 5 : 0) + (s.secstep == 4 ? 5 : 0);
  });
  Derivation d = engine.Derive();
  EXPECT_EQ(StyleName(d.style), "3,4,indent,0,0");
  ASSERT_GE(engine.runs.size(), 14u);
  // Round 2 starts from step 3; the other steps were run in round 1.
  EXPECT_EQ(engine.runs[13], "3,3,indent,0,0");
}

TEST(DeriveStyle, AParameterTriedOnlyWhereItCanChangeSomething) {
  // The place of an else-if chain's IF is tried only in a source with an IF
  // on the line after an ELSE that ends its own.
  auto runsFor = [](std::vector<std::string> source) {
    std::vector<std::string_view> lines = Views(source);
    LineClassification classes = ClassifyLines(lines);
    std::vector<std::string> runs;
    DeriveStyle(lines, classes, FromWidths([&](const Style& style) {
      runs.push_back(StyleName(style));
      return std::vector<std::int64_t>(source.size(), 2);
    }));
    return runs;
  };
  auto chained = [](const std::vector<std::string>& runs) {
    return std::count(runs.begin(), runs.end(), "2,2,indent,0,0,chain");
  };
  EXPECT_EQ(chained(runsFor({"  if a then", "    x", "  else", "  if b then", "    y;"})), 1);
  EXPECT_EQ(chained(runsFor({"  if a then", "    x", "  else", "    y;", "  if b then"})), 0);
  // The labels of a CASE only where the word is.
  auto cased = [](const std::vector<std::string>& runs) {
    return std::count(runs.begin(), runs.end(), "2,2,indent,0,0,case");
  };
  EXPECT_EQ(cased(runsFor({"  case i of", "    1: x;", "  end;"})), 1);
  EXPECT_EQ(cased(runsFor({"  if a then", "    x;"})), 0);
}

TEST(DeriveStyle, AnUnindentedSourceKeepsTheDefaultAfterOneRun) {
  std::vector<std::string> source(20, "x;");
  source.push_back("  y;");
  std::vector<std::string_view> lines = Views(source);
  LineClassification classes = ClassifyLines(lines);
  int runs = 0;
  Derivation d = DeriveStyle(lines, classes, FromWidths([&](const Style&) {
    ++runs;
    return std::vector<std::int64_t>(source.size(), 0);
  }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(StyleName(d.style), StyleName(kDefault));
}

TEST(DeriveStyle, TheSeedRunsSecondAndTheAscentStartsFromIt) {
  std::vector<std::string> source = {"if a then", "    x;", "if b then", "    y;"};
  std::vector<std::string_view> lines = Views(source);
  LineClassification classes = ClassifyLines(lines);
  std::vector<std::string> runs;
  Derivation d = DeriveStyle(lines, classes, FromWidths([&](const Style& style) {
    runs.push_back(StyleName(style));
    // The output of a step-4 style agrees with the source.
    std::int64_t in = style.step == 4 ? 4 : 2;
    return std::vector<std::int64_t>{0, in, 0, in};
  }));
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[1], "4,2,indent,0,0");
  // The default is a neighbour of the seed that was run already.
  EXPECT_EQ(runs[2], "3,2,indent,0,0");
  EXPECT_EQ(StyleName(d.style), "4,2,indent,0,0");
  // The seed's neighbours with step 4 score alike: no strictly higher move.
  EXPECT_EQ(d.runs, 1 + 1 + 11);
}

}  // namespace
}  // namespace nivelo
