// Small helpers for writing engine cases: source and expected text side by
// side, line by line.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/reindent.h"

namespace nivelo::testing {

/// The lines joined, each ended by CR LF.
inline std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

/// An output line with INDENT ON: the margin blank, the indentation, the text.
inline std::string Indented(int indentation, std::string_view text) {
  return " " + std::string(static_cast<std::size_t>(indentation), ' ') + std::string(text);
}

/// A layout case: each source line with the indentation it must be written with.
using Layout = std::vector<std::pair<int, std::string>>;

/// The source of a layout case: its lines without leading blanks, CR LF ended.
inline std::string LayoutSource(const Layout& layout) {
  std::string text;
  for (const auto& [indentation, line] : layout) text += line + "\r\n";
  return text;
}

/// The expected output of a layout case with INDENT ON; an empty line is
/// written as the margin blank alone.
inline std::string LayoutOutput(const Layout& layout) {
  std::string text;
  for (const auto& [indentation, line] : layout)
    text += (line.empty() ? std::string(" ") : Indented(indentation, line)) + "\r\n";
  return text;
}

/// The output file of a run.
inline std::string Reindent(std::string_view source, const Settings& settings = {}) {
  return ReindentMemory(source, settings).output;
}

}  // namespace nivelo::testing
