// The line reader: turns the source bytes into prepared lines. A line is split
// at a form feed, loses its leading blanks and tabs (unless the source's own
// indentation is kept) and its trailing blanks, gets a sentinel blank, and has
// the case of its words converted when asked. Lines of any length are kept
// whole in one buffer that grows and is reused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"
#include "base/settings.h"
#include "engine/case_pass.h"
#include "engine/line_buffer.h"
#include "engine/region_marks.h"
#include "keywords/keyword_table.h"

namespace nivelo {

struct Run;

/// `LineReader::regionsAt` while nothing is left to follow.
inline constexpr std::size_t kRegionsEager = static_cast<std::size_t>(-1);

/// The reader's state: input buffering, the current line and what the case
/// pass carries over.
struct LineReader {
  ByteSource* source = nullptr;  ///< Where the source bytes come from.
  /// The input buffer: kept as read, not cleared first, so that a small
  /// source touches only the part of it that it fills.
  std::unique_ptr<char[]> block;
  /// The bytes of the current block: `block`'s, or, for a source held in
  /// memory that is read where it lies, the source's own.
  const char* blockData = nullptr;
  /// Read where it lies: what of the source has not been taken as a block.
  std::string_view unread;
  bool direct = false;           ///< The source is read where it lies.
  std::size_t blockPos = 0;      ///< Next unread byte in `block`.
  std::size_t blockEnd = 0;      ///< End of the valid bytes in `block`.
  bool textEnded = false;        ///< The physical end or a Ctrl-Z was reached.

  std::string raw;           ///< The raw line being prepared (reused).
  std::string formFeedRest;  ///< What followed a form feed in the last line read.
  bool formFeedPending = false;  ///< The current line was cut at a form feed.
  std::size_t formFeedRun = 0;   ///< How many form feeds stood where it was cut.
  /// The line end that ended the last raw line read: CR LF, CR, LF, or
  /// nothing at the end of the text.
  std::string_view rawLineEnd;

  LineBuffer line;              ///< The current line, at positions 1..lineLength.
  std::uint64_t linesRead = 0;  ///< Lines prepared so far: tells a new line from the last.
  std::int64_t lineLength = 0;  ///< The length of the current line's text.
  /// The width of the blanks and tabs the current line began with in the
  /// source (a tab to the next multiple of 8); measured as the line is read,
  /// since the bytes it was read from may be gone by the time a heading asks.
  std::int32_t sourceWidth = 0;
  /// The index of the current line, counting from 0 (-1 before the first).
  std::int64_t lineIndex = -1;

  CasePassState casePass;  ///< What the case pass carries over to the next line.

  RegionMarks regions;         ///< A region left alone ("nivelo: off") open, a comment going on.
  bool lineLeftAlone = false;  ///< The current line is in such a region.
  std::string ownIndent;       ///< The blanks and tabs its source line began with.
  std::string ownText;         ///< Its text as written, while the case pass runs over it.
  /// Where in `block` a region marker may stand next: the first ":" after
  /// an "o" (as in "nivelo:") from where the search began, or `blockEnd`;
  /// 0 for a block not searched yet. Searched for over the block rather than
  /// in every line, as most lines hold no marker.
  std::size_t markerHint = 0;
  /// How far in `block` `regions` has followed the comments: the lines
  /// after it up to the current one hold no marker, and are followed only
  /// when a marker comes, or the block moves on. kRegionsEager while a line
  /// is read across blocks.
  std::size_t regionsAt = 0;
  Dialect dialect = Dialect::Turbo;  ///< The dialect of the lines, for their comments.

  bool lineEndSeen = false;  ///< The first line end of the source has been read.
  bool lfMode = false;       ///< That line end was a lone LF: write LF line ends.

  /// The character at a 1-based position; blank outside the line and its
  /// sentinel.
  unsigned char At(std::int64_t pos) const {
    return pos >= 0 && pos <= lineLength + 1
               ? static_cast<unsigned char>(line.data()[pos])
               : ' ';
  }
};

/// Attaches the reader to its source. With `direct`, a source that holds
/// its bytes in memory is read where they lie instead of block by block
/// into the reader's buffer; the source must not be read otherwise then.
void OpenLineReader(LineReader& reader, ByteSource& source, bool direct = false);

/// AtEndOfText when a new block is to be read.
bool AtEndOfTextReading(LineReader& reader);

/// True when the text has ended: the physical end, or a Ctrl-Z next.
inline bool AtEndOfText(LineReader& reader) {
  // Most of the time the next byte is in the block already.
  if (reader.blockPos < reader.blockEnd && !reader.textEnded) {
    if (reader.blockData[reader.blockPos] != kCtrlZ) return false;
    reader.textEnded = true;
    return true;
  }
  return AtEndOfTextReading(reader);
}

/// Reads the next raw line, without its line end, into `out`.
void ReadRawLine(LineReader& reader, std::string& out);

/// Hands out the next stretch of the text that has not been read, as it
/// stands, up to a Ctrl-Z; false at the end of the text. The bytes stay
/// valid until the reader is used again.
bool TakeRawBytes(LineReader& reader, const char*& data, std::size_t& size);

/// Prepares the next line in the LineBuffer and makes it pending.
void ReadNextLine(Run& run);

/// The width of the blanks and tabs the current line began with in the
/// source: a blank counts 1, a tab moves to the next multiple of 8.
std::int32_t SourceWidth(const LineReader& reader);

}  // namespace nivelo
