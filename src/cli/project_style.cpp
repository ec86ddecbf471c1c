// The style of many files: the count of lines kept, the search, and the
// scoring of candidates over the files on a few threads.
#include "cli/project_style.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "base/byte_scan.h"
#include "engine/layout_pass.h"
#include "engine/reindent.h"
#include "engine/style_search.h"
#include "keywords/dialects.h"
#include "platform/input_files.h"

namespace nivelo {

namespace {

// The files' own styles scored first, at most: the most common ones. A
// style only a few files have seldom wins, and the ascent from the best of
// them tries the styles near it anyway.
constexpr std::size_t kFirstCandidates = 8;

}  // namespace

namespace {

// Counts the lines an output keeps as its bytes come, against the lines of
// its source: the output's lines are split as SourceLineCursor splits a
// text, and of each only the width of its leading blanks and tabs is kept.
class KeptLinesCounter : public ByteSink {
 public:
  explicit KeptLinesCounter(std::string_view source) : source_(source) {}

  void Write(const char* data, std::size_t size) override {
    for (std::size_t i = 0; i < size && !ended_; ++i) Take(data[i]);
  }

  // The count, once the output is all there.
  std::int64_t Finish() {
    if (!ended_ && (lineBytes_ > 0 || afterFormFeed_)) EndLine();
    ended_ = true;
    return kept_;
  }

 private:
  void Take(char c) {
    if (afterCr_) {
      afterCr_ = false;
      if (c == '\n') return;  // the rest of a CR LF
    }
    if (inFormFeeds_) {
      if (c == '\f') return;
      inFormFeeds_ = false;
    }
    switch (c) {
      case '\n':
      case '\r':
        EndLine();
        afterCr_ = c == '\r';
        afterFormFeed_ = false;
        return;
      case '\f':
        EndLine();
        inFormFeeds_ = true;
        afterFormFeed_ = true;
        return;
      case kCtrlZ:
        // The text ends here; a line begun, or one after form feeds, counts.
        Finish();
        return;
      default:
        break;
    }
    afterFormFeed_ = false;
    ++lineBytes_;
    if (!inMargin_) return;
    if (c == ' ') {
      ++width_;
    } else if (c == '\t') {
      width_ = (width_ / 8 + 1) * 8;
    } else {
      inMargin_ = false;
    }
  }

  // One output line has come: it keeps its source line's place when that
  // line has text and both start in the same column.
  void EndLine() {
    std::string_view line;
    if (source_.Next(line)) {
      const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
      if (!blank && SourceWidth(line) == width_) ++kept_;
    }
    lineBytes_ = 0;
    width_ = 0;
    inMargin_ = true;
  }

  SourceLineCursor source_;
  std::int64_t kept_ = 0;
  std::size_t lineBytes_ = 0;   // bytes of the output line under way
  std::int64_t width_ = 0;      // the width of its margin so far
  bool inMargin_ = true;        // no byte but blanks and tabs yet
  bool afterCr_ = false;        // the byte before ended a line with CR
  bool inFormFeeds_ = false;    // within a run of form feeds
  bool afterFormFeed_ = false;  // a run of form feeds ended the last line
  bool ended_ = false;          // a Ctrl-Z ended the text
};

}  // namespace

std::int64_t LinesKept(std::string_view source, std::string_view output) {
  KeptLinesCounter counter(source);
  counter.Write(output.data(), output.size());
  return counter.Finish();
}

std::vector<std::int64_t> LinesKeptByStyles(std::string_view text, const KeywordTable& keywords,
                                            const std::vector<Style>& styles) {
  std::vector<std::int64_t> kept;
  kept.reserve(styles.size());
  for (const Style& style : styles) {
    // The run a file gets with the style pinned, and nothing else asked for;
    // its output is counted as it comes, never held.
    Settings settings;
    settings.dialect = Dialect::ObjFpc;
    settings.style = style;
    MemorySource in(text);
    MemorySink console;
    KeptLinesCounter counter(text);
    RunReindent(settings, keywords, in, counter, console);
    kept.push_back(counter.Finish());
  }
  return kept;
}

void ProjectStyleSearch::AddFileStyle(const Style& style) {
  ++files_;
  for (Seen& s : seen_) {
    if (s.style == style) {
      ++s.files;
      return;
    }
  }
  seen_.push_back({style, 1});
}

Style ProjectStyleSearch::Search(const ProjectScorer& score) const {
  if (seen_.empty()) return Style{};
  // The files' own styles, the most common first; a stable sort keeps the
  // order of first sight among equals.
  std::vector<Seen> order = seen_;
  std::stable_sort(order.begin(), order.end(),
                   [](const Seen& a, const Seen& b) { return a.files > b.files; });
  std::vector<Style> tried;
  for (const Seen& s : order) {
    if (tried.size() == kFirstCandidates) break;
    tried.push_back(s.style);
  }
  // The first of the candidates keeping the most lines.
  auto best = [&](const std::vector<Style>& candidates, const std::vector<std::int64_t>& kept,
                  Style& style, std::int64_t& most) {
    for (std::size_t k = 0; k < candidates.size() && k < kept.size(); ++k) {
      if (k == 0 || kept[k] > most) {
        style = candidates[k];
        most = kept[k];
      }
    }
  };
  Style held;
  std::int64_t heldKept = 0;
  best(tried, score(tried), held, heldKept);
  // Every step keeps strictly more lines, so the ascent ends.
  for (;;) {
    std::vector<Style> batch;
    ForEachStyleNeighbour(held, [&](const Style& s) {
      if (std::find(tried.begin(), tried.end(), s) == tried.end()) batch.push_back(s);
    });
    if (batch.empty()) break;
    tried.insert(tried.end(), batch.begin(), batch.end());
    Style next;
    std::int64_t nextKept = 0;
    best(batch, score(batch), next, nextKept);
    if (nextKept <= heldKept) break;
    held = next;
    heldKept = nextKept;
  }
  return held;
}

namespace {

// Reads the whole of `file` into `buffer`.
void ReadScoredFile(const ScoredFile& file, std::string& buffer) {
  PinnedFile in(file.hostPath, file.trustedLength, file.displayName);
  buffer.clear();
  // Room for the size it has now, so that the text is not held twice over
  // while it grows.
  if (in.State().size > 0) buffer.reserve(static_cast<std::size_t>(in.State().size));
  char block[1 << 16];
  for (;;) {
    std::size_t n = in.Read(block, sizeof block);
    if (n == 0) break;
    buffer.append(block, n);
  }
}

}  // namespace

std::vector<std::int64_t> ScoreOverFiles(const std::vector<ScoredFile>& files,
                                         std::string_view standardInputText,
                                         const std::vector<Style>& styles, unsigned threads) {
  const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  std::atomic<std::size_t> next{0};
  // Each worker sums into its own row; the rows are added up at the end.
  auto work = [&](std::vector<std::int64_t>& sums) {
    std::string text;
    for (;;) {
      const std::size_t k = next.fetch_add(1);
      if (k >= files.size()) return;
      const ScoredFile& file = files[k];
      try {
        std::string_view source = standardInputText;
        if (!file.standardInput) {
          ReadScoredFile(file, text);
          source = text;
        }
        std::vector<std::int64_t> kept = LinesKeptByStyles(source, keywords, styles);
        for (std::size_t s = 0; s < sums.size(); ++s) sums[s] += kept[s];
      } catch (...) {
        // A file gone or failing now counts for none; the listing above
        // has told of it already when it failed then.
      }
      if (text.capacity() > (std::size_t{1} << 20)) std::string().swap(text);
    }
  };
  const std::size_t workers =
      std::max<std::size_t>(1, std::min<std::size_t>(threads, files.size()));
  std::vector<std::vector<std::int64_t>> rows(workers, std::vector<std::int64_t>(styles.size(), 0));
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < workers; ++t) {
    try {
      pool.emplace_back(work, std::ref(rows[t]));
    } catch (const std::system_error&) {
      break;  // as many as the system gives; this thread works too
    }
  }
  work(rows[0]);
  for (std::thread& t : pool) t.join();
  std::vector<std::int64_t> total(styles.size(), 0);
  for (const auto& row : rows)
    for (std::size_t s = 0; s < total.size(); ++s) total[s] += row[s];
  return total;
}

}  // namespace nivelo
