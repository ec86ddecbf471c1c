// The checks that the option fuzz target makes, shared with the replay test
// so that every stored input is checked in every build.
//
// An input is a list of command-line words separated by NUL bytes (a word
// can hold any other byte). Its first byte chooses what runs:
//   0: the program's start-up, as the binary runs it (never the help, and
//      the overwrite question is answered by the end of input);
//   1: the parser with the program's own two tables;
//   2: the parser with tables that hold every kind of row, a Numeric and an
//      InputFile among them, and one row with a kind code outside 0 to 4.
// Every run must end normally or with one of the parser's or start-up's own
// messages, and what it stores must be valid for its row. Standard output
// holds the banner first, or nothing when the re-indented text goes there.
// Numbers are also checked against a reading of the number rules of our own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nivelo {

/// The longest input that is run.
constexpr std::size_t kMaxOptionInput = 4096;

/// True when `input` is run at all: it holds the leading byte and is not
/// longer than kMaxOptionInput. Other inputs pass without a check.
inline bool DecodesAsOptionInput(std::string_view input) {
  return !input.empty() && input.size() <= kMaxOptionInput;
}

/// Runs one input; "" when every check holds, else what was wrong.
std::string CheckOptionInput(std::string_view input);

}  // namespace nivelo
