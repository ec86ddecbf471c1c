// Character classes of the scanners. Only ASCII letters fold; every other
// byte, national letters included, stays as it is.
#pragma once

namespace nivelo {

/// Folds "a".."z" to "A".."Z".
inline unsigned char Fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

/// "A".."Z": the characters that start a word (after folding).
inline bool IsLetter(unsigned char c) { return c >= 'A' && c <= 'Z'; }

/// "0".."9".
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

/// The characters that continue a word (after folding): digits, letters, "_".
inline bool IsWordChar(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

}  // namespace nivelo
