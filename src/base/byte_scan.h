// Fast searches and changes over a run of bytes, for the places that look at
// every byte of the source: the end of a line, its leading blanks, the
// delimiter that ends a comment or string, the case of a word. Sixteen bytes
// are handled at a time where the processor has SSE2 (every x86-64 does);
// elsewhere a plain loop gives the same answer.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nivelo {

/// Ctrl-Z (code 26): as in a DOS text file, the text ends before it, and
/// whatever follows is no part of it.
inline constexpr char kCtrlZ = 26;

/// The first byte in [begin, end) that is CR, LF, Ctrl-Z (code 26) or, when
/// `formFeedToo`, a form feed; `end` when there is none.
template <bool formFeedToo>
inline const char* FindLineEndOf(const char* begin, const char* end) {
  const char* p = begin;
#if defined(__SSE2__)
  // The control bytes but tabs are found at once; which of them end the
  // line is told byte by byte, as they are few.
  const __m128i lastControl = _mm_set1_epi8(31);
  const __m128i tab = _mm_set1_epi8('\t');
  while (end - p >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(bytes, tab), control)));
    for (; mask != 0; mask &= mask - 1) {
      const char c = p[__builtin_ctz(mask)];
      if (c == '\r' || c == '\n' || c == kCtrlZ || (formFeedToo && c == '\f'))
        return p + __builtin_ctz(mask);
    }
    p += 16;
  }
#endif
  while (p < end && *p != '\r' && *p != '\n' && *p != kCtrlZ && !(formFeedToo && *p == '\f')) ++p;
  return p;
}

/// The first byte in [begin, end) that is CR, LF or Ctrl-Z (code 26), or
/// `end` when there is none.
inline const char* FindLineEnd(const char* begin, const char* end) {
  return FindLineEndOf<false>(begin, end);
}

/// As FindLineEnd, but a form feed stops the search too.
inline const char* FindLineEndOrFormFeed(const char* begin, const char* end) {
  return FindLineEndOf<true>(begin, end);
}

/// How many bytes in [begin, end) are LF, vertical tab, form feed or CR
/// (codes 10 to 13): at least as many as the text has lines, less one.
inline std::size_t CountLineEndBytes(const char* begin, const char* end) {
  std::size_t count = 0;
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8('\n');
  const __m128i span = _mm_set1_epi8('\r' - '\n');
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16) {
    // Up to 255 blocks counted in each byte lane, then summed.
    __m128i lanes = zero;
    for (int n = 0; n < 255 && end - p >= 16; ++n, p += 16) {
      // A byte from LF to CR, less LF, is at most CR - LF.
      __m128i offset =
          _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), first);
      __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
      lanes = _mm_sub_epi8(lanes, hit);  // a hit is -1
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; p < end; ++p) count += *p >= '\n' && *p <= '\r';
  return count;
}

/// The first byte in [begin, end) that is neither a blank nor a tab, or
/// `end` when there is none.
inline const char* SkipBlanksAndTabs(const char* begin, const char* end) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  while (end - p >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, tab)));
    if (mask != 0xffff) return p + __builtin_ctz(static_cast<unsigned>(~mask));
    p += 16;
  }
#endif
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

/// SkipBlanksAndTabs for bytes with room after them: it reads sixteen
/// bytes at a time to the end and up to 15 bytes past it, which must be
/// readable.
inline const char* SkipBlanksAndTabsWithRoom(const char* begin, const char* end) {
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  for (const char* p = begin; p < end; p += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto other = ~static_cast<unsigned>(_mm_movemask_epi8(
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, tab)))) &
                 0xffffu;
    if (other != 0) {
      const char* found = p + __builtin_ctz(other);
      return found < end ? found : end;
    }
  }
  return end;
#else
  return SkipBlanksAndTabs(begin, end);
#endif
}

/// The first byte in [begin, end) that equals `a` or `b`, or `end` when
/// there is none.
inline const char* FindEitherByte(const char* begin, const char* end, char a, char b) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  while (end - p >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != a && *p != b) ++p;
  return p;
}

/// FindEitherByte for bytes with room after them: it reads sixteen bytes at
/// a time to the end and up to 15 bytes past it, which must be readable.
inline const char* FindEitherByteWithRoom(const char* begin, const char* end, char a, char b) {
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  for (const char* p = begin; p < end; p += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second)));
    if (mask != 0) {
      const char* found = p + __builtin_ctz(static_cast<unsigned>(mask));
      return found < end ? found : end;
    }
  }
  return end;
#else
  return FindEitherByte(begin, end, a, b);
#endif
}

/// The last byte in [begin, end) that equals `c`, or nullptr when there is
/// none; searched from the end.
inline const char* FindLastByte(const char* begin, const char* end, char c) {
  const char* p = end;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  while (p - begin >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 16));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    if (mask != 0) return p - 16 + (31 - __builtin_clz(mask));
    p -= 16;
  }
#endif
  while (p > begin) {
    if (*--p == c) return p;
  }
  return nullptr;
}

/// The last place in [begin, end) where the byte `a` stands with the byte
/// `b` right after it (both in the range), or nullptr; searched from the end.
inline const char* FindLastPair(const char* begin, const char* end, char a, char b) {
  if (end - begin < 2) return nullptr;
  const char* p = end - 1;  // pairs start before it
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  while (p - begin >= 16) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 16));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 15));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
    if (mask != 0) return p - 16 + (31 - __builtin_clz(mask));
    p -= 16;
  }
#endif
  while (p > begin) {
    --p;
    if (p[0] == a && p[1] == b) return p;
  }
  return nullptr;
}

/// The last byte in [begin, end) that is CR, LF or a form feed, or nullptr.
inline const char* FindLastLineEnd(const char* begin, const char* end) {
  const char* p = end;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i formFeed = _mm_set1_epi8('\f');
  while (p - begin >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 16));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                     _mm_cmpeq_epi8(bytes, formFeed))));
    if (mask != 0) return p - 16 + (31 - __builtin_clz(mask));
    p -= 16;
  }
#endif
  while (p > begin) {
    --p;
    if (*p == '\r' || *p == '\n' || *p == '\f') return p;
  }
  return nullptr;
}

/// The first byte from `p` on that does not continue a word: not a letter
/// of either case, a digit or "_". It reads sixteen bytes at a time, so the
/// buffer needs 16 bytes of room after the word's end.
inline const char* FindWordEnd(const char* p) {
#if defined(__SSE2__)
  for (;;) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Setting the bit of value 32 turns upper-case letters into lower case
    // and no other byte into a letter; bytes from 128 up compare negative.
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(32));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
    const __m128i underscore = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
    const int mask = _mm_movemask_epi8(_mm_or_si128(letter, _mm_or_si128(digit, underscore)));
    if (mask != 0xffff) return p + __builtin_ctz(~static_cast<unsigned>(mask));
    p += 16;
  }
#else
  for (;; ++p) {
    unsigned char c = static_cast<unsigned char>(*p | 32);
    bool wordChar = (c >= 'a' && c <= 'z') || (*p >= '0' && *p <= '9') || *p == '_';
    if (!wordChar) return p;
  }
#endif
}

/// What 16 bytes are, one bit for each: bit i stands for the byte i places on.
struct ByteMasks {
  unsigned letter;  ///< An ASCII letter of either case.
  unsigned word;    ///< A letter, a digit or "_": a byte that continues a word.
  unsigned blank;   ///< A blank.
};

/// ClassifyBytes one byte at a time: the answer wherever SSE2 is missing,
/// and what the tests hold the fast one to.
inline ByteMasks ClassifyBytesPortable(const unsigned char* p) {
  ByteMasks masks{0, 0, 0};
  for (unsigned i = 0; i < 16; ++i) {
    const unsigned char c = p[i];
    const unsigned char folded = static_cast<unsigned char>(c | 32);
    const bool letter = folded >= 'a' && folded <= 'z';
    const bool word = letter || (c >= '0' && c <= '9') || c == '_';
    masks.letter |= static_cast<unsigned>(letter) << i;
    masks.word |= static_cast<unsigned>(word) << i;
    masks.blank |= static_cast<unsigned>(c == ' ') << i;
  }
  return masks;
}

/// The classes of the 16 bytes at `p`.
inline ByteMasks ClassifyBytes(const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // A range test in one comparison: the range is moved to the bottom of the
  // signed bytes. Setting the bit of value 32 folds the upper-case letters
  // onto the lower-case ones and no other byte onto a letter.
  const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(32));
  const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(folded, _mm_set1_epi8(128 - 'a')),
                                        _mm_set1_epi8(-128 + 26));
  const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(128 - '0')),
                                       _mm_set1_epi8(-128 + 10));
  const __m128i word =
      _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')));
  return {static_cast<unsigned>(_mm_movemask_epi8(letter)),
          static_cast<unsigned>(_mm_movemask_epi8(word)),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))))};
#else
  return ClassifyBytesPortable(p);
#endif
}

/// The bytes that CopyInChunks may read and write beyond the ones it copies.
constexpr std::size_t kChunkSlack = 16;

/// Copies `size` bytes from `from` to `to` sixteen at a time. It may read up
/// to 15 bytes past from + size and write up to 15 bytes past to + size, so
/// both buffers need kChunkSlack bytes of room after them; short copies of a
/// line's worth cost a few instructions instead of a library call.
inline void CopyInChunks(char* to, const char* from, std::size_t size) {
  std::size_t i = 0;
  for (; i + 16 < size; i += 32) {
    std::memcpy(to + i, from + i, 16);
    std::memcpy(to + i + 16, from + i + 16, 16);
  }
  if (i < size) std::memcpy(to + i, from + i, 16);
}

/// Makes the ASCII letters of p[0, count) upper case (or lower case), for a
/// count of at most 16. It may read and write back p[count, 16) unchanged,
/// so those bytes must exist.
inline void ConvertCase16(char* p, std::size_t count, bool toLower) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const char first = toLower ? 'A' : 'a';
  // Bytes from 128 up compare as negative, so they are never letters here.
  __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(first - 1)),
                                  _mm_cmplt_epi8(bytes, _mm_set1_epi8(first + 26)));
  const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  letters = _mm_and_si128(letters, _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(count))));
  // Upper and lower case differ in the bit of value 32 alone.
  const __m128i changed = _mm_xor_si128(bytes, _mm_and_si128(letters, _mm_set1_epi8(32)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), changed);
#else
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (toLower && c >= 'A' && c <= 'Z') p[i] = static_cast<char>(c + 32);
    if (!toLower && c >= 'a' && c <= 'z') p[i] = static_cast<char>(c - 32);
  }
#endif
}

/// Writes to `key` the first `count` bytes at `p` (at most `keyLength`,
/// which is at most 16) with "a".."z" made upper case, then blanks up to
/// `keyLength`. It may read p[count, 16), so those bytes must exist.
inline void MakeUpperKey(const char* p, std::size_t count, char* key, std::size_t keyLength) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                      _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
  const __m128i upper = _mm_xor_si128(bytes, _mm_and_si128(lower, _mm_set1_epi8(32)));
  const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i kept = _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(count)));
  const __m128i padded = _mm_or_si128(_mm_and_si128(kept, upper),
                                      _mm_andnot_si128(kept, _mm_set1_epi8(' ')));
  char all[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(all), padded);
  std::memcpy(key, all, keyLength);
#else
  for (std::size_t i = 0; i < keyLength; ++i) {
    unsigned char c = i < count ? static_cast<unsigned char>(p[i]) : ' ';
    key[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
#endif
}

}  // namespace nivelo
