// The process's standard output and standard input. Standard output carries
// the program's own text (banner, messages, question, listing); standard
// input gives the one-character answer to the overwrite question.
#pragma once

#include <string_view>

#include "driver/byte_stream.h"

namespace nivelo {

/// Standard output as a sink, written at once (nothing is held back, so the
/// question is on the screen before its answer is read). A failed write
/// stops the run with the write-failure number; a closed pipe counts as a
/// failed write rather than ending the process, so that the run can still
/// clean up.
class StandardOutput : public ByteSink {
 public:
  /// Makes a closed pipe show as a failed write.
  StandardOutput();
  /// Writes the whole block at once.
  void Write(const char* data, std::size_t size) override;
};

/// Writes `text` on standard output; false when that failed.
bool WriteStandardOutput(std::string_view text);

/// Reads exactly one byte from standard input: the byte (0 to 255), or -1 at
/// the end of the input or when there is none to read.
int ReadStandardInputByte();

}  // namespace nivelo
