// The stack of open constructs and the running indentation. Every open
// section, block, statement, bracket or comment is one level that remembers
// how many columns it added, so closing it gives them back.
#pragma once

#include <array>
#include <cstdint>

#include "base/level_kind.h"

namespace nivelo {

/// The deepest level; a push at this depth overwrites the innermost entry.
constexpr int kMaxDepth = 90;

/// One open construct.
struct IndentLevel {
  LevelKind kind;     ///< What kind of construct it is.
  std::int64_t step;  ///< The columns this level added to `indentation`.
  // Used by the Free Pascal dialect only; every push clears them.
  std::int64_t endOut = 0;    ///< How far left of the level the END that closes it is written.
  bool headingWord = false;   ///< Opened by a routine heading word.
  bool routineBlock = false;  ///< A routine's own BEGIN or ASM block.
  bool ifBranch = false;      ///< The statement after an IF's THEN, its ELSE not yet met.
  /// An ELSE that ended its line opened it: an IF that starts the next line
  /// stands at `chainIndentation`, the indentation of the ELSE's line.
  bool elseEnded = false;
  bool chained = false;  ///< An IF that continued an else-if chain took it over.
  std::int64_t chainIndentation = 0;  ///< See elseEnded.
  bool caseBlock = false;   ///< The labels of a CASE statement.
  bool elseParts = false;   ///< The labels of a CASE statement or the handlers of an EXCEPT.
  bool elsePart = false;    ///< What follows the ELSE of a CASE or an EXCEPT, to its END.
  bool freshPart = false;   ///< An ELSE part before its first ";": a BEGIN there follows the ELSE.
  bool labelLevel = false;  ///< The statement after a label's ":".
  /// A heading's: the source width of the line it began on, and that line.
  std::int32_t sourceWidth = 0;
  std::int64_t line = 0;
};

/// The open constructs, with the indentation and the line's anchor.
struct IndentStack {
  std::array<IndentLevel, kMaxDepth + 1> entries{};  ///< Entry 0 is the bottom.
  int depth = 1;                                     ///< Index of the innermost level.
  std::int64_t indentation = 3;  ///< Columns written before the next line.
  std::int64_t anchorPos = 0;    ///< Line position of the last column-based push on this line.
  bool overflowed = false;  ///< A level was pushed at the deepest one, in its place.

  IndentStack() {
    entries[0] = {BottomLevel, 0};
    entries[1] = {SectionLevel, 2};
  }
  /// The innermost level.
  const IndentLevel& Top() const { return entries[depth]; }
};

/// Opens a level measured from the line: brackets, comments, colons.
void PushIndent(IndentStack& stack, LevelKind kind, std::int64_t column, std::int64_t scanPos);

/// Closes the innermost level and gives `anchorPos` back.
void PopIndent(IndentStack& stack);

/// Opens a level with a fixed step (keywords).
void PushLevel(IndentStack& stack, LevelKind kind, std::int64_t step);

/// Closes the innermost level, `anchorPos` unchanged (keywords).
void DropLevel(IndentStack& stack);

/// Adds columns to the innermost level without opening a new one.
void WidenLevel(IndentStack& stack, std::int64_t amount);

}  // namespace nivelo
