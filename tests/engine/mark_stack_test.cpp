// The mark stack at its limits: saturation and popping past the bottom.
#include <gtest/gtest.h>

#include "engine/mark_stack.h"

namespace nivelo {
namespace {

TEST(MarkStack, SaturatesAt240AndPopsToZero) {
  MarkStack marks;
  for (int i = 1; i <= 241; ++i) PushMark(marks, i);
  EXPECT_EQ(marks.markCount, kMaxMarks);
  EXPECT_EQ(marks.markColumns[kMaxMarks], 241);
  EXPECT_EQ(marks.markColumns[kMaxMarks - 1], 239);
  for (int i = 0; i < 250; ++i) PopMark(marks);
  EXPECT_EQ(marks.markCount, 0);
  for (std::int64_t column : marks.markColumns) EXPECT_EQ(column, 0);
}

}  // namespace
}  // namespace nivelo
