// What each dialect writes around its code, beside the words it reserves:
// its comment forms, how its strings end, what opens a directive, and from
// those the bytes a scan of the dialect stops at. A scan reads the table of
// its dialect instead of asking which dialect it is.
#pragma once

#include <array>
#include <cstdint>

#include "base/settings.h"

namespace nivelo {

/// How a string ends.
enum class StringEnd : std::uint8_t {
  AtItsQuote,  ///< At the next quote of its kind, on any later line.
  WithItsLine  ///< At the next quote of its kind, or with its line.
};

/// What a scan does with a byte, outside comments and strings.
enum class SyntaxClass : std::uint8_t {
  Plain,   ///< Passed over: it changes nothing.
  Letter,  ///< A word begins (either case).
  Stop     ///< The scan acts on it; also the zero byte after a line.
};

/// One dialect's syntax around its code.
struct SyntaxTable {
  bool braceComments = false;       ///< "{" ... "}".
  bool parenStarComments = false;   ///< "(*" ... "*)".
  bool angleStarComments = false;   ///< "<*" ... "*>".
  bool dashDashComments = false;    ///< "--" to the end of the line.
  bool slashSlashComments = false;  ///< "//" to the end of the line.
  StringEnd stringEnd = StringEnd::AtItsQuote;  ///< Strings in "'" and in '"'.
  /// A "$" outside comments and strings makes its line a directive line.
  bool dollarDirectives = false;
  /// A comment that begins with "$" ("{$", "(*$") is a directive.
  bool commentDirectives = false;
  /// The class of every byte: the comment and string openers above, the
  /// "$" of a directive, and the bytes of the code's structure that every
  /// dialect acts on (";", "(", ")", "<", ":"), are stops.
  std::array<SyntaxClass, 256> classes{};
};

/// The syntax table of `dialect`.
const SyntaxTable& SyntaxTableOf(Dialect dialect);

}  // namespace nivelo
