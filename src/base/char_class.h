// Character classes of the scanners. Only ASCII letters fold; every other
// byte, national letters included, stays as it is. The tables answer the
// questions the scan loops ask of every byte with one load.
#pragma once

#include <array>
#include <cstdint>

namespace nivelo {

/// Folds "a".."z" to "A".."Z".
constexpr unsigned char Fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

/// "A".."Z": the characters that start a word (after folding).
constexpr bool IsLetter(unsigned char c) { return c >= 'A' && c <= 'Z'; }

/// "0".."9".
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

/// The characters that continue a word (after folding): digits, letters, "_".
constexpr bool IsWordChar(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

/// What the main scan does with a byte.
enum ScanClass : std::uint8_t {
  PlainChar,  ///< Passed over: it changes nothing.
  WordStart,  ///< A letter, either case: a word begins.
  ActiveChar  ///< One of the characters the dispatch acts on, or the zero byte.
};

namespace detail {
constexpr std::array<std::uint8_t, 256> MakeScanClasses() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = table[c + 32] = WordStart;
  for (unsigned char c : {';', '(', ')', '<', '{', '-', '\'', '"', ':', '$', '\0'})
    table[c] = ActiveChar;
  return table;
}
constexpr std::array<bool, 256> MakeCasePassActive() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = IsWordChar(Fold(static_cast<unsigned char>(c))) && c != '_';
  for (unsigned char c : {'(', '<', '\'', '"', '-', '{', '\0'}) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> MakeWordChars() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsWordChar(Fold(static_cast<unsigned char>(c)));
  return table;
}
}  // namespace detail

/// The ScanClass of every byte. The zero byte is active so that it stops the
/// pass over plain characters at the end of the LineBuffer; the dispatch then
/// treats it as the plain character it is.
inline constexpr std::array<std::uint8_t, 256> kScanClass = detail::MakeScanClasses();

/// True for the bytes the case conversion pass acts on outside comments and
/// strings: letters, digits and the characters that may open a comment or
/// string; and the zero byte, so that a pass over the others stops at the
/// end of the LineBuffer.
inline constexpr std::array<bool, 256> kCasePassActive = detail::MakeCasePassActive();

/// True for the bytes that continue a word: letters of either case, digits, "_".
inline constexpr std::array<bool, 256> kWordChar = detail::MakeWordChars();

}  // namespace nivelo
