// Many files in one run: --in-place and --check in parallel give the same
// bytes as one file at a time, report in the order of the files, and leave
// a file that would not change untouched. The large case runs over the
// Free Pascal sources, copied to a scratch directory. The batch itself, in
// this process: the window that holds the workers back while the report
// cannot be written, a feed that stops, a failed listing, and a system
// that starts no thread.
#include "cli/batch_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "base/program_stop.h"
#include "engine/reindent.h"

namespace nivelo {
namespace {

using namespace nivelo::testing;

// Where the Free Pascal sources are installed.
const fs::path kCorpus = "/usr/share/fpcsrc/3.2.2";

// The lines of `text`.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The relative paths of `files` in the order a directory walk gives them:
// component by component, by name.
std::vector<std::string> WalkOrder(std::vector<std::string> files) {
  auto components = [](const std::string& path) {
    std::vector<std::string> parts;
    for (const auto& part : fs::path(path)) parts.push_back(part.string());
    return parts;
  };
  std::sort(files.begin(), files.end(), [&](const std::string& a, const std::string& b) {
    return components(a) < components(b);
  });
  return files;
}

// The inode and modification time of `path`, to tell a rewritten file.
std::pair<ino_t, std::int64_t> Stamp(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return {info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                           info.st_mtim.tv_nsec};
}

TEST(Batch, InPlaceMatchesOneRunPerFile) {
  // Sources of every kind the golden cases hold, under several names.
  std::vector<std::pair<std::string, std::string>> sources;
  fs::path golden = fs::path(NIVELO_SOURCE_DIR) / "tests/golden/cli";
  for (const auto& entry : fs::recursive_directory_iterator(golden)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && entry.path().parent_path().filename() == "files" &&
        (name.find(".zam") != std::string::npos || name.find(".pas") != std::string::npos)) {
      sources.push_back({fs::relative(entry.path(), golden).string(), ReadBytes(entry.path())});
    }
  }
  sources.push_back({"demo", ReadBytes(fs::path(NIVELO_SOURCE_DIR) / "samples/demo.pas")});
  ASSERT_GT(sources.size(), 10u);

  const std::vector<std::string> extensions = {".pas", ".PP", ".inc", ".dpr", ".lpr", ".zam"};
  for (const auto& options : {std::vector<std::string>{}, std::vector<std::string>{"/K:L", "/V:U"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    ScratchDir scratch;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      std::string name = "tree/d" + std::to_string(i % 3) + "/f" + std::to_string(i) +
                         extensions[i % extensions.size()];
      scratch.Write("pristine/" + name, sources[i].second);
      scratch.Write(name, sources[i].second);
      names.push_back(name);
    }
    // A file already in its re-indented form (without options), to show
    // that it is left alone.
    if (options.empty()) {
      scratch.Write("tree/done.pas", ReadBytes(golden / "check-formatted/files/good.pas"));
    }
    auto doneStamp = Stamp(scratch / "tree/done.pas");

    std::vector<std::string> words = {NIVELO_BINARY, "--in-place", "tree"};
    words.insert(words.end(), options.begin(), options.end());
    ChildEnd batch = RunChild(words, StreamsApart(scratch.Path()));

    int expectedCode = 0;
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      std::vector<std::string> one = {NIVELO_BINARY, "pristine/" + name, "-"};
      one.insert(one.end(), options.begin(), options.end());
      ChildEnd single = RunChild(one, StreamsApart(scratch.Path()));
      EXPECT_EQ(ReadBytes(scratch / name), single.out);
      // Each rewritten file is named on standard output, the others not.
      bool rewritten = single.out != ReadBytes(scratch / ("pristine/" + name));
      EXPECT_EQ(batch.out.find(name + ": re-indented\n") != std::string::npos, rewritten);
      // The premature-end message, after the file's name.
      if (single.err.find("premature") != std::string::npos) {
        EXPECT_NE(batch.err.find(name + ": ** premature end of file  \n"), std::string::npos);
      }
      expectedCode = std::max(expectedCode, single.exitCode);
    }
    EXPECT_EQ(batch.exitCode, expectedCode) << batch.err;
    if (options.empty()) {
      EXPECT_EQ(Stamp(scratch / "tree/done.pas"), doneStamp) << "an unchanged file is not rewritten";
      EXPECT_EQ(batch.out.find("done.pas"), std::string::npos);
    }
  }
}

TEST(Batch, FreePascalSourcesInParallelAreTheBytesOfOneFileAtATime) {
  if (!fs::exists(kCorpus)) GTEST_SKIP() << "no Free Pascal sources at " << kCorpus;
  ScratchDir scratch;
  fs::path tree = scratch / "tree";
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || entry.is_symlink() ||
        (extension != ".pas" && extension != ".pp")) {
      continue;
    }
    std::string relative = fs::relative(entry.path(), kCorpus).string();
    fs::create_directories((tree / relative).parent_path());
    fs::copy_file(entry.path(), tree / relative);
    files.push_back(relative);
  }
  files = WalkOrder(files);
  ASSERT_GT(files.size(), 1000u);

  ChildEnd check = RunChild({NIVELO_BINARY, "--check", "tree"}, StreamsApart(scratch.Path()));
  ChildEnd inPlace = RunChild({NIVELO_BINARY, "--in-place", "tree"}, StreamsApart(scratch.Path()));
  EXPECT_EQ(inPlace.exitCode, 0) << inPlace.err.substr(0, 2000);

  // One file at a time, in this process: what each file becomes, and so
  // which files --check had to list, in walk order.
  std::vector<std::string> expectedList;
  std::vector<std::string> expectedRewritten;
  std::string expectedMessages;
  // --check stops at a file's first difference, before the end-of-run
  // messages: it shows only those of the files that stay as they are.
  std::string expectedCheckMessages;
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& relative = files[i];
    std::string source = ReadBytes(kCorpus / relative);
    ReindentResult one = ReindentMemory(source, Settings{});
    if (one.output != source) {
      expectedList.push_back("tree/" + relative + ": would be re-indented");
      expectedRewritten.push_back("tree/" + relative + ": re-indented");
    }
    if (!one.console.empty()) {
      expectedMessages += "tree/" + relative + ":" + one.console;
      if (one.output == source) expectedCheckMessages += "tree/" + relative + ":" + one.console;
    }
    if (ReadBytes(tree / relative) != one.output && ++mismatches <= 5) {
      ADD_FAILURE() << "--in-place differs for " << relative;
    }
    // Now and then, the real program on that one file too.
    if (i % 250 == 0) {
      ChildEnd single = RunChild({NIVELO_BINARY, (kCorpus / relative).string(), "-"},
                                 StreamsApart(scratch.Path()));
      EXPECT_EQ(single.out, one.output) << relative;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(Lines(check.out), expectedList);
  EXPECT_EQ(Lines(inPlace.out), expectedRewritten);
  EXPECT_EQ(check.err, expectedCheckMessages);
  EXPECT_EQ(inPlace.err, expectedMessages);
  EXPECT_EQ(check.exitCode, expectedList.empty() ? 0 : 1);
}


// A program of `lines` statements, none of them at its place, each of
// about `width` bytes: long lines make a large diff quickly.
std::string Unindented(std::size_t lines, std::size_t width = 8) {
  std::string text = "PROGRAM p;\nBEGIN\n";
  const std::string filler(width > 8 ? width - 8 : 0, 'y');
  for (std::size_t i = 0; i < lines; ++i) text += "x := " + filler + std::to_string(i) + ";\n";
  return text + "END.\n";
}

// `count` files in `scratch`, every third one already in its place, each of
// `lines` statements.
std::vector<SourceFile> MakeFiles(const ScratchDir& scratch, std::size_t count, std::size_t lines,
                                  std::size_t width = 8) {
  std::string changed = Unindented(lines, width);
  std::string placed = ReindentMemory(changed, Settings{}).output;
  std::vector<SourceFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "f" + std::to_string(i) + ".pas";
    scratch.Write(name, i % 3 == 2 ? placed : changed);
    SourceFile file;
    file.hostPath = scratch / name;
    file.displayName = name;
    file.trustedLength = scratch.Path().size() + 1;
    files.push_back(file);
  }
  return files;
}

// What a batch gave.
struct BatchEnd {
  int exitCode = -1;
  std::string listing;
  std::string messages;
  bool operator==(const BatchEnd& other) const {
    return exitCode == other.exitCode && listing == other.listing && messages == other.messages;
  }
  friend void PrintTo(const BatchEnd& end, std::ostream* out) {
    *out << "exit " << end.exitCode << ", listing " << end.listing.size() << " bytes: \""
         << end.listing.substr(0, 200) << "\", messages \"" << end.messages << "\"";
  }
};

// Runs the batch over `files` on `threads`, started by `start`, however
// small the batch.
BatchEnd Batch(const std::vector<SourceFile>& files, BatchMode mode, unsigned threads,
               ThreadStarter start = StartThread) {
  BatchEnd end;
  MemorySink listing, messages;
  end.exitCode = RunBatch(files, mode, threads, listing, messages, DiffColor::Never, start, 0);
  end.listing = listing.bytes;
  end.messages = messages.bytes;
  return end;
}

// A system that starts no thread, and one that starts a single one.
std::thread NoThread(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}
std::thread OneThread(std::function<void()> work) {
  static std::atomic<int> started{0};
  if (started.fetch_add(1) % 4 != 0) NoThread(nullptr);
  return std::thread(std::move(work));
}

// Starts threads as usual, counting them.
std::atomic<int> threadsStarted{0};
std::thread CountedThread(std::function<void()> work) {
  ++threadsStarted;
  return std::thread(std::move(work));
}

TEST(BatchRun, ASmallBatchStartsNoThreadAndOthersNoMoreThanTheyHaveFiles) {
  constexpr unsigned kThreads = 4;
  struct Case {
    const char* what;
    std::size_t files;
    std::uint64_t size;  // the size the walk found for each file
    int started;         // the threads started
  };
  const Case cases[] = {
      {"one small file", 1, 2000, 0},
      {"one large file", 1, 10 * kSmallBatchBytes, 0},
      {"a few small files", 3, kSmallBatchBytes / 4, 0},
      {"a size nobody knows counts as none", 3, SourceFile::kUnknownSize, 0},
      {"a few that make a large batch", 3, kSmallBatchBytes / 2, 3},
      {"more than are looked at first", kSmallBatchFiles + 4, 100, kThreads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    std::vector<SourceFile> files = MakeFiles(scratch, c.files, 5);
    for (SourceFile& file : files) file.size = c.size;
    const BatchEnd expected = Batch(files, BatchMode::Check, 1, NoThread);
    threadsStarted = 0;
    MemorySink listing, messages;
    EXPECT_EQ(RunBatch(files, BatchMode::Check, kThreads, listing, messages, DiffColor::Never,
                       CountedThread),
              expected.exitCode);
    EXPECT_EQ(threadsStarted, c.started);
    EXPECT_EQ(listing.bytes, expected.listing);
    EXPECT_EQ(messages.bytes, expected.messages);
  }
}

TEST(BatchRun, WithoutThreadsTheFilesRunOnTheCallingThread) {
  for (BatchMode mode : {BatchMode::Check, BatchMode::Diff, BatchMode::InPlace}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Some diffs larger than a file may hold back, and a missing file.
    ScratchDir reference, alone, fewer;
    std::vector<SourceFile> files[3] = {MakeFiles(reference, 40, 30), MakeFiles(alone, 40, 30),
                                        MakeFiles(fewer, 40, 30)};
    for (auto& list : files) {
      list[5].hostPath += ".gone";
      SourceFile big = list[7];
      big.displayName = "big.pas";
      big.hostPath = big.hostPath.substr(0, big.trustedLength) + "big.pas";
      WriteBytes(big.hostPath, Unindented(kBatchHeldPerFile / 400, 500));
      list.insert(list.begin() + 3, big);
    }
    BatchEnd expected = Batch(files[0], mode, 4);
    ASSERT_NE(expected.listing, "");
    BatchEnd result;
    EXPECT_NO_THROW(result = Batch(files[1], mode, 4, NoThread));
    EXPECT_EQ(result, expected);
    EXPECT_NO_THROW(result = Batch(files[2], mode, 4, OneThread));
    EXPECT_EQ(result, expected);
    if (mode == BatchMode::InPlace) {
      EXPECT_EQ(FileTree(alone.Path()), FileTree(reference.Path()));
      EXPECT_EQ(FileTree(fewer.Path()), FileTree(reference.Path()));
    }
  }
}

// Hands out files, keeping count of how many it was asked for.
class CountingFeed : public SourceFileFeed {
 public:
  explicit CountingFeed(const std::vector<SourceFile>& files) : files_(files) {}
  bool Next(SourceFile& file) override {
    if (taken == files_.size()) return false;
    file = files_[taken];
    ++taken;
    return true;
  }
  std::atomic<std::size_t> taken{0};  ///< The files handed out so far.

 private:
  const std::vector<SourceFile>& files_;
};

// A listing that cannot be written for a while: its first write waits, as
// a pipe that nobody reads would, and notes how many files the feed had
// handed out by then against how many results had been written.
class StuckListing : public ByteSink {
 public:
  StuckListing(CountingFeed& feed, BatchMode mode) : feed_(feed), mode_(mode) {}
  void Write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    if (stuck_) return;
    stuck_ = true;
    // A diff starts with its "+++" line, a --check result is one line.
    const std::string mark = mode_ == BatchMode::Diff ? "\n+++ " : "\n";
    for (std::size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at + 1)) {
      ++reportedWhenStuck;
    }
    // Long enough for free workers to run far ahead, had they no bound.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::size_t last = 0;
    while (std::chrono::steady_clock::now() < until && feed_.taken != last) {
      last = feed_.taken;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    takenWhenStuck = feed_.taken;
  }
  std::string bytes;                 ///< Everything written.
  std::size_t reportedWhenStuck = 0;  ///< Results written before the write that waited.
  std::size_t takenWhenStuck = 0;     ///< Files handed out while it waited.

 private:
  CountingFeed& feed_;
  BatchMode mode_;
  bool stuck_ = false;
};

TEST(BatchRun, WorkersRunAheadOfAStuckReportOnlyWithinTheWindow) {
  constexpr unsigned kThreads = 4;
  struct Case {
    BatchMode mode;
    std::size_t files;      // files in the batch
    std::size_t lines;      // statements in each
    std::size_t width;      // bytes in each
    std::size_t ahead;      // how many may be taken beyond those reported
  };
  // The diff of a file of n statements of w bytes holds at least 2 n w bytes.
  constexpr std::size_t kDiffLines = 200, kDiffWidth = 250;
  const Case cases[] = {
      // Small results: the count of files bounds the window. A first write
      // comes once 64 KB of lines have gathered at most.
      {BatchMode::Check, kBatchAheadFiles + 4000, 1, 8, kBatchAheadFiles + kThreads},
      // Large results: their bytes do; the walk may have named a few more.
      {BatchMode::Diff, 200, kDiffLines, kDiffWidth,
       kBatchAheadBytes / (2 * kDiffLines * kDiffWidth) + 1 + kThreads +
           kBatchReadyPerWorker * kThreads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    ScratchDir scratch;
    std::vector<SourceFile> files = MakeFiles(scratch, c.files, c.lines, c.width);
    // Only files that change, so that each result is a listed one.
    for (std::size_t i = 2; i < files.size(); i += 3) {
      WriteBytes(files[i].hostPath, Unindented(c.lines, c.width));
    }
    CountingFeed feed(files);
    StuckListing listing(feed, c.mode);
    MemorySink messages;
    EXPECT_EQ(RunBatch(feed, c.mode, kThreads, listing, messages), 1);
    EXPECT_LE(listing.takenWhenStuck, listing.reportedWhenStuck + c.ahead);
    ASSERT_LT(listing.reportedWhenStuck + c.ahead, files.size()) << "too few files to tell";
    // In the end every file is reported, in order.
    BatchEnd alone = Batch(files, c.mode, 1, NoThread);
    EXPECT_EQ(listing.bytes, alone.listing);
  }
}

// How many threads the process `pid` has; 0 when it is gone.
std::size_t ThreadsOf(pid_t pid) {
  std::error_code error;
  std::size_t count = 0;
  for (fs::directory_iterator task("/proc/" + std::to_string(pid) + "/task", error), end;
       !error && task != end; task.increment(error)) {
    ++count;
  }
  return count;
}

TEST(Batch, JobsLimitsTheWorkers) {
  ScratchDir scratch;
  for (int i = 0; i < 200; ++i) scratch.Write("tree/f" + std::to_string(i) + ".pas", Unindented(200, 250));
  const std::string expected =
      RunChild({NIVELO_BINARY, "--diff", "-j", "1", "tree"}, StreamsApart(scratch.Path())).out;
  ASSERT_GT(expected.size(), 2 * kBatchAheadBytes);
  for (unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    // Standard output is not read for a while: the report stops, and once
    // the window is full, so do the workers, each waiting for room. Their
    // number is then the reporter and the workers started.
    Child child({NIVELO_BINARY, "--diff", "--jobs", std::to_string(jobs), "tree"},
                StreamsApart(scratch.Path()));
    std::size_t most = 0;
    for (int i = 0; i < 50 && most < jobs + 1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      most = std::max(most, ThreadsOf(child.Pid()));
    }
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      most = std::max(most, ThreadsOf(child.Pid()));
    }
    EXPECT_EQ(most, jobs + 1);
    ChildEnd end = child.Wait();
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.out, expected);
  }
}

// Hands out `count` files of `files`, then stops the run.
class StoppingFeed : public SourceFileFeed {
 public:
  StoppingFeed(const std::vector<SourceFile>& files, std::size_t count) : files_(files), count_(count) {}
  bool Next(SourceFile& file) override {
    if (next_ == count_) throw ProgramStop{"/x/.nivelo:1: bad word\n", 1};
    file = files_[next_++];
    return true;
  }

 private:
  const std::vector<SourceFile>& files_;
  std::size_t count_;
  std::size_t next_ = 0;
};

TEST(BatchRun, AFeedThatStopsEndsTheBatchInItsPlace) {
  ScratchDir scratch;
  std::vector<SourceFile> files = MakeFiles(scratch, 6, 3);
  files[1].hostPath += ".gone";  // I/O error 2, reported before the stop
  for (ThreadStarter start : {StartThread, NoThread}) {
    StoppingFeed feed(files, 3);
    MemorySink listing, messages;
    EXPECT_EQ(RunBatch(feed, BatchMode::Check, 4, listing, messages, DiffColor::Never, start, 0),
              2);
    EXPECT_EQ(listing.bytes, "f0.pas: would be re-indented\n");
    EXPECT_EQ(messages.bytes.substr(messages.bytes.find('\n') + 1), "/x/.nivelo:1: bad word\n");
    EXPECT_NE(messages.bytes.find("f1.pas"), std::string::npos) << messages.bytes;
  }
}

// A listing whose writes fail once `limit` bytes have been written.
class FailingListing : public ByteSink {
 public:
  explicit FailingListing(std::size_t limit) : limit_(limit) {}
  void Write(const char* data, std::size_t size) override {
    if (bytes.size() + size > limit_) throw ProgramStop{"listing failed\n", 101};
    bytes.append(data, size);
  }
  std::string bytes;  ///< What was written.

 private:
  std::size_t limit_;
};

TEST(BatchRun, AFailedListingStopsTheBatchAndIsThrownOn) {
  ScratchDir scratch;
  std::vector<SourceFile> files = MakeFiles(scratch, 30, 20);
  // A diff too large to be held: its job writes it on the listing itself.
  WriteBytes(files[4].hostPath, Unindented(kBatchHeldPerFile / 400, 500));
  const std::string whole = Batch(files, BatchMode::Diff, 1, NoThread).listing;
  ASSERT_GT(whole.size(), kBatchHeldPerFile);
  const std::size_t bigStart = whole.find("--- f4.pas");
  // Before the large diff, inside it, and after it.
  for (std::size_t limit : {bigStart / 2, bigStart + kBatchHeldPerFile / 2, whole.size() - 10}) {
    for (ThreadStarter start : {StartThread, NoThread}) {
      SCOPED_TRACE(limit);
      FailingListing listing(limit);
      MemorySink messages;
      try {
        RunBatch(files, BatchMode::Diff, 4, listing, messages, DiffColor::Never, start, 0);
        ADD_FAILURE() << "no failure";
      } catch (const ProgramStop& stop) {
        EXPECT_EQ(stop.text, "listing failed\n");
        EXPECT_EQ(stop.exitCode, 101);
      }
      // What was written is the start of the whole listing, nothing twice.
      EXPECT_EQ(listing.bytes, whole.substr(0, listing.bytes.size()));
    }
  }
}

}  // namespace
}  // namespace nivelo
