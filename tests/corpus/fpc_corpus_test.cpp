// Real code: every Pascal source that Free Pascal installs under
// /usr/share/fpcsrc/3.2.2 is re-indented, and the invariants are checked on
// each output (see tests/properties/invariants.h).
//
// With the default settings every .pas and .pp file must complete, keep its
// text apart from leading white space, come out the same when re-indented
// again, and come out the same when its bytes arrive in short reads.
// The Free Pascal dialect, made for these files, takes every kind of source
// (.pas .pp .inc .lpr .dpr: include files too). It must also never end early
// unless the file truly leaves a comment open, and never wreck a file: a
// unit part word or the final END. that its author wrote in column 0 stays
// there, no line goes more than 16 columns deeper than the author's deepest,
// and a byte-order mark stays first; and the style derived from its output
// must be the style that made it. Then every dialect is run with every
// option set of the invariants, and the sets that indent must all lay each
// file out alike.
//
// The files are spread over worker threads. A plain build checks every file
// with every dialect and option set. A sanitizer build, which runs many times
// slower, checks every file with the default settings and a fixed sample
// (every tenth file) with the dialects and option sets. NIVELO_CORPUS_STRIDE
// overrides the sample: 1 checks every file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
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

#include "config/style_flag.h"
#include "engine/reindent.h"
#include "keywords/dialects.h"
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

// The Pascal files of the corpus, in a fixed order: the .pas and .pp files,
// and with `everyKind` the .inc, .lpr and .dpr files too (any letter case).
std::vector<fs::path> CorpusFiles(bool everyKind = false) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(kCorpusRoot, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".pas" || ext == ".pp" ||
        (everyKind && (ext == ".inc" || ext == ".lpr" || ext == ".dpr")))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Files the Free Pascal dialect still wrecks, each with the reason: none
// today. A file that comes to be wrecked fails the test unless it is named
// here, and a file named here that is no longer wrecked fails it too.
const std::vector<std::string> kObjFpcWrecked = {};

bool Listed(const std::vector<std::string>& list, const std::string& name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// The width of a line's leading blanks and tabs, a tab to the next multiple of 8.
std::size_t LeadingWidth(std::string_view line) {
  std::size_t width = 0;
  for (char c : line) {
    if (c == ' ')
      ++width;
    else if (c == '\t')
      width = (width / 8 + 1) * 8;
    else
      break;
  }
  return width;
}

// The lines of a text, split at LF, a CR before it dropped.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// For each line, the first word of code on it (upper case, with the
// character after it), or "" when the line starts inside a comment or holds
// no code. A scan of its own: "{ }" and "(* *)" comments, "//", strings
// that end with their line.
std::vector<std::string> FirstWords(const std::vector<std::string_view>& lines) {
  std::vector<std::string> words;
  char open = 0;  // '}' or ')' while a comment is open
  for (std::string_view line : lines) {
    std::string first;
    bool startsInComment = open != 0, seen = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      char next = i + 1 < line.size() ? line[i + 1] : '\0';
      if (open == '}') {
        if (c == '}') open = 0;
      } else if (open == ')') {
        if (c == '*' && next == ')') open = 0, ++i;
      } else if (c == '{') {
        open = '}';
      } else if (c == '(' && next == '*') {
        open = ')', ++i;
      } else if (c == '/' && next == '/') {
        break;
      } else if (c != ' ' && c != '\t' && c != '\f') {
        if (!seen && !startsInComment) {
          std::size_t j = i;
          while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_'))
            first += static_cast<char>(std::toupper(static_cast<unsigned char>(line[j++])));
          if (j < line.size()) first += line[j];
        }
        seen = true;
        startsInComment = false;
        if (c == '\'') {
          std::size_t close = line.find('\'', i + 1);
          i = close == std::string_view::npos ? line.size() : close;
        }
      }
    }
    words.push_back(first);
  }
  return words;
}

// How an OBJFPC output wrecks its source, or "" when it does not.
std::string WreckOf(std::string_view source, std::string_view output) {
  static const char kMark[] = "\xef\xbb\xbf";
  if (source.substr(0, 3) == kMark && output.substr(0, 3) != kMark)
    return "the byte-order mark is no longer first";
  const std::vector<std::string_view> src = LinesOf(source), out = LinesOf(output);
  std::size_t deepestSource = 0, deepestOutput = 0;
  for (std::string_view l : src)
    if (l.find_first_not_of(" \t\f\x1a") != std::string_view::npos)
      deepestSource = std::max(deepestSource, LeadingWidth(l));
  for (std::string_view l : out)
    if (l.find_first_not_of(" \t\f\x1a") != std::string_view::npos)
      deepestOutput = std::max(deepestOutput, LeadingWidth(l));
  if (deepestOutput > deepestSource + 16)
    return "a line at column " + std::to_string(deepestOutput) + ", the author's deepest at " +
           std::to_string(deepestSource);
  if (src.size() != out.size()) return "";
  const std::vector<std::string> words = FirstWords(src);
  std::size_t finalEnd = words.size();
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] == "END.") finalEnd = i;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (LeadingWidth(src[i]) != 0 || LeadingWidth(out[i]) == 0) continue;
    std::string word = words[i];
    while (!word.empty() && !std::isalnum(static_cast<unsigned char>(word.back()))) word.pop_back();
    if (i == finalEnd || word == "INTERFACE" || word == "IMPLEMENTATION" ||
        word == "INITIALIZATION" || word == "FINALIZATION")
      return "line " + std::to_string(i + 1) + " (" + word + ") moved out of column 0";
  }
  return "";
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
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  const std::vector<fs::path> every = CorpusFiles(true);
  const std::size_t stride = SampleStride();
  std::vector<fs::path> sample;
  for (std::size_t i = 0; i < every.size(); i += stride) sample.push_back(every[i]);
  std::atomic<int> endedEarly{0};
  std::vector<std::string> failures =
      CheckFiles(sample, [&](const std::string& bytes, const std::string& name) {
        std::string problem = CheckReindentProperties(bytes, objfpc);
        if (problem.empty()) problem = CheckShortReadsAgree(bytes, objfpc);
        if (!problem.empty()) return problem;
        const ReindentResult result = ReindentMemory(bytes, objfpc);
        problem = WreckOf(bytes, result.output);
        if (Listed(kObjFpcWrecked, name) && problem.empty())
          return std::string("listed as wrecked, but no longer is: take it off the list");
        if (!problem.empty() && !Listed(kObjFpcWrecked, name)) return "wrecked: " + problem;
        // The style derived from the output is the style that made it.
        const std::string before = StyleFlagText(DeriveTextStyle(bytes, keywords).style);
        const std::string after = StyleFlagText(DeriveTextStyle(result.output, keywords).style);
        if (before != after) return "its output derives " + after + ", not " + before;
        if (result.console.empty()) return std::string();
        ++endedEarly;
        if (LeavesCommentOpen(bytes)) return std::string();
        return std::string("premature end, yet no comment is left open");
      });
  std::cout << "[ corpus ] " << sample.size() << " of " << every.size()
            << " files of every kind re-indented as OBJFPC, " << endedEarly << " ending early, "
            << failures.size() << " failing\n";
  EXPECT_TRUE(failures.empty()) << Summary(failures);
}

class FpcCorpusDialect : public FpcCorpus, public ::testing::WithParamInterface<Dialect> {};

TEST_P(FpcCorpusDialect, EveryOptionSetKeepsTheInvariants) {
  std::size_t stride = SampleStride();
  const std::vector<fs::path> files =
      GetParam() == Dialect::ObjFpc ? CorpusFiles(true) : files_;
  std::vector<fs::path> sample;
  for (std::size_t i = 0; i < files.size(); i += stride) sample.push_back(files[i]);
  std::vector<OptionSet> sets = InvariantOptionSets(GetParam());
  std::vector<std::string> failures =
      CheckFiles(sample, [&](const std::string& bytes, const std::string&) {
        return CheckAllOptionSets(bytes, GetParam());
      });
  std::cout << "[ corpus ] " << sample.size() << " of " << files.size() << " files, PASCAL "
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
