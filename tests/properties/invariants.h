// The invariants every re-indentation must keep, checked against the real
// engine by the fuzz targets, the real-code corpus test and the hostile-input
// tests.
//
// The checker rebuilds, independently of the engine, what the line reader
// must deliver: the source split at its line ends (up to a Ctrl-Z) and at
// form feeds, with leading blanks and tabs (unless INDENT OWN) and trailing
// blanks removed. A UTF-8 byte-order mark at the source's start must be the
// output's first three bytes; the rest is checked as if the source began
// after it. It then walks the output and demands, line for line:
//  - the text of the source line, preceded by nothing but the fields the
//    options ask for (X-ray prefix, line number, margin and indentation,
//    with "!" only under MARK);
//  - with KEYWORDS or VARIABLE, changes of ASCII letter case only, and none
//    inside a string or a comment as the case conversion pass delimits them;
//  - the right line end: a form feed where the source line was cut at one,
//    otherwise the run's CR LF or LF;
//  - after the line that holds an END directly followed by a period, the
//    rest of the source copied byte for byte, from the form feed that ended
//    that line's written part or from the next line on, line ends as they
//    stand;
//  - between the lines only well-formed X-ray trace lines, and only with
//    XRAY on.
// Re-indenting the output once more must then give the same bytes, where
// that holds (see ReindentIsIdempotent).
//
// The checker does not scan the source as the engine does, so it cannot tell
// a real final END from the letters "END." in a comment or string. After
// every such line it accepts either reading: the rest copied byte for byte,
// or the lines going on as re-indented lines. A copied line that was
// changed so that it still reads as a re-indented line of the same text
// (its leading blanks, say) is therefore not caught here; the golden cases
// pin the copy-through exactly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"

namespace nivelo {

/// The six dialects, in the order of the PASCAL choice list.
inline constexpr Dialect kAllDialects[] = {Dialect::Turbo,   Dialect::Pascal86, Dialect::CZam,
                                           Dialect::Zam5100, Dialect::Zam286,   Dialect::ObjFpc};

/// The name of a dialect as the PASCAL option writes it.
const char* DialectName(Dialect dialect);

/// One named combination of options the invariants are checked under.
struct OptionSet {
  std::string name;   ///< Short description, e.g. "INDENT OFF".
  Settings settings;  ///< The settings of the run.
};

/// The option sets every dialect is checked with: the default, MARK, LIST,
/// XRAY, INDENT OFF, INDENT OWN, and KEYWORDS UC with VARIABLE LC.
std::vector<OptionSet> InvariantOptionSets(Dialect dialect);

/// A readable description of settings, for failure messages.
std::string DescribeSettings(const Settings& settings);

/// What checking one output against its source found.
struct OutputCheck {
  std::string error;         ///< Empty when every invariant holds; else the first violation.
  bool copiedThrough = false;  ///< The output holds a copy-through after an END and a period.
  /// How many re-indented lines come before the copy-through, when there is one.
  std::size_t linesBeforeCopy = std::string_view::npos;
  /// An empty line cut at a form feed was written with nothing before its
  /// form feed (INDENT OFF or OWN) right after another form feed. A second
  /// pass reads the two form feeds as one run and loses the empty line.
  bool formFeedsJoin = false;
  /// For each re-indented line (copied lines aside), in order: the number of
  /// indentation columns written after the margin, or -1 for a line without
  /// text or with INDENT OFF or OWN.
  std::vector<long long> columns;
};

/// Checks `output` and `console` (the engine's output file and standard
/// output) against `source` under `settings`.
OutputCheck CheckReindentOutput(std::string_view source, const Settings& settings,
                                std::string_view output, std::string_view console);

/// True when re-indenting an output with the same settings must reproduce it.
/// Not with MARK or LIST, whose "!" bars become text on a second pass, nor
/// with NUMBERS or XRAY, whose prefixes do.
bool ReindentIsIdempotent(const Settings& settings);

/// CheckReindentProperties for every option set of `dialect`, and one more
/// invariant across them: the sets that indent (the default, MARK, LIST,
/// XRAY, KEYWORDS UC with VARIABLE LC) must lay the source out alike, as
/// marks, numbers, traces and letter case never move a line. Returns every
/// problem found, one a line; "" when all holds. With `stable` false the
/// second pass is not compared (a source known to move on it).
std::string CheckAllOptionSets(std::string_view source, Dialect dialect, bool stable = true);

/// Runs the engine over `source` twice, once with the whole input at hand
/// and once with the input arriving in short reads of every size, as from a
/// pipe; both runs must write the same bytes. "" when they do.
std::string CheckShortReadsAgree(std::string_view source, const Settings& settings);

/// Runs the engine over `source`, checks the output, and where it applies
/// re-indents the output and compares (unless `stable` is false). Returns ""
/// when all holds, else a description of the first violation.
std::string CheckReindentProperties(std::string_view source, const Settings& settings,
                                    bool stable = true);

}  // namespace nivelo
