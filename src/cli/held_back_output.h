// Output that is held back until the run has ended well. A filter in an
// editor replaces the buffer with whatever reaches standard output, so a run
// that fails half-way must not have written half a text there. Holding the
// whole text would make the memory grow with the file, so only a first part
// is held: a text longer than that starts to flow once the part is full.
#pragma once

#include <cstddef>
#include <string>

#include "base/byte_stream.h"

namespace nivelo {

/// How much re-indented text a filter holds back before it lets it flow:
/// enough for any source an editor holds.
inline constexpr std::size_t kHeldBackOutput = std::size_t{1} << 20;

/// A sink that keeps what it is given until Release, up to `limit` bytes;
/// past the limit it hands on what it holds and lets the rest through. What
/// is still held when it is destroyed without Release is dropped.
class HeldBackOutput : public ByteSink {
 public:
  /// Holds back up to `limit` bytes for `target`, which must outlive it.
  HeldBackOutput(ByteSink& target, std::size_t limit) : target_(target), limit_(limit) {}
  void Write(const char* data, std::size_t size) override;
  /// The run has ended well: hands on what is held.
  void Release();

 private:
  ByteSink& target_;       ///< Where the text goes in the end.
  std::size_t limit_;      ///< The most that is held.
  std::string held_;       ///< What has not been handed on yet.
  bool flowing_ = false;   ///< The limit was passed: everything goes straight on.
};

}  // namespace nivelo
