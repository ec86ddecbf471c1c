// Where the lines of a Free Pascal run go when the layout pass places them.
// The pass needs every line's indentation before it can place any line, and
// the held source lets the engine run over it more than once, so the lines
// are never held themselves: a first run records the indentation the engine
// gives each line, the layout pass turns those into the lines' places, and
// a second run writes every line at its place as it comes. A candidate run
// of the style search hands each line to its scorer instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nivelo {

struct Run;
class CandidateScorer;

/// What a Free Pascal run does with its lines.
struct HeldOutput {
  bool active = false;  ///< The layout pass places the lines: Free Pascal with INDENT ON.
  /// A candidate run of the style search: each line goes to the scorer, and
  /// nothing is written.
  CandidateScorer* scorer = nullptr;
  /// A first run: each line's indentation is recorded here (0 for a line
  /// that keeps its own indentation), and nothing is written.
  std::vector<std::int64_t>* recorded = nullptr;
  /// A second run: the place of each line, in order; each line is written
  /// with it as it comes. A line beyond them keeps the engine's place.
  const std::vector<std::int64_t>* placed = nullptr;
  std::size_t nextLine = 0;  ///< The next line's index into `placed`.

  /// True when the run writes nothing: it scores or records its lines.
  bool Silent() const { return scorer != nullptr || recorded != nullptr; }
};

/// Takes note of the current line, which the engine writes with its
/// indentation. Returns false when the run writes nothing; otherwise
/// `place` is the indentation to write it with, which may be 0 or below
/// (a line after surplus closing words), and is written as no margin.
bool PlaceCurrentLine(Run& run, std::int64_t& place);

/// Takes note of a line that keeps its own indentation (a copied line, a
/// region left alone). Returns false when the run writes nothing.
bool PlaceLineAsItIs(Run& run);

/// Writes the prefix of a line placed at `place` at `out`, for a line of
/// `length` bytes of text, and returns the end: in a listing (NUMBERS, MARK
/// or X-ray) the blank, then the columns with the current marks; in plain
/// output place - 1 columns, so that the outermost level stands in column 0,
/// and nothing before an empty line: blanks, or with the style's tabs a tab
/// for every 8 columns and blanks for the rest. At most kMaxMargin columns.
char* PutPlacedPrefix(const Run& run, std::int64_t place, std::size_t length, char* out);

/// The most bytes PutPlacedPrefix writes.
std::size_t PlacedPrefixRoom();

}  // namespace nivelo
