// The LineBuffer's layout after lines of every length, longer and shorter
// than the one before: the blank before the text, the sentinel blank and the
// zero byte after it, and the spare bytes that the sixteen-byte operations
// may touch (the sanitizer build checks that they exist).
#include <gtest/gtest.h>

#include <string>

#include "engine/line_buffer.h"

namespace nivelo {
namespace {

TEST(LineBuffer, KeepsItsLayoutAsLinesGrowAndShrink) {
  LineBuffer line;
  EXPECT_EQ(std::string(line.data(), 3), std::string("  \0", 3));
  for (std::size_t length : {0u, 300u, 5u, 17u, 16u, 1u, 0u, 4000u, 2u}) {
    for (bool textHasRoom : {false, true}) {
      // The text stands in a buffer with room after it, as the input block has.
      std::string text(length + kChunkSlack, '#');
      for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
      line.Assign(text.data(), length, textHasRoom);
      const char* p = line.data();
      EXPECT_EQ(p[0], ' ');
      EXPECT_EQ(std::string(p + 1, length), text.substr(0, length));
      EXPECT_EQ(p[length + 1], ' ') << length;
      EXPECT_EQ(p[length + 2], '\0') << length;
      char spare[LineBuffer::kSpareBytes];
      std::memcpy(spare, p + length + 3, sizeof spare);  // must exist
      ConvertCase16(line.data() + length + 1, 0, false);  // as at the end of a word
    }
  }
}

}  // namespace
}  // namespace nivelo
