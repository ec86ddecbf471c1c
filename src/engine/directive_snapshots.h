// The engine state saved at a conditional directive of the Free Pascal
// dialect. Each branch of {$IFDEF} ... {$ELSE} ... {$ENDIF} starts from the
// state the scan had at the {$IFDEF}, so that two branches which each open a
// heading or a block do not both stay open.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/indent_stack.h"
#include "engine/keyword_machine.h"
#include "engine/mark_stack.h"

namespace nivelo {

struct Run;

/// What a directive saves and restores.
struct EngineSnapshot {
  IndentStack stack;  ///< Entries 0 to depth, depth and indentation; anchorPos is not restored.
  ScanState scanState = DeclarationPart;  ///< The part of the program the scan was in.
  std::int64_t recordCount = 0;           ///< RECORD levels not yet closed.
  bool inWithHeader = false;              ///< Between WITH and DO.
  bool inAsm = false;                     ///< Inside an ASM block.
  MarkStack marks;                        ///< The guide marks (MARK).
  /// {$IF...}s that open right after this conditional's {$ELSE}, on its
  /// line: each only goes on with it, as an {$ELSEIF} would, and takes one
  /// {$ENDIF} of the group's.
  std::int64_t chained = 0;
};

/// The snapshots of the open conditional directives.
struct DirectiveSnapshots {
  /// The most snapshots held; deeper conditionals are only counted.
  static constexpr std::size_t kMaxHeld = 16;
  std::vector<EngineSnapshot> held;  ///< Innermost last.
  std::int64_t overflow = 0;         ///< Conditionals opened while the stack was full.
  std::int64_t branchLine = -1;  ///< The line of the last {$ELSE} or {$ELSEIF} acted on.
  std::int64_t branchEnd = 0;    ///< The position of its closer on that line.
};

/// {$IF}, {$IFDEF}, {$IFNDEF}, {$IFOPT}: saves the state; `chained` when it
/// follows an {$ELSE} at once on the ELSE's line (see EngineSnapshot).
void OpenConditional(Run& run, bool chained = false);

/// {$ELSE}, {$ELSEIF}: the branch starts again from the saved state.
void NextConditionalBranch(Run& run);

/// {$ENDIF}, {$IFEND}: drops the saved state and keeps the current one.
void CloseConditional(Run& run);

}  // namespace nivelo
