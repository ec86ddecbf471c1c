// Decimal numbers right-aligned in a field, as every listing and trace line
// writes them. A number wider than its field takes the room it needs.
#pragma once

#include <cstdint>
#include <string>

namespace nivelo {

/// The most characters a number takes: 19 digits and a sign.
constexpr int kMaxNumberChars = 20;

/// Writes `value` in decimal at `out`, which has room for kMaxNumberChars;
/// returns the number of characters written.
inline int FormatDecimal(char* out, std::int64_t value) {
  char digits[kMaxNumberChars];
  int n = 0;
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

/// Appends `value` in decimal, padded with leading blanks to `width`.
inline void AppendRightAligned(std::string& out, std::int64_t value, int width) {
  char text[kMaxNumberChars];
  int n = FormatDecimal(text, value);
  if (width > n) out.append(static_cast<std::size_t>(width - n), ' ');
  out.append(text, static_cast<std::size_t>(n));
}

}  // namespace nivelo
