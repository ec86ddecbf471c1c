// Writing output lines and closing statement levels.
#include "driver/output_writer.h"

#include "driver/run.h"
#include "engine/number_format.h"
#include "engine/xray_trace.h"

namespace nivelo {
namespace {

// Appends `count` blanks from the prepared run.
void AppendBlanks(OutputWriter& writer, std::int64_t count) {
  while (count > 0) {
    std::int64_t n = count < static_cast<std::int64_t>(writer.blanks.size())
                         ? count
                         : static_cast<std::int64_t>(writer.blanks.size());
    writer.block.append(writer.blanks.data(), static_cast<std::size_t>(n));
    count -= n;
  }
}

// The indentation columns 1..indentation, with "!" where a mark stands. The
// marks are read in stack order: once an entry is not met at its column, no
// later entry can show on this line.
void AppendIndentation(Run& run) {
  OutputWriter& writer = run.writer;
  const std::int64_t indentation = run.stack.indentation;
  std::int64_t column = 1;
  if (run.settings.marksOn) {
    const auto& marks = run.marks.markColumns;
    for (int k = 1; k <= kMaxMarks; ++k) {
      std::int64_t mark = marks[static_cast<std::size_t>(k)];
      if (mark < column || mark > indentation) break;
      AppendBlanks(writer, mark - column);
      writer.block += '!';
      column = mark + 1;
    }
  }
  AppendBlanks(writer, indentation - column + 1);
}

}  // namespace

void OpenOutputWriter(OutputWriter& writer, ByteSink& sink) {
  writer.sink = &sink;
  writer.block.reserve((1u << 16) + 4096);
  writer.blanks.assign(4096, ' ');
}

void FlushOutput(OutputWriter& writer) {
  if (writer.block.empty()) return;
  writer.sink->Write(writer.block.data(), writer.block.size());
  writer.block.clear();
}

void AppendLineEnd(Run& run) {
  if (run.reader.lfMode)
    run.writer.block += '\n';
  else
    run.writer.block += "\r\n";
}

void WriteOutputLine(Run& run) {
  OutputWriter& writer = run.writer;
  const Settings& settings = run.settings;
  run.cursor.linePending = false;
  if (settings.xrayOn) AppendLinePrefix(writer.block, run.stack);
  if (settings.numbersOn) {
    AppendRightAligned(writer.block, writer.lineNumber, 5);
    writer.block += ": ";
    ++writer.lineNumber;
  }
  const std::int64_t length = run.reader.lineLength;
  if (!settings.noIndentation) {
    writer.block += ' ';
    if (length > 0 || settings.marksOn) AppendIndentation(run);
  }
  if (length > 0) writer.block.append(run.reader.line, 1, static_cast<std::size_t>(length));
  EndOutputLine(run);
  FlushIfFull(writer);
}

void EndOutputLine(Run& run) {
  if (run.reader.formFeedPending)
    run.writer.block += '\f';
  else
    AppendLineEnd(run);
}

void EndStatement(Run& run) {
  while (run.stack.Top().kind == StatementLevel) {
    DropLevel(run.stack);
    if (run.settings.xrayOn) TraceStatementClose(run);
  }
}

}  // namespace nivelo
