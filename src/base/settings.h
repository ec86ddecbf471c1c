// The settings of one run, made once at start-up and read-only afterwards.
#pragma once

#include <cstdint>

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

/// Everything the engine needs to know about the options of a run.
struct Settings {
  Dialect dialect = Dialect::Turbo;       ///< PASCAL
  bool numbersOn = false;                 ///< NUMBERS, or LIST
  bool marksOn = false;                   ///< MARK, or LIST
  bool keepOwnIndent = false;             ///< INDENT OWN
  bool noIndentation = false;             ///< INDENT OFF or OWN
  CaseMode keywordCase = CaseMode::Own;   ///< KEYWORDS
  CaseMode identifierCase = CaseMode::Own;  ///< VARIABLE
  bool xrayOn = false;                    ///< XRAY
  Style style;                            ///< the house style (Free Pascal dialect)
  bool styleGiven = false;                ///< `style` was set by the user: no derivation
  /// Free Pascal: the columns by which a fragment of a unit or program (a
  /// file included into one) stands right of where the engine alone puts
  /// it, read off each such file; 0 for a whole unit or program.
  std::int64_t fragmentBase = 0;
  /// Free Pascal: the file is such a fragment with declarations alone, no
  /// block anywhere, and is read as an interface part is.
  bool declarationsOnly = false;
};

/// Sets `keepOwnIndent` and `noIndentation` as INDENT ON, OFF or OWN asks.
inline void SetIndentMode(Settings& settings, IndentMode mode) {
  settings.keepOwnIndent = mode == IndentMode::Own;
  settings.noIndentation = mode != IndentMode::On;
}

}  // namespace nivelo
