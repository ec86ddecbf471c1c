// The held-back output of a filter: nothing reaches the target before the
// run has ended well, unless the text outgrows what may be held; then it
// flows in order, and nothing is written twice.
#include "cli/held_back_output.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace nivelo {
namespace {

// A target that records each write.
struct RecordingSink : ByteSink {
  void Write(const char* data, std::size_t size) override { writes.emplace_back(data, size); }
  std::string All() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }
  std::vector<std::string> writes;
};

TEST(HeldBackOutput, HoldsUpToItsLimitAndThenFlows) {
  struct Case {
    const char* name;
    std::size_t limit;
    std::vector<std::string> blocks;
    bool released;
    std::string seenBeforeRelease;  // what the target has after the writes
    std::string seenAtTheEnd;       // and after Release (or the end without it)
  };
  const Case cases[] = {
      {"under the limit, released", 10, {"abc", "def"}, true, "", "abcdef"},
      {"under the limit, a failed run", 10, {"abc", "def"}, false, "", ""},
      {"exactly the limit is still held", 6, {"abc", "def"}, true, "", "abcdef"},
      {"past the limit it flows in order", 5, {"abc", "def", "gh"}, true, "abcdefgh", "abcdefgh"},
      {"a failed run after the flow began", 5, {"abc", "def", "gh"}, false, "abcdefgh", "abcdefgh"},
      {"one block over the limit", 2, {"abcdef"}, false, "abcdef", "abcdef"},
      {"nothing at all", 4, {}, true, "", ""},
  };
  for (const Case& c : cases) {
    RecordingSink target;
    {
      HeldBackOutput held(target, c.limit);
      for (const std::string& block : c.blocks) held.Write(block.data(), block.size());
      EXPECT_EQ(target.All(), c.seenBeforeRelease) << c.name;
      if (c.released) held.Release();
    }
    EXPECT_EQ(target.All(), c.seenAtTheEnd) << c.name;
  }
}

// A target that fails its first write.
struct FailingOnceSink : ByteSink {
  void Write(const char* data, std::size_t size) override {
    if (!failed) {
      failed = true;
      throw std::runtime_error("write failed");
    }
    written.append(data, size);
  }
  bool failed = false;
  std::string written;
};

TEST(HeldBackOutput, AFailedWriteIsNotRepeated) {
  FailingOnceSink target;
  HeldBackOutput held(target, 100);
  held.Write("text", 4);
  EXPECT_THROW(held.Release(), std::runtime_error);
  held.Release();
  EXPECT_EQ(target.written, "");
}

}  // namespace
}  // namespace nivelo
