// Real code: every Pascal source that Free Pascal installs under
// /usr/share/fpcsrc/3.2.2 is re-indented, and the invariants are checked on
// each output (see tests/properties/invariants.h).
//
// With the default settings every file must complete, keep its text apart
// from leading white space, come out the same when re-indented again, and
// come out the same when its bytes arrive in short reads.
// The Free Pascal dialect, made for these files, must also never end early
// unless the file truly leaves a comment open. Then every dialect is run
// with every option set of the invariants, and the sets that indent must all
// lay each file out alike.
//
// The files are spread over worker threads. A plain build checks every file
// with every dialect and option set. A sanitizer build, which runs many times
// slower, checks every file with the default settings and a fixed sample
// (every tenth file) with the dialects and option sets. NIVELO_CORPUS_STRIDE
// overrides the sample: 1 checks every file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/reindent.h"
#include "properties/invariants.h"

namespace nivelo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCorpusRoot = "/usr/share/fpcsrc/3.2.2";

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define NIVELO_CORPUS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define NIVELO_CORPUS_SANITIZED 1
#endif

#ifdef NIVELO_CORPUS_SANITIZED
constexpr std::size_t kDefaultStride = 10;
#else
constexpr std::size_t kDefaultStride = 1;
#endif

// Every .pas and .pp file of the corpus, in a fixed order.
std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(kCorpusRoot, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string ext = it->path().extension().string();
    if (ext == ".pas" || ext == ".pp") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Files of the Free Pascal dialect that move on a second pass: their ASM
// lines. The first pass places an ASM line that stands flush with its code
// line in the source at the code line's place, column 0 at the outermost
// level; on the second pass both lines are flush left, and the layout pass
// gives the ASM line the engine's place, a step in, instead.
const char* const kObjFpcMovesOnSecondPass[] = {
    "packages/rtl-console/src/go32v2/mouse.pp",
    "packages/rtl-console/src/msdos/mouse.pp",
};

// Files of the Free Pascal dialect that end early though they leave no
// comment open: a routine heading cut off in a dead {$else} branch, whose
// skip to its ";" runs to the end of the file.
const char* const kObjFpcEndsEarly[] = {
    "packages/winunits-base/src/activex.pp",
};

template <std::size_t N>
bool Listed(const char* const (&list)[N], const std::string& name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// True when the text, read as Free Pascal, ends inside a "{ }" or "(* *)"
// comment: strings end with their line, "//" ends the line's scan.
bool LeavesCommentOpen(std::string_view text) {
  char open = 0;  // '}' or ')' while a comment is open
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (open == '}') {
      if (c == '}') open = 0;
    } else if (open == ')') {
      if (c == '*' && next == ')') {
        open = 0;
        ++i;
      }
    } else if (c == '{') {
      open = '}';
    } else if (c == '(' && next == '*') {
      open = ')';
      ++i;
    } else if (c == '/' && next == '/') {
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    } else if (c == '\'') {
      ++i;
      while (i < text.size() && text[i] != '\'' && text[i] != '\n' && text[i] != '\r') ++i;
    }
  }
  return open != 0;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t SampleStride() {
  if (const char* text = std::getenv("NIVELO_CORPUS_STRIDE")) {
    long value = std::strtol(text, nullptr, 10);
    if (value >= 1) return static_cast<std::size_t>(value);
  }
  return kDefaultStride;
}

// Runs `check` over `files` on worker threads, with each file's bytes and
// its name under the corpus root; returns "file: problem" for every file
// whose check reported one.
std::vector<std::string> CheckFiles(
    const std::vector<fs::path>& files,
    const std::function<std::string(const std::string&, const std::string&)>& check) {
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::vector<std::string> failures;
  auto worker = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      std::string bytes = ReadFile(files[i]);
      const std::string name = fs::relative(files[i], kCorpusRoot).string();
      std::string problem = check(bytes, name);
      if (problem.empty()) continue;
      std::lock_guard<std::mutex> lock(mutex);
      failures.push_back(name + ": " + problem);
    }
  };
  unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  std::sort(failures.begin(), failures.end());
  return failures;
}

std::string Summary(const std::vector<std::string>& failures) {
  std::ostringstream text;
  text << failures.size() << " failing:\n";
  std::size_t shown = 0;
  for (const std::string& f : failures) {
    if (++shown > 30) {
      text << "  ...\n";
      break;
    }
    text << "  " << f << "\n";
  }
  return text.str();
}

class FpcCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = CorpusFiles();
    if (files_.empty()) {
      // CI installs the corpus; elsewhere it is optional.
      if (std::getenv("CI") != nullptr) FAIL() << "no Pascal files under " << kCorpusRoot;
      GTEST_SKIP() << "Free Pascal sources not installed under " << kCorpusRoot;
    }
  }
  std::vector<fs::path> files_;
};

TEST_F(FpcCorpus, DefaultSettingsKeepTheTextAndAreStable) {
  Settings defaults;
  std::vector<std::string> failures =
      CheckFiles(files_, [&](const std::string& bytes, const std::string&) {
        std::string problem = CheckReindentProperties(bytes, defaults);
        return problem.empty() ? CheckShortReadsAgree(bytes, defaults) : problem;
      });
  std::cout << "[ corpus ] " << files_.size() << " files re-indented with the default settings, "
            << failures.size() << " failing\n";
  RecordProperty("files", static_cast<int>(files_.size()));
  EXPECT_TRUE(failures.empty()) << Summary(failures);
}

TEST_F(FpcCorpus, ObjFpcCompletesKeepsTheTextAndIsStable) {
  Settings objfpc;
  objfpc.dialect = Dialect::ObjFpc;
  const std::size_t stride = SampleStride();
  std::vector<fs::path> sample;
  for (std::size_t i = 0; i < files_.size(); i += stride) sample.push_back(files_[i]);
  std::atomic<int> endedEarly{0};
  std::vector<std::string> failures =
      CheckFiles(sample, [&](const std::string& bytes, const std::string& name) {
        const bool stable = !Listed(kObjFpcMovesOnSecondPass, name);
        std::string problem = CheckReindentProperties(bytes, objfpc, stable);
        if (problem.empty()) problem = CheckShortReadsAgree(bytes, objfpc);
        if (!problem.empty()) return problem;
        if (ReindentMemory(bytes, objfpc).console.empty()) return std::string();
        ++endedEarly;
        if (Listed(kObjFpcEndsEarly, name) || LeavesCommentOpen(bytes)) return std::string();
        return std::string("premature end, yet no comment is left open");
      });
  std::cout << "[ corpus ] " << sample.size() << " of " << files_.size()
            << " files re-indented as OBJFPC, " << endedEarly << " ending early, "
            << failures.size() << " failing\n";
  EXPECT_TRUE(failures.empty()) << Summary(failures);
}

class FpcCorpusDialect : public FpcCorpus, public ::testing::WithParamInterface<Dialect> {};

TEST_P(FpcCorpusDialect, EveryOptionSetKeepsTheInvariants) {
  std::size_t stride = SampleStride();
  std::vector<fs::path> sample;
  for (std::size_t i = 0; i < files_.size(); i += stride) sample.push_back(files_[i]);
  std::vector<OptionSet> sets = InvariantOptionSets(GetParam());
  std::vector<std::string> failures =
      CheckFiles(sample, [&](const std::string& bytes, const std::string& name) {
        const bool stable =
            GetParam() != Dialect::ObjFpc || !Listed(kObjFpcMovesOnSecondPass, name);
        return CheckAllOptionSets(bytes, GetParam(), stable);
      });
  std::cout << "[ corpus ] " << sample.size() << " of " << files_.size() << " files, PASCAL "
            << DialectName(GetParam()) << ", " << sets.size() << " option sets, "
            << failures.size() << " failing\n";
  EXPECT_TRUE(failures.empty()) << Summary(failures);
}

INSTANTIATE_TEST_SUITE_P(AllDialects, FpcCorpusDialect, ::testing::ValuesIn(kAllDialects),
                         [](const ::testing::TestParamInfo<Dialect>& info) {
                           std::string name = DialectName(info.param);
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace
}  // namespace nivelo
