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

/// The country's upper-case form of one character above 127.
using CaseMapFunction = unsigned char (*)(unsigned char);

/// The tables that a country with `caseMap` would have: every code from 32
/// up upper-cased through the map (above 127) or as ASCII, and each
/// upper-case form lower-cased to the lowest code that maps to it; codes
/// below 32 keep their built-in upper-case forms, and the collating order
/// stays built in. Without a case map, the built-in tables. This platform
/// has no country, so the program keeps kTextTables; the derivation is here
/// for a map of a caller's own.
TextTables InitTextUtilities(CaseMapFunction caseMap = nullptr);

/// The text with every character replaced by its upper-case table entry
/// (of kTextTables, as are the conversions and the order below).
std::string UpperCaseText(std::string_view text);

/// The upper-case table entry of one character.
unsigned char UpperCaseChar(unsigned char c);

/// The text with every character replaced by its lower-case table entry.
std::string LowerCaseText(std::string_view text);

/// The lower-case table entry of one character.
unsigned char LowerCaseChar(unsigned char c);

/// Compares `count` characters from `start` (1-based) by the collating order:
/// 0 when `a` sorts lower, 1 when equal, 2 when higher.
int CompareCollated(std::string_view a, std::string_view b, int start, int count);

}  // namespace nivelo
