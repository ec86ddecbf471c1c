// Deriving a file's house style from its own indentation. Candidate styles
// are run through the engine and each output is scored by how well it agrees
// with the source; a seed read off the source and a short steepest ascent
// keep the number of runs small. The runs themselves are a callback, so the
// search knows nothing of how the engine is driven: a candidate run writes
// no output, it only reports where each line would start.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/style.h"
#include "engine/layout_pass.h"

namespace nivelo {

/// The score of an output whose line count differs from the source's.
inline constexpr std::int64_t kNoScore = -1;

/// How well an output agrees with its source: over the source's non-blank
/// lines, the lines whose change of width from the previous non-blank line
/// is the same in both, plus the lines shifted as far as the first code
/// line (or, with no code line, as the most frequent shift). `outputWidths`
/// holds the width of every output line; a different line count gives
/// kNoScore.
std::int64_t AgreementScore(const LineClassification& source,
                            const std::vector<std::int64_t>& outputWidths);

/// True when under a tenth of the source's code lines are indented at all:
/// such a source shows no style of its own.
bool LooksUnindented(const LineClassification& source);

/// The style that the source's own steps vote for, read off its code lines.
Style SeedStyle(const std::vector<std::string_view>& lines, const LineClassification& source);

/// The width of every output line of a plain run with the given style.
using CandidateRun = std::function<std::vector<std::int64_t>(const Style&)>;

/// What a derivation found.
struct Derivation {
  Style style;              ///< The style kept.
  std::int64_t score = 0;   ///< Its agreement score.
  int runs = 0;             ///< How many candidates were run, the default's included.
};

/// Derives the style of a source: the default, then the seed, then up to
/// three rounds of steepest ascent over the styles one parameter away. A
/// candidate replaces the style held only when it scores strictly higher.
Derivation DeriveStyle(const std::vector<std::string_view>& lines,
                       const LineClassification& source, const CandidateRun& runCandidate);

/// The candidate values of each parameter, the default first, in the order
/// the search tries them.
inline constexpr std::int64_t kStepValues[] = {2, 3, 4, 1};
inline constexpr std::int64_t kSecstepValues[] = {2, 3, 4, 8};
inline constexpr CtlBlock kCtlblockValues[] = {CtlBlock::Indent, CtlBlock::Align, CtlBlock::Flat};
inline constexpr std::int64_t kBodyindentValues[] = {0, 2};
inline constexpr std::int64_t kUnitindentValues[] = {0, 2, 4};

}  // namespace nivelo
