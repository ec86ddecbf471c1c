// The X-ray trace: lines in the output file that show the engine's decisions,
// and the prefix of every re-indented line.
#pragma once

#include "keywords/keyword_table.h"

namespace nivelo {

struct Run;
struct IndentStack;
struct OutputWriter;

/// "ResW ", closeBelow and openKind in 4 columns, a blank and the word.
void TraceKeyword(Run& run, const KeywordEntry& entry, const char* word);

/// " New State = " with the new and the previous scan state.
void TraceStateChange(Run& run, int newState, int oldState);

/// "; ->" with the depth, step and kind of the now innermost level.
void TraceStatementClose(Run& run);

/// "M+" with the mark count and the column.
void TraceMarkPush(Run& run, std::int64_t column);

/// "M-" with the mark count.
void TraceMarkPop(Run& run);

/// Appends the 17-character prefix: indentation, depth, step and kind.
void AppendLinePrefix(OutputWriter& out, const IndentStack& stack);

}  // namespace nivelo
