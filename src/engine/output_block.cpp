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
  block_.bytes.reset(new char[kBlockSize]);
  block_.capacity = kBlockSize;
  used_ = 0;
}

void OutputBlock::Flush() {
  if (used_ == 0) return;
  sink_->WriteBlock(block_, used_);
  used_ = 0;
}

void OutputBlock::MakeRoom(std::size_t size) {
  Flush();
  if (block_.capacity < size) {
    block_.bytes.reset(new char[size]);
    block_.capacity = size;
  }
}

}  // namespace nivelo
