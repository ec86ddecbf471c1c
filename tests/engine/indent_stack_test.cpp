// The indent stack's arithmetic at its limits: the deepest level, the
// bottom and the anchor.
#include <gtest/gtest.h>

#include "engine/indent_stack.h"

namespace nivelo {
namespace {

TEST(IndentStack, BracketsMeasureFromTheAnchor) {
  IndentStack stack;
  PushIndent(stack, BlockLevel, 8, 8);
  PushIndent(stack, BlockLevel, 12, 12);
  EXPECT_EQ(stack.indentation, 3 + 12);
  EXPECT_EQ(stack.anchorPos, 12);
  PopIndent(stack);
  PopIndent(stack);
  EXPECT_EQ(stack.indentation, 3);
  EXPECT_EQ(stack.anchorPos, 0);
  EXPECT_EQ(stack.depth, 1);
}

TEST(IndentStack, CommentAtPositionOneLeavesANegativeAnchor) {
  IndentStack stack;
  PushIndent(stack, BlockLevel, 2, 1);
  PopIndent(stack);
  EXPECT_EQ(stack.anchorPos, -1);
  PushIndent(stack, BlockLevel, 10, 10);
  EXPECT_EQ(stack.Top().step, 11);
}

TEST(IndentStack, SaturatesAtNinetyAndKeepsTheReplacedSteps) {
  IndentStack stack;
  for (int i = 0; i < 95; ++i) PushLevel(stack, BlockLevel, 2);
  EXPECT_EQ(stack.depth, kMaxDepth);
  EXPECT_EQ(stack.indentation, 3 + 95 * 2);
  for (int i = 0; i < 95; ++i) DropLevel(stack);
  EXPECT_EQ(stack.depth, 0);
  // Entries 90 down to 1 gave back their steps, entry 0 five more times its
  // step 0; the steps of the 6 overwritten levels stay.
  EXPECT_EQ(stack.indentation, 3 + 95 * 2 - 90 * 2);
}

TEST(IndentStack, PopAtTheBottomKeepsDepthZero) {
  IndentStack stack;
  PopIndent(stack);
  EXPECT_EQ(stack.indentation, 1);
  PopIndent(stack);
  EXPECT_EQ(stack.depth, 0);
  EXPECT_EQ(stack.indentation, 1);
  WidenLevel(stack, 2);  // widening entry 0 makes later bottom pops subtract it
  DropLevel(stack);
  EXPECT_EQ(stack.indentation, 1);
  EXPECT_EQ(stack.depth, 0);
}

}  // namespace
}  // namespace nivelo
