// Formatting of the X-ray lines. They go into the output file between the
// re-indented lines, with the same line ends; each starts a line, also after
// a copied text that ended without one.
#include "engine/xray_trace.h"

#include "engine/copy_through.h"
#include "engine/run.h"

namespace nivelo {

// The caller passes the matched table row with the word, so the two numbers come from the row and
// no lookup happens here.
void TraceKeyword(Run& run, const KeywordEntry& entry, const char* word) {
  EndCopiedLine(run);
  OutputWriter& out = run.writer;
  AppendOutput(out, "ResW ");
  AppendNumber(out, entry.closeBelow, 4);
  AppendNumber(out, entry.openKind, 4);
  AppendOutput(out, " ");
  // Takes a fixed kKeyLength characters and looks for no terminator, so `word` must point to at
  // least that many, a shorter word being padded.
  AppendOutput(out, word, kKeyLength);
  AppendLineEnd(run);
}

// Both states are plain ints with the new one first; swapped arguments would still compile.
void TraceStateChange(Run& run, int newState, int oldState) {
  EndCopiedLine(run);
  OutputWriter& out = run.writer;
  AppendOutput(out, " New State = ");
  AppendNumber(out, newState, 0);
  AppendOutput(out, " old = ");
  AppendNumber(out, oldState, 0);
  AppendLineEnd(run);
}

void TraceStatementClose(Run& run) {
  EndCopiedLine(run);
  OutputWriter& out = run.writer;
  // The stack is read as it stands at the call, so the closed level must already be off it.
  const IndentLevel& top = run.stack.Top();
  AppendOutput(out, "; ->");
  AppendNumber(out, run.stack.depth, 4);
  AppendNumber(out, top.step, 4);
  AppendNumber(out, top.kind, 4);
  AppendLineEnd(run);
}

void TraceMarkPush(Run& run, std::int64_t column) {
  EndCopiedLine(run);
  OutputWriter& out = run.writer;
  AppendOutput(out, "M+");
  // The count is whatever the caller has left in `run.marks`; nothing is pushed here.
  AppendNumber(out, run.marks.markCount, 3);
  AppendNumber(out, column, 3);
  AppendOutput(out, " ");
  AppendLineEnd(run);
}

void TraceMarkPop(Run& run) {
  EndCopiedLine(run);
  OutputWriter& out = run.writer;
  AppendOutput(out, "M-");
  AppendNumber(out, run.marks.markCount, 3);
  AppendOutput(out, " ");
  AppendLineEnd(run);
}

// Four numbers of 4 columns and one blank make 4 * 4 + 1 = 17 characters. Unlike the trace lines,
// this appends no line end, so the line's text can follow.
void AppendLinePrefix(OutputWriter& out, const IndentStack& stack) {
  const IndentLevel& top = stack.Top();
  AppendNumber(out, stack.indentation, 4);
  AppendNumber(out, stack.depth, 4);
  AppendNumber(out, top.step, 4);
  AppendNumber(out, top.kind, 4);
  AppendOutput(out, " ");
}

}  // namespace nivelo
