// Where the lines of a Free Pascal run go when the layout pass places them.
// A comment line is placed from the code line after it, so the held source
// is run over twice and the lines are never held themselves: a first run
// keeps the engine indentation of the code lines that comment lines wait
// for, and a second run places every line from it and from what it has
// seen itself, and writes it as it comes. A candidate run of the style
// search hands each line to its scorer instead; a comparing run checks that
// the engine puts each code line where another run's places say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/layout_pass.h"

namespace nivelo {

struct Run;
class CandidateScorer;

/// What a Free Pascal run does with its lines.
struct HeldOutput {
  bool active = false;  ///< The layout pass places the lines: Free Pascal with INDENT ON.
  /// A candidate run of the style search: each line goes to the scorer, and
  /// nothing is written.
  CandidateScorer* scorer = nullptr;
  /// A first run: each line's indentation goes here (0 for a line that
  /// keeps its own indentation), and nothing is written.
  ComingCodeIndents* recorded = nullptr;
  /// A second run: places each line, which is then written at that place
  /// as it comes. Without it a line keeps the engine's place.
  StreamPlacer* placed = nullptr;
  /// With `placed`: a placing run that keeps here the place of every line,
  /// in order, and writes nothing.
  LinePlaces* keptPlaces = nullptr;
  /// A writing run that places every line at these places (a placing run's),
  /// in order; a line beyond them keeps the engine's place.
  const LinePlaces* replayed = nullptr;
  /// A comparing run: the engine must put every Code line where these say
  /// (the places of another run's lines, with `kinds` the lines' kinds); at
  /// the first Code line it puts elsewhere the run is abandoned
  /// (CandidateAbandoned). Nothing is written.
  const LinePlaces* matched = nullptr;
  const std::vector<LineKind>* kinds = nullptr;  ///< See `matched`.
  std::size_t nextLine = 0;  ///< The next line's index into `replayed` or `matched`.
  /// For a fragment: the lines whose routine heading has no body of its
  /// own (see FindBodilessHeadings); null for a whole program.
  const BodilessHeadings* bodilessHeadings = nullptr;

  /// True when the run writes nothing: it scores or records its lines.
  bool Silent() const {
    return scorer != nullptr || recorded != nullptr || matched != nullptr || keptPlaces != nullptr;
  }
};

/// Takes note of the current line, which the engine writes with its
/// indentation. Returns false when the run writes nothing; otherwise
/// `place` is the indentation to write it with, which may be 0 or below
/// (a line after surplus closing words), and is written as no margin.
bool PlaceCurrentLine(Run& run, std::int64_t& place);

/// Takes note of a line that keeps its own indentation (a copied line, a
/// region left alone). Returns false when the run writes nothing.
bool PlaceLineAsItIs(Run& run);

}  // namespace nivelo
