// The writer thread: the bytes arrive in order and whole, whether the run
// writes them itself or hands them over, and a failed write stops the run
// at its next write or at the end.
#include "cli/writer_thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/program_stop.h"

namespace nivelo {
namespace {

// The size of the engine's blocks.
constexpr std::size_t kBlock = 65536;

// Writes of sizes around a block's, each a run of its own letter, so that a
// block lost, doubled or out of order shows: as copies, and as whole blocks
// as the engine writes them, which the run goes on filling once they are
// handed back.
std::string WriteAll(WriterThreadSink& sink) {
  std::string expected;
  const std::size_t sizes[] = {1, 100, kBlock - 1, 1, kBlock, 3 * kBlock, 7};
  OwnedBlock block;
  block.bytes.reset(new char[kBlock]);
  block.capacity = kBlock;
  for (int round = 0; round < 6; ++round) {
    for (std::size_t size : sizes) {
      const char letter = static_cast<char>('a' + expected.size() % 26);
      if (size <= kBlock && round % 2 == 1) {
        std::memset(block.bytes.get(), letter, size);
        sink.WriteBlock(block, size);
        EXPECT_GE(block.capacity, kBlock);
        EXPECT_NE(block.bytes, nullptr);
      } else {
        const std::string text(size, letter);
        sink.Write(text.data(), text.size());
      }
      expected.append(size, letter);
    }
  }
  return expected;
}

TEST(WriterThread, TheBytesArriveInOrderWithOrWithoutTheThread) {
  struct Case {
    const char* what;
    std::size_t after;  // bytes written before the thread starts
    bool threaded;
  };
  const Case cases[] = {
      {"from the first write", 0, true},
      {"after a few writes", 200000, true},
      {"never", std::size_t{1} << 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySink target;
    WriterThreadSink sink(target, c.after);
    const std::string expected = WriteAll(sink);
    sink.Finish();
    EXPECT_EQ(sink.Threaded(), c.threaded);
    EXPECT_EQ(target.bytes.size(), expected.size());
    EXPECT_TRUE(target.bytes == expected);
  }
}

// A target whose writes fail once it holds `limit` bytes.
class FailingTarget : public ByteSink {
 public:
  explicit FailingTarget(std::size_t limit) : limit_(limit) {}
  void Write(const char* data, std::size_t size) override {
    if (bytes.size() + size > limit_) throw ProgramStop{"write failed\n", 29};
    bytes.append(data, size);
  }
  std::string bytes;  ///< What was written.

 private:
  std::size_t limit_;
};

TEST(WriterThread, AFailedWriteIsThrownOnAndNothingAfterItIsWritten) {
  for (std::size_t limit : {std::size_t{0}, kBlock * 5 / 2}) {
    SCOPED_TRACE(limit);
    FailingTarget target(limit);
    WriterThreadSink sink(target, 0);
    std::string stop;
    try {
      WriteAll(sink);
      sink.Finish();
    } catch (const ProgramStop& failure) {
      stop = failure.text;
      EXPECT_EQ(failure.exitCode, 29);
    }
    EXPECT_EQ(stop, "write failed\n");
    EXPECT_LE(target.bytes.size(), limit);
  }
}

TEST(WriterThread, ARunThatStopsLeavesNoThreadBehind) {
  // Blocks still waiting are dropped: the output of a failed run is
  // thrown away.
  MemorySink target;
  std::string expected;
  {
    WriterThreadSink sink(target, 0);
    expected = WriteAll(sink);
    EXPECT_TRUE(sink.Threaded());
  }
  // What was written before the end is the start of the text, in order.
  EXPECT_LE(target.bytes.size(), expected.size());
  EXPECT_TRUE(expected.compare(0, target.bytes.size(), target.bytes) == 0);
}

}  // namespace
}  // namespace nivelo
