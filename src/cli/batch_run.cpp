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
#include <string>
#include <string_view>
#include <thread>

#include "base/program_stop.h"
#include "engine/reindent.h"
#include "keywords/dialects.h"
#include "platform/files.h"

namespace nivelo {

namespace {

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
  std::string buffer;  // holds the file's bytes at its start; never shrinks
  MemorySink output;   // the re-indented text
  MemorySink console;  // the end-of-run messages
};

// Reads the whole content of the file into `buffer` and returns it.
std::string_view ReadWholeFile(const SourceFile& file, std::string& buffer) {
  InputFile in(file.hostPath, file.displayName);
  std::size_t used = 0;
  for (;;) {
    if (buffer.size() - used < (1u << 16)) {
      buffer.resize(std::max<std::size_t>(2 * buffer.size(), 1u << 17));
    }
    std::size_t n = in.Read(&buffer[used], buffer.size() - used);
    if (n == 0) break;
    used += n;
  }
  in.Close();
  return std::string_view(buffer.data(), used);
}

// `consoleText` with each line after the file's name.
std::string FileMessages(const std::string& displayName, const std::string& consoleText) {
  std::string messages;
  std::size_t start = 0;
  while (start < consoleText.size()) {
    std::size_t end = consoleText.find('\n', start);
    if (end == std::string::npos) end = consoleText.size();
    messages += displayName + ":" + consoleText.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return messages;
}

// Re-indents one file as `mode` says.
FileResult ProcessFile(const SourceFile& file, const KeywordTable& keywords, BatchMode mode,
                       DiffColor diffColor, Workspace& work) {
  const Settings& settings = file.settings;
  FileResult result;
  try {
    if (file.dosError != 0) FileError(file.dosError, file.displayName);
    std::string_view source = ReadWholeFile(file, work.buffer);
    work.output.bytes.clear();
    work.console.bytes.clear();
    MemorySource in(source);
    RunReindent(settings, keywords, in, work.output, work.console);
    result.messages = FileMessages(file.displayName, work.console.bytes);
    if (work.output.bytes == source) return result;
    if (mode == BatchMode::Check) {
      result.listed = file.displayName + ": would be re-indented\n";
      result.exitCode = 1;
    } else if (mode == BatchMode::Diff) {
      result.listed = UnifiedDiff(file.displayName, source, work.output.bytes, diffColor);
      result.exitCode = 1;
    } else {
      OutputFile out(file.hostPath, file.displayName);
      out.Write(work.output.bytes.data(), work.output.bytes.size());
      out.Commit();
      result.listed = file.displayName + ": re-indented\n";
    }
  } catch (const ProgramStop& stop) {
    result.messages += stop.text;
    result.exitCode = std::max(result.exitCode, stop.exitCode);
  } catch (const std::exception& failure) {
    result.messages += file.displayName + ": *** NIVELO ERROR *** " + failure.what() + "\n";
    result.exitCode = std::max(result.exitCode, 1);
  } catch (...) {
    result.messages += file.displayName + ": *** NIVELO ERROR *** unexpected failure\n";
    result.exitCode = std::max(result.exitCode, 1);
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
  // The files of one dialect are re-indented with the same table: it is
  // built and listed (XRAY) once, before the workers start.
  MemorySink keywordListing;
  for (const SourceFile& file : files) {
    const Settings& settings = file.settings;
    if (batch.keywords.count(settings.dialect) == 0) {
      batch.keywords.emplace(settings.dialect,
                             DialectKeywordTable(settings.dialect,
                                                 settings.xrayOn ? &keywordListing : nullptr));
    }
  }
  batch.results.resize(files.size());
  batch.finished.assign(files.size(), false);
  Report report{listing, messages, {}, std::move(keywordListing.bytes)};
  report.Flush();

  int exitCode = 0;
  Workers workers{batch, {}};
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
