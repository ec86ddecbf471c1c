// The unified diff that --diff prints for a file that would change. The
// program never adds or removes a line, so line i of the new text is the new
// form of line i of the old one: the two are compared line by line, whole
// (line ends included), as the new text comes, and the hunks, with three
// lines of context, are written as soon as each is complete, optionally in
// terminal colours. Time and memory are those of one pass: what is held is
// the hunk being made, never the texts, and of a large hunk only a bounded
// part (the rest of its new text waits in a scratch file).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"

namespace nivelo {

class ScratchFile;

/// Whether a diff carries terminal colour sequences.
enum class DiffColor { Never, Always };

/// The file that a diff is of, as its "--- " and "+++ " lines name it: by
/// its name without a leading "./" (so that patch -p0 and git apply -p0 both
/// find it), printed as QuotedName prints it. A name that holds a blank or a
/// tab is followed by a tab and a time, as diff -u writes it, for patch to
/// tell where the name ends.
struct DiffFile {
  std::string_view name;     ///< The file's name in the report.
  std::int64_t oldTime = 0;  ///< When the file was last modified (ns since 1970).
  std::int64_t newTime = 0;  ///< When the new text was made (ns since 1970).
};

/// Reads the old text: up to `capacity` bytes from `offset` on into
/// `buffer`, fewer only at the text's end; returns how many.
using OldTextReader =
    std::function<std::size_t(char* buffer, std::size_t capacity, std::uint64_t offset)>;

/// Writes the unified diff from an old text, read through an OldTextReader,
/// to the new text written into this sink, and writes it on `out` as it
/// goes: nothing at all when the texts are equal. A line is the text up to
/// and including a line feed; a last line without one is followed by
/// "\ No newline at end of file". Line i of the new text is compared with
/// line i of the old; where one text has more lines, they are removed or
/// added at the end. Changed lines that stand together are shown as the old
/// lines removed, then the new ones added.
class UnifiedDiffWriter : public ByteSink {
 public:
  UnifiedDiffWriter(const DiffFile& file, OldTextReader readOld, ByteSink& out, DiffColor color);
  ~UnifiedDiffWriter() override;
  UnifiedDiffWriter(const UnifiedDiffWriter&) = delete;
  UnifiedDiffWriter& operator=(const UnifiedDiffWriter&) = delete;

  /// The next bytes of the new text.
  void Write(const char* data, std::size_t size) override;

  /// After the last byte of the new text: writes the rest of the diff.
  /// True when the texts differ.
  bool Finish();

 private:
  // The kinds of diff text, each with its colours.
  enum Ink { kPlain, kHeader, kHunkLine, kRemoved, kAdded };

  // A window on the old text, moved along as it is read.
  class OldWindow {
   public:
    explicit OldWindow(const OldTextReader& read);
    // Where the bytes from `offset` on are, and how many the window holds
    // from there: 0 only at the end of the text.
    std::size_t At(std::uint64_t offset, const char*& bytes);

   private:
    const OldTextReader& read_;
    std::vector<char> block_;
    std::uint64_t start_ = 0;  // offset of block_[0]
    std::size_t size_ = 0;     // bytes of block_ in use
  };

  // The new text of the changed lines of the hunk being made: in memory up
  // to a bound, the rest in a scratch file, so that a hunk that spans a
  // whole large file does not have to be held.
  class HeldText {
   public:
    HeldText();
    ~HeldText();
    void Append(const char* data, std::size_t size);
    std::uint64_t Size() const { return size_; }
    // Hands the bytes from `begin` to `end` to `take`, block by block.
    void Read(std::uint64_t begin, std::uint64_t end,
              const std::function<void(const char*, std::size_t)>& take);
    void Clear();

   private:
    std::string memory_;                 // the first bytes
    std::unique_ptr<ScratchFile> file_;  // the bytes after them
    bool noFile_ = false;                // none could be made: all in memory
    std::uint64_t inFile_ = 0;           // bytes written to the file
    std::string pending_;                // bytes for the file, not yet written
    std::vector<char> block_;            // for reading the file back
    std::uint64_t size_ = 0;
  };

  // A run of lines of the hunk being made: unchanged lines (context), or
  // changed ones: old lines removed, then new ones added. Each run starts
  // where the one before it ends, in the old text and in added_.
  struct Run {
    std::uint64_t oldEnd = 0;    // where its old lines end
    std::uint64_t oldLines = 0;  // how many there are
    std::uint64_t newLines = 0;  // how many lines it has in the new text
    std::uint64_t newEnd = 0;    // where its new lines end in added_ (changed runs)
    bool changed = false;
  };

  // The texts differ from the current line's first `lineLength_` bytes on.
  void Diverge();
  // The current line has ended in both texts.
  void EndLine();
  // Where the old line that holds `offset` ends (after its line feed).
  std::uint64_t OldLineEnd(std::uint64_t offset);
  // Line pairs, in order: an unchanged line, or changed lines.
  void Unchanged(std::uint64_t oldBegin, std::uint64_t oldEnd);
  void Changed(std::uint64_t oldBegin, std::uint64_t oldEnd, std::uint64_t oldLines,
               std::uint64_t newLines);
  // Adds a run of unchanged lines to the hunk, ending at `end`.
  void AddContext(std::uint64_t end, std::uint64_t lines);
  // Writes the hunk with `trailing` of the unchanged lines after its last
  // change, and starts afresh.
  void CloseHunk(std::uint64_t trailing);
  // Writes the first two lines of the diff.
  void WriteHeaders();
  // Writes old text, or new text, as lines of a hunk marked with `mark`.
  void WriteOldLines(std::uint64_t begin, std::uint64_t end, char mark, Ink ink);
  void WriteLines(const char* data, std::size_t size, char mark, Ink ink);
  // Ends a hunk line that lacked its line feed.
  void EndOpenLine(Ink ink);
  // Passes what has gathered on to `out` once it is `atLeast` bytes long.
  void Flush(std::size_t atLeast);

  std::string name_;          // the name in the first two lines
  std::int64_t oldTime_ = 0;  // their times
  std::int64_t newTime_ = 0;
  OldTextReader readOld_;
  ByteSink& out_;
  bool colored_;
  OldWindow compared_;  // the old text where the new one is compared with it
  OldWindow shown_;     // the old text where a hunk shows it

  // The current line.
  std::uint64_t line_ = 0;          // its number, from 0
  std::uint64_t oldLineStart_ = 0;  // where it starts in the old text
  std::uint64_t lineLength_ = 0;    // its bytes in the new text so far
  bool lineChanged_ = false;        // it differs: its new bytes go to added_
  bool differ_ = false;             // a line has differed

  // The unchanged lines since the last change (before one: only the last
  // three count), by where each starts in the old text, and where the last
  // one ends.
  static constexpr std::uint64_t kContext = 3;
  std::uint64_t recent_[2 * kContext + 1] = {};
  std::uint64_t recentCount_ = 0;
  std::uint64_t recentEnd_ = 0;

  // The hunk being made.
  bool inHunk_ = false;
  std::uint64_t hunkFirst_ = 0;  // the number of its first line
  std::uint64_t hunkBegin_ = 0;  // where that line starts in the old text
  std::vector<Run> runs_;
  HeldText added_;  // the new text of its changed lines

  // The state of the hunk line being written.
  bool lineOpen_ = false;       // its mark is written, its line feed not yet
  bool pendingReturn_ = false;  // a carriage return held back: a line feed may follow
  bool headersWritten_ = false;
  std::string text_;  // diff text not yet passed on
};

/// The unified diff from `before` to `after`, both the text of `file`;
/// empty when the texts are equal.
std::string UnifiedDiff(const DiffFile& file, std::string_view before, std::string_view after,
                        DiffColor color);

}  // namespace nivelo
