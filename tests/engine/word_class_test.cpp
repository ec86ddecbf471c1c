// Word classification before the lookup: the end of the word, and whether
// its first two letters and its length (or, past 14 characters, its key's
// length) fit some keyword of the dialect.
#include <gtest/gtest.h>

#include <string>

#include "engine/word_class.h"
#include "keywords/dialects.h"

namespace nivelo {
namespace {

struct WordCase {
  const char* text;  // a word at position 1, then whatever follows it
  std::int64_t end;
  WordKind kind;
};

const WordCase kCases[] = {
    {"begin;", 6, WordKind::Candidate},
    {"BeGiN", 6, WordKind::Candidate},       // ends at the sentinel blank
    {"beginx", 7, WordKind::Identifier},     // no keyword BE.. of 6 letters
    {"x := 1", 2, WordKind::Identifier},     // one letter
    {"b1 := 2", 3, WordKind::Identifier},    // a digit second
    {"zz", 3, WordKind::Identifier},         // no keyword begins with Z
    {"do_it(x)", 6, WordKind::Identifier},   // "_" continues the word
    {"implementation.", 15, WordKind::Candidate},
    {"implementations", 16, WordKind::LongCandidate},  // its key is a keyword
    {"inxxxxxxxxxxxxxxxx", 19, WordKind::Identifier},  // no keyword IN.. of 14
};

TEST(WordClass, EndAndKindOfAWord) {
  KeywordTable table;
  BuildKeywordTable(table);
  SelectDialect(table, Dialect::Turbo);
  FinishKeywordTable(table, nullptr);
  for (const WordCase& c : kCases) {
    // Laid out as the LineBuffer is: a blank before, the sentinel blank and
    // the zero byte after, and room for the sixteen-byte reads.
    std::string line = std::string(" ") + c.text + " " + '\0' + std::string(16, ' ');
    const WordScan word = ClassifyWord(table, line.data(), 1);
    EXPECT_EQ(word.end, c.end) << c.text;
    EXPECT_EQ(word.kind, c.kind) << c.text;
  }
}

}  // namespace
}  // namespace nivelo
