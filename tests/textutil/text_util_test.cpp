// The case tables and the collating order.
#include "textutil/text_util.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nivelo {
namespace {

// What the tables are checked against, which the program itself does not
// need: the lower-case conversions, the collating comparison, and the rule
// that derives the case tables of a country from its case map.

// A country's upper-case form of one character above 127.
using CaseMapFunction = unsigned char (*)(unsigned char);

// The upper-case form of `c` as the country says: `caseMap` above 127,
// the ASCII letters, and everything else unchanged.
unsigned char DefaultUpperChar(unsigned char c, CaseMapFunction caseMap) {
  if (c > 127) return caseMap(c);
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  return c;
}

// The tables that a country with `caseMap` would have: every code from 32
// up upper-cased through the map (above 127) or as ASCII, and each
// upper-case form lower-cased to the lowest code that maps to it; codes
// below 32 keep their built-in upper-case forms, and the collating order
// stays built in. Without a case map, the built-in tables.
TextTables InitTextUtilities(CaseMapFunction caseMap = nullptr) {
  TextTables tables = kTextTables;
  if (caseMap == nullptr) return tables;
  for (int c = 32; c < 256; ++c) {
    tables.upper[c] = static_cast<unsigned char>(c);
    tables.lower[c] = static_cast<unsigned char>(c);
  }
  // Downwards, so that of several characters with the same upper-case form
  // the lowest becomes its lower-case form.
  for (int c = 255; c >= 32; --c) {
    unsigned char u = DefaultUpperChar(static_cast<unsigned char>(c), caseMap);
    if (u != c) {
      tables.upper[c] = u;
      tables.lower[u] = static_cast<unsigned char>(c);
    }
  }
  return tables;
}

// The text with every character replaced by its lower-case table entry.
std::string LowerCaseText(std::string_view text) {
  const CharTable& lower = kTextTables.lower;
  std::string result(text);
  for (char& c : result) c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
  return result;
}

// The lower-case table entry of one character.
unsigned char LowerCaseChar(unsigned char c) {
  return kTextTables.lower[c];
}

// Compares `count` characters from `start` (1-based) by the collating order:
// 0 when `a` sorts lower, 1 when equal, 2 when higher.
int CompareCollated(std::string_view a, std::string_view b, int start, int count) {
  const CharTable& collate = kTextTables.collate;
  std::size_t from = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
  int compared = 0;
  for (std::size_t i = from; compared < count; ++i, ++compared) {
    if (i >= a.size() || i >= b.size()) {
      // Equal as far as both go: the longer text sorts higher.
      if (a.size() == b.size()) return 1;
      return a.size() < b.size() ? 0 : 2;
    }
    unsigned char wa = collate[static_cast<unsigned char>(a[i])];
    unsigned char wb = collate[static_cast<unsigned char>(b[i])];
    if (wa != wb) return wa < wb ? 0 : 2;
  }
  return 1;
}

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

}  // namespace
}  // namespace nivelo
