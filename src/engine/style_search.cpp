// The style derivation: agreement score, the unindented test, the seed and
// the steepest ascent. The order of everything here (candidates, parameters,
// their values, tie-breaking) decides which style a file gets, so it is kept
// exactly: ties always go to what came first.
#include "engine/style_search.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/layout_words.h"

namespace nivelo {
namespace {

using layout_words::LayoutWord;
using layout_words::Piece;
using layout_words::Token;
using layout_words::TokenScanner;

// Counts of the values seen, in the order they were first seen.
class Votes {
 public:
  void Add(std::int64_t value) {
    for (auto& v : counts_) {
      if (v.first == value) {
        ++v.second;
        return;
      }
    }
    counts_.emplace_back(value, 1);
  }
  bool Empty() const { return counts_.empty(); }
  // The value with the most votes; the first seen among equals.
  std::int64_t MostVoted() const {
    auto best = counts_.begin();
    for (auto it = counts_.begin(); it != counts_.end(); ++it)
      if (it->second > best->second) best = it;
    return best->first;
  }

 private:
  std::vector<std::pair<std::int64_t, std::int64_t>> counts_;
};

// The candidate nearest to `value`, the earlier one on a tie.
template <std::size_t N>
std::int64_t Nearest(const std::int64_t (&candidates)[N], std::int64_t value) {
  std::int64_t best = candidates[0];
  for (std::int64_t c : candidates)
    if (std::llabs(c - value) < std::llabs(best - value)) best = c;
  return best;
}

// The words that open a section.
bool IsSectionWord(const Token& t) {
  if (t.type != Token::Word) return false;
  switch (t.word) {
    case LayoutWord::Const: case LayoutWord::Type: case LayoutWord::Var:
    case LayoutWord::Label: case LayoutWord::Uses: case LayoutWord::Unit:
    case LayoutWord::Program: case LayoutWord::Implementation: case LayoutWord::Interface:
    case LayoutWord::Library: case LayoutWord::Exports: case LayoutWord::Resourcestring:
    case LayoutWord::Threadvar:
      return true;
    default:
      return false;
  }
}

// The words that begin a routine heading or a property.
bool IsHeadingWord(const Token& t) {
  if (t.type != Token::Word) return false;
  switch (t.word) {
    case LayoutWord::Procedure: case LayoutWord::Function: case LayoutWord::Constructor:
    case LayoutWord::Destructor: case LayoutWord::Operator: case LayoutWord::Property:
      return true;
    default:
      return false;
  }
}

// The words that begin a control statement.
bool IsControlWord(const Token& t) {
  if (t.type != Token::Word) return false;
  switch (t.word) {
    case LayoutWord::If: case LayoutWord::Else: case LayoutWord::While:
    case LayoutWord::For: case LayoutWord::With: case LayoutWord::On:
      return true;
    default:
      return false;
  }
}

// What the seed needs of a code line.
struct SeedLine {
  std::int64_t width = 0;
  Token first;
  Token last;
  bool lone = false;  // exactly one token
};

SeedLine ReadSeedLine(std::string_view line, std::int64_t width) {
  SeedLine s;
  s.width = width;
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  TokenScanner scanner;
  scanner.StartLine(line.substr(start));
  int count = 0;
  for (;;) {
    Piece p = scanner.Next();
    if (p.kind == Piece::End) break;
    if (p.kind != Piece::TokenFound) continue;
    if (count == 0) s.first = p.token;
    s.last = p.token;
    ++count;
  }
  s.lone = count == 1;
  return s;
}

// Steps through the styles one parameter away from `held`, in table order.
template <typename Visit>
void ForEachNeighbour(const Style& held, Visit visit) {
  for (std::int64_t v : kStepValues)
    if (v != held.step) { Style s = held; s.step = v; visit(s); }
  for (std::int64_t v : kSecstepValues)
    if (v != held.secstep) { Style s = held; s.secstep = v; visit(s); }
  for (CtlBlock v : kCtlblockValues)
    if (v != held.ctlblock) { Style s = held; s.ctlblock = v; visit(s); }
  for (std::int64_t v : kBodyindentValues)
    if (v != held.bodyindent) { Style s = held; s.bodyindent = v; visit(s); }
  for (std::int64_t v : kUnitindentValues)
    if (v != held.unitindent) { Style s = held; s.unitindent = v; visit(s); }
}

}  // namespace

std::int64_t AgreementScore(const LineClassification& source,
                            const std::vector<std::int64_t>& outputWidths) {
  const std::size_t count = source.kinds.size();
  if (outputWidths.size() != count) return kNoScore;
  const auto& w = source.widths;

  std::int64_t score = 0;
  bool havePrevious = false;
  std::int64_t previousSource = 0, previousOutput = 0;
  bool haveReference = false;
  std::int64_t reference = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (source.kinds[i] == LineKind::Blank) continue;
    if (havePrevious && w[i] - previousSource == outputWidths[i] - previousOutput) ++score;
    havePrevious = true;
    previousSource = w[i];
    previousOutput = outputWidths[i];
    if (!haveReference && IsCodeLine(source.kinds[i])) {
      haveReference = true;
      reference = outputWidths[i] - w[i];
    }
  }
  if (!haveReference) {
    Votes shifts;
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (source.kinds[i] == LineKind::Blank) continue;
      shifts.Add(outputWidths[i] - w[i]);
      any = true;
    }
    if (!any) return score;
    reference = shifts.MostVoted();
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (source.kinds[i] == LineKind::Blank) continue;
    if (outputWidths[i] - w[i] == reference) ++score;
  }
  return score;
}

bool LooksUnindented(const LineClassification& source) {
  std::int64_t code = 0, indented = 0;
  for (std::size_t i = 0; i < source.kinds.size(); ++i) {
    if (!IsCodeLine(source.kinds[i])) continue;
    ++code;
    if (source.widths[i] > 0) ++indented;
  }
  return indented * 10 < code;
}

Style SeedStyle(const std::vector<std::string_view>& lines, const LineClassification& source) {
  std::vector<SeedLine> seq;
  for (std::size_t i = 0; i < source.kinds.size() && i < lines.size(); ++i) {
    LineKind kind = source.kinds[i];
    if (kind != LineKind::Code && kind != LineKind::Asm) continue;
    seq.push_back(ReadSeedLine(lines[i], source.widths[i]));
  }

  Votes step, secstep, ctlblock, bodyindent, unitindent;
  for (std::size_t k = 0; k + 1 < seq.size(); ++k) {
    const SeedLine& l0 = seq[k];
    const SeedLine& l1 = seq[k + 1];
    const std::int64_t d = l1.width - l0.width;
    if (l0.lone && (l0.first.IsWord(LayoutWord::Interface) ||
                    l0.first.IsWord(LayoutWord::Implementation)) &&
        (IsSectionWord(l1.first) || IsHeadingWord(l1.first)))
      unitindent.Add(d);
    if (l0.lone && IsSectionWord(l0.first)) secstep.Add(d);
    if (IsHeadingWord(l0.first) && l0.last.IsChar(';') &&
        (l1.first.IsWord(LayoutWord::Begin) || l1.first.IsWord(LayoutWord::Asm) ||
         l1.first.IsWord(LayoutWord::Var) || l1.first.IsWord(LayoutWord::Const) ||
         l1.first.IsWord(LayoutWord::Type) || l1.first.IsWord(LayoutWord::Label)))
      bodyindent.Add(d);
    if (IsControlWord(l0.first) &&
        (l0.last.IsWord(LayoutWord::Then) || l0.last.IsWord(LayoutWord::Do) ||
         l0.last.IsWord(LayoutWord::Else))) {
      if (!l1.first.IsWord(LayoutWord::Begin)) {
        step.Add(d);
      } else if (l1.lone && k + 2 < seq.size() &&
                 !seq[k + 2].first.IsWord(LayoutWord::End)) {
        const SeedLine& l2 = seq[k + 2];
        ctlblock.Add(d == 0 ? 1 : l2.width == l1.width ? 2 : 0);
      }
    }
  }

  Style seed;
  if (!step.Empty()) seed.step = Nearest(kStepValues, step.MostVoted());
  if (!secstep.Empty()) seed.secstep = Nearest(kSecstepValues, secstep.MostVoted());
  if (!ctlblock.Empty()) {
    std::int64_t v = ctlblock.MostVoted();
    seed.ctlblock = v == 1 ? CtlBlock::Align : v == 2 ? CtlBlock::Flat : CtlBlock::Indent;
  }
  if (!bodyindent.Empty()) seed.bodyindent = Nearest(kBodyindentValues, bodyindent.MostVoted());
  if (!unitindent.Empty()) seed.unitindent = Nearest(kUnitindentValues, unitindent.MostVoted());
  return seed;
}

Derivation DeriveStyle(const std::vector<std::string_view>& lines,
                       const LineClassification& source, const CandidateRun& runCandidate) {
  Derivation held;
  std::vector<Style> tried;
  auto score = [&](const Style& style) {
    tried.push_back(style);
    ++held.runs;
    return AgreementScore(source, runCandidate(style));
  };
  auto triedBefore = [&](const Style& style) {
    return std::find(tried.begin(), tried.end(), style) != tried.end();
  };

  held.style = Style{};
  held.score = score(held.style);
  if (LooksUnindented(source)) return held;

  Style seed = SeedStyle(lines, source);
  if (seed != held.style) {
    std::int64_t s = score(seed);
    if (s > held.score) {
      held.style = seed;
      held.score = s;
    }
  }

  for (int round = 0; round < 3; ++round) {
    bool found = false;
    Style best;
    std::int64_t bestScore = 0;
    ForEachNeighbour(held.style, [&](const Style& candidate) {
      if (triedBefore(candidate)) return;
      std::int64_t s = score(candidate);
      if (!found || s > bestScore) {
        found = true;
        best = candidate;
        bestScore = s;
      }
    });
    if (!found || bestScore <= held.score) break;
    held.style = best;
    held.score = bestScore;
  }
  return held;
}

}  // namespace nivelo
