// Printed names: the names that print as themselves stay as they are, every
// other one is quoted the way GNU diff writes it, and a quoted name never
// holds a line end or a control character and reads back as the name.
#include "base/quoted_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace nivelo {
namespace {

TEST(QuotedName, QuotesOnlyWhatCouldPassForOtherText) {
  struct Case {
    std::string name, printed;
  };
  const Case cases[] = {
      {"src/a.pas", "src/a.pas"},
      {"a b.pas", "a b.pas"},
      {"it's (1) $x ~#%&*?.pas", "it's (1) $x ~#%&*?.pas"},
      {"", ""},
      {"evil.pas\nok.pas", "\"evil.pas\\nok.pas\""},
      {"\a\b\t\n\v\f\r", "\"\\a\\b\\t\\n\\v\\f\\r\""},
      {"a\\b.pas", "\"a\\\\b.pas\""},
      {"say \"hi\".pas", "\"say \\\"hi\\\".pas\""},
      {std::string("\x01\x1b[31m\x7f", 7), "\"\\001\\033[31m\\177\""},
      {std::string("nul\0.pas", 8), "\"nul\\000.pas\""},
      {"caf\xc3\xa9.pas", "\"caf\\303\\251.pas\""},
      {"\x80\x9b\xff", "\"\\200\\233\\377\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuotedName(c.name), c.printed);
  }
}

// Reads a quoted name back as patch and git apply do.
std::string Unquoted(const std::string& printed) {
  if (printed.empty() || printed.front() != '"') return printed;
  std::string name;
  for (std::size_t i = 1; i + 1 < printed.size(); ++i) {
    if (printed[i] != '\\') {
      name += printed[i];
      continue;
    }
    char c = printed[++i];
    const std::string simple = "abtnvfr\\\"", bytes = "\a\b\t\n\v\f\r\\\"";
    if (simple.find(c) != std::string::npos) {
      name += bytes[simple.find(c)];
    } else {
      name += static_cast<char>((c - '0') * 64 + (printed[i + 1] - '0') * 8 + (printed[i + 2] - '0'));
      i += 2;
    }
  }
  return name;
}

TEST(QuotedName, RandomNamesPrintOnOneLineAndReadBack) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string name;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) name += static_cast<char>(random() % 256);
    std::string printed = QuotedName(name);
    SCOPED_TRACE(printed);
    for (char c : printed) {
      unsigned char byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= ' ' && byte < 0x7F) << static_cast<int>(byte);
    }
    EXPECT_EQ(Unquoted(printed), name);
  }
}

}  // namespace
}  // namespace nivelo
