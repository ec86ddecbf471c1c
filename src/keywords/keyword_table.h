// The reserved words with their layout attributes, the first-letter index and
// the lookup. The table starts with the words of all dialects; a dialect
// blanks out the words it does not reserve, and finishing the table closes
// the gaps, appends a sentinel row and builds the index.
#pragma once

#include <array>
#include <cstdint>

#include "base/byte_stream.h"
#include "base/level_kind.h"

namespace nivelo {

/// The length of a keyword name and of a lookup key.
constexpr int kKeyLength = 14;

/// Words that the state machine treats by name, beyond their attributes.
enum class KeywordId : std::uint8_t {
  Other, Begin, Case, Const, Do, End, Endloop, Function, Implementation, Loop, Otherwise,
  Private, Procedure, Process, Program, Public, Record, Repeat, Shared, Type, Unit, Until,
  Var, With,
  // Named only by the rules of the Free Pascal dialect.
  Asm, Automated, Class, Constructor, Destructor, Else, Except, Exports, External,
  Finalization, Finally, For, Forward, If, Initialization, Interface, Label, Library, On,
  Operator, Property, Protected, Published, Resourcestring, Strict, Threadvar, Try, Uses,
  While
};

/// One row of the keyword table.
struct KeywordEntry {
  char name[kKeyLength];         ///< Upper case, blank-padded to 14 characters.
  std::uint8_t nameLength;       ///< 14; 1 for a removed row (" "); 3 for the sentinel ("zzz").
  std::int16_t closeBelow;       ///< Closes the innermost level of a lower kind; -1: no layout effect.
  LevelKind openKind;            ///< The kind of level opened; NoLevel: none.
  std::int16_t indentStep;       ///< The step of the level opened.
  KeywordId id;                  ///< Which word this is, for the rules that go by name.
};

/// The rows of the initial list, plus one for the sentinel.
constexpr int kInitialKeywords = 77;

/// The rows of the Free Pascal dialect's own list, which replaces the initial one.
constexpr int kObjFpcKeywords = 82;

/// The most rows any dialect's table holds.
constexpr int kMaxKeywords = kObjFpcKeywords > kInitialKeywords ? kObjFpcKeywords : kInitialKeywords;

/// The keyword table, its count and its first-letter index.
struct KeywordTable {
  std::array<KeywordEntry, kMaxKeywords + 2> rows{};  ///< Rows 1 to count + 1; row 0 is unused.
  int count = 0;                                          ///< Rows in use, the sentinel not counted.
  std::array<std::int16_t, 27> firstLetterIndex{};        ///< First row for "A" .. "["; see below.
  int nextRow = 1;                                        ///< Where AddKeyword stores the next row.
  /// For each pair of first letters, bit n is set when a keyword of n
  /// characters begins with them; made by FinishKeywordTable.
  std::array<std::array<std::uint16_t, 26>, 26> prefixLengths{};
  /// The same by the low five bits of the two letters as they stand, either
  /// case (see LetterPairMayBeKeyword).
  std::array<std::uint16_t, 32 * 32> letterPairLengths{};
  /// Row numbers by a hash of their names, 0 for a free slot; made by
  /// FinishKeywordTable, so that a lookup that finds its word needs no search.
  std::array<std::uint8_t, 256> hashSlots{};
};

// Every row number fits in a slot's byte, and the hash table always keeps a
// free slot, which ends every probe.
static_assert(kMaxKeywords < std::tuple_size<decltype(KeywordTable::hashSlots)>::value &&
                  kMaxKeywords <= 255,
              "a hash slot holds a row number in one byte, and one slot stays free");

/// Fills the table with the words of all five dialects.
void BuildKeywordTable(KeywordTable& table);

/// Fills the table with the Free Pascal dialect's own list, in place of the
/// initial one. Its steps of 2 are the house style's: the engine reads them
/// as the style's block step, or section step for the section words.
void BuildObjFpcKeywordTable(KeywordTable& table);

/// Stores one row at the next free place; the list must come in ascending order.
void AddKeyword(KeywordTable& table, const char* name, int closeBelow, LevelKind openKind,
                int indentStep);

/// Blanks out `name` (14 characters); a word that is not found is a fatal error.
void RemoveKeyword(KeywordTable& table, const char* name);

/// Closes the gaps, appends the sentinel and builds the index; lists the table
/// on `listing` when it is not null.
void FinishKeywordTable(KeywordTable& table, ByteSink* listing);

/// A quick test before a lookup: false when no keyword of `length`
/// characters begins with `first` and `second` (upper case), so that the
/// word cannot be a keyword; true when it may be one.
inline bool MayBeKeyword(const KeywordTable& table, unsigned char first, unsigned char second,
                         std::int64_t length) {
  unsigned a = first - 'A', b = second - 'A';
  return a < 26 && b < 26 && length < 16 && (table.prefixLengths[a][b] >> length & 1u) != 0;
}

/// MayBeKeyword for a word whose first two bytes `first` and `second` are
/// both letters, of either case, and whose `length` is at most 14.
inline bool LetterPairMayBeKeyword(const KeywordTable& table, unsigned char first,
                                   unsigned char second, std::int64_t length) {
  return (table.letterPairLengths[(first & 31u) << 5 | (second & 31u)] >> length & 1u) != 0;
}

/// Looks up a 14-character upper-case key; `row` is left on the last row probed.
bool LookupKeyword(const KeywordTable& table, const char* word, int& row);

/// The row of a 14-character upper-case key, or 0 when it is no keyword:
/// LookupKeyword for a caller that needs no row for a word that is none.
int FindKeyword(const KeywordTable& table, const char* word);

/// Compares a key of 14 characters with a row's name: <0, 0 or >0.
int CompareWithName(const char* word, const KeywordEntry& entry);

}  // namespace nivelo
