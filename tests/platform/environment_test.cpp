// The environment strings, the DOS lookup of a variable and the program's
// own path.
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nivelo {
namespace {

// Sets environment variables for one test and removes them afterwards.
class Environment : public ::testing::Test {
 protected:
  void Set(const char* name, const char* value) {
    setenv(name, value, 1);
    names_.push_back(name);
  }
  void TearDown() override {
    for (const char* name : names_) unsetenv(name);
  }

 private:
  std::vector<const char*> names_;
};

TEST_F(Environment, ValueIsFoundByCaseInsensitivePrefix) {
  Set("NIVELO_TEST_HELPDIRX", "first");  // set first, so it comes first
  Set("NIVELO_TEST_HELPDIR", "second");
  Set("nivelo_test_lower", "low");
  Set("NIVELO_TEST_EQUALS", "a=b=c");
  EXPECT_EQ(GetEnvValue("Nivelo_Test_HelpDir"), "first") << "a prefix test, as on DOS";
  EXPECT_EQ(GetEnvValue("NIVELO_TEST_HELPDIR="), "second");
  EXPECT_EQ(GetEnvValue("NIVELO_TEST_LOWER"), "low") << "host names keep their own case";
  EXPECT_EQ(GetEnvValue("nivelo_test_equals"), "a=b=c") << "split at the first =";
  EXPECT_EQ(GetEnvValue("NIVELO_TEST_NOT_THERE"), "");
}

// The number of environment strings.
int EnvCount() {
  return static_cast<int>(EnvironmentStrings().size());
}

// The environment string number `index` (1-based, NAME=value), or empty
// when there is no such string.
std::string EnvString(int index) {
  std::vector<std::string> strings = EnvironmentStrings();
  if (index < 1 || index > static_cast<int>(strings.size())) return {};
  return strings[static_cast<std::size_t>(index - 1)];
}

TEST_F(Environment, StringsAreNumberedFromOne) {
  Set("NIVELO_TEST_COUNT", "1");
  int count = EnvCount();
  ASSERT_GE(count, 1);
  EXPECT_EQ(EnvString(0), "");
  EXPECT_EQ(EnvString(count + 1), "");
  bool seen = false;
  for (int i = 1; i <= count; ++i) seen = seen || EnvString(i) == "NIVELO_TEST_COUNT=1";
  EXPECT_TRUE(seen);
}

TEST(ExecutablePath, IsTheRunningExecutable) {
  std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

}  // namespace
}  // namespace nivelo
