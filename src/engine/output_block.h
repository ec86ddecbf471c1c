// The output block: output collected in one buffer, written through a
// pointer, and handed to the sink when it is full. Every reservation leaves
// room behind what it asks for, so that the copies sixteen bytes at a time
// may write past their end without any caller counting the extra bytes.
#pragma once

#include <cstddef>
#include <memory>

#include "base/byte_scan.h"
#include "base/byte_stream.h"

namespace nivelo {

/// Output not yet handed to the sink.
class OutputBlock {
 public:
  /// Bytes behind every reservation that the writer may overwrite.
  static constexpr std::size_t kSpareBytes = kChunkSlack;

  /// Attaches the block to its sink, empty.
  void Open(ByteSink& sink);

  /// Returns where `size` more bytes go, with kSpareBytes of room after
  /// them; the caller writes them and commits what it wrote. A long line may
  /// grow the block; it never shrinks.
  char* Reserve(std::size_t size) {
    if (block_.capacity - used_ < size + kSpareBytes) MakeRoom(size + kSpareBytes);
    return block_.bytes.get() + used_;
  }

  /// Takes `size` bytes written at the last reservation into the output.
  void Commit(std::size_t size) { used_ += size; }

  /// Hands the collected output to the sink.
  void Flush();

  /// Appends `size` bytes at `data` by handing them to the sink at once,
  /// after what was collected: for a text too long to be worth a copy.
  void WriteThrough(const char* data, std::size_t size) {
    Flush();
    sink_->Write(data, size);
  }

  /// The most bytes that are worth collecting for one piece of a line: a
  /// longer text goes through WriteThrough, so that no line grows the block.
  static constexpr std::size_t kLongText = std::size_t{1} << 16;

 private:
  /// Hands the block to the sink and grows it to hold at least `size` bytes
  /// more.
  void MakeRoom(std::size_t size);

  ByteSink* sink_ = nullptr;          ///< Where the finished blocks go.
  /// Output in [0, used_); not cleared first, so that a small output
  /// touches only the part of it that it fills. The sink may take it and
  /// leave another in its place.
  OwnedBlock block_;
  std::size_t used_ = 0;              ///< Bytes of `block_` in use.
};

}  // namespace nivelo
