// The output of a Free Pascal run, held until the end of the run. Every line
// is written as usual except for its indentation, whose place is recorded
// with the indentation the engine gave the line. At the end the layout pass
// may give a line another indentation, and the lines go out with their
// final prefixes. A candidate run of the style search only hands each
// line's indentation to its scorer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nivelo {

struct Run;
struct LineClassification;
class CandidateScorer;

/// One held line.
struct HeldLine {
  std::size_t at;           ///< Where its indentation goes, in the writer's block.
  std::int64_t written;     ///< The indentation the engine wrote it with.
  std::uint32_t textLength; ///< Bytes of text after the indentation (capped).
  bool copied;              ///< Copied through as it is (after the final END.).
};

/// The held lines of a run.
struct HeldOutput {
  bool active = false;        ///< Lines are held: Free Pascal with INDENT ON.
  const LineClassification* classification = nullptr;  ///< The source's lines, when known.
  /// A candidate run of the style search: each line goes to the scorer, and
  /// nothing is held or written.
  CandidateScorer* scorer = nullptr;
  std::vector<HeldLine> lines;
  /// With MARK: each line's guide marks, markPool[first, first + count).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lineMarks;
  std::vector<std::int64_t> markPool;
};

/// Records the current line, whose text of `textLength` bytes the writer
/// puts next into its block, leaving out the indentation.
void RecordHeldLine(Run& run, std::size_t textLength);

/// Records the current line as one the layout pass leaves where it is: the
/// writer puts its `textLength` bytes next into its block, whole. False when
/// the run only scores its lines, so that nothing is to be written.
bool HoldLineAsItIs(Run& run, std::size_t textLength);

/// Holds one line of the copy-through, exactly as it was read.
void HoldCopiedLine(Run& run, const std::string& raw);

/// The final indentation of every held line: the layout pass, when the
/// source's lines are known and match the lines written.
std::vector<std::int64_t> PlaceHeldLines(const Run& run);

/// Runs the layout pass over the held lines and hands the output to the sink.
void ReleaseHeldOutput(Run& run);

}  // namespace nivelo
