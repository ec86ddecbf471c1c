// The style derivation: agreement score, the unindented test, the seed and
// the steepest ascent. The order of everything here (candidates, parameters,
// their values, tie-breaking) decides which style a file gets, so it is kept
// exactly: ties always go to what came first.
#include "engine/style_search.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/layout_words.h"
#include "engine/output_writer.h"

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

// The words that open a section of declarations. The unit's own words
// (UNIT, INTERFACE, IMPLEMENTATION ...) are not among them: what follows
// them is measured by the unit part offset, not by the section step.
bool IsSectionWord(const Token& t) {
  if (t.type != Token::Word) return false;
  switch (t.word) {
    case LayoutWord::Const: case LayoutWord::Type: case LayoutWord::Var:
    case LayoutWord::Label: case LayoutWord::Uses:
    case LayoutWord::Exports: case LayoutWord::Resourcestring:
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
  std::int32_t width = 0;  // as the classification keeps it (at most kWidestSource)
  Token first;
  Token last;
  bool lone = false;  // exactly one token
  bool colon = false;         // a ":" among the tokens
  bool colonBracket = false;  // a ":" right before a "("
};

SeedLine ReadSeedLine(std::string_view line, std::int64_t width) {
  SeedLine s;
  s.width = static_cast<std::int32_t>(width);
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  TokenScanner scanner;
  scanner.StartLine(line.substr(start));
  int count = 0;
  bool afterColon = false;
  for (;;) {
    Piece p = scanner.Next();
    if (p.kind == Piece::End) break;
    if (p.kind != Piece::TokenFound) continue;
    if (count == 0) s.first = p.token;
    s.last = p.token;
    ++count;
    if (afterColon && p.token.IsChar('(')) s.colonBracket = true;
    afterColon = p.token.IsChar(':');
    s.colon = s.colon || afterColon;
  }
  s.lone = count == 1;
  return s;
}

// Steps through the styles one parameter away from `held`, in table order.
// A parameter that can change nothing in `source` is left as it is.
// With `met`, what the held style's own run met: an else-if or CASE value
// is left out when that run met no construct it places, since its run would
// write the same lines and so score the same. `skip` gets each left out.
template <typename Visit, typename Skip>
void ForEachNeighbour(const Style& held, const LineClassification& source,
                      const CandidateScorer::Constructs& met, Visit visit, Skip skip) {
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
  const bool elseifMatters = !met.reported || met.chainedIf;
  if (source.elseThenIf)
    for (ElseIf v : kElseifValues)
      if (v != held.elseif) {
        Style s = held;
        s.elseif = v;
        if (elseifMatters) visit(s); else skip(s);
      }
  const bool caseMatters = !met.reported || met.caseStatement;
  if (source.anyCase)
    for (CaseLayout v : kCaseValues)
      if (v != held.caseLayout) {
        Style s = held;
        s.caseLayout = v;
        if (caseMatters) visit(s); else skip(s);
      }
}

}  // namespace

void ForEachStyleNeighbour(const Style& held, const std::function<void(const Style&)>& visit) {
  // A source in which every parameter can change something.
  LineClassification any;
  any.elseThenIf = true;
  any.anyCase = true;
  ForEachNeighbour(held, any, CandidateScorer::Constructs{}, visit, [](const Style&) {});
}

void AgreementTally::AddLine(std::int64_t width) {
  const std::size_t i = next_;
  if (i >= source_.kinds.size()) {
    ++next_;
    overflow_ = true;
    return;
  }
  const LineKind kind = source_.kinds[i];
  AddKnownLine(kind, kind == LineKind::Blank ? 0 : source_.widths.OfText(nextText_), width);
}

void AgreementTally::CountEarly(LineKind kind, std::int64_t shift) {
  if (IsCodeLine(kind)) {
    haveReference_ = true;
    reference_ = shift;
    auto same = earlyIndex_.find(shift);
    if (same != earlyIndex_.end()) score_ += early_[same->second].second;
    early_.clear();
    earlyIndex_.clear();
    earlyLines_ = 0;
    ++score_;
  } else {
    auto [at, isNew] = earlyIndex_.emplace(shift, early_.size());
    if (isNew) early_.emplace_back(shift, 0);
    ++early_[at->second].second;
    ++earlyLines_;
  }
}

std::int64_t AgreementTally::Finish() {
  if (overflow_ || next_ != source_.kinds.size()) return kNoScore;
  if (!haveReference_ && !early_.empty()) {
    // The shift most lines have, the first seen among equals.
    auto common = early_.begin();
    for (auto it = early_.begin(); it != early_.end(); ++it)
      if (it->second > common->second) common = it;
    score_ += common->second;
    early_.clear();
    earlyIndex_.clear();
    earlyLines_ = 0;
  }
  return score_;
}

std::int64_t AgreementScore(const LineClassification& source,
                            const std::vector<std::int64_t>& outputWidths) {
  AgreementTally tally(source);
  for (std::int64_t w : outputWidths) tally.AddLine(w);
  return tally.Finish();
}

inline std::int64_t CandidateScorer::PlaceOf(std::size_t i, LineKind kind, std::int64_t width,
                                     std::int64_t engine) const {
  // Line i at its source offset from a line of width `fromWidth` placed at
  // `from`, never left of the outermost level.
  auto relative = [&](std::int64_t from, std::int64_t fromWidth) {
    return std::max<std::int64_t>(1, from + width - fromWidth);
  };
  switch (kind) {
    case LineKind::Continuation:
    case LineKind::Asm: {
      // The code line before is the last one placed. The source's own
      // layout decides, unless it has none (see PlaceLinesInPlace).
      if (!anyCodeYet_) return engine;
      if (source_.unindented && width == 0 && lastCodeWidth_ == 0) return engine;
      std::int64_t f = relative(lastCodePlace_, lastCodeWidth_);
      if (source_.unindented && kind == LineKind::Continuation && f == 1) return engine;
      return f;
    }
    case LineKind::Comment:
      // Placed once its code line is: the last one placed by then.
      if (!source_.anyCode) return engine;
      return relative(lastCodePlace_, lastCodeWidth_);
    case LineKind::Directive:
      if (!source_.anyCode) return engine;
      if (width == 0 && lastCodeWidth_ == 0) return engine;
      return relative(lastCodePlace_, lastCodeWidth_);
    case LineKind::CommentBody:
      // The comment began on the line just placed, or on the line the body
      // lines before this one measured from.
      return relative(i > 0 && source_.OpensComment(i - 1) ? lastPlace_ : bodyStartPlace_,
                      openerWidth_);
    case LineKind::GroupDirective: {
      // From a line of its group, or of the group around it, passed before.
      const std::int64_t ref = GroupReference(i);
      for (auto a = anchors_.rbegin(); a != anchors_.rend(); ++a)
        if (a->line == ref) return relative(a->place, a->width);
      return relative(1, 0);
    }
    default:
      return engine;
  }
}

std::int64_t CandidateScorer::GroupReference(std::size_t i) const {
  const auto& refs = source_.groupReferences;
  while (nextGroupLine_ < refs.size() && refs[nextGroupLine_].first < static_cast<std::int32_t>(i))
    ++nextGroupLine_;
  return refs[nextGroupLine_].second;
}

inline unsigned CandidateScorer::SameOf(std::size_t i, LineKind kind, std::int64_t width,
                                        bool copied) const {
  if (copied) return 0;
  switch (kind) {
    case LineKind::Code:
      return ~current_ & kInAny;
    case LineKind::Continuation:
    case LineKind::Asm:
      return ~current_ & lastCodeSame_ & kInAny;
    case LineKind::Comment:
      return source_.anyCode ? lastCodeSame_ : 0;
    case LineKind::Directive:
      return source_.anyCode && !(width == 0 && lastCodeWidth_ == 0) ? lastCodeSame_ : 0;
    case LineKind::CommentBody:
      return i > 0 && source_.OpensComment(i - 1) ? lastPlaceSame_ : bodyStartSame_;
    default:
      return 0;
  }
}

inline void CandidateScorer::Emit(std::size_t i, LineKind kind, std::int64_t width, std::int64_t place,
                           bool copied) {
  const unsigned same = SameOf(i, kind, width, copied);
  if (kind == LineKind::CommentBody && i > 0 && source_.OpensComment(i - 1)) {
    bodyStartPlace_ = lastPlace_;
    bodyStartSame_ = lastPlaceSame_;
  }
  lastPlace_ = place;
  lastPlaceSame_ = same;
  if (source_.OpensComment(i)) openerWidth_ = width;
  const auto& anchors = source_.groupAnchors;
  if (nextAnchor_ < anchors.size() && anchors[nextAnchor_] == static_cast<std::int32_t>(i)) {
    anchors_.push_back({static_cast<std::int64_t>(i), source_.groupAnchorLastUse[nextAnchor_],
                        place, width});
    ++nextAnchor_;
    // The anchors no line to come is placed from go, now and then, so that
    // a text of many groups holds only those under way.
    if (anchors_.size() > 2 * anchorsKept_ + 8) {
      const auto now = static_cast<std::int64_t>(i);
      anchors_.erase(std::remove_if(anchors_.begin(), anchors_.end(),
                                    [&](const Anchor& a) { return a.lastUse < now; }),
                     anchors_.end());
      anchorsKept_ = anchors_.size();
    }
  }
  std::int64_t written = width;
  if (!copied) {
    written = std::min(std::max<std::int64_t>(place - 1, 0), kMaxMargin);
    if (kind != LineKind::Blank) widest_ = std::max(widest_, written);
  }
  if (kind == LineKind::Blank) {
    tally_.AddKnownLine(kind, width, written);
    return;
  }
  // What the line scores bounds what it scores in a run of a style that
  // differs from this one in one local parameter alone, when that run
  // places it and the line before it alike; else 2 do (and before the
  // first code line, the lines waiting for it as well).
  const bool referenced = tally_.HasReference();
  const std::int64_t before = tally_.Score();
  const std::int64_t early = tally_.EarlyLines();
  tally_.AddKnownLine(kind, width, written);
  const auto scored = static_cast<std::int32_t>(tally_.Score() - before);
  const unsigned alike = referenced ? same & previousSame_ : 0;
  const auto other = static_cast<std::int32_t>(referenced ? 2 : 2 + early);
  for (unsigned c = 0; c < kLocalConstructs; ++c)
    bounds_[c].back() += (alike >> c) & 1u ? scored : other;
  previousSame_ = same;
}

void CandidateScorer::EmitHeld() {
  for (const Held& h : held_) {
    std::size_t text = h.text;
    for (std::size_t line = h.line; line < h.line + h.count; ++line) {
      const LineKind kind = source_.kinds[line];
      const std::int64_t width = kind == LineKind::Blank ? 0 : source_.widths.OfText(text++);
      Emit(line, kind, width, PlaceOf(line, kind, width, h.engine), h.copied);
    }
  }
  held_.clear();
}

void CandidateScorer::CheckCutoff() const {
  std::int64_t reach = tally_.Reach(cutoff_->nonBlank - tally_.NonBlankSeen());
  if (local_ >= 0) {
    // A style one local parameter away from the style held: the lines
    // passed on from now on, those waiting for their code line among them,
    // score no more than the held style's run bounds them to.
    const std::vector<std::int64_t>* suffix = cutoff_->suffix[local_];
    if (suffix != nullptr && !suffix->empty() && tally_.HasReference() &&
        tally_.Reference() == cutoff_->reference) {
      const std::size_t block =
          std::min((next_ - 1) >> RunBounds::kBlockShift, suffix->size() - 1);
      reach = std::min(reach, tally_.Score() + (*suffix)[block]);
    }
  }
  if (reach <= cutoff_->atMost) throw CandidateAbandoned{};
  if (cutoff_->beaten != nullptr && reach < cutoff_->beaten->load(std::memory_order_relaxed))
    throw CandidateAbandoned{};
}

void CandidateScorer::AddLine(std::int64_t engineIndent, bool copied, unsigned constructs) {
  const std::size_t i = next_++;
  if (i >= source_.kinds.size()) {
    overflow_ = true;
    return;
  }
  // Whether the run can still win is looked at now and then, as a block of
  // lines begins: the bound only falls as lines come.
  constexpr std::size_t kBlockMask = (std::size_t{1} << RunBounds::kBlockShift) - 1;
  if (cutoff_ != nullptr && (i & kBlockMask) == 0 && i > 0) CheckCutoff();
  if ((i & kBlockMask) == 0)
    for (auto& blocks : bounds_) blocks.push_back(0);
  const LineKind kind = source_.kinds[i];
  const std::size_t text = nextText_;
  const std::int64_t width = kind == LineKind::Blank ? 0 : source_.widths.OfText(nextText_++);
  if (!IsCodeLine(kind)) {
    // A comment line waits for its next code line, and so does every line
    // after it until then.
    if (!held_.empty() || kind == LineKind::Comment || kind == LineKind::Directive) {
      // The engine's indentation places only a directive that starts in
      // column 0, and a comment line of a text without code: for the
      // others any value does, and a run of held lines stays one.
      const bool engineCounts =
          (kind == LineKind::Comment && !source_.anyCode) ||
          (kind == LineKind::Directive && (!source_.anyCode || width == 0));
      const std::int64_t engine =
          engineCounts ? engineIndent : held_.empty() ? 0 : held_.back().engine;
      if (!held_.empty()) {
        Held& last = held_.back();
        if (last.line + last.count == i && last.engine == engine && last.copied == copied) {
          ++last.count;
          return;
        }
      }
      held_.push_back({i, text, 1, engine, copied});
    } else {
      Emit(i, kind, width, PlaceOf(i, kind, width, engineIndent), copied);
    }
    return;
  }
  if (keepCode_ && kind == LineKind::Code) kept_.AddCode(engineIndent);
  current_ = constructs;
  // The code line's place needs only the code line before it; the held
  // comment lines then measure from it, and come out before it.
  const std::int64_t place = PlaceOf(i, kind, width, engineIndent);
  lastCodeSame_ = SameOf(i, kind, width, copied);
  lastCodePlace_ = place;
  lastCodeWidth_ = width;
  anyCodeYet_ = true;
  if (!held_.empty()) {
    // The comment lines held are the first run's to keep too.
    if (keep_) kept_.AddComing(engineIndent);
    EmitHeld();
  }
  Emit(i, kind, width, place, copied);
}

RunBounds CandidateScorer::TakeBounds() {
  RunBounds out;
  out.valid = !overflow_ && next_ == source_.kinds.size();
  out.haveReference = tally_.HasReference();
  out.reference = tally_.Reference();
  for (unsigned c = 0; c < kLocalConstructs; ++c) out.blocks[c] = std::move(bounds_[c]);
  return out;
}

std::int64_t CandidateScorer::Finish() {
  // Comment lines after the last code line measure from that line.
  EmitHeld();
  if (overflow_ || next_ != source_.kinds.size()) return kNoScore;
  return tally_.Finish();
}

bool MarginsOfTabs(const LineClassification& source) {
  return source.tabMargins > source.blankMargins;
}

bool LooksUnindented(const LineClassification& source) { return source.unindented; }

namespace {

// The CASE statements open at a line of the seed, for the votes on where
// their labels and ELSE stand.
class CaseVotes {
 public:
  // The next line of the seed, and the one after it (null at the end).
  void Add(const SeedLine& line, const SeedLine* next) {
    // A line left of a CASE, or its END in its column, leaves it.
    while (!open_.empty() && (line.width < open_.back().width ||
                              (line.width == open_.back().width &&
                               line.first.IsWord(LayoutWord::End))))
      open_.pop_back();
    if ((line.first.IsWord(LayoutWord::Else) || line.first.IsWord(LayoutWord::Otherwise)) &&
        !open_.empty() && !open_.back().elseSeen) {
      Open& c = open_.back();
      if (line.width == c.width || line.width == c.width + c.labels) {
        if (c.labels != 0) elses_.Add(line.width == c.width ? 1 : 0);
        c.elseSeen = true;
      }
    }
    // A statement's CASE ... OF; a record's variant part has a tag or its
    // variants start with "label: (".
    if (next != nullptr && line.first.IsWord(LayoutWord::Case) &&
        line.last.IsWord(LayoutWord::Of) && !line.colon && !next->colonBracket) {
      const std::int64_t labels = next->width - line.width;
      labels_.Add(labels == 0 ? 1 : 0);
      open_.push_back({line.width, labels, false});
    }
  }
  // The layout most voted for, or Indent with no vote.
  CaseLayout Layout() const {
    if (!labels_.Empty() && labels_.MostVoted() == 1) return CaseLayout::Align;
    if (!elses_.Empty() && elses_.MostVoted() == 1) return CaseLayout::ElseAlign;
    return CaseLayout::Indent;
  }

 private:
  struct Open {
    std::int64_t width;   // the CASE line's
    std::int64_t labels;  // its first label's offset from it
    bool elseSeen;        // its ELSE has voted
  };
  std::vector<Open> open_;
  Votes labels_;  // 1: labels in the CASE's column
  Votes elses_;   // 1: ELSE in the CASE's column, labels one step in
};

// The seed lines of the code and ASM lines of a source, read one after
// another from the tokens the classification kept, without a list of them:
// line k is made when it is asked for, and the last few stay at hand, so
// that a pass that reads lines k, k + 1 and k + 2 reads each line once.
class KeptSeedLines {
 public:
  KeptSeedLines(const CodeTokenList& tokens, const LineClassification& source,
                const LinePlaces* placed)
      : tokens_(tokens), source_(source), placed_(placed) {
    // Lines beyond the source's code lines have no width to go with them.
    std::size_t code = 0;
    for (LineKind kind : source.kinds) code += kind == LineKind::Code || kind == LineKind::Asm;
    size_ = std::min(code, tokens.size());
  }
  std::size_t size() const { return size_; }
  const SeedLine& operator[](std::size_t k) const {
    Slot& slot = slots_[k % kSlots];
    if (slot.k == k) return slot.line;
    // Back to the first line when asked for one before the last read.
    if (k < nextCode_) {
      nextLine_ = 0;
      nextText_ = 0;
      nextCode_ = 0;
    }
    for (;;) {
      const std::size_t i = nextLine_++;
      const LineKind kind = source_.kinds[i];
      if (kind == LineKind::Blank) continue;
      std::int32_t width = source_.widths.OfText(nextText_++);
      if (kind != LineKind::Code && kind != LineKind::Asm) continue;
      if (nextCode_++ != k) continue;
      if (placed_ != nullptr && placed_->Holds(i) && (*placed_)[i] > 0)
        width = static_cast<std::int32_t>(std::min<std::int64_t>((*placed_)[i] - 1, kWidestSource));
      const CodeLineTokens t = tokens_[k];
      slot.k = k;
      slot.line.width = width;
      slot.line.first = t.first;
      slot.line.last = t.last;
      slot.line.lone = t.lone;
      slot.line.colon = t.colon;
      slot.line.colonBracket = t.colonBracket;
      return slot.line;
    }
  }

 private:
  static constexpr std::size_t kSlots = 4;
  struct Slot {
    std::size_t k = SIZE_MAX;
    SeedLine line;
  };
  const CodeTokenList& tokens_;
  const LineClassification& source_;
  const LinePlaces* placed_;  // the output's places, when the widths are the output's
  std::size_t size_ = 0;
  mutable Slot slots_[kSlots];
  mutable std::size_t nextLine_ = 0;  // the next line to read
  mutable std::size_t nextText_ = 0;  // its number among the lines with text
  mutable std::size_t nextCode_ = 0;  // the number of the next code line among them
};

// The seed from the code and ASM lines of a source, in order: `seq[k]` is
// the k-th of them (a vector, or KeptSeedLines).
template <typename SeedLines>
Style SeedOf(const SeedLines& seq) {
  Votes step, secstep, ctlblock, bodyindent, unitindent, elseif;
  CaseVotes cases;
  for (std::size_t k = 0; k < seq.size(); ++k)
    cases.Add(seq[k], k + 1 < seq.size() ? &seq[k + 1] : nullptr);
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
    // An IF after an ELSE that ends its line: in the ELSE line's column or
    // not. Only a line that starts with the ELSE votes: after "end else" or
    // "x else" the step in may be that line's own, so both places agree.
    const bool elseThenIf = l0.last.IsWord(LayoutWord::Else) && l1.first.IsWord(LayoutWord::If);
    if (elseThenIf && l0.first.IsWord(LayoutWord::Else)) elseif.Add(d == 0 ? 1 : 0);
    if (IsControlWord(l0.first) &&
        (l0.last.IsWord(LayoutWord::Then) || l0.last.IsWord(LayoutWord::Do) ||
         l0.last.IsWord(LayoutWord::Else))) {
      if (elseThenIf) {
        // no vote for the step: the chain's IF may stand in the ELSE's column
      } else if (!l1.first.IsWord(LayoutWord::Begin)) {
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
  if (!elseif.Empty() && elseif.MostVoted() == 1) seed.elseif = ElseIf::Align;
  seed.caseLayout = cases.Layout();
  return seed;
}

}  // namespace

Style SeedStyle(const std::vector<std::string_view>& lines, const LineClassification& source) {
  std::vector<SeedLine> seq;
  for (std::size_t i = 0; i < source.kinds.size() && i < lines.size(); ++i) {
    LineKind kind = source.kinds[i];
    if (kind != LineKind::Code && kind != LineKind::Asm) continue;
    seq.push_back(ReadSeedLine(lines[i], source.widths[i]));
  }
  return SeedOf(seq);
}

Style SeedStyle(const CodeTokenList& codeTokens, const LineClassification& source,
                const LinePlaces* placed) {
  return SeedOf(KeptSeedLines(codeTokens, source, placed));
}


namespace {

// Runs the candidates and returns their scores, in their order. Up to
// `threads` run at once; each has a scorer of its own. Only a candidate that
// scores above `mustBeat` and above every other candidate before it can
// be kept, so a run that can no longer do both is abandoned and scores
// kNoScore: it can reach neither `mustBeat` nor the best score another
// candidate has already made.
//
// With `kept`, what the final output needs of the run of the first
// candidate scoring highest is left in `kept` (`haveKept` says whether it
// was kept: not for a run abandoned). It is little: one indentation for
// each run of comment lines, and for a fragment (which reads its base off
// them) one for each Code line. `widest` gets the widest margin of every
// run that ran to the end, `met` what each such run met.
std::vector<std::int64_t> ScoreAll(const std::vector<Style>& candidates,
                                   const LineClassification& source,
                                   const CandidateRun& runCandidate, unsigned threads,
                                   std::int64_t mustBeat, std::int64_t nonBlank,
                                   ComingCodeIndents* kept, bool& haveKept,
                                   std::vector<std::int64_t>& widest,
                                   std::vector<CandidateScorer::Constructs>& met,
                                   std::vector<RunBounds>& bounds, const Style* held,
                                   const CandidateCutoff* local) {
  std::vector<std::int64_t> scores(candidates.size(), kNoScore);
  widest.assign(candidates.size(), 0);
  met.assign(candidates.size(), CandidateScorer::Constructs{});
  bounds.assign(candidates.size(), RunBounds{});
  const bool keepCode = !source.wholeProgram;
  std::atomic<std::int64_t> bestSoFar{kNoScore};
  CandidateCutoff cutoff;
  cutoff.atMost = mustBeat;
  cutoff.beaten = &bestSoFar;
  cutoff.nonBlank = nonBlank;
  if (local != nullptr) {
    cutoff.reference = local->reference;
    for (unsigned c = 0; c < kLocalConstructs; ++c) cutoff.suffix[c] = local->suffix[c];
  }
  haveKept = false;
  // The local parameter candidate k alone differs in from the style held.
  auto localOf = [&](std::size_t k) {
    if (held == nullptr) return -1;
    Style other = candidates[k];
    other.caseLayout = held->caseLayout;
    if (other == *held && candidates[k].caseLayout != held->caseLayout)
      return static_cast<int>(LocalConstruct::Case);
    other = candidates[k];
    other.elseif = held->elseif;
    if (other == *held && candidates[k].elseif != held->elseif)
      return static_cast<int>(LocalConstruct::Chain);
    return -1;
  };
  // Runs candidate k; true when it ran to the end.
  auto runOne = [&](std::size_t k, CandidateScorer& scorer) {
    try {
      runCandidate(candidates[k], scorer);
    } catch (const CandidateAbandoned&) {
      return false;
    }
    const std::int64_t score = scorer.Finish();
    scores[k] = score;
    widest[k] = scorer.WidestMargin();
    met[k] = scorer.Met();
    bounds[k] = scorer.TakeBounds();
    std::int64_t best = bestSoFar.load();
    while (score > best && !bestSoFar.compare_exchange_weak(best, score)) {
    }
    return true;
  };
  const std::size_t workers = std::min<std::size_t>(std::max(threads, 1u), candidates.size());
  if (workers <= 1) {
    // The first candidate scoring highest is the one a batch keeps.
    std::size_t chosen = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      CandidateScorer scorer(source, &cutoff, localOf(k));
      if (kept != nullptr) scorer.KeepIndentation(keepCode);
      if (!runOne(k, scorer)) continue;
      if (kept != nullptr && (k == 0 || scores[k] > scores[chosen])) {
        haveKept = scorer.TakeIndentation(*kept);
      }
      if (scores[k] > scores[chosen]) chosen = k;
    }
    return scores;
  }
  // What the first of the candidates scoring highest so far kept.
  std::mutex keptLock;
  std::size_t keptFrom = candidates.size();
  auto runAny = [&](std::size_t k) {
    CandidateScorer scorer(source, &cutoff, localOf(k));
    if (kept != nullptr) scorer.KeepIndentation(keepCode);
    if (!runOne(k, scorer) || kept == nullptr) return;
    std::lock_guard<std::mutex> guard(keptLock);
    if (keptFrom == candidates.size() || scores[k] > scores[keptFrom] ||
        (scores[k] == scores[keptFrom] && k < keptFrom)) {
      scorer.TakeIndentation(*kept);
      keptFrom = k;
    }
  };
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto work = [&] {
    for (;;) {
      std::size_t k = next.fetch_add(1);
      if (k >= candidates.size()) return;
      try {
        runAny(k);
      } catch (...) {
        std::lock_guard<std::mutex> guard(failureLock);
        if (!failure) failure = std::current_exception();
        next.store(candidates.size());
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < workers; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      // As many threads as the system gives; with none, this thread runs
      // every candidate itself.
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  work();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  // Kept only when it is the run of the candidate a batch keeps: the first
  // scoring highest.
  std::size_t chosen = 0;
  for (std::size_t k = 1; k < candidates.size(); ++k)
    if (scores[k] > scores[chosen]) chosen = k;
  haveKept = kept != nullptr && keptFrom == chosen;
  return scores;
}

}  // namespace

namespace {

// The search, with the seed read by `seedOf` when the source shows a style.
template <typename ReadSeed>
Derivation Derive(const LineClassification& source, ReadSeed seedOf,
                  const CandidateRun& runCandidate, unsigned threads, bool keepIndentation) {
  Derivation held;
  const bool keep = keepIndentation;
  ComingCodeIndents batchKept;
  std::vector<Style> tried;
  std::int64_t widest = 0;  // the widest margin of the style held's run
  CandidateScorer::Constructs met;  // what the style held's run met
  RunBounds bounds;                 // what the style held's run bounds others to
  // From them, per local construct, the bound from each block on.
  std::vector<std::int64_t> suffix[kLocalConstructs];
  CandidateCutoff local;
  auto takeBounds = [&](RunBounds& from) {
    bounds = std::move(from);
    const bool usable = bounds.valid && bounds.haveReference;
    local.reference = bounds.reference;
    for (unsigned c = 0; c < kLocalConstructs; ++c) {
      suffix[c].clear();
      local.suffix[c] = nullptr;
      if (!usable) continue;
      const std::vector<std::int32_t>& blocks = bounds.blocks[c];
      suffix[c].assign(blocks.size() + 1, 0);
      for (std::size_t b = blocks.size(); b-- > 0;) suffix[c][b] = suffix[c][b + 1] + blocks[b];
      local.suffix[c] = &suffix[c];
    }
  };
  std::int64_t nonBlank = 0;
  for (LineKind kind : source.kinds) nonBlank += kind != LineKind::Blank ? 1 : 0;
  // Runs a batch of candidates; returns the first of those scoring highest,
  // of those that score above `mustBeat`.
  auto runBatch = [&](const std::vector<Style>& batch, std::int64_t mustBeat, Style& best,
                      std::int64_t& bestScore, bool& haveKept, std::int64_t& bestWidest,
                      CandidateScorer::Constructs& bestMet, RunBounds& bestBounds,
                      const Style* heldStyle) {
    std::vector<std::int64_t> widths;
    std::vector<CandidateScorer::Constructs> mets;
    std::vector<RunBounds> runBounds;
    std::vector<std::int64_t> scores =
        ScoreAll(batch, source, runCandidate, threads, mustBeat, nonBlank,
                 keep ? &batchKept : nullptr, haveKept, widths, mets, runBounds, heldStyle,
                 heldStyle != nullptr ? &local : nullptr);
    held.runs += static_cast<int>(batch.size());
    tried.insert(tried.end(), batch.begin(), batch.end());
    for (std::size_t k = 0; k < batch.size(); ++k) {
      if (k == 0 || scores[k] > bestScore) {
        best = batch[k];
        bestScore = scores[k];
        bestWidest = widths[k];
        bestMet = mets[k];
        bestBounds = std::move(runBounds[k]);
      }
    }
    return scores;
  };
  // The margins' tabs change no place, so no run tries them: they are read
  // off the source, and written only by an output with a margin a tab wide.
  auto finish = [&]() {
    if (!held.haveIndentation) held.indentation = ComingCodeIndents();
    held.style.tabs = widest >= 8 && MarginsOfTabs(source);
    return held;
  };

  // The default, and the seed beside it when the source shows a style: the
  // seed replaces the default only by scoring strictly higher.
  std::vector<Style> first = {Style{}};
  const bool unindented = LooksUnindented(source);
  if (!unindented) {
    Style seed = seedOf();
    if (seed != Style{}) first.push_back(seed);
  }
  {
    RunBounds firstBounds;
    runBatch(first, kNoScore, held.style, held.score, held.haveIndentation, widest, met,
             firstBounds, nullptr);
    takeBounds(firstBounds);
  }
  if (held.haveIndentation) std::swap(held.indentation, batchKept);
  if (unindented) return finish();

  for (int round = 0; round < 3; ++round) {
    std::vector<Style> batch;
    // A value left out writes what the style held writes: it counts as
    // tried, as a run of it would.
    std::vector<Style> same;
    ForEachNeighbour(
        held.style, source, met,
        [&](const Style& candidate) {
          if (std::find(tried.begin(), tried.end(), candidate) == tried.end())
            batch.push_back(candidate);
        },
        [&](const Style& candidate) { same.push_back(candidate); });
    tried.insert(tried.end(), same.begin(), same.end());
    if (batch.empty()) break;
    Style best;
    std::int64_t bestScore = kNoScore;
    bool haveKept = false;
    std::int64_t bestWidest = 0;
    CandidateScorer::Constructs bestMet;
    RunBounds bestBounds;
    const Style heldStyle = held.style;
    runBatch(batch, held.score, best, bestScore, haveKept, bestWidest, bestMet, bestBounds,
             &heldStyle);
    if (bestScore <= held.score) break;
    held.style = best;
    held.score = bestScore;
    widest = bestWidest;
    met = bestMet;
    takeBounds(bestBounds);
    held.haveIndentation = haveKept;
    std::swap(held.indentation, batchKept);
  }
  return finish();
}

}  // namespace

Derivation DeriveStyle(const std::vector<std::string_view>& lines,
                       const LineClassification& source, const CandidateRun& runCandidate,
                       unsigned threads, bool keepIndentation) {
  return Derive(source, [&] { return SeedStyle(lines, source); }, runCandidate, threads,
                keepIndentation);
}

Derivation DeriveStyle(const CodeTokenList& codeTokens,
                       const LineClassification& source, const CandidateRun& runCandidate,
                       unsigned threads, bool keepIndentation) {
  return Derive(source, [&] { return SeedStyle(codeTokens, source); }, runCandidate, threads,
                keepIndentation);
}

Derivation DeriveStyle(const std::function<Style()>& seed, const LineClassification& source,
                       const CandidateRun& runCandidate, unsigned threads, bool keepIndentation) {
  return Derive(source, seed, runCandidate, threads, keepIndentation);
}

}  // namespace nivelo
