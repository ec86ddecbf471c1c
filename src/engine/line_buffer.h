// The LineBuffer: the current source line, laid out so that the scanners need
// no bounds tests. Position 0 is a blank, the text stands at 1..length, a
// sentinel blank at length + 1 and a zero byte at length + 2, where the fast
// loops stop; after them lie at least 16 spare bytes, so that the operations
// that read and write sixteen bytes at a time may run past the line. The
// buffer only grows and is reused for every line; what lies beyond the spare
// bytes of the current line is left over from earlier ones.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "base/byte_scan.h"

namespace nivelo {

/// The storage of the current line, with its sentinel, zero byte and spare bytes.
class LineBuffer {
 public:
  /// Bytes after the zero byte that a sixteen-byte operation within the line may touch.
  static constexpr std::size_t kSpareBytes = 16;

  /// An empty line.
  LineBuffer() : bytes_(3 + kSpareBytes, ' ') { bytes_[2] = '\0'; }

  /// Makes the `length` bytes at `text` the line. With `textHasRoom`, `text`
  /// has kChunkSlack readable bytes after it and is copied in chunks.
  void Assign(const char* text, std::size_t length, bool textHasRoom) {
    if (bytes_.size() < length + 3 + kSpareBytes) bytes_.resize(length + 3 + kSpareBytes);
    char* line = &bytes_[0];
    line[0] = ' ';
    // A copy in chunks may write up to 15 bytes past the text; the sentinel
    // and the zero byte are written after it.
    if (textHasRoom)
      CopyInChunks(line + 1, text, length);
    else
      std::memcpy(line + 1, text, length);
    line[length + 1] = ' ';
    line[length + 2] = '\0';
  }

  /// Position 0 of the line; the text starts at data() + 1.
  char* data() { return &bytes_[0]; }
  const char* data() const { return bytes_.data(); }

 private:
  std::string bytes_;
};

static_assert(LineBuffer::kSpareBytes >= kChunkSlack,
              "the copies in chunks write past the line's text into its spare bytes");

}  // namespace nivelo
