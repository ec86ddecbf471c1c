// Decimal numbers right-aligned in a field, as every listing and trace line
// writes them. A number wider than its field takes the room it needs.
#pragma once

#include <cstdint>
#include <string>

namespace nivelo {

/// The most characters a number takes: 19 digits and a sign.
constexpr int kMaxNumberChars = 20;

/// Writes `value` in decimal so that it ends just before `end`, in a buffer
/// with room for kMaxNumberChars before `end`; returns where it begins.
inline char* FormatDecimal(char* end, std::int64_t value) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  char* p = end;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return p;
}

/// Appends `value` in decimal, padded with leading blanks to `width`.
inline void AppendRightAligned(std::string& out, std::int64_t value, int width) {
  char text[kMaxNumberChars];
  char* end = text + kMaxNumberChars;
  char* begin = FormatDecimal(end, value);
  auto n = static_cast<int>(end - begin);
  if (width > n) out.append(static_cast<std::size_t>(width - n), ' ');
  out.append(begin, end);
}

}  // namespace nivelo
