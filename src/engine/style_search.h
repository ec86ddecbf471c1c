// Deriving a file's house style from its own indentation. Candidate styles
// are run through the engine and each output is scored by how well it agrees
// with the source; a seed read off the source and a short steepest ascent
// keep the number of runs small. The runs themselves are a callback, so the
// search knows nothing of how the engine is driven: a candidate run writes
// no output, it only reports where each line would start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/style.h"
#include "engine/layout_pass.h"

namespace nivelo {

/// The score of an output whose line count differs from the source's.
inline constexpr std::int64_t kNoScore = -1;

/// The agreement of an output with its source, counted as the output's
/// lines come, in order: over the source's non-blank lines, the lines whose
/// change of width from the previous non-blank line is the same in both,
/// plus the lines shifted as far as the first code line (or, when there is
/// none, as far as most lines are).
class AgreementTally {
 public:
  /// Scores an output of `source`, which must outlive the tally.
  explicit AgreementTally(const LineClassification& source) : source_(source) {}
  /// The next output line starts at column `width`.
  void AddLine(std::int64_t width);
  /// The same, for a line of the source that the caller has read already:
  /// the next one, of `kind` and source width `sourceWidth`.
  void AddKnownLine(LineKind kind, std::int64_t sourceWidth, std::int64_t width) {
    ++next_;
    if (kind == LineKind::Blank) return;
    ++nextText_;
    ++nonBlankSeen_;
    if (havePrevious_ && sourceWidth - previousSource_ == width - previousOutput_) ++score_;
    havePrevious_ = true;
    previousSource_ = sourceWidth;
    previousOutput_ = width;
    const std::int64_t shift = width - sourceWidth;
    if (haveReference_) {
      if (shift == reference_) ++score_;
    } else {
      CountEarly(kind, shift);
    }
  }
  /// The score; kNoScore when the line count was not the source's.
  std::int64_t Finish();
  /// The most the score can still come to when `unseen` of the source's
  /// non-blank lines have yet to come: each adds at most a kept change and
  /// a shift, and each line waiting for the first code line at most a shift.
  std::int64_t Reach(std::int64_t unseen) const {
    return score_ + earlyLines_ + 2 * unseen;
  }
  /// How many of the source's non-blank lines have come.
  std::int64_t NonBlankSeen() const { return nonBlankSeen_; }
  /// The score so far, of the lines from the first code line on.
  std::int64_t Score() const { return score_; }
  /// Whether the first code line has come, and its shift.
  bool HasReference() const { return haveReference_; }
  /// The non-blank lines before the first code line, while it has not come.
  std::int64_t EarlyLines() const { return earlyLines_; }
  std::int64_t Reference() const { return reference_; }

 private:
  // Counts a line that comes before the first code line, or is that line.
  void CountEarly(LineKind kind, std::int64_t shift);

  const LineClassification& source_;
  std::size_t next_ = 0;             // the next line
  std::size_t nextText_ = 0;         // its number among the lines with text
  std::int64_t score_ = 0;           // changes kept, and shifts counted so far
  std::int64_t nonBlankSeen_ = 0;    // non-blank source lines counted
  bool havePrevious_ = false;        // a non-blank line was seen
  std::int64_t previousSource_ = 0;  // its source width
  std::int64_t previousOutput_ = 0;  // its output width
  bool haveReference_ = false;       // the first code line was seen
  std::int64_t reference_ = 0;       // its shift
  // The shifts of the lines before it, each value once in the order first
  // seen, with how many lines have it.
  std::vector<std::pair<std::int64_t, std::int64_t>> early_;
  std::unordered_map<std::int64_t, std::size_t> earlyIndex_;  // where each stands in early_
  std::int64_t earlyLines_ = 0;      // the lines before it
  bool overflow_ = false;            // more lines than the source has
};

/// How well an output agrees with its source (AgreementTally over
/// `outputWidths`, the width of every output line).
std::int64_t AgreementScore(const LineClassification& source,
                            const std::vector<std::int64_t>& outputWidths);

/// What a candidate run that can no longer matter throws, from its scorer
/// up through the engine to the search, which then counts it as losing.
struct CandidateAbandoned {};

/// The constructs whose lines only some parameters place: the lines of a
/// CASE statement (the CASE parameter) and of an else-if chain (the else-if
/// parameter). A line is in one when such a construct was open as it was
/// placed.
enum class LocalConstruct : unsigned { Case = 0, Chain = 1 };
inline constexpr unsigned kLocalConstructs = 2;
/// A line in no such construct, and one that may be in any.
inline constexpr unsigned kInNone = 0;
inline constexpr unsigned kInAny = (1u << kLocalConstructs) - 1;

/// The lines of a run that ran to the end, in blocks of kBoundBlock lines,
/// as much as a run of a style that differs from its own in one local
/// parameter alone (see LocalConstruct) can score on each block. Such a run
/// places every code line outside the parameter's constructs where this one
/// does, so a line that is one, after a non-blank line that is one, scores
/// what it scored here, once the first code line's shift is the same; any
/// other line scores 2 at most.
struct RunBounds {
  static constexpr std::size_t kBlockShift = 8;  ///< kBoundBlock = 1 << kBlockShift
  bool valid = false;         ///< The run ran to the end and recorded them.
  bool haveReference = false;  ///< The run had a code line.
  std::int64_t reference = 0;  ///< The shift of its first code line.
  /// Per local construct, the bound of each block.
  std::vector<std::int32_t> blocks[kLocalConstructs];
};

/// When a candidate run stops mattering: once the most it can still score
/// is `atMost` or less, or is below the best score another candidate of
/// its round has reached so far (`beaten`, when given).
struct CandidateCutoff {
  std::int64_t atMost = kNoScore;                   ///< A score it must beat.
  const std::atomic<std::int64_t>* beaten = nullptr;  ///< A score it must reach.
  std::int64_t nonBlank = 0;  ///< The source's non-blank lines.
  /// The style held's first code line shift, when `suffix` is given.
  std::int64_t reference = 0;
  /// Per local construct, when the style held's run gave its bounds: the
  /// most a candidate that differs from the style held in that parameter
  /// alone can score from each block's first line to the end.
  const std::vector<std::int64_t>* suffix[kLocalConstructs] = {nullptr, nullptr};
};

/// Places the lines of one plain run as they come, from the indentation the
/// engine gave each, and scores the output they make. A comment line waits
/// for its next code line, so the lines from it to that line are held, as
/// runs of lines that share what their places need of the engine; a run
/// keeps nothing else of the text. With a cutoff, a run that can no longer
/// win is abandoned: AddLine throws CandidateAbandoned.
class CandidateScorer {
 public:
  /// Scores a run over `source`, which must outlive the scorer.
  /// With `local`, the run is of a style that differs from the style held
  /// in that local parameter alone, and the cutoff's bounds for it apply.
  explicit CandidateScorer(const LineClassification& source,
                           const CandidateCutoff* cutoff = nullptr, int local = -1)
      : source_(source), tally_(source), cutoff_(cutoff), local_(local) {}
  /// The engine wrote the next line with indentation `engineIndent`, or
  /// copied it as it stands (`copied`); `constructs` has a bit for each
  /// local construct (LocalConstruct) the line was placed in.
  void AddLine(std::int64_t engineIndent, bool copied, unsigned constructs = kInAny);
  /// The bounds the run recorded (RunBounds), once it has ended; its
  /// score must have been asked for.
  RunBounds TakeBounds();
  /// The score of the whole run.
  std::int64_t Finish();
  /// The widest margin the run wrote before a line with text.
  std::int64_t WidestMargin() const { return widest_; }
  /// The constructs a run met whose place only the else-if and CASE
  /// parameters change. A run that met none of one kind writes the same
  /// lines as a style that differs from its own in that parameter alone.
  struct Constructs {
    bool reported = false;       ///< The run says what it met; else assume all.
    bool caseStatement = false;  ///< A CASE statement opened.
    bool chainedIf = false;      ///< An IF continued an else-if chain.
  };
  /// The run reports the constructs it meets.
  void ReportConstructs() { met_.reported = true; }
  void MetCaseStatement() { met_.caseStatement = true; }
  void MetChainedIf() { met_.chainedIf = true; }
  /// What the run met, as far as it reported it.
  const Constructs& Met() const { return met_; }
  /// Keeps, from now on, what the first of the final output's two runs
  /// would keep of this run (ComingCodeIndents), with `codeLines` every Code
  /// line's indentation too.
  void KeepIndentation(bool codeLines = false) {
    keep_ = true;
    keepCode_ = codeLines;
    kept_ = ComingCodeIndents(source_);
    if (codeLines) kept_.KeepCodeLines();
  }
  /// Hands over what was kept; false when nothing was.
  bool TakeIndentation(ComingCodeIndents& out) {
    if (!keep_) return false;
    kept_.SetLines(next_);
    out = std::move(kept_);
    kept_ = ComingCodeIndents();
    return true;
  }

 private:
  // Throws CandidateAbandoned when the run can no longer win.
  void CheckCutoff() const;

  // The place of line i, of `kind` and source width `width`, from its
  // engine indentation and the lines placed before it.
  [[gnu::always_inline]] std::int64_t PlaceOf(std::size_t i, LineKind kind, std::int64_t width,
                       std::int64_t engine) const;
  // Passes line i, placed at `place`, to the tally.
  [[gnu::always_inline]] void Emit(std::size_t i, LineKind kind, std::int64_t width,
                                   std::int64_t place, bool copied);
  // The local constructs whose parameter alone, changed, leaves line i
  // (of `kind` and source width `width`) where this run places it: a bit
  // for each (LocalConstruct).
  [[gnu::always_inline]] unsigned SameOf(std::size_t i, LineKind kind, std::int64_t width,
                                         bool copied) const;
  // Places and passes on the lines held.
  void EmitHeld();
  // The line GroupDirective line i is placed from; asked for in line order.
  std::int64_t GroupReference(std::size_t i) const;

  // Lines held until their next code line has come: `count` lines from
  // `line` on (`text` its number among the lines with text), all with the
  // same engine indentation as far as their places go, all copied or none.
  struct Held {
    std::size_t line;
    std::size_t text;
    std::size_t count;
    std::int64_t engine;
    bool copied;
  };
  const LineClassification& source_;
  AgreementTally tally_;
  const CandidateCutoff* cutoff_;   // when to give up, if ever
  std::size_t next_ = 0;            // the next line to come
  std::size_t nextText_ = 0;        // its number among the lines with text
  std::vector<Held> held_;          // lines waiting for the next code line
  std::int64_t lastCodePlace_ = 1;  // the place of the last code line
  std::int64_t lastCodeWidth_ = 0;  // its source width
  bool anyCodeYet_ = false;         // a code line has come
  std::int64_t lastPlace_ = 1;      // the place of the last line passed to the tally
  std::int64_t openerWidth_ = 0;    // the source width of the last line that opened a comment
  std::int64_t bodyStartPlace_ = 1;  // the place of the line the current comment began on
  bool overflow_ = false;           // more lines than the source has
  bool keep_ = false;               // what the final output needs is kept, in kept_
  bool keepCode_ = false;           // every Code line's indentation too
  ComingCodeIndents kept_;
  std::int64_t widest_ = 0;         // the widest margin written before text
  Constructs met_;                  // what the run met that some parameters change
  int local_ = -1;                  // the local parameter the run differs in, if any
  // The bounds recorded (RunBounds), and what they need: per local
  // construct a bit, set when a run of a style that differs from this one
  // in that parameter alone places the line where this run does, for the
  // last non-blank line passed on, the last line passed on, the line the
  // current comment began on and the last code line; and the constructs
  // the current code line was placed in.
  std::vector<std::int32_t> bounds_[kLocalConstructs];
  unsigned previousSame_ = 0;
  unsigned lastPlaceSame_ = 0;
  unsigned bodyStartSame_ = 0;
  unsigned lastCodeSame_ = 0;
  unsigned current_ = kInAny;
  // The group anchors passed that lines to come are placed from, in order:
  // line, last line placed from it, place and source width.
  struct Anchor {
    std::int64_t line, lastUse, place, width;
  };
  std::vector<Anchor> anchors_;
  std::size_t nextAnchor_ = 0;      // the next group anchor to come
  std::size_t anchorsKept_ = 0;     // how many anchors_ held when last thinned
  mutable std::size_t nextGroupLine_ = 0;  // the next GroupDirective line's reference
};

/// True when under a tenth of the source's code lines are indented at all:
/// such a source shows no style of its own.
bool LooksUnindented(const LineClassification& source);

/// True when most of the source's margins of 8 columns or more hold a tab:
/// an output with such margins then writes them with tabs too.
bool MarginsOfTabs(const LineClassification& source);

/// The style that the source's own steps vote for, read off its code lines.
Style SeedStyle(const std::vector<std::string_view>& lines, const LineClassification& source);

/// The same seed from the tokens the classification kept of the code lines.
/// With `placed`, the widths are those of an output whose lines stand at these
/// places (a line at place p > 0 starts in column p - 1; any other keeps its
/// source width).
Style SeedStyle(const CodeTokenList& codeTokens, const LineClassification& source,
                const LinePlaces* placed = nullptr);

/// Runs the engine plainly with the given style over the source, passing
/// every line it writes to the scorer in order.
using CandidateRun = std::function<void(const Style&, CandidateScorer&)>;

/// What a derivation found.
struct Derivation {
  Style style;              ///< The style kept.
  std::int64_t score = 0;   ///< Its agreement score.
  int runs = 0;             ///< How many candidates were run, the default's included.
  /// With `keepIndentation`: what the first of the final output's two runs
  /// would keep (ComingCodeIndents), from the run of the style kept.
  bool haveIndentation = false;
  ComingCodeIndents indentation;  ///< See haveIndentation.
};

/// Derives the style of a source: the default, then the seed, then up to
/// three rounds of steepest ascent over the styles one parameter away. A
/// candidate replaces the style held only when it scores strictly higher.
/// The candidates of one round are run on up to `threads` threads at once;
/// the result does not depend on how many. With `keepIndentation`, what the
/// first run of the final output would keep is kept from the run of the
/// style kept (for the runs of a text a final run records the same).
Derivation DeriveStyle(const std::vector<std::string_view>& lines,
                       const LineClassification& source, const CandidateRun& runCandidate,
                       unsigned threads = 1, bool keepIndentation = false);

/// The same derivation, the seed read from the tokens the classification
/// kept of the code lines instead of from the lines themselves.
Derivation DeriveStyle(const CodeTokenList& codeTokens,
                       const LineClassification& source, const CandidateRun& runCandidate,
                       unsigned threads = 1, bool keepIndentation = false);

/// The same derivation, the seed from `seed`, which is asked for once at
/// most, and only when the source shows a style of its own.
Derivation DeriveStyle(const std::function<Style()>& seed, const LineClassification& source,
                       const CandidateRun& runCandidate, unsigned threads = 1,
                       bool keepIndentation = false);

/// Calls `visit` with each style one parameter away from `held`, in the
/// order the derivation tries them, every parameter taken (the derivation
/// leaves out those that can change nothing in its source).
void ForEachStyleNeighbour(const Style& held, const std::function<void(const Style&)>& visit);

/// The candidate values of each parameter, the default first, in the order
/// the search tries them.
inline constexpr std::int64_t kStepValues[] = {2, 3, 4, 1, 8};
inline constexpr std::int64_t kSecstepValues[] = {2, 3, 4, 8};
inline constexpr CtlBlock kCtlblockValues[] = {CtlBlock::Indent, CtlBlock::Align, CtlBlock::Flat};
inline constexpr std::int64_t kBodyindentValues[] = {0, 2};
inline constexpr std::int64_t kUnitindentValues[] = {0, 2, 4};
inline constexpr ElseIf kElseifValues[] = {ElseIf::Indent, ElseIf::Align};
inline constexpr CaseLayout kCaseValues[] = {CaseLayout::Indent, CaseLayout::Align,
                                             CaseLayout::ElseAlign};

}  // namespace nivelo
