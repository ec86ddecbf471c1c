// The output writer: one output line per source line, made of the optional
// X-ray prefix and line number, the margin, the indentation with its guide
// marks, the text and the line end. The margin blank and the indentation
// columns together are written up to column 255 at most, however deep the
// engine's indentation is. The output is collected in one block
// that is written through a pointer and handed to the sink when it is full.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/byte_stream.h"
#include "engine/output_block.h"

namespace nivelo {

struct Run;

/// The most columns written before a line's text: the margin blank and the
/// indentation columns together, the width of a DOS line. Deeper levels keep
/// their value in the engine (the trace shows it), but their columns beyond
/// this one are not written, marks included; the text then starts right
/// after column 255. Without it an unclosed level would widen every later
/// line, and the output would grow with the square of the input.
constexpr std::int64_t kMaxMargin = 255;

/// The writer's state.
struct OutputWriter {
  OutputBlock block;            ///< Output not yet handed to the sink.
  std::int64_t lineNumber = 1;  ///< The number shown before the next line (NUMBERS).
  std::string blanks;           ///< A prepared run of blanks for the indentation.
  /// The decimal digits of `digitsOf` ending at position 16, blanks before
  /// them and room after, kept up to date by counting in text, so that
  /// numbering a line needs no division.
  char numberText[32] = {};
  int numberLength = 0;         ///< How many digits end at position 16.
  std::int64_t digitsOf = -1;   ///< The number `numberText` shows; -1: none yet.
  /// The text copied after the final END did not end with a line end.
  bool copyLeftOpen = false;
  /// Whether the lines are written plainly: margin, indentation, text and
  /// line end, nothing before or between them (no X-ray prefix, number,
  /// marks, held lines, and INDENT ON); 0 until the first line tells.
  std::int8_t plainLines = 0;
};

/// Attaches the writer to its sink.
void OpenOutputWriter(OutputWriter& writer, ByteSink& sink);

/// Hands the collected output to the sink.
void FlushOutput(OutputWriter& writer);

/// Appends bytes to the output.
inline void AppendOutput(OutputWriter& writer, const char* data, std::size_t size) {
  char* out = writer.block.Reserve(size);
  if (size > 0) std::memcpy(out, data, size);
  writer.block.Commit(size);
}

/// Appends a text to the output.
inline void AppendOutput(OutputWriter& writer, std::string_view text) {
  AppendOutput(writer, text.data(), text.size());
}

/// Appends `value` in decimal, padded with leading blanks to `width`.
void AppendNumber(OutputWriter& writer, std::int64_t value, int width);

/// Writes the current line as one output line and clears `linePending`.
void WriteOutputLine(Run& run);

/// WriteOutputLine for a line written plainly (see plainLines), not left
/// alone: the margin blank and the indentation columns are one run of
/// blanks.
void WritePlainLine(Run& run);

/// Appends the run's line end (CR LF, or LF for an LF source).
void AppendLineEnd(Run& run);

}  // namespace nivelo
