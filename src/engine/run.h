// Everything one re-indentation needs, built fresh for every run but the
// keyword table, which is finished beforehand and only read, so that many
// runs can share it. The subsystems each own a plain struct; their
// operations take the Run when they need another subsystem's state.
#pragma once

#include <cstdint>

#include "base/byte_stream.h"
#include "engine/line_reader.h"
#include "engine/output_writer.h"
#include "base/settings.h"
#include "engine/directive_snapshots.h"
#include "engine/held_output.h"
#include "engine/indent_stack.h"
#include "engine/keyword_machine.h"
#include "engine/mark_stack.h"
#include "keywords/keyword_table.h"

namespace nivelo {

/// Where the scan stands in the current line.
struct ScanCursor {
  std::int64_t scanPos = 1;        ///< The position being examined (1-based).
  unsigned char currentChar = ' ';  ///< The character at `scanPos`.
  bool linePending = false;        ///< The current line has not been written yet.
  bool prematureEnd = false;       ///< The input ended inside a skip.
  std::int64_t writtenIndentation = 0;  ///< The indentation the last line was written with.
};

/// The state of one run.
struct Run {
  Run(const Settings& runSettings, const KeywordTable& dialectKeywords)
      : settings(runSettings), keywords(dialectKeywords) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Settings settings;               ///< The options of the run.
  const KeywordTable& keywords;    ///< The finished table for the dialect.
  LineReader reader;        ///< The source and the current line.
  ScanCursor cursor;        ///< The scan of the current line.
  IndentStack stack;        ///< The open constructs and the indentation.
  MarkStack marks;          ///< The guide marks (MARK).
  KeywordMachine machine;   ///< The state of the keyword state machine.
  OutputWriter writer;      ///< The output file.
  DirectiveSnapshots snapshots;  ///< Saved at conditional directives (Free Pascal).
  HeldOutput held;          ///< The written lines, held for the layout pass (Free Pascal).
};

/// Writes the current line now, unless it has been written already: the
/// step after which a line's indentation can no longer change.
inline void WritePendingLine(Run& run) {
  if (!run.cursor.linePending) return;
  if (run.writer.plainLines > 0 && !run.reader.lineLeftAlone)
    WritePlainLine(run);
  else
    WriteOutputLine(run);
}

}  // namespace nivelo
