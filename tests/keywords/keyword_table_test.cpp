// The keyword table: its order and index for every dialect, the lookup, the
// removal lists and the X-ray listing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/program_stop.h"
#include "keywords/dialects.h"
#include "keywords/keyword_listing.h"
#include "keywords/keyword_table.h"

namespace nivelo {
namespace {

// Builds a keyword table for each dialect and checks its rows, letter index, lookups and printed
// listing. Finished runs the three steps in the order they need: fill the table, cut it to one
// dialect, then finish it, with a listing if a sink is given. Rows count from 1, and lookups take
// names padded with blanks to kKeyLength, which Key supplies. Tests share no table, because
// selecting a dialect changes the table it is given.
std::string Key(const char* word) {
  std::string key(kKeyLength, ' ');
  key.replace(0, std::strlen(word), word);
  return key;
}

KeywordTable Finished(Dialect dialect, ByteSink* listing = nullptr) {
  KeywordTable table;
  BuildKeywordTable(table);
  SelectDialect(table, dialect);
  FinishKeywordTable(table, listing);
  return table;
}

// The row number is dropped here; tests that need it call LookupKeyword themselves. The padded
// temporary lives until the call returns, so its c_str() stays valid.
bool IsKeyword(const KeywordTable& table, const char* word) {
  int row = 0;
  return LookupKeyword(table, Key(word).c_str(), row);
}

// ObjFpc is left out because its rows are not the initial list minus removals, which the count
// check below relies on.
const Dialect kDialects[] = {Dialect::Turbo, Dialect::Pascal86, Dialect::CZam, Dialect::Zam5100,
                             Dialect::Zam286};

TEST(KeywordTable, EveryDialectGivesASortedIndexedTable) {
  // Runs parallel to kDialects: 48 belongs to Turbo, 40 to Pascal86, 51 to CZam. A change to one
  // array needs the same change in the other.
  const int expectedCounts[] = {48, 40, 51, 50, 50};
  for (int d = 0; d < 5; ++d) {
    KeywordTable table = Finished(kDialects[d]);
    SCOPED_TRACE(d + 1);
    EXPECT_EQ(table.count, expectedCounts[d]);
    EXPECT_EQ(table.count, kInitialKeywords - RemovedWordCount(kDialects[d]));
    // Strictly less, so a duplicate row fails as well as a misplaced one.
    for (int row = 2; row <= table.count; ++row)
      EXPECT_LT(std::memcmp(table.rows[row - 1].name, table.rows[row].name, kKeyLength), 0);
    // An end row follows the last keyword; lower-case "zzz" sorts after every upper-case name in
    // ASCII.
    EXPECT_EQ(std::string(table.rows[table.count + 1].name, 3), "zzz");
    // '[' follows 'Z' in ASCII, so this 27th slot closes the range of Z, and the loop below can
    // read slot c + 1 for every letter.
    EXPECT_EQ(table.firstLetterIndex['[' - 'A'], table.count + 1);
    for (int c = 'A'; c <= 'Z'; ++c)
      for (int row = table.firstLetterIndex[c - 'A']; row < table.firstLetterIndex[c - 'A' + 1];
           ++row)
        EXPECT_EQ(table.rows[row].name[0], c);
    // Every row is found, as the row it is.
    for (int row = 1; row <= table.count; ++row) {
      int found = 0;
      EXPECT_TRUE(LookupKeyword(table, table.rows[row].name, found));
      EXPECT_EQ(found, row);
    }
    // Reserved in none of the five dialects.
    EXPECT_FALSE(IsKeyword(table, "MODULE"));
    EXPECT_FALSE(IsKeyword(table, "OPENROUTINE"));
  }
}

TEST(KeywordTable, ObjFpcLoadsItsOwnListOf82Rows) {
  MemorySink listing;
  KeywordTable table = Finished(Dialect::ObjFpc, &listing);
  EXPECT_EQ(table.count, kObjFpcKeywords);
  // Nothing is removed, since the 82 rows are loaded as a list of their own.
  EXPECT_EQ(RemovedWordCount(Dialect::ObjFpc), 0);
  for (int row = 2; row <= table.count; ++row)
    EXPECT_LT(std::memcmp(table.rows[row - 1].name, table.rows[row].name, kKeyLength), 0);
  EXPECT_EQ(std::string(table.rows[table.count + 1].name, 3), "zzz");
  for (int row = 1; row <= table.count; ++row) {
    int found = 0;
    EXPECT_TRUE(LookupKeyword(table, table.rows[row].name, found));
    EXPECT_EQ(found, row);
  }
  // New words, words it takes from the other dialects, and words it does not reserve.
  for (const char* word : {"TRY", "CLASS", "PROPERTY", "RESOURCESTRING", "OTHERWISE", "INHERITED"})
    EXPECT_TRUE(IsKeyword(table, word)) << word;
  for (const char* word : {"LOOP", "MODULE", "SHARED", "PROCESS", "EXIT", "HELPER"})
    EXPECT_FALSE(IsKeyword(table, word)) << word;
  int row = 0;
  // ASSERT, because row is used as a subscript next and a failed lookup may leave it unset.
  ASSERT_TRUE(LookupKeyword(table, Key("INTERFACE").c_str(), row));
  EXPECT_EQ(table.rows[row].closeBelow, 3);  // a section word, unlike TURBO's
  ASSERT_TRUE(LookupKeyword(table, Key("EXTERNAL").c_str(), row));
  EXPECT_EQ(table.rows[row].closeBelow, 2);  // closes a heading, never a section
  EXPECT_EQ(listing.bytes.substr(0, 30), " Key-word    1 ABSOLUTE      \n");
  EXPECT_NE(listing.bytes.find(" Key-word   82 XOR           \nk_ix 65 A contents:   1\n"),
            std::string::npos);
  // One line for each of the 82 rows and one for each of the 27 index slots.
  EXPECT_EQ(std::count(listing.bytes.begin(), listing.bytes.end(), '\n'), 82 + 27);
}

TEST(KeywordTable, TurboIndexReadsAsListed) {
  KeywordTable table = Finished(Dialect::Turbo);
  const int expected[27] = {1,  4,  5,  7,  10, 13, 17, 18, 18, 24, 24, 24, 25, 26,
                            28, 30, 33, 33, 35, 39, 42, 45, 46, 48, 49, 49, 49};
  for (int i = 0; i < 27; ++i) EXPECT_EQ(table.firstLetterIndex[i], expected[i]) << char('A' + i);
}

TEST(KeywordTable, LookupEdges) {
  KeywordTable turbo = Finished(Dialect::Turbo);
  // DO is a prefix of DOWNTO, and XOR sits in the last row.
  for (const char* word : {"WITH", "WHILE", "XOR", "DO", "DOWNTO", "IMPLEMENTATION"})
    EXPECT_TRUE(IsKeyword(turbo, word)) << word;
  // Near misses such as DOW, between DO and DOWNTO, must fail, as must words that only other
  // dialects reserve, such as OTHERWISE.
  for (const char* word : {"ENDX", "FORM", "D", "DOW", "OTHERWISE", "LOOP", "PROCESS", "ZERO"})
    EXPECT_FALSE(IsKeyword(turbo, word)) << word;

  int row = 17;
  EXPECT_FALSE(LookupKeyword(turbo, Key("HALT").c_str(), row));
  EXPECT_EQ(row, 17);  // rejected by the index, before any comparison

  KeywordTable pascal86 = Finished(Dialect::Pascal86);
  EXPECT_FALSE(IsKeyword(pascal86, "XOR"));
  EXPECT_TRUE(IsKeyword(pascal86, "PRIVATE"));
  EXPECT_TRUE(IsKeyword(pascal86, "PUBLIC"));
  EXPECT_FALSE(IsKeyword(Finished(Dialect::Zam5100), "PROGRAM"));
  EXPECT_TRUE(IsKeyword(Finished(Dialect::Zam5100), "BEGINBODY"));
}

TEST(KeywordTable, RemovingAWordTwiceIsAnInternalError) {
  KeywordTable table;
  BuildKeywordTable(table);
  SelectDialect(table, Dialect::Turbo);
  try {
    // The words to remove are already gone, so the second pass stops at a removal that finds
    // nothing.
    SelectDialect(table, Dialect::Turbo);
    FAIL() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.text, "\n*** NIVELO ERROR ***Internal table error \n");
    EXPECT_EQ(stop.exitCode, 1);
  }
  // A new table, as the first has already lost words. HALT is not in the initial list, so even a
  // first removal stops.
  KeywordTable fresh;
  BuildKeywordTable(fresh);
  EXPECT_THROW(RemoveKeyword(fresh, Key("HALT").c_str()), ProgramStop);
}

TEST(KeywordListing, TurboAndPascal86) {
  MemorySink turbo;
  Finished(Dialect::Turbo, &turbo);
  std::string text = turbo.bytes;
  EXPECT_EQ(text.substr(0, 30), " Key-word    1 ABSOLUTE      \n");
  EXPECT_NE(text.find(" Key-word   48 XOR           \nk_ix 65 A contents:   1\n"),
            std::string::npos);
  EXPECT_NE(text.find("k_ix 72 H contents:  18\nk_ix 73 I contents:  18\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 24), "k_ix 91 [ contents:  49\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 48 + 27);

  MemorySink pascal86;
  Finished(Dialect::Pascal86, &pascal86);
  EXPECT_EQ(pascal86.bytes.substr(0, 30), " Key-word    1 AND           \n");
  EXPECT_EQ(std::count(pascal86.bytes.begin(), pascal86.bytes.end(), '\n'), 40 + 27);
  // No Pascal86 word starts with X or a later letter, so these slots hold 40 + 1.
  for (const char* line : {"k_ix 88 X contents:  41\n", "k_ix 91 [ contents:  41\n"})
    EXPECT_NE(pascal86.bytes.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace nivelo
