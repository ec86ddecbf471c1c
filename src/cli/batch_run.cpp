// The batch: one job per file, taken by the workers in file order, and the
// report written by the calling thread alone, in file order. A job never
// throws: whatever stops its file becomes that file's result.
#include "cli/batch_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/program_stop.h"
#include "base/quoted_name.h"
#include "config/style_flag.h"
#include "engine/reindent.h"
#include "keywords/dialects.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/processors.h"
#include "platform/standard_streams.h"

namespace nivelo {

namespace {

// The files a worker holds open at most: the source and its directory, the
// temporary file and the target, open for writing.
constexpr unsigned kFilesPerWorker = 4;

// Open files to leave to the rest of the program.
constexpr unsigned kSpareFiles = 1;

// What became of one file.
struct FileResult {
  std::string listed;    // its line for `listing`, if any
  std::string messages;  // its text for `messages`
  int exitCode = 0;      // its exit code
};

// A worker's buffers, kept from file to file: fresh ones for every file
// would be paid for in page faults over and over, a good part of the time
// that a small file takes.
struct Workspace {
  std::vector<char> source;  // a block of the source, to compare with
  MemorySink console;        // the end-of-run messages
  std::string buffer;        // a whole source (Diff); never shrinks
  MemorySink output;         // its re-indented text (Diff)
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

// Re-indents one file as `mode` says.
FileResult ProcessFile(const SourceFile& file, const KeywordTable& keywords, BatchMode mode,
                       DiffColor diffColor, Workspace& work) {
  const Settings& settings = file.settings;
  // The name as the report prints it.
  const std::string shown = QuotedName(file.displayName);
  FileResult result;
  try {
    if (file.dosError != 0) FileError(file.dosError, file.displayName);
    // Standard input is read as it comes, once; a file is pinned, to be
    // compared and replaced as the file that was read.
    StandardInput standardInput;
    std::optional<PinnedFile> pinned;
    if (!file.standardInput) pinned.emplace(file.hostPath, file.trustedLength, file.displayName);
    ByteSource& source = pinned ? static_cast<ByteSource&>(*pinned) : standardInput;
    if (mode == BatchMode::ShowStyle) {
      // The style the file is re-indented with: the one its settings file
      // pins, or the one read off the file.
      Style style = settings.style;
      if (!settings.styleGiven) style = DeriveTextStyle(ReadWholeFile(source, work.buffer), keywords).style;
      result.listed = shown + ": " + StyleFlagText(style) + "\n";
      return result;
    }
    work.console.bytes.clear();
    if (mode == BatchMode::Diff || !pinned) {
      // A diff needs both texts whole, and standard input cannot be read
      // back to be compared.
      std::string_view text = ReadWholeFile(source, work.buffer);
      work.output.bytes.clear();
      MemorySource in(text);
      bool endedEarly = RunReindent(settings, keywords, in, work.output, work.console);
      result.messages = FileMessages(shown, work.console.bytes);
      if (work.output.bytes != text) {
        // Standard input has no time of its own: it is as new as the run.
        std::int64_t now = CurrentTime();
        DiffFile named{file.displayName, pinned ? pinned->State().modified : now, now};
        result.listed = mode == BatchMode::Diff
                            ? UnifiedDiff(named, text, work.output.bytes, diffColor)
                            : shown + ": would be re-indented\n";
        result.exitCode = 1;
      }
      // A file read only up to where it breaks off is no file that has
      // been checked.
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
  } catch (const ProgramStop& stop) {
    result.messages += stop.text;
    result.exitCode = std::max(result.exitCode, stop.exitCode);
  } catch (...) {
    // A failure inside the program (out of memory, say): this file fails
    // with it, the others go on.
    result.messages += shown + ": *** NIVELO ERROR *** " + CurrentFailureWords() + "\n";
    result.exitCode = std::max(result.exitCode, kInternalFailureExitCode);
  }
  return result;
}

// The jobs and their results, shared by the workers and the reporter.
struct Batch {
  const std::vector<SourceFile>* files = nullptr;  // the jobs
  std::map<Dialect, KeywordTable> keywords;        // the table of each dialect, only read
  BatchMode mode = BatchMode::Check;               // what to do with a change
  DiffColor diffColor = DiffColor::Never;          // the colours of a Diff
  std::atomic<std::size_t> nextJob{0};             // the next file to take
  std::atomic<bool> cancelled{false};              // the report failed: stop taking files
  std::mutex lock;                                 // guards `results` and `finished`
  std::condition_variable resultReady;             // a result has been stored
  std::vector<FileResult> results;                 // one per file
  std::vector<bool> finished;                      // which results are stored
};

// A worker: takes the next file until none is left.
void Work(Batch& batch) {
  Workspace work;
  work.source.resize(1u << 16);
  for (;;) {
    if (batch.cancelled.load()) return;
    std::size_t job = batch.nextJob.fetch_add(1);
    if (job >= batch.files->size()) return;
    const SourceFile& file = (*batch.files)[job];
    FileResult result = ProcessFile(file, batch.keywords.at(file.settings.dialect), batch.mode,
                                    batch.diffColor, work);
    std::lock_guard<std::mutex> guard(batch.lock);
    batch.results[job] = std::move(result);
    batch.finished[job] = true;
    batch.resultReady.notify_all();
  }
}

// Waits for the workers when the batch ends, also when the report fails.
struct Workers {
  Batch& batch;
  std::vector<std::thread> threads;
  ~Workers() {
    batch.cancelled.store(true);
    for (std::thread& thread : threads) thread.join();
  }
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
    listed += result.listed;
    said += result.messages;
    if (listed.size() + said.size() >= (1u << 16)) Flush();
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

}  // namespace

int RunBatch(const std::vector<SourceFile>& files, BatchMode mode, unsigned threads,
             ByteSink& listing, ByteSink& messages, DiffColor diffColor) {
  Batch batch;
  batch.files = &files;
  batch.mode = mode;
  batch.diffColor = diffColor;
  // The files of one dialect are re-indented with the same table, built
  // once before the workers start. (A batch never traces: XRAY is refused
  // with --check and --in-place, so no keyword listing is written here.)
  for (const SourceFile& file : files) {
    const Dialect dialect = file.settings.dialect;
    if (batch.keywords.count(dialect) == 0) batch.keywords.emplace(dialect, DialectKeywordTable(dialect));
  }
  batch.results.resize(files.size());
  batch.finished.assign(files.size(), false);
  Report report{listing, messages, {}, {}};

  int exitCode = 0;
  Workers workers{batch, {}};
  // Each worker holds a few files open at once; a low limit on open files
  // means fewer workers, never failed files.
  threads = std::max(threads, 1u);
  unsigned room = FreeFileDescriptors(threads * kFilesPerWorker + kSpareFiles);
  threads = std::min(threads, room > kSpareFiles ? (room - kSpareFiles) / kFilesPerWorker : 0u);
  std::size_t count = std::min<std::size_t>(std::max(threads, 1u), files.size());
  for (std::size_t i = 0; i < count; ++i) workers.threads.emplace_back(Work, std::ref(batch));
  for (std::size_t job = 0; job < files.size(); ++job) {
    std::unique_lock<std::mutex> guard(batch.lock);
    if (!batch.finished[job]) {
      guard.unlock();
      report.Flush();
      guard.lock();
      batch.resultReady.wait(guard, [&] { return batch.finished[job]; });
    }
    FileResult result = std::move(batch.results[job]);
    guard.unlock();
    report.Add(result);
    exitCode = std::max(exitCode, result.exitCode);
  }
  report.Flush();
  return exitCode;
}

}  // namespace nivelo
