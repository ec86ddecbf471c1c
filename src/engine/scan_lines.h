// The line loop that both dialects' scans share: every source line is read,
// walked step by step and written once, right after the first step that may
// change something. A dialect brings its own pass over inert text and its
// own dispatch of the characters that are not letters; words always go to
// the keyword state machine.
#pragma once

#include <cstdint>

#include "base/char_class.h"
#include "engine/keyword_machine.h"
#include "engine/line_reader.h"
#include "engine/run.h"
#include "engine/scan_loop.h"

namespace nivelo {

/// Scans the source until the input is exhausted. `passOverInert(run, pos)`
/// returns the first position from `pos` on that may change something;
/// `dispatchChar(run, c)` acts on the folded non-letter `c` at the scan position.
template <typename PassOverInert, typename DispatchChar>
inline void ScanLines(Run& run, PassOverInert passOverInert, DispatchChar dispatchChar) {
  ScanCursor& cursor = run.cursor;
  const LineReader& reader = run.reader;
  while (!EndOfInput(run)) {
    ReadNextLine(run);
    cursor.scanPos = 1;
    cursor.currentChar = reader.At(1);
    while (cursor.scanPos <= reader.lineLength) {
      // Plain characters and words that cannot be keywords change nothing:
      // the scan passes over them at once, and the pending line, if the
      // first of them was the line's first step, is written before the next
      // step that may change something.
      std::int64_t pos = passOverInert(run, cursor.scanPos);
      if (pos != cursor.scanPos) {
        WritePendingLine(run);
        if (pos > reader.lineLength) {
          cursor.scanPos = reader.lineLength + 1;
          cursor.currentChar = ' ';
          break;
        }
        cursor.scanPos = pos;
        cursor.currentChar = reader.At(pos);
      }
      unsigned char c = Fold(cursor.currentChar);
      if (IsLetter(c)) {
        cursor.currentChar = c;
        HandleWord(run);
      } else {
        dispatchChar(run, c);
        ++cursor.scanPos;
        cursor.currentChar = reader.At(cursor.scanPos);
      }
      WritePendingLine(run);
    }
    WritePendingLine(run);
  }
}

}  // namespace nivelo
