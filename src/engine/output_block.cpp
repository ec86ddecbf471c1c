// Handing the output block to the sink, and growing it for a long line.
#include "engine/output_block.h"

namespace nivelo {
namespace {

// The block's size; a line that does not fit in what is left of it first
// sends the block to the sink.
constexpr std::size_t kBlockSize = 1 << 16;

}  // namespace

void OutputBlock::Open(ByteSink& sink) {
  sink_ = &sink;
  bytes_.reset(new char[kBlockSize]);
  capacity_ = kBlockSize;
  used_ = 0;
}

void OutputBlock::Flush() {
  if (used_ == 0) return;
  sink_->Write(bytes_.get(), used_);
  used_ = 0;
}

void OutputBlock::MakeRoom(std::size_t size) {
  Flush();
  if (capacity_ < size) {
    bytes_.reset(new char[size]);
    capacity_ = size;
  }
}

}  // namespace nivelo
