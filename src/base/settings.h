// The settings of one run, made once at start-up and read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>

#include "base/style.h"

namespace nivelo {

/// The source dialect; its code is the position in the PASCAL choice list.
enum class Dialect : std::uint8_t {
  Turbo = 1, Pascal86 = 2, CZam = 3, Zam5100 = 4, Zam286 = 5,
  ObjFpc = 6,  ///< Free Pascal and Delphi
};

/// How the case conversion pass treats a class of words.
enum class CaseMode : std::uint8_t { Lc, Uc, Own };

/// The three values of INDENT.
enum class IndentMode : std::uint8_t { On, Off, Own };

/// The house style of a run that fixes none and derives none.
inline constexpr Style kDefaultStyle{};

/// Everything the engine needs to know about the options of a run.
struct Settings {
  Dialect dialect = Dialect::Turbo;       ///< PASCAL
  bool numbersOn = false;                 ///< NUMBERS, or LIST
  bool marksOn = false;                   ///< MARK, or LIST
  IndentMode indent = IndentMode::On;     ///< INDENT
  CaseMode keywordCase = CaseMode::Own;   ///< KEYWORDS
  CaseMode identifierCase = CaseMode::Own;  ///< VARIABLE
  bool xrayOn = false;                    ///< XRAY
  /// The house style of the Free Pascal dialect, when it is fixed (by the
  /// user, or by the engine for one of its own runs); none: it is derived
  /// from the text.
  std::optional<Style> style;
  /// Free Pascal: the columns by which a fragment of a unit or program (a
  /// file included into one) stands right of where the engine alone puts
  /// it, read off each such file; 0 for a whole unit or program.
  std::int64_t fragmentBase = 0;
  /// Free Pascal: the file is such a fragment with declarations alone, no
  /// block anywhere, and is read as an interface part is.
  bool declarationsOnly = false;

  /// True for INDENT OFF and OWN: no line gets the margin of its level.
  bool NoIndentation() const { return indent != IndentMode::On; }
  /// True for INDENT OWN: every line keeps the margin it has.
  bool KeepsOwnIndent() const { return indent == IndentMode::Own; }
  /// The house style that a run lays its lines out with: the fixed one,
  /// else the defaults.
  const Style& StyleInUse() const { return style ? *style : kDefaultStyle; }
};

}  // namespace nivelo
