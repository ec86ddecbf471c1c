// The batch: one job per file, taken by the workers in file order from the
// feed, and the report written by the calling thread alone, in file order.
// The jobs between the report and the last file taken form a window; a
// worker takes a new file only while the window has room, in files and in
// the bytes of the results that wait in it. A job never throws: whatever
// stops its file becomes that file's result.
#include "cli/batch_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/program_stop.h"
#include "base/quoted_name.h"
#include "cli/project_style.h"
#include "config/complaint.h"
#include "config/style_flag.h"
#include "engine/reindent.h"
#include "keywords/dialects.h"
#include "platform/clock.h"
#include "platform/dos_errors.h"
#include "platform/input_files.h"
#include "platform/output_file.h"
#include "platform/processors.h"
#include "platform/standard_streams.h"

namespace nivelo {

namespace {

// The files a worker holds open at most: the source, its directory and the
// directory its walk started from (both kept open from file to file), the
// temporary file and, to write the new text back into a file with several
// names, the target.
constexpr unsigned kFilesPerWorker = 5;

// Open files to leave to the rest of the program.
constexpr unsigned kSpareFiles = 1;

// How much of the report gathers before it is written out.
constexpr std::size_t kReportBlock = std::size_t{1} << 16;

// How many of the ready files a worker looks through for one in the
// directory it holds.
constexpr std::size_t kDirectoryLookAhead = 16;

// How many files the feeder walks at most before handing them out.
constexpr std::size_t kFeedChunk = 16;

// A worker's buffer that has grown beyond this for a large file is let go
// after it, so that the pool does not keep one large file's worth each.
constexpr std::size_t kKeptBufferBytes = std::size_t{1} << 20;

// What became of one file.
struct FileResult {
  std::string listed;    // its line for `listing`, if any
  std::string messages;  // its text for `messages`
  int exitCode = 0;      // its exit code
  // ShowStyle: the style listed, and how to read the file once more.
  std::optional<Style> style;
  ScoredFile scoredAs;
  std::string standardInputText;  // the text read, for standard input
};

// The result that tells only of what stopped the batch.
FileResult StoppedWith(std::string messages, int exitCode) {
  FileResult result;
  result.messages = std::move(messages);
  result.exitCode = exitCode;
  return result;
}

// A worker's buffers, kept from file to file: fresh ones for every file
// would be paid for in page faults over and over, a good part of the time
// that a small file takes.
struct Workspace {
  std::vector<char> source;  // a block of the source, to compare with
  MemorySink console;        // the end-of-run messages
  std::string buffer;        // a whole source (ShowStyle, standard input)
  MemorySink output;         // its re-indented text (standard input)
  DirectoryHold directory;   // the directory of the last file

  // Lets go of what a large file made the buffers grow to.
  void Trim() {
    if (buffer.capacity() > kKeptBufferBytes) std::string().swap(buffer);
    if (output.bytes.capacity() > kKeptBufferBytes) std::string().swap(output.bytes);
    if (console.bytes.capacity() > kKeptBufferBytes) std::string().swap(console.bytes);
  }
};

// Reads the whole content of the file into `buffer` and returns it.
std::string_view ReadWholeFile(ByteSource& in, std::string& buffer) {
  std::size_t used = 0;
  for (;;) {
    if (buffer.size() - used < (1u << 16)) {
      buffer.resize(std::max<std::size_t>(2 * buffer.size(), 1u << 17));
    }
    std::size_t n = in.Read(&buffer[used], buffer.size() - used);
    if (n == 0) break;
    used += n;
  }
  return std::string_view(buffer.data(), used);
}

// Thrown at the first byte that differs when only that is wanted: the rest
// of the file is then never read.
struct FirstDifference {};

// Where the re-indented text of one file goes: it is compared with the
// source as it comes, and nothing is written while the two agree. At the
// first difference --check stops the run; --in-place starts the temporary
// file with the agreeing part, read back from the source, and writes the
// rest straight to it. So a file's size never counts in what a run holds.
class ComparingSink : public ByteSink {
 public:
  ComparingSink(PinnedFile& source, BatchMode mode, std::vector<char>& block)
      : source_(source), mode_(mode), block_(block) {}

  void Write(const char* data, std::size_t size) override {
    if (out_) {
      out_->Write(data, size);
      return;
    }
    std::size_t same = Agreeing(data, size);
    agreed_ += same;
    if (same == size) return;
    Diverge();
    out_->Write(data + same, size - same);
  }

  // After the run: true when the text differs from the source. In place,
  // the file is then replaced.
  bool Finish() {
    if (!out_) {
      // Equal so far: the same only if the source ends here too.
      if (source_.ReadAt(block_.data(), 1, agreed_) == 0) return false;
      Diverge();
    }
    out_->Commit();
    return true;
  }

 private:
  // How many of the `size` bytes at `data` agree with the source from
  // `agreed_` on.
  std::size_t Agreeing(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      std::size_t n = source_.ReadAt(block_.data(), std::min(size - done, block_.size()),
                                     agreed_ + done);
      if (n == 0) break;
      const char* from = data + done;
      std::size_t same =
          static_cast<std::size_t>(std::mismatch(from, from + n, block_.data()).first - from);
      done += same;
      if (same < n) break;
    }
    return done;
  }

  // The texts differ from `agreed_` on.
  void Diverge() {
    if (mode_ == BatchMode::Check) throw FirstDifference{};
    out_.emplace(source_);
    for (std::uint64_t copied = 0; copied < agreed_;) {
      std::size_t n = source_.ReadAt(
          block_.data(), static_cast<std::size_t>(std::min<std::uint64_t>(agreed_ - copied, block_.size())),
          copied);
      // A source that has shrunk meanwhile fails the check before the rename.
      if (n == 0) break;
      out_->Write(block_.data(), n);
      copied += n;
    }
  }

  PinnedFile& source_;
  BatchMode mode_;
  std::vector<char>& block_;
  std::uint64_t agreed_ = 0;        // the output bytes so far that agree with the source
  std::optional<OutputFile> out_;   // the replacement, from the first difference on
};

// `consoleText` with each line after the file's name as printed.
std::string FileMessages(const std::string& shownName, const std::string& consoleText) {
  std::string messages;
  std::size_t start = 0;
  while (start < consoleText.size()) {
    std::size_t end = consoleText.find('\n', start);
    if (end == std::string::npos) end = consoleText.size();
    messages += shownName + ":" + consoleText.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return messages;
}

// Thrown in a job whose listed text could not be written: the batch stops.
struct ReportFailed {};

// A job's place in the window: whether it is done, and its result.
struct Slot {
  bool finished = false;  // `result` is stored
  FileResult result;      // what became of the file
  std::size_t held = 0;   // the bytes it counts for in the window
};

// The report, held back while results keep coming, so that a long list
// costs a few writes rather than one per file. It is written out whenever
// the reporter has to wait for a result, so a slow batch still shows its
// progress.
struct Report {
  ByteSink& listing;     // where the listed lines go
  ByteSink& messages;    // where everything else goes
  std::string listed;    // lines not yet written on `listing`
  std::string said;      // text not yet written on `messages`

  // Adds the text of one file, writing out once enough has gathered.
  void Add(const FileResult& result) {
    if (result.listed.size() >= kReportBlock) {
      // A large text (a diff held back) goes out as it is, not copied.
      Flush();
      listing.Write(result.listed.data(), result.listed.size());
    } else {
      listed += result.listed;
    }
    said += result.messages;
    if (listed.size() + said.size() >= kReportBlock) Flush();
  }
  // Writes out what has gathered.
  void Flush() {
    // Each text is cleared before it is written, so that a failed write
    // leaves nothing to be written twice.
    std::string text = std::move(listed);
    listed.clear();
    if (!text.empty()) listing.Write(text.data(), text.size());
    text = std::move(said);
    said.clear();
    if (!text.empty()) messages.Write(text.data(), text.size());
  }
};

// A file taken from the feed, with its place in the order.
struct Job {
  std::size_t number = 0;                  // its place among the files
  SourceFile file;                         // the file and its settings
  const KeywordTable* keywords = nullptr;  // the table of its dialect
};

// The jobs and their results, shared by the workers and the reporter.
struct Batch {
  SourceFileFeed* feed = nullptr;            // the files; used by the feeder alone
  BatchMode mode = BatchMode::Check;         // what to do with a change
  DiffColor diffColor = DiffColor::Never;    // the colours of a Diff
  ByteSink* listing = nullptr;               // where a job whose turn has come writes
  std::map<Dialect, KeywordTable> keywords;  // the table of each dialect met; the feeder adds them
  std::size_t readyTarget = 1;               // how many files the feeder keeps ready

  std::mutex lock;                        // guards everything below
  std::condition_variable jobReady;       // a file is ready, the feeder is done, or room was made
  std::condition_variable resultReady;    // the reporter's next result is there
  std::condition_variable turn;           // a job may write on the listing itself
  std::size_t reported = 0;               // the jobs whose results the reporter has taken
  std::deque<Slot> window;                // the jobs from `reported` on, in order
  std::size_t heldBytes = 0;              // what the finished results in `window` hold
  std::deque<Job> ready;                  // jobs in `window` that no worker has taken yet
  bool feeding = false;                   // a worker is taking files from the feed
  bool feedEnded = false;                 // the feed has given its last file
  std::size_t openJob = SIZE_MAX;         // the job that may write on `listing` itself
  bool cancelled = false;                 // stop taking files
  std::optional<ProgramStop> failure;     // a job's failed write on `listing`

  // True when the window has room for another file.
  bool HasRoom() const { return window.size() < kBatchAheadFiles && heldBytes < kBatchAheadBytes; }
  // True when the ready `job` may be run: the results waiting leave room,
  // or it is the next one to report.
  bool MayRun(const Job& job) const { return heldBytes < kBatchAheadBytes || job.number == reported; }
  // True when the reporter can go on: its next result is there, or there
  // is none left to come.
  bool HeadReady() const { return window.empty() ? feedEnded : window.front().finished; }
  // Stops the batch: no file is taken any more, nobody waits for a turn.
  void Cancel() {
    cancelled = true;
    jobReady.notify_all();
    turn.notify_all();
  }
};

// The bytes a waiting result counts for.
std::size_t HeldBytes(const FileResult& result) {
  return sizeof(Slot) + result.listed.size() + result.messages.size();
}

// Stores the result of `job` in its place in the window.
void StoreResult(Batch& batch, std::size_t job, FileResult result) {
  std::lock_guard<std::mutex> guard(batch.lock);
  Slot& slot = batch.window[job - batch.reported];
  slot.result = std::move(result);
  slot.held = HeldBytes(slot.result);
  slot.finished = true;
  batch.heldBytes += slot.held;
  if (job == batch.reported) batch.resultReady.notify_one();
}

// Where a Diff job writes its diff: held while files before it are still
// to be reported, up to a bound; beyond it the job waits for its turn and
// writes on the listing itself.
class JobListing : public ByteSink {
 public:
  // For `job` of `batch`; `ownReport` is the report when the job runs on
  // the reporter's own thread.
  JobListing(Batch& batch, std::size_t job, Report* ownReport)
      : batch_(batch), job_(job), ownReport_(ownReport) {}

  void Write(const char* data, std::size_t size) override {
    if (!direct_) {
      if (held_.size() + size <= kBatchHeldPerFile) {
        held_.append(data, size);
        return;
      }
      WaitForTurn();
      direct_ = true;
      std::string held = std::move(held_);
      held_.clear();
      Pass(held.data(), held.size());
    }
    Pass(data, size);
  }

  // The text held back, for the job's result.
  std::string TakeHeld() { return std::move(held_); }

 private:
  // Waits until everything before the job has been written out.
  void WaitForTurn() {
    if (ownReport_ != nullptr) {
      try {
        ownReport_->Flush();
      } catch (const ProgramStop& stop) {
        Fail(stop);
      }
      return;
    }
    std::unique_lock<std::mutex> guard(batch_.lock);
    batch_.turn.wait(guard, [&] { return batch_.cancelled || batch_.openJob == job_; });
    if (batch_.cancelled) throw ReportFailed{};
  }

  // Writes on the listing.
  void Pass(const char* data, std::size_t size) {
    try {
      batch_.listing->Write(data, size);
    } catch (const ProgramStop& stop) {
      Fail(stop);
    }
  }

  // Stops the batch for a failed write.
  [[noreturn]] void Fail(const ProgramStop& stop) {
    std::lock_guard<std::mutex> guard(batch_.lock);
    if (!batch_.failure) batch_.failure = stop;
    batch_.Cancel();
    throw ReportFailed{};
  }

  Batch& batch_;
  std::size_t job_;
  Report* ownReport_;
  std::string held_;     // the text held back
  bool direct_ = false;  // the job's turn has come: it writes on the listing
};

// Re-indents one file as `mode` says; a Diff goes to `diff`.
FileResult ProcessFile(const SourceFile& file, const KeywordTable& keywords, BatchMode mode,
                       DiffColor diffColor, Workspace& work, JobListing& diff) {
  const Settings& settings = file.settings;
  // The name as the report prints it.
  const std::string shown = QuotedName(file.displayName);
  FileResult result;
  try {
    if (file.dosError != DosError::None) FileError(file.dosError, file.displayName);
    // Standard input is read as it comes, once; a file is pinned, to be
    // compared and replaced as the file that was read.
    StandardInput standardInput;
    std::optional<PinnedFile> pinned;
    if (!file.standardInput)
      pinned.emplace(file.hostPath, file.trustedLength, file.displayName, &work.directory);
    ByteSource& source = pinned ? static_cast<ByteSource&>(*pinned) : standardInput;
    if (mode == BatchMode::ShowStyle) {
      // The style the file is re-indented with: the one its settings file
      // pins, or the one read off the file.
      Style style = settings.StyleInUse();
      std::string_view text;
      if (!settings.style || !pinned) {
        // Room for the whole file at once, so that it is not held twice over
        // while the buffer grows.
        if (pinned && pinned->State().size > 0) {
          const auto size = static_cast<std::size_t>(pinned->State().size) + (std::size_t{1} << 16) + 1;
          if (work.buffer.size() < size) work.buffer.resize(size);
        }
        text = ReadWholeFile(source, work.buffer);
      }
      if (!settings.style) style = DeriveTextStyle(text, keywords).style;
      result.listed = shown + ": " + StyleFlagText(style) + "\n";
      // The style of all the files reads each of them again; standard
      // input only once.
      result.style = style;
      result.scoredAs = {file.hostPath, file.trustedLength, file.displayName, !pinned};
      if (!pinned) result.standardInputText.assign(text);
      return result;
    }
    work.console.bytes.clear();
    if (mode == BatchMode::Diff) {
      // The diff is made as the new text comes, the old text read beside
      // the run: from the file, or from standard input held whole, as it
      // cannot be read back.
      std::string_view text;
      if (!pinned) text = ReadWholeFile(source, work.buffer);
      MemorySource held(text);
      // Standard input has no time of its own: it is as new as the run.
      std::int64_t now = CurrentTime();
      DiffFile named{file.displayName, pinned ? pinned->State().modified : now, now};
      UnifiedDiffWriter writer(
          named,
          [&](char* buffer, std::size_t capacity, std::uint64_t offset) -> std::size_t {
            if (pinned) return pinned->ReadAt(buffer, capacity, offset);
            return offset >= text.size() ? 0 : text.copy(buffer, capacity, offset);
          },
          diff, diffColor);
      bool endedEarly =
          RunReindent(settings, keywords, pinned ? source : held, writer, work.console);
      result.messages = FileMessages(shown, work.console.bytes);
      // A file read only up to where it breaks off is no file that has
      // been checked.
      if (writer.Finish() || endedEarly) result.exitCode = 1;
      return result;
    }
    if (!pinned) {
      // Standard input cannot be read back to be compared.
      std::string_view text = ReadWholeFile(source, work.buffer);
      work.output.bytes.clear();
      MemorySource in(text);
      bool endedEarly = RunReindent(settings, keywords, in, work.output, work.console);
      result.messages = FileMessages(shown, work.console.bytes);
      if (work.output.bytes != text) {
        result.listed = shown + ": would be re-indented\n";
        result.exitCode = 1;
      }
      if (endedEarly) result.exitCode = 1;
      return result;
    }
    ComparingSink output(*pinned, mode, work.source);
    bool endedEarly = false;
    try {
      endedEarly = RunReindent(settings, keywords, source, output, work.console);
    } catch (const FirstDifference&) {
      result.listed = shown + ": would be re-indented\n";
      result.exitCode = 1;
      return result;
    }
    result.messages = FileMessages(shown, work.console.bytes);
    if (endedEarly && mode == BatchMode::Check) result.exitCode = 1;
    if (output.Finish()) {
      if (mode == BatchMode::Check) {
        result.listed = shown + ": would be re-indented\n";
        result.exitCode = 1;
      } else {
        result.listed = shown + ": re-indented\n";
      }
    }
  } catch (const ReportFailed&) {
    throw;
  } catch (const ProgramStop& stop) {
    result.messages += stop.text;
    result.exitCode = std::max(result.exitCode, stop.exitCode);
  } catch (...) {
    // A failure inside the program (out of memory, say): this file fails
    // with it, the others go on.
    result.messages += shown + ": " + kErrorHeading + " " + CurrentFailureWords() + "\n";
    result.exitCode = std::max(result.exitCode, kInternalFailureExitCode);
  }
  return result;
}

// The table of `dialect`, made the first time it is asked for, by the
// feeder.
const KeywordTable& KeywordsFor(Batch& batch, Dialect dialect) {
  auto known = batch.keywords.find(dialect);
  if (known == batch.keywords.end()) {
    known = batch.keywords.emplace(dialect, DialectKeywordTable(dialect)).first;
  }
  return known->second;
}

// The next file of the feed, for the feeder: false at its end, or when it
// stopped; `stopped` is then what it said.
bool FeedNext(Batch& batch, Job& job, std::optional<FileResult>& stopped) {
  try {
    if (!batch.feed->Next(job.file)) return false;
    job.keywords = &KeywordsFor(batch, job.file.settings.dialect);
    return true;
  } catch (const ProgramStop& stop) {
    stopped = StoppedWith(stop.text, stop.exitCode);
  } catch (...) {
    // A failure inside the program (out of memory, say) while walking.
    stopped = StoppedWith(ProgramLine(std::string(kErrorHeading) + " " + CurrentFailureWords()),
                          kInternalFailureExitCode);
  }
  return false;
}

// Takes files from the feed into the window and hands them out until
// enough are ready, the window is full, or the feed has ended; the caller
// holds `guard` and is the one feeder. The files are walked without the
// lock and handed out a few at a time: one at a time, the workers woken for
// them would keep taking the lock from the feeder.
void Feed(Batch& batch, std::unique_lock<std::mutex>& guard) {
  batch.feeding = true;
  std::vector<Job> found;
  std::size_t chunk = 1;  // grows while the workers have work
  while (!batch.cancelled && !batch.feedEnded && batch.HasRoom() &&
         batch.ready.size() < batch.readyTarget) {
    // As many as fit in the files wanted ready and in the window.
    std::size_t take = std::min({chunk, batch.readyTarget - batch.ready.size(),
                                 kBatchAheadFiles - batch.window.size()});
    guard.unlock();
    found.clear();
    std::optional<FileResult> stopped;
    bool more = true;
    while (found.size() < take) {
      Job next;
      more = FeedNext(batch, next, stopped);
      if (!more) break;
      found.push_back(std::move(next));
    }
    guard.lock();
    for (Job& next : found) {
      next.number = batch.reported + batch.window.size();
      batch.window.emplace_back();
      batch.ready.push_back(std::move(next));
    }
    if (found.size() == 1) {
      batch.jobReady.notify_one();
    } else if (!found.empty()) {
      batch.jobReady.notify_all();
    }
    if (!more) {
      batch.feedEnded = true;
      if (stopped) {
        // The stop is reported in the place of the file it stopped at.
        Slot slot;
        slot.result = std::move(*stopped);
        slot.held = HeldBytes(slot.result);
        slot.finished = true;
        batch.heldBytes += slot.held;
        batch.window.push_back(std::move(slot));
      }
      batch.resultReady.notify_one();
      break;
    }
    chunk = std::min(2 * chunk, kFeedChunk);
  }
  batch.feeding = false;
  // Whoever waits may feed now, or see the end.
  batch.jobReady.notify_all();
}

// Takes the next file: false when there is none left or the batch stops.
// The files come from the feed one worker at a time: a worker that finds
// fewer than half of them ready, while nobody feeds, becomes the feeder. It
// walks on (without the lock) until enough are ready, handing them out as
// they come, then takes one itself. So the walk, which waits on the disk,
// never holds up the others, and they never queue up behind it one by one.
// A ready file is run only while the results waiting to be reported leave
// room in bytes (the count is kept when it is taken from the feed). A
// worker whose `held` directory holds one of the next few ready files takes
// that one first: its directory is then not looked up again.
bool TakeJob(Batch& batch, Job& job, const DirectoryHold* held = nullptr) {
  std::unique_lock<std::mutex> guard(batch.lock);
  for (;;) {
    if (batch.cancelled) return false;
    const bool low = batch.ready.size() < batch.readyTarget / 2 + 1;
    if (low && !batch.feeding && !batch.feedEnded && batch.HasRoom()) Feed(batch, guard);
    if (batch.cancelled) return false;
    if (!batch.ready.empty() && batch.MayRun(batch.ready.front())) {
      std::size_t pick = 0;
      if (held != nullptr && batch.heldBytes < kBatchAheadBytes) {
        const std::size_t look = std::min(batch.ready.size(), kDirectoryLookAhead);
        for (std::size_t k = 0; k < look; ++k) {
          const SourceFile& file = batch.ready[k].file;
          if (held->Holds(file.hostPath, file.trustedLength)) {
            pick = k;
            break;
          }
        }
      }
      job = std::move(batch.ready[pick]);
      batch.ready.erase(batch.ready.begin() + static_cast<std::ptrdiff_t>(pick));
      return true;
    }
    if (batch.ready.empty() && batch.feedEnded) return false;
    batch.jobReady.wait(guard);
  }
}

// Runs `job` and stores its result; false when the batch stops for a
// failed write of its diff.
bool RunJob(Batch& batch, Job& job, Workspace& work, Report* ownReport) {
  JobListing diff(batch, job.number, ownReport);
  FileResult result;
  bool written = true;
  try {
    result = ProcessFile(job.file, *job.keywords, batch.mode, batch.diffColor, work, diff);
    if (result.listed.empty()) {
      result.listed = diff.TakeHeld();
    } else {
      result.listed += diff.TakeHeld();
    }
  } catch (const ReportFailed&) {
    written = false;
  }
  work.Trim();
  StoreResult(batch, job.number, std::move(result));
  return written;
}

// A worker: takes the next file until none is left.
void Work(Batch& batch) {
  Workspace work;
  work.source.resize(1u << 16);
  for (Job job; TakeJob(batch, job, &work.directory);) {
    if (!RunJob(batch, job, work, nullptr)) return;
  }
}

// Waits for the workers when the batch ends, also when the report fails.
struct Workers {
  Batch& batch;
  std::vector<std::thread> threads;
  ~Workers() {
    {
      std::lock_guard<std::mutex> guard(batch.lock);
      batch.Cancel();
    }
    for (std::thread& thread : threads) thread.join();
  }
};

// Hands out the files of a list.
class ListFeed : public SourceFileFeed {
 public:
  explicit ListFeed(const std::vector<SourceFile>& files) : files_(files) {}
  bool Next(SourceFile& file) override {
    if (next_ == files_.size()) return false;
    file = files_[next_++];
    return true;
  }

 private:
  const std::vector<SourceFile>& files_;
  std::size_t next_ = 0;
};

// The bytes of the files of `jobs` together; standard input counts as
// large, as nothing tells how much will come.
std::uint64_t SizeOf(const std::deque<Job>& jobs) {
  std::uint64_t total = 0;
  for (const Job& job : jobs) {
    const std::uint64_t size = job.file.standardInput ? kSmallBatchBytes
                               : job.file.size == SourceFile::kUnknownSize ? 0
                                                                           : job.file.size;
    total += std::min(size, kSmallBatchBytes);
  }
  return total;
}

}  // namespace

std::thread StartThread(std::function<void()> work) {
  return std::thread(std::move(work));
}

int RunBatch(SourceFileFeed& files, BatchMode mode, unsigned threads, ByteSink& listing,
             ByteSink& messages, DiffColor diffColor, ThreadStarter startThread,
             std::uint64_t smallBatch) {
  Batch batch;
  batch.feed = &files;
  batch.mode = mode;
  batch.diffColor = diffColor;
  batch.listing = &listing;
  Report report{listing, messages, {}, {}};

  int exitCode = 0;
  Workers workers{batch, {}};
  // Each worker holds a few files open at once; a low limit on open files
  // means fewer workers, never failed files.
  threads = std::max(threads, 1u);
  unsigned room = FreeFileDescriptors(threads * kFilesPerWorker + kSpareFiles);
  threads = std::min(threads, room > kSpareFiles ? (room - kSpareFiles) / kFilesPerWorker : 0u);
  threads = std::max(threads, 1u);
  // The first files are looked at before any worker starts: a batch that
  // they are all of needs no more workers than files, and a small one none.
  bool small = false;
  {
    std::unique_lock<std::mutex> guard(batch.lock);
    batch.readyTarget = kSmallBatchFiles;
    Feed(batch, guard);
    if (batch.feedEnded) {
      threads = std::min<unsigned>(threads, static_cast<unsigned>(batch.ready.size()));
      small = batch.ready.size() <= 1 || SizeOf(batch.ready) < smallBatch;
    }
  }
  if (small) threads = 0;
  batch.readyTarget = kBatchReadyPerWorker * threads;
  for (unsigned i = 0; i < threads; ++i) {
    try {
      workers.threads.push_back(startThread([&batch] { Work(batch); }));
    } catch (const std::system_error&) {
      // As many workers as the system gives; with none, this thread
      // re-indents the files itself, one after the other.
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  const bool alone = workers.threads.empty();
  {
    // Enough files ready that no worker waits for the next while the
    // feeder walks on; alone, one at a time.
    std::lock_guard<std::mutex> guard(batch.lock);
    batch.readyTarget = alone ? 1 : kBatchReadyPerWorker * workers.threads.size();
  }
  // ShowStyle: what the style of all the files is worked out from.
  ProjectStyleSearch project;
  std::vector<ScoredFile> scored;
  std::string standardInputText;
  std::optional<Workspace> ownWork;
  if (alone) {
    ownWork.emplace();
    ownWork->source.resize(1u << 16);
  }

  for (;;) {
    std::unique_lock<std::mutex> guard(batch.lock);
    if (!batch.HeadReady()) {
      guard.unlock();
      report.Flush();
      if (alone) {
        // Nothing is under way: the next file, if any, is the one to report.
        Job job;
        if (TakeJob(batch, job)) RunJob(batch, job, *ownWork, &report);
        continue;
      }
      guard.lock();
      // Everything before the next job is out: it may write on the
      // listing itself.
      batch.openJob = batch.reported;
      batch.turn.notify_all();
      batch.resultReady.wait(guard, [&] { return batch.HeadReady(); });
    }
    if (batch.window.empty()) break;
    const bool wasFull = !batch.HasRoom();
    Slot slot = std::move(batch.window.front());
    batch.window.pop_front();
    ++batch.reported;
    batch.heldBytes -= slot.held;
    batch.openJob = SIZE_MAX;
    // Room again for a file: the workers waiting for it may go on.
    if (wasFull && batch.HasRoom()) batch.jobReady.notify_all();
    std::optional<ProgramStop> failure = batch.failure;
    guard.unlock();
    if (failure) throw *failure;
    report.Add(slot.result);
    exitCode = std::max(exitCode, slot.result.exitCode);
    if (slot.result.style) {
      project.AddFileStyle(*slot.result.style);
      scored.push_back(std::move(slot.result.scoredAs));
      if (scored.back().standardInput) standardInputText = std::move(slot.result.standardInputText);
    }
  }
  report.Flush();
  if (mode == BatchMode::ShowStyle && project.Files() > 1) {
    // Last, the one style for all the files, as a settings file may hold it.
    const unsigned scorers = alone ? 1u : static_cast<unsigned>(workers.threads.size());
    const Style all = project.Search([&](const std::vector<Style>& candidates) {
      return ScoreOverFiles(scored, standardInputText, candidates, scorers);
    });
    report.listed = "(all): " + StyleFlagText(all) + "\n";
    report.Flush();
  }
  return exitCode;
}

int RunBatch(const std::vector<SourceFile>& files, BatchMode mode, unsigned threads,
             ByteSink& listing, ByteSink& messages, DiffColor diffColor,
             ThreadStarter startThread, std::uint64_t smallBatch) {
  ListFeed feed(files);
  return RunBatch(feed, mode, threads, listing, messages, diffColor, startThread, smallBatch);
}

}  // namespace nivelo
