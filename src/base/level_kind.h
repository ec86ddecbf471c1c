// The kinds of level on the stack of open constructs. A keyword names the
// kind of level it opens, and closes the innermost level when that level's
// kind is lower than the keyword's threshold, so the order of the values is
// what gives them meaning: sections close first, statements last, the
// bottom never.
#pragma once

#include <cstdint>

namespace nivelo {

/// Level kinds, with the numeric values that the keyword thresholds and the
/// X-ray lines use.
enum LevelKind : std::int16_t {
  NoLevel = 0,          ///< A keyword's `openKind` when it opens nothing.
  SectionLevel = 2,     ///< A declaration section, a heading, a record.
  BlockLevel = 4,       ///< BEGIN, CASE, LOOP, REPEAT; a bracket or comment.
  StatementLevel = 5,   ///< A statement: IF, FOR, WHILE, ELSE; after a ":".
  BottomLevel = 10,     ///< The bottom entry, which no keyword closes.
};

}  // namespace nivelo
