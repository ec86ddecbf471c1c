// Output handed to a thread of its own once a run has written enough for it
// to pay: the engine goes on making the next block while the last one is
// written. A short run writes on its own thread and starts none.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "base/byte_stream.h"

namespace nivelo {

/// How much output a run writes itself before it hands the rest to a writer
/// thread: a shorter run would spend more on starting the thread than it
/// could save.
inline constexpr std::size_t kWriterThreadAfter = std::size_t{4} << 20;

/// Blocks that wait for the writer at most; a run that gets ahead of it by
/// more waits for it.
inline constexpr std::size_t kWriterBlocks = 3;

/// A sink that passes everything on to `target` in order: itself at first,
/// then, past `after` bytes, through a thread of its own (when the system
/// starts one), which takes whole blocks from the run rather than copies. A
/// failed write is thrown on at the next write or at Finish.
class WriterThreadSink : public ByteSink {
 public:
  /// Writes to `target`, which must outlive it.
  explicit WriterThreadSink(ByteSink& target, std::size_t after = kWriterThreadAfter)
      : target_(target), after_(after) {}
  /// Stops the thread; what it has not written yet is dropped.
  ~WriterThreadSink() override;
  WriterThreadSink(const WriterThreadSink&) = delete;
  WriterThreadSink& operator=(const WriterThreadSink&) = delete;
  void Write(const char* data, std::size_t size) override;
  void WriteBlock(OwnedBlock& block, std::size_t size) override;
  /// Waits until everything is written and throws on a failed write.
  void Finish();
  /// True when a writer thread was started.
  bool Threaded() const { return started_; }

 private:
  /// A block waiting for the writer.
  struct Waiting {
    OwnedBlock block;      ///< Its bytes.
    std::size_t size = 0;  ///< How many of them are output.
  };
  /// True when the writer runs, starting it once enough has been written.
  bool WriterRuns();
  /// Hands `block` to the writer, waiting for room; leaves a spare block of
  /// at least `capacity` bytes in its place.
  void HandOver(OwnedBlock& block, std::size_t size, std::size_t capacity);
  /// The writer thread: writes the blocks as they come, in order.
  void WriteBlocks();
  /// Throws on the writer's failure, if any; the lock is held.
  void ThrowFailure();

  ByteSink& target_;          ///< Where the bytes go.
  std::size_t after_;         ///< Bytes written here before the thread starts.
  std::size_t written_ = 0;   ///< Bytes written here so far.
  bool tried_ = false;        ///< The thread was asked for (started or not).
  bool started_ = false;      ///< The thread was started.
  std::thread thread_;        ///< The writer, once started.
  std::mutex lock_;           ///< Guards everything below.
  std::condition_variable changed_;  ///< A block came, one was written, or the end.
  std::deque<Waiting> queue_;        ///< Blocks waiting for the writer, in order.
  std::vector<OwnedBlock> spare_;    ///< Written blocks, kept for reuse.
  bool ending_ = false;       ///< No more blocks will come.
  std::exception_ptr failure_;  ///< What a failed write threw.
};

}  // namespace nivelo
