// The library links and the memory entry runs.
#include <gtest/gtest.h>

#include "engine/reindent.h"

TEST(Smoke, EmptyInputGivesEmptyOutput) {
  nivelo::ReindentResult result = nivelo::ReindentMemory("", nivelo::Settings{});
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.console, "");
}
