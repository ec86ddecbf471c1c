// The output writer: one output line per source line, made of the optional
// X-ray prefix and line number, the margin, the indentation with its guide
// marks, the text and the line end. The output is collected in a large block
// and handed to the sink block by block.
#pragma once

#include <cstdint>
#include <string>

#include "driver/byte_stream.h"

namespace nivelo {

struct Run;

/// The writer's state.
struct OutputWriter {
  ByteSink* sink = nullptr;     ///< Where the finished blocks go.
  std::string block;            ///< Output not yet handed to the sink.
  std::int64_t lineNumber = 1;  ///< The number shown before the next line (NUMBERS).
  std::string blanks;           ///< A prepared run of blanks for the indentation.
};

/// Attaches the writer to its sink.
void OpenOutputWriter(OutputWriter& writer, ByteSink& sink);

/// Hands the collected output to the sink.
void FlushOutput(OutputWriter& writer);

/// Hands the output to the sink once a block is full.
inline void FlushIfFull(OutputWriter& writer) {
  if (writer.block.size() >= (1u << 16)) FlushOutput(writer);
}

/// Writes the current line as one output line and clears `linePending`.
void WriteOutputLine(Run& run);

/// Writes the end of an output line: a form feed where the line was cut at
/// one, otherwise the line end.
void EndOutputLine(Run& run);

/// Appends the run's line end (CR LF, or LF for an LF source).
void AppendLineEnd(Run& run);

/// Closes every statement level on top of the stack (at ";" and at the
/// words that end a statement).
void EndStatement(Run& run);

}  // namespace nivelo
