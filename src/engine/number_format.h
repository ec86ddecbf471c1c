// Decimal numbers right-aligned in a field, as every listing and trace line
// writes them. A number wider than its field takes the room it needs.
#pragma once

#include <cstdint>
#include <string>

namespace nivelo {

/// Appends `value` in decimal, padded with leading blanks to `width`.
inline void AppendRightAligned(std::string& out, std::int64_t value, int width) {
  char digits[24];
  int n = 0;
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  for (int pad = width - n; pad > 0; --pad) out += ' ';
  while (n > 0) out += digits[--n];
}

}  // namespace nivelo
