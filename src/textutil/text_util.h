// National character tables: upper- and lower-casing through 256-entry
// tables, and a collating order.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace nivelo {

/// One entry for each character code.
using CharTable = std::array<unsigned char, 256>;

/// The case tables and the collating order.
struct TextTables {
  CharTable upper;    ///< The upper-case form of each code.
  CharTable lower;    ///< The lower-case form of each code.
  CharTable collate;  ///< The sort weight of each code.
};

/// The tables of the program: constant, and the built-in ones, since this
/// platform has no country information (code page 865).
extern const TextTables kTextTables;

/// The text with every character replaced by its upper-case table entry
/// (of kTextTables, as is the conversion below).
std::string UpperCaseText(std::string_view text);

/// The upper-case table entry of one character.
unsigned char UpperCaseChar(unsigned char c);

}  // namespace nivelo
