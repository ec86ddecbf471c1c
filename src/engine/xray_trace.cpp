// Formatting of the X-ray lines. They go into the output file between the
// re-indented lines, with the same line ends.
#include "engine/xray_trace.h"

#include "driver/run.h"
#include "engine/number_format.h"

namespace nivelo {

void TraceKeyword(Run& run, const KeywordEntry& entry, const char* word) {
  std::string& out = run.writer.block;
  out += "ResW ";
  AppendRightAligned(out, entry.closeBelow, 4);
  AppendRightAligned(out, entry.openKind, 4);
  out += ' ';
  out.append(word, kKeyLength);
  AppendLineEnd(run);
}

void TraceStateChange(Run& run, int newState, int oldState) {
  std::string& out = run.writer.block;
  out += " New State = ";
  AppendRightAligned(out, newState, 0);
  out += " old = ";
  AppendRightAligned(out, oldState, 0);
  AppendLineEnd(run);
}

void TraceStatementClose(Run& run) {
  std::string& out = run.writer.block;
  const IndentLevel& top = run.stack.Top();
  out += "; ->";
  AppendRightAligned(out, run.stack.depth, 4);
  AppendRightAligned(out, top.step, 4);
  AppendRightAligned(out, top.kind, 4);
  AppendLineEnd(run);
}

void TraceMarkPush(Run& run, std::int64_t column) {
  std::string& out = run.writer.block;
  out += "M+";
  AppendRightAligned(out, run.marks.markCount, 3);
  AppendRightAligned(out, column, 3);
  out += ' ';
  AppendLineEnd(run);
}

void TraceMarkPop(Run& run) {
  std::string& out = run.writer.block;
  out += "M-";
  AppendRightAligned(out, run.marks.markCount, 3);
  out += ' ';
  AppendLineEnd(run);
}

void AppendLinePrefix(std::string& out, const IndentStack& stack) {
  const IndentLevel& top = stack.Top();
  AppendRightAligned(out, stack.indentation, 4);
  AppendRightAligned(out, stack.depth, 4);
  AppendRightAligned(out, top.step, 4);
  AppendRightAligned(out, top.kind, 4);
  out += ' ';
}

}  // namespace nivelo
