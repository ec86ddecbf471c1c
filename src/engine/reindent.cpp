// One whole run of the engine: the scan over a finished keyword table and
// the end-of-run messages; for a run on its own, the table first.
//
// A UTF-8 byte-order mark at the start of the source is taken off and
// written first; the run reads the text after it.
//
// The Free Pascal dialect with INDENT ON reads its whole source first: the
// lines are classified once, the house style is derived from plain
// candidate runs over the held text unless the user pinned it, and the
// final run places the lines the engine cannot reason about.
#include "engine/reindent.h"

#include <memory>
#include <string_view>
#include <vector>

#include "engine/held_output.h"
#include "engine/layout_pass.h"

#include "engine/run.h"
#include "engine/scan_loop.h"
#include "keywords/dialects.h"

namespace nivelo {

namespace {

// A sink for runs whose output nobody reads.
class DiscardSink : public ByteSink {
 public:
  void Write(const char*, std::size_t) override {}
};

// The whole of `in`. Read in blocks first and joined once the size is known,
// so that the text is never held twice over, nor in a buffer grown past it.
std::string ReadWholeText(ByteSource& in) {
  constexpr std::size_t kBlock = 1 << 20;
  std::vector<std::string> blocks;
  std::size_t total = 0;
  for (;;) {
    std::string block(kBlock, '\0');
    std::size_t used = 0;
    while (used < kBlock) {
      std::size_t n = in.Read(&block[used], kBlock - used);
      if (n == 0) break;
      used += n;
    }
    block.resize(used);
    total += used;
    bool last = used < kBlock;
    if (used > 0) blocks.push_back(std::move(block));
    if (last) break;
  }
  if (blocks.size() == 1) return std::move(blocks.front());
  std::string text;
  text.reserve(total);
  for (std::string& block : blocks) {
    text += block;
    std::string().swap(block);
  }
  return text;
}

// One scan of the engine over `in`. `held` says what a Free Pascal run with
// INDENT ON does with its lines: score them, record their indentation, or
// write them at the places given. True when the input ended inside a skip.
bool ScanOnce(const Settings& settings, const KeywordTable& keywords, ByteSource& in,
              ByteSink& out, ByteSink& console, const HeldOutput& held) {
  auto run = std::make_unique<Run>(settings, keywords);
  run->held = held;
  run->held.active = settings.dialect == Dialect::ObjFpc && !settings.noIndentation;
  // Such a run reads the text held in memory where it lies.
  OpenLineReader(run->reader, in, run->held.active);
  OpenOutputWriter(run->writer, out);

  ScanSource(*run);

  if (run->held.Silent()) return run->cursor.prematureEnd;
  FlushOutput(run->writer);
  if (run->cursor.prematureEnd) {
    static const char kMessage[] = " ** premature end of file  \n";
    console.Write(kMessage, sizeof kMessage - 1);
  }
  return run->cursor.prematureEnd;
}

// The style of a text whose lines and their kinds are known.
Derivation DeriveStyleOfLines(std::string_view text, const std::vector<CodeLineTokens>& codeTokens,
                              const LineClassification& classes, const KeywordTable& keywords,
                              unsigned threads, bool keepIndentation = false) {
  // Candidates run plainly: INDENT ON, no listing, every word as written.
  Settings plain;
  plain.dialect = Dialect::ObjFpc;
  plain.styleGiven = true;
  CandidateRun runCandidate = [&](const Style& style, CandidateScorer& scorer) {
    Settings settings = plain;
    settings.style = style;
    MemorySource in(text);
    DiscardSink out, console;
    HeldOutput held;
    held.scorer = &scorer;
    ScanOnce(settings, keywords, in, out, console, held);
  };
  return DeriveStyle(codeTokens, classes, runCandidate, threads, keepIndentation);
}

// True when a final run with `settings` places every line where a plain
// candidate run with the same style does: no listing, X-ray or case
// conversion.
bool RunsAsCandidate(const Settings& settings) {
  return !settings.numbersOn && !settings.marksOn && !settings.xrayOn &&
         settings.keywordCase == CaseMode::Own && settings.identifierCase == CaseMode::Own &&
         !settings.keepOwnIndent && !settings.noIndentation;
}

// The UTF-8 byte-order mark that editors put at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A source that hands out bytes already read from another first, then the
// rest of that other source.
class ReadAheadSource : public ByteSource {
 public:
  ReadAheadSource(std::string_view head, ByteSource& rest) : head_(head), rest_(rest) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    if (head_.empty()) return rest_.Read(buffer, capacity);
    const std::size_t n = head_.copy(buffer, capacity);
    head_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view head_;
  ByteSource& rest_;
};

// RunReindent over a text that starts with no byte-order mark.
bool ReindentText(const Settings& settings, const KeywordTable& keywords, ByteSource& in,
                  ByteSink& out, ByteSink& console, unsigned threads) {
  if (settings.dialect != Dialect::ObjFpc || settings.noIndentation) {
    return ScanOnce(settings, keywords, in, out, console, HeldOutput{});
  }
  // The layout pass looks ahead, and the style is derived from the whole
  // text: it is held once, in memory.
  std::string_view text;
  std::string read;
  if (!in.InMemory(text)) {
    read = ReadWholeText(in);
    text = read;
  }
  // The lines are read once: the classification keeps what the derivation's
  // seed needs of them.
  std::vector<CodeLineTokens> codeTokens;
  LineClassification classes;
  {
    const std::vector<std::string_view> lines = SplitSourceLines(text);
    classes = ClassifyLines(lines, settings.styleGiven ? nullptr : &codeTokens);
  }
  Settings final = settings;
  // The final output in two runs: the first records where the engine puts
  // each line, the layout pass places them, and the second writes them. A
  // derivation on one thread may have kept what the first would record: the
  // run of the style it chose was that same run.
  std::vector<std::int64_t> places;
  bool recorded = false;
  if (!settings.styleGiven) {
    Derivation derived = DeriveStyleOfLines(text, codeTokens, classes, keywords, threads,
                                            RunsAsCandidate(settings));
    final.style = derived.style;
    std::vector<CodeLineTokens>().swap(codeTokens);  // only the derivation reads them
    if (derived.haveIndentation) {
      places.assign(derived.indentation.begin(), derived.indentation.end());
      recorded = true;
    }
  }

  if (!recorded) {
    places.reserve(classes.kinds.size());
    MemorySource source(text);
    DiscardSink nowhere, quiet;
    HeldOutput held;
    held.recorded = &places;
    ScanOnce(final, keywords, source, nowhere, quiet, held);
  }
  // Lines the pass does not know keep the engine's place.
  if (places.size() == classes.kinds.size()) PlaceLinesInPlace(classes, places);
  MemorySource source(text);
  HeldOutput held;
  held.placed = &places;
  return ScanOnce(final, keywords, source, out, console, held);
}

}  // namespace

bool RunReindent(const Settings& settings, const KeywordTable& keywords, ByteSource& in,
                 ByteSink& out, ByteSink& console, unsigned threads) {
  // A byte-order mark at the very start stays the output's first bytes, in
  // front of everything the run writes, and is no text for the run: the
  // engine, the case pass and the style derivation all begin after it.
  std::string_view held;
  if (in.InMemory(held)) {
    if (held.substr(0, kByteOrderMark.size()) != kByteOrderMark)
      return ReindentText(settings, keywords, in, out, console, threads);
    out.Write(kByteOrderMark.data(), kByteOrderMark.size());
    MemorySource after(held.substr(kByteOrderMark.size()));
    return ReindentText(settings, keywords, after, out, console, threads);
  }
  char head[kByteOrderMark.size()];
  std::size_t got = 0;
  while (got < sizeof head) {
    const std::size_t n = in.Read(head + got, sizeof head - got);
    if (n == 0) break;
    got += n;
  }
  if (std::string_view(head, got) == kByteOrderMark) {
    out.Write(kByteOrderMark.data(), kByteOrderMark.size());
    return ReindentText(settings, keywords, in, out, console, threads);
  }
  ReadAheadSource whole(std::string_view(head, got), in);
  return ReindentText(settings, keywords, whole, out, console, threads);
}

Derivation DeriveTextStyle(std::string_view text, const KeywordTable& keywords,
                           unsigned threads) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  std::vector<CodeLineTokens> codeTokens;
  LineClassification classes = ClassifyLines(SplitSourceLines(text), &codeTokens);
  return DeriveStyleOfLines(text, codeTokens, classes, keywords, threads);
}

bool RunReindent(const Settings& settings, ByteSource& in, ByteSink& out, ByteSink& console,
                 unsigned threads) {
  const KeywordTable keywords =
      DialectKeywordTable(settings.dialect, settings.xrayOn ? &console : nullptr);
  return RunReindent(settings, keywords, in, out, console, threads);
}

ReindentResult ReindentMemory(std::string_view input, const Settings& settings) {
  MemorySource in(input);
  MemorySink out, console;
  RunReindent(settings, in, out, console);
  return {std::move(out.bytes), std::move(console.bytes)};
}

}  // namespace nivelo
