// Where the program's own text goes: its banner, questions and messages.
#pragma once

#include <cstddef>

#include "base/byte_stream.h"

namespace nivelo {

/// Standard output, or standard error once standard output carries the
/// re-indented text or a report.
class ConsoleChannel : public ByteSink {
 public:
  /// Writes on `standardOutput` until told to use `standardError`.
  ConsoleChannel(ByteSink& standardOutput, ByteSink& standardError)
      : standardOutput_(standardOutput), standardError_(standardError) {}
  /// Writes the block on the channel in use.
  void Write(const char* data, std::size_t size) override {
    (onStandardError_ ? standardError_ : standardOutput_).Write(data, size);
  }
  /// From now on writes on standard error.
  void UseStandardError() { onStandardError_ = true; }
  /// True when the text goes to standard error.
  bool OnStandardError() const { return onStandardError_; }

 private:
  ByteSink& standardOutput_;      ///< The usual channel.
  ByteSink& standardError_;       ///< The channel beside re-indented text.
  bool onStandardError_ = false;  ///< Standard error is in use.
};

}  // namespace nivelo
