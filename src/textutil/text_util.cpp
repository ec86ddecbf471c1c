// The case tables and the collating order.
//
// The tables are constant data, made when the program is compiled. This
// platform has no country information, so the built-in tables (code page
// 865) are the program's.
#include "textutil/text_util.h"

#include <array>

namespace nivelo {

namespace {

using Table = CharTable;

// A table in which every code maps to itself, except "a" to "z", which map to
// "A" to "Z".
constexpr Table LettersUpperCased() {
  Table table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return table;
}

// The built-in upper-case table: ASCII letters and the national letters of
// code page 865.
constexpr Table BuiltInUpper() {
  Table table = LettersUpperCased();
  constexpr unsigned char pairs[][2] = {
      {0x81, 0x9A}, {0x82, 0x45}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
      {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
      {0x97, 0x55}, {0x98, 0x59}, {0x9B, 0x9D}, {0x9F, 0x9E}, {0xA6, 0xA7}, {0xA9, 0xAA}};
  for (const auto& pair : pairs) table[pair[0]] = pair[1];
  return table;
}

// The built-in lower-case table: the inverse that the derivation rule gives
// from the built-in upper-case table.
constexpr Table BuiltInLower() {
  Table table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  constexpr unsigned char pairs[][2] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x92, 0x91},
                                        {0x99, 0x94}, {0x9A, 0x81}, {0x9D, 0x9B}, {0x9E, 0x9F},
                                        {0xA7, 0xA6}, {0xAA, 0xA9}};
  for (const auto& pair : pairs) table[pair[0]] = pair[1];
  return table;
}

// The built-in collating order: a Danish-Norwegian order folded into 7 bits.
constexpr Table BuiltInCollate() {
  Table table = LettersUpperCased();
  struct Weight {
    unsigned char weight;
    unsigned char codes[5];  // zero-terminated
  };
  constexpr Weight weights[] = {{0x41, {0x83, 0x85, 0xA0, 0xA6}},
                                {0x43, {0x80, 0x87}},
                                {0x45, {0x82, 0x88, 0x89, 0x8A, 0x90}},
                                {0x49, {0x8B, 0x8C, 0x8D, 0xA1}},
                                {0x4E, {0xA4, 0xA5}},
                                {0x4F, {0x93, 0x95, 0xA2, 0xA7}},
                                {0x53, {0xE1}},
                                {0x55, {0x96, 0x97, 0xA3}},
                                {0x59, {0x81, 0x98, 0x9A}},
                                {0x5B, {0x84, 0x8E, 0x91, 0x92}},
                                {0x5C, {0x94, 0x99, 0x9B, 0x9D}},
                                {0x5D, {0x86, 0x8F}},
                                {0x28, {0x5B, 0x7B}},
                                {0x29, {0x5D, 0x7D}},
                                {0x2F, {0x5C, 0x7C}},
                                {0x24, {0x9C, 0x9E, 0x9F, 0xAF}},
                                {0x3F, {0xA8}},
                                {0x21, {0xAD}},
                                {0x22, {0xAE}}};
  for (const Weight& w : weights) {
    for (int i = 0; i < 5 && w.codes[i] != 0; ++i) table[w.codes[i]] = w.weight;
  }
  return table;
}

// The built-in tables.
constexpr TextTables BuiltInTables() {
  return TextTables{BuiltInUpper(), BuiltInLower(), BuiltInCollate()};
}

}  // namespace

constexpr TextTables kTextTables = BuiltInTables();

std::string UpperCaseText(std::string_view text) {
  const Table& upper = kTextTables.upper;
  std::string result(text);
  for (char& c : result) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
  return result;
}

unsigned char UpperCaseChar(unsigned char c) {
  return kTextTables.upper[c];
}

}  // namespace nivelo
