// What a word of the current line may be, judged before any lookup. The scan
// loop, the state machine and the case pass all meet words the same way: find
// the word's end, then ask whether a keyword begins with its first two letters
// at its length. Most words are identifiers that fail this test and are never
// looked up.
#pragma once

#include <cstdint>

#include "base/byte_scan.h"
#include "base/char_class.h"
#include "keywords/keyword_table.h"

namespace nivelo {

/// What a word may be.
enum class WordKind : std::uint8_t {
  Identifier,     ///< No keyword begins with its first two letters at its length.
  Candidate,      ///< At most 14 characters, and a keyword of that length begins like it.
  LongCandidate,  ///< Longer than 14 characters, and a keyword of 14 begins like it: its
                  ///< first 14 characters, the lookup key, may be a keyword, the word is not.
};

/// A word of the line: where it ends and what it may be.
struct WordScan {
  std::int64_t end;  ///< The position after its last character.
  WordKind kind;     ///< What it may be.
};

/// Reads the word that begins with the letter at `start` of a line (the
/// LineBuffer, or any text with a non-word byte after the word and 16 bytes
/// of room after that) and says what it may be.
inline WordScan ClassifyWord(const KeywordTable& table, const char* line, std::int64_t start) {
  const auto* text = reinterpret_cast<const unsigned char*>(line);
  const std::int64_t end = FindWordEnd(line + start + 1) - line;
  const std::int64_t length = end - start;
  const std::int64_t keyLength = length < kKeyLength ? length : kKeyLength;
  WordKind kind = WordKind::Identifier;
  if (MayBeKeyword(table, Fold(text[start]), Fold(text[start + 1]), keyLength))
    kind = length <= kKeyLength ? WordKind::Candidate : WordKind::LongCandidate;
  return {end, kind};
}

/// Whether the case pass takes the word at `start`, read by ClassifyWord, for
/// a keyword: its first 14 characters, upper case and blank-padded, are the
/// key of a row. A word that cannot be a keyword is never looked up.
inline bool IsCaseKeyword(const KeywordTable& table, const char* line, std::int64_t start,
                          const WordScan& word) {
  if (word.kind == WordKind::Identifier) return false;
  const std::int64_t count = word.end - start;
  const std::int64_t keyLength = count < kKeyLength ? count : kKeyLength;
  char key[kKeyLength];
  MakeUpperKey(line + start, static_cast<std::size_t>(keyLength), key, kKeyLength);
  int row = 0;
  return LookupKeyword(table, key, row);
}

}  // namespace nivelo
