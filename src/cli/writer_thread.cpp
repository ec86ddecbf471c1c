// The writer thread and the hand-over of blocks to it.
#include "cli/writer_thread.h"

#include <cstring>
#include <system_error>
#include <utility>

namespace nivelo {

// Clearing the queue is what drops the waiting blocks: the writer would otherwise drain it before
// it heeds `ending_`. A write already under way is still waited for by the join.
WriterThreadSink::~WriterThreadSink() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    ending_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

// The count is checked before a write, so the one that crosses `after_` still goes out directly:
// with a limit of 100, two writes of 60 go to `target_` and the third starts the thread. `tried_`
// keeps a failed start from being repeated.
bool WriterThreadSink::WriterRuns() {
  if (thread_.joinable()) return true;
  if (written_ < after_ || tried_) return false;
  tried_ = true;
  try {
    thread_ = std::thread([this] { WriteBlocks(); });
    started_ = true;
  } catch (const std::system_error&) {
    // No thread: the run goes on writing itself.
  }
  return started_;
}

void WriterThreadSink::Write(const char* data, std::size_t size) {
  if (!WriterRuns()) {
    target_.Write(data, size);
    written_ += size;
    return;
  }
  // Bytes that are not a block of the run's own are copied into one.
  OwnedBlock copy;
  copy.bytes.reset(new char[size]);
  copy.capacity = size;
  if (size > 0) std::memcpy(copy.bytes.get(), data, size);
  // Capacity 0 asks for no block in return, so none is allocated.
  HandOver(copy, size, 0);
}

void WriterThreadSink::WriteBlock(OwnedBlock& block, std::size_t size) {
  if (!WriterRuns()) {
    target_.Write(block.bytes.get(), size);
    written_ += size;
    return;
  }
  HandOver(block, size, block.capacity);
}

void WriterThreadSink::HandOver(OwnedBlock& block, std::size_t size, std::size_t capacity) {
  std::unique_lock<std::mutex> guard(lock_);
  // The block being written has left the queue and does not count. A failure also ends the wait,
  // since the writer has then stopped making room.
  changed_.wait(guard, [&] { return failure_ || queue_.size() < kWriterBlocks; });
  ThrowFailure();
  queue_.push_back({std::move(block), size});
  block = OwnedBlock{};
  // Spare blocks that are too small are discarded on the way to one that fits.
  while (!spare_.empty() && block.bytes == nullptr) {
    if (spare_.back().capacity >= capacity) block = std::move(spare_.back());
    spare_.pop_back();
  }
  guard.unlock();
  changed_.notify_all();
  if (block.bytes == nullptr && capacity > 0) {
    block.bytes.reset(new char[capacity]);
    block.capacity = capacity;
  }
}

void WriterThreadSink::Finish() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> guard(lock_);
  ThrowFailure();
}

void WriterThreadSink::ThrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void WriterThreadSink::WriteBlocks() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return ending_ || !queue_.empty(); });
    // The queue is tested rather than `ending_`, so that Finish gets all waiting blocks written
    // first.
    if (queue_.empty()) return;  // ending, and everything written
    Waiting waiting = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked during the write, so that the run can queue more blocks meanwhile.
    guard.unlock();
    bool failed = false;
    try {
      target_.Write(waiting.block.bytes.get(), waiting.size);
    } catch (...) {
      guard.lock();
      failure_ = std::current_exception();
      queue_.clear();
      failed = true;
    }
    // After a failure the handler already holds the lock; taking it twice would be an error.
    if (!failed) guard.lock();
    if (waiting.block.capacity > 0) spare_.push_back(std::move(waiting.block));
    changed_.notify_all();
    if (failed) return;
  }
}

}  // namespace nivelo
