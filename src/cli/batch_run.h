// Many files in one run, for --check and --in-place. Every file gets a fresh
// run of its own on a pool of worker threads, all of them reading the one
// keyword table of the dialect, its output compared with the file as it
// comes (a diff takes the two texts whole); the results are reported in the
// order of the files, as soon as each one's turn comes.
#pragma once

#include <vector>

#include "cli/unified_diff.h"
#include "config/file_list.h"
#include "base/byte_stream.h"
#include "base/settings.h"

namespace nivelo {

/// What a batch does with a file whose re-indented text differs from it.
enum class BatchMode {
  Check,    ///< Lists it ("NAME: would be re-indented"); writes nothing.
  Diff,     ///< Lists it as a unified diff from its text to the new one; writes nothing.
  InPlace,  ///< Replaces it with the re-indented text and lists it ("NAME: re-indented").
  ShowStyle,  ///< Lists every file's house style, pinned or derived ("NAME: --style=..."); writes nothing.
};

/// Re-indents `files`, each with its own settings, on `threads` workers (at
/// least one, and no more than the limit on open files leaves room for).
/// `listing` receives the lines of the files that would change (Check),
/// their diffs (Diff, coloured as `diffColor` says), the lines of the files
/// rewritten (InPlace) or every file's house style (ShowStyle); `messages`
/// everything else: the keyword listing (XRAY) once per dialect, then each
/// file's end-of-run messages, each line after the file's name and ":", and
/// its error report. A file
/// that comes out unchanged is never written; one that someone changes
/// while it is being re-indented is left with that change and fails.
/// Returns the highest exit code of all the files: 0 when nothing was to
/// change, 1 when a file would change (Check, Diff) or was changed by
/// someone else meanwhile, or the DOS error number of a failed file.
int RunBatch(const std::vector<SourceFile>& files, BatchMode mode, unsigned threads,
             ByteSink& listing, ByteSink& messages, DiffColor diffColor = DiffColor::Never);

}  // namespace nivelo
