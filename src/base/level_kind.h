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
  HeadingLevel = 1,     ///< Free Pascal: a routine heading, or a routine's own section.
  SectionLevel = 2,     ///< A declaration section, a heading, a record.
  ClassLevel = 3,       ///< Free Pascal: the body of a class-like type or a record.
  BlockLevel = 4,       ///< BEGIN, CASE, LOOP, REPEAT; a bracket or comment.
  StatementLevel = 5,   ///< A statement: IF, FOR, WHILE, ELSE; after a ":".
  BodyLevel = 7,        ///< Free Pascal: a routine's offset right of its heading.
  PartLevel = 8,        ///< Free Pascal: a unit part's offset right of its part word.
  BottomLevel = 10,     ///< The bottom entry, which no keyword closes.
};

}  // namespace nivelo
