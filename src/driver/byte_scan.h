// Fast searches over a run of bytes, for the places that look at every byte
// of the source: the end of a line, its leading blanks, the delimiter that
// ends a comment or string. Sixteen bytes are compared at a time where the
// processor has SSE2 (every x86-64 does); elsewhere a plain loop gives the
// same answer.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nivelo {

/// The first byte in [begin, end) that is CR, LF, Ctrl-Z (code 26) or, when
/// `formFeedToo`, a form feed; `end` when there is none.
template <bool formFeedToo>
inline const char* FindLineEndOf(const char* begin, const char* end) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrlZ = _mm_set1_epi8(26);
  const __m128i formFeed = _mm_set1_epi8(formFeedToo ? '\f' : '\n');
  while (end - p >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                               _mm_or_si128(_mm_cmpeq_epi8(bytes, ctrlZ),
                                            _mm_cmpeq_epi8(bytes, formFeed)));
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != '\r' && *p != '\n' && *p != 26 && !(formFeedToo && *p == '\f')) ++p;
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

}  // namespace nivelo
