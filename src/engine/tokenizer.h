// The pass over what changes nothing, sixteen bytes at a time: blanks,
// plain characters and words that cannot be keywords are passed over in
// runs, by the bits of what each byte is, and only the bytes that the
// dialect's syntax table makes stops, and the words that may be keywords,
// are looked at one by one.
#pragma once

#include <cstdint>

#include "base/byte_scan.h"
#include "base/char_class.h"
#include "keywords/keyword_table.h"
#include "keywords/syntax_table.h"

namespace nivelo {

/// Where a pass over inert text stopped.
struct TextStop {
  std::int64_t pos;      ///< The stop's position.
  std::int64_t wordEnd;  ///< For a word that may be a keyword, the position after it; else 0.
};

/// The pass over the inert text of one line, laid out as the LineBuffer is:
/// a non-word byte after the text, a zero byte after that, which is a stop,
/// and 16 spare bytes. It keeps what it learnt of the last sixteen bytes it
/// read, for the next stop on the same line. `classify` tells what 16 bytes
/// are: ClassifyBytes, or ClassifyBytesPortable, which the tests run too.
template <ByteMasks (*classify)(const unsigned char*) = ClassifyBytes>
class InertPass {
 public:
  /// A pass with the stops of `syntax` and the keywords of `table`.
  InertPass(const SyntaxTable& syntax, const KeywordTable& table)
      : syntax_(syntax), table_(table) {}

  /// Starts on a line: what was learnt of the last one is forgotten.
  void StartLine(const char* line) {
    line_ = line;
    base_ = -1;
  }

  /// The first stop from `pos` on: a stop byte of the syntax table, or the
  /// first letter of a word that may be a keyword of the table (see
  /// ClassifyWord). Read from `pos`, a word begins at a letter; its
  /// letters, digits and "_" continue it.
  TextStop Next(std::int64_t pos) {
    const auto* text = reinterpret_cast<const unsigned char*>(line_);
    unsigned looks;
    if (base_ >= 0 && pos >= base_ && pos < base_ + 16) {
      looks = looks_ & ~((1u << (pos - base_)) - 1);
    } else {
      Classify(pos);
      looks = looks_;
    }
    for (;;) {
      std::int64_t next = base_ + 16;  // where the bytes after these begin
      while (looks != 0) {
        const unsigned i = static_cast<unsigned>(__builtin_ctz(looks));
        const std::int64_t at = base_ + i;
        if ((masks_.letter >> i & 1u) == 0) {
          if (syntax_.classes[text[at]] == SyntaxClass::Stop) return {at, 0};
          looks &= looks - 1;
          continue;
        }
        // A word ends at the first byte after its letter that continues
        // no word, here or further on.
        const unsigned after = ~masks_.word & 0xffffu & ~((2u << i) - 1);
        const std::int64_t end =
            after != 0 ? base_ + __builtin_ctz(after) : FindWordEnd(line_ + next) - line_;
        // A word longer than a keyword is none, whatever it begins with;
        // every keyword begins with two letters.
        const std::int64_t length = end - at;
        const bool secondLetter =
            i < 15 ? (masks_.letter >> (i + 1) & 1u) != 0 : IsLetter(Fold(text[at + 1]));
        if (length <= kKeyLength && secondLetter &&
            LetterPairMayBeKeyword(table_, text[at], text[at + 1], length))
          return {at, end};
        if (end >= next) {
          next = end;
          break;
        }
        looks &= ~((1u << (end - base_)) - 1);
      }
      Classify(next);
      looks = looks_;
    }
  }

 private:
  // Learns what the sixteen bytes from `pos` are.
  void Classify(std::int64_t pos) {
    base_ = pos;
    masks_ = classify(reinterpret_cast<const unsigned char*>(line_) + pos);
    // The letters, and the bytes that are neither blanks nor word bytes:
    // only those may stop the pass.
    looks_ = masks_.letter | (~(masks_.word | masks_.blank) & 0xffffu);
  }

  const SyntaxTable& syntax_;
  const KeywordTable& table_;
  const char* line_ = nullptr;  ///< The line, at position 0.
  std::int64_t base_ = -1;      ///< Where the sixteen bytes known begin; -1: none.
  ByteMasks masks_{};           ///< What they are.
  unsigned looks_ = 0;          ///< Those of them that may stop the pass.
};

}  // namespace nivelo
