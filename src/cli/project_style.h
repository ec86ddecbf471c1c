// One house style for many files: the style that keeps the most of their
// lines where their authors put them, taken over all of them together. The
// files' own styles are the first candidates, the most common first (eight
// at most); from the best of them a steepest ascent over the styles one parameter away goes on while a
// neighbour keeps strictly more lines. Every candidate is scored by the
// whole run a pinned style gets, over every file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"
#include "base/style.h"
#include "keywords/keyword_table.h"

namespace nivelo {

/// How many of the non-blank lines of `source` stand in `output` in the
/// column they stand in in the source: line i of the one against line i of
/// the other, as the engine splits them.
std::int64_t LinesKept(std::string_view source, std::string_view output);

/// For each of `styles`, the lines of the Free Pascal source `text` that
/// its output with that style pinned keeps in their columns (LinesKept).
/// `keywords` is the dialect's finished table. The outputs are counted as
/// they come, never held.
std::vector<std::int64_t> LinesKeptByStyles(std::string_view text, const KeywordTable& keywords,
                                            const std::vector<Style>& styles);

/// Gives, for each style of a list, the lines it keeps over all the files.
using ProjectScorer = std::function<std::vector<std::int64_t>(const std::vector<Style>&)>;

/// The search for the style of many files.
class ProjectStyleSearch {
 public:
  /// Takes note of one file's own style (pinned or derived), in file order.
  void AddFileStyle(const Style& style);
  /// How many files were noted.
  std::size_t Files() const { return files_; }
  /// The style of all the files, from scores that `score` gives. The
  /// candidates of one call are in the order that wins a tie: the styles
  /// of more files first, then the one noted first; then the neighbours
  /// of the style held in the derivation's order, one of which replaces it
  /// only by keeping strictly more lines.
  Style Search(const ProjectScorer& score) const;

 private:
  struct Seen {
    Style style;
    std::size_t files = 0;
  };
  std::vector<Seen> seen_;  // in the order first noted
  std::size_t files_ = 0;
};

/// A file to be scored for the style of many files.
struct ScoredFile {
  std::string hostPath;          ///< The file on the host, unless `standardInput`.
  std::size_t trustedLength = 0;  ///< See SourceFile::trustedLength.
  std::string displayName;       ///< The name in a message.
  bool standardInput = false;    ///< The text is the one read from standard input.
};

/// Scores `styles` over `files` on up to `threads` threads: for each style,
/// the lines it keeps (LinesKeptByStyles) summed over the files. A file
/// that cannot be read now counts for none. `standardInputText` is the text
/// that stands for a file read from standard input.
std::vector<std::int64_t> ScoreOverFiles(const std::vector<ScoredFile>& files,
                                         std::string_view standardInputText,
                                         const std::vector<Style>& styles, unsigned threads);

}  // namespace nivelo
