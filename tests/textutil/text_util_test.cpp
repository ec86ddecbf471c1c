// The case tables, the collating order, the file test and the environment.
#include "textutil/text_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::ScratchDir;

TEST(TextTables, BuiltInUpperCaseMapsLettersAndTheNationalCodesOnly) {
  // code -> upper-case form, for every code that changes.
  std::vector<std::pair<int, int>> changed = {
      {0x81, 0x9A}, {0x82, 0x45}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
      {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
      {0x97, 0x55}, {0x98, 0x59}, {0x9B, 0x9D}, {0x9F, 0x9E}, {0xA6, 0xA7}, {0xA9, 0xAA}};
  for (int c = 'a'; c <= 'z'; ++c) changed.emplace_back(c, c - 32);
  std::vector<int> expected(256);
  for (int c = 0; c < 256; ++c) expected[c] = c;
  for (auto [from, to] : changed) expected[from] = to;
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(UpperCaseChar(static_cast<unsigned char>(c)), expected[c]) << "code " << c;
  }
}

TEST(TextTables, BuiltInLowerCaseIsTheDerivedInverse) {
  std::vector<int> expected(256);
  for (int c = 0; c < 256; ++c) expected[c] = c;
  for (int c = 'A'; c <= 'Z'; ++c) expected[c] = c + 32;
  for (auto [from, to] : std::vector<std::pair<int, int>>{{0x80, 0x87},
                                                          {0x8E, 0x84},
                                                          {0x8F, 0x86},
                                                          {0x92, 0x91},
                                                          {0x99, 0x94},
                                                          {0x9A, 0x81},
                                                          {0x9D, 0x9B},
                                                          {0x9E, 0x9F},
                                                          {0xA7, 0xA6},
                                                          {0xAA, 0xA9}}) {
    expected[from] = to;
  }
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(LowerCaseChar(static_cast<unsigned char>(c)), expected[c]) << "code " << c;
  }
}

TEST(TextTables, TextConversionKeepsLengthAndControlCodes) {
  std::string text("a\x01\tb\0z\x84\xff", 8);
  EXPECT_EQ(UpperCaseText(text), std::string("A\x01\tB\0Z\x8e\xff", 8));
  EXPECT_EQ(LowerCaseText("AbC\x8e"), "abc\x84");
  EXPECT_EQ(UpperCaseText(""), "");
}

// A country whose map differs from the built-in one: 0xE0 and 0xE8 both
// upper-case to 0xC0, 0xE9 to "E", and nothing else above 127 changes.
unsigned char TestCaseMap(unsigned char c) {
  switch (c) {
    case 0xE0:
    case 0xE8:
      return 0xC0;
    case 0xE9:
      return 'E';
    default:
      return c;
  }
}

// A map that sends a code below 32's partner to a control code, to show that
// only entries 32 and up are rebuilt.
unsigned char MapToControl(unsigned char c) {
  return c == 0xF0 ? 0x05 : c;
}

TEST(TextTables, DerivationRuleUsesTheCaseMapAndKeepsTheLowestLowerCase) {
  const TextTables tables = InitTextUtilities(TestCaseMap);
  EXPECT_EQ(tables.upper[0xE0], 0xC0);
  EXPECT_EQ(tables.upper[0xE8], 0xC0);
  EXPECT_EQ(tables.upper[0xE9], 'E');
  EXPECT_EQ(tables.upper['q'], 'Q');
  // The built-in national mappings are gone with this country.
  EXPECT_EQ(tables.upper[0x81], 0x81);
  EXPECT_EQ(tables.upper[0x84], 0x84);
  EXPECT_EQ(tables.lower[0x8E], 0x8E);
  // Of 0xE0 and 0xE8 the lower one becomes the lower-case form of 0xC0, and
  // "E" keeps "e" although 0xE9 upper-cases to it too.
  EXPECT_EQ(tables.lower[0xC0], 0xE0);
  EXPECT_EQ(tables.lower['E'], 'e');
  EXPECT_EQ(tables.lower['Z'], 'z');
  EXPECT_EQ(tables.lower[0xE9], 0xE9);
  // The country brings no collating order here.
  EXPECT_EQ(tables.collate, kTextTables.collate);
}

TEST(TextTables, DerivationLeavesCodesBelow32Alone) {
  const TextTables tables = InitTextUtilities(MapToControl);
  EXPECT_EQ(tables.upper[0xF0], 0x05);
  for (int c = 0; c < 32; ++c) EXPECT_EQ(tables.upper[c], c) << "code " << c;
}

TEST(TextTables, WithoutACaseMapTheBuiltInTablesHold) {
  const TextTables tables = InitTextUtilities();
  EXPECT_EQ(tables.upper, kTextTables.upper);
  EXPECT_EQ(tables.lower, kTextTables.lower);
  EXPECT_EQ(tables.collate, kTextTables.collate);
  // Deriving another country's tables leaves the program's alone.
  InitTextUtilities(TestCaseMap);
  EXPECT_EQ(UpperCaseChar(0x81), 0x9A);
  EXPECT_EQ(UpperCaseChar(0xE0), 0xE0);
}

TEST(TextTables, CollatingOrder) {
  struct Case {
    std::string a, b;
    int start, count, expected;
  };
  const Case cases[] = {
      {"abc", "ABC", 1, 3, 1},    // letters sort without case
      {"Z", "\x92", 1, 1, 0},     // AE sorts after Z
      {"\x92", "\x99", 1, 1, 0},  // then O-slash-like letters
      {"\x99", "\x8f", 1, 1, 0},  // then A-ring last
      {"\x82", "e", 1, 1, 1},     // accented E weighs as E
      {"[", "(", 1, 1, 1},        // brackets sort with parentheses
      {"ab", "abc", 1, 5, 0},     // equal as far as both go: longer is higher
      {"abc", "ab", 1, 5, 2},    {"ab", "ab", 1, 5, 1},
      {"abX", "abY", 1, 2, 1},  // only `count` characters are compared
      {"Xab", "Yab", 2, 2, 1},  // from `start` on
      {"xa", "xb", 2, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareCollated(c.a, c.b, c.start, c.count), c.expected)
        << c.a << " vs " << c.b << " from " << c.start << " for " << c.count;
  }
}

TEST(FileExists, OnlyRegularFilesCount) {
  ScratchDir dir;
  dir.Write("prog.zam", "x");
  std::filesystem::create_directory(dir / "sub.zam");
  for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    EXPECT_TRUE(FileExists(dir / "prog.zam", mode));
    EXPECT_TRUE(FileExists(dir / "PROG.ZAM", mode)) << "names match without letter case";
    EXPECT_FALSE(FileExists(dir / "sub.zam", mode)) << "a directory is not a file";
    EXPECT_FALSE(FileExists(dir / "missing.zam", mode));
    EXPECT_FALSE(FileExists(dir / "nodir/prog.zam", mode));
  }
}

// A regular file that this process can read but not open for writing.
std::string WriteProtectedFile(const ScratchDir& dir) {
  if (geteuid() != 0) {
    dir.Write("locked.zam", "x");
    chmod((dir / "locked.zam").c_str(), 0444);
    return dir / "locked.zam";
  }
  // Root may write any ordinary file; read-only kernel files still refuse.
  for (const char* path : {"/sys/kernel/mm/transparent_hugepage/hpage_pmd_size",
                           "/sys/kernel/profiling", "/sys/power/state"}) {
    struct stat info;
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, R_OK) == 0 &&
        !FileExists(path, OpenMode::ReadWrite)) {
      return path;
    }
  }
  return {};
}

TEST(FileExists, WriteProtectedFileExistsOnlyForReading) {
  ScratchDir dir;
  std::string locked = WriteProtectedFile(dir);
  if (locked.empty()) GTEST_SKIP() << "no write-protected file available";
  EXPECT_TRUE(FileExists(locked, OpenMode::ReadOnly));
  EXPECT_FALSE(FileExists(locked, OpenMode::ReadWrite));
  EXPECT_FALSE(FileExists(locked)) << "the default mode is read and write";
}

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

TEST(ProgramPath, IsTheRunningExecutable) {
  std::string path = ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

}  // namespace
}  // namespace nivelo
