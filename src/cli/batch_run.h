// Many files in one run, for --check, --diff, --in-place and --show-style.
// Every file gets a fresh run of its own on a pool of worker threads, all of
// them reading the one keyword table of its dialect, its output compared
// with the file as it comes; the results are reported in the order of the
// files, as soon as each one's turn comes. The files come one at a time
// from a feed, so that a tree is walked as the work goes, and the workers
// never run further ahead of the report than a bounded window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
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
  /// Lists every file's house style, pinned or derived ("NAME: --style=..."),
  /// then, for more than one file, the one style of them all ("(all):
  /// --style=...", see ProjectStyleSearch); writes nothing.
  ShowStyle,
};

/// The files of a batch, handed out one at a time in their order.
class SourceFileFeed {
 public:
  virtual ~SourceFileFeed() = default;
  /// Fills `file` with the next file and its settings; false when none is
  /// left. Never called by two threads at once. A ProgramStop it throws
  /// ends the batch: its text is reported in that file's place, after the
  /// files before it, and its code counts as that file's.
  virtual bool Next(SourceFile& file) = 0;
};

/// How far the workers may run ahead of the report: at most this many files
/// taken but not reported yet ...
inline constexpr std::size_t kBatchAheadFiles = 4096;
/// ... and no new file started, but the next one to report, while the
/// results waiting to be reported hold this many bytes or more.
inline constexpr std::size_t kBatchAheadBytes = std::size_t{8} << 20;
/// The files that the walk keeps ready for each worker, beyond those under
/// way, within the files above: taking a name costs little, and the
/// workers never wait for the walk.
inline constexpr std::size_t kBatchReadyPerWorker = 16;
/// A file whose listed text grows beyond this while files before it are
/// still to be reported waits for its turn, then writes the rest as it
/// comes.
inline constexpr std::size_t kBatchHeldPerFile = std::size_t{256} << 10;

/// A batch whose files together hold fewer bytes than this, all of them
/// known before the work starts, runs on the calling thread alone: starting
/// the workers would cost more than they could save.
inline constexpr std::uint64_t kSmallBatchBytes = std::uint64_t{64} << 10;
/// How many files the batch looks at before it starts the workers, to tell
/// a small batch.
inline constexpr std::size_t kSmallBatchFiles = 8;

/// Starts a thread running `work`, as std::thread does: throws
/// std::system_error when the system cannot start one.
using ThreadStarter = std::thread (*)(std::function<void()> work);

/// The usual ThreadStarter.
std::thread StartThread(std::function<void()> work);

/// Re-indents the files of `files`, each with its own settings, on
/// `threads` workers (at least one, and no more than the limit on open
/// files leaves room for, nor than the files of a batch whose every file is
/// known at the start; when no thread can be started, on the calling thread
/// alone). A batch of one file, or of files that together hold fewer than
/// `smallBatch` bytes, all known at the start (see kSmallBatchFiles), runs
/// on the calling thread alone too. `listing` receives the lines of the files that would
/// change (Check), their diffs (Diff, coloured as `diffColor` says), the
/// lines of the files rewritten (InPlace) or every file's house style
/// (ShowStyle); `messages` everything else: each file's end-of-run
/// messages, each line after the file's name and ":", and its error report.
/// A file that comes out unchanged is never written; one that someone
/// changes while it is being re-indented is left with that change and
/// fails. Returns the highest exit code of all the files: 0 when nothing
/// was to change, 1 when a file would change (Check, Diff) or was changed
/// by someone else meanwhile, or the DOS error number of a failed file. A
/// failed write on `listing` or `messages` stops the batch (the files under
/// way are finished first) and is thrown on.
int RunBatch(SourceFileFeed& files, BatchMode mode, unsigned threads, ByteSink& listing,
             ByteSink& messages, DiffColor diffColor = DiffColor::Never,
             ThreadStarter startThread = StartThread,
             std::uint64_t smallBatch = kSmallBatchBytes);

/// RunBatch over files listed in advance.
int RunBatch(const std::vector<SourceFile>& files, BatchMode mode, unsigned threads,
             ByteSink& listing, ByteSink& messages, DiffColor diffColor = DiffColor::Never,
             ThreadStarter startThread = StartThread,
             std::uint64_t smallBatch = kSmallBatchBytes);

}  // namespace nivelo
