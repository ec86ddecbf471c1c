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

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/heading_bodies.h"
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
// The blocks start small and double up to 1 MB, so that a small file costs
// no more room (nor clearing it) than about its own size.
std::string ReadWholeText(ByteSource& in) {
  constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
  constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
  std::vector<std::string> blocks;
  std::size_t total = 0;
  for (std::size_t size = kFirstBlock;; size = std::min(size * 2, kLargestBlock)) {
    std::string block(size, '\0');
    std::size_t used = 0;
    while (used < size) {
      std::size_t n = in.Read(&block[used], size - used);
      if (n == 0) break;
      used += n;
    }
    block.resize(used);
    total += used;
    bool last = used < size;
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
  run->held.active = settings.dialect == Dialect::ObjFpc && !settings.NoIndentation();
  // Such a run reads the text held in memory where it lies.
  OpenLineReader(run->reader, in, run->held.active);
  OpenOutputWriter(run->writer, out);
  // A fragment stands where its author put it: shifted right as a whole,
  // or with less of the section the engine starts in, never left of the
  // outermost level.
  if (settings.dialect == Dialect::ObjFpc) {
    if (settings.declarationsOnly) run->machine.scanState = PublicPart;
    const std::int64_t base = settings.fragmentBase;
    if (base < 0) run->stack.entries[1].step += base;
    run->stack.indentation += base;
  }

  ScanSource(*run);

  if (run->held.Silent()) return run->cursor.prematureEnd;
  FlushOutput(run->writer);
  if (run->cursor.prematureEnd) {
    static const char kMessage[] = " ** premature end of file  \n";
    console.Write(kMessage, sizeof kMessage - 1);
  }
  return run->cursor.prematureEnd;
}

// A fragment with no block anywhere holds declarations alone, as an
// interface part does: no routine heading in it has a body.
bool DeclarationsOnly(const LineClassification& classes) {
  return !classes.wholeProgram && !classes.anyBlock;
}

// How many candidate styles may run side by side over a text. Each run
// holds the text's longest line and the lines that wait for their code
// line, besides buffers of its own, and for a fragment what it keeps of
// every Code line; together they may hold as much as the text, or a few MB
// for a small one, so that a text of one huge line runs its candidates one
// at a time.
unsigned CandidateThreads(unsigned threads, std::size_t textSize,
                          const LineClassification& classes) {
  // A small text is done before a thread would have started.
  constexpr std::size_t kSmallText = std::size_t{64} << 10;
  if (textSize < kSmallText) return 1;
  constexpr std::size_t kRunBuffers = std::size_t{160} << 10;  // input and output blocks and the rest
  constexpr std::size_t kHeldRun = 64;  // a scorer's record of held lines, at most, with room
  std::size_t perRun =
      kRunBuffers + classes.longestLine + kHeldRun * (2 * classes.waitingAtMost + 1);
  if (!classes.wholeProgram) perRun += classes.kinds.size();
  const std::size_t room = std::max<std::size_t>(textSize, std::size_t{4} << 20);
  return static_cast<unsigned>(
      std::max<std::size_t>(1, std::min<std::size_t>(threads, room / perRun)));
}

// What a run needs of the headings without a body, if anything.
const BodilessHeadings* BodilessOf(const LineClassification& classes) {
  return classes.bodilessHeadings.empty() ? nullptr : &classes.bodilessHeadings;
}

// The style of a text whose lines and their kinds are known, its candidates
// run with the fragment base `base`; `seed` gives the seed when one is asked
// for.
Derivation DeriveStyleOfLines(std::string_view text, const std::function<Style()>& seed,
                              const LineClassification& classes, const KeywordTable& keywords,
                              unsigned threads, std::int64_t base, bool keepIndentation) {
  // Candidates run plainly: INDENT ON, no listing, every word as written.
  Settings plain;
  plain.dialect = Dialect::ObjFpc;
  plain.fragmentBase = base;
  plain.declarationsOnly = DeclarationsOnly(classes);
  CandidateRun runCandidate = [&](const Style& style, CandidateScorer& scorer) {
    Settings settings = plain;
    settings.style = style;
    MemorySource in(text);
    DiscardSink out, console;
    HeldOutput held;
    held.scorer = &scorer;
    held.bodilessHeadings = BodilessOf(classes);
    scorer.ReportConstructs();
    ScanOnce(settings, keywords, in, out, console, held);
  };
  return DeriveStyle(seed, classes, runCandidate, CandidateThreads(threads, text.size(), classes),
                     keepIndentation);
}

// True when a final run with `settings` places every line where a plain
// candidate run with the same style does: no listing, X-ray or case
// conversion.
bool RunsAsCandidate(const Settings& settings) {
  return !settings.numbersOn && !settings.marksOn && !settings.xrayOn &&
         settings.keywordCase == CaseMode::Own && settings.identifierCase == CaseMode::Own &&
         settings.indent == IndentMode::On;
}

// The UTF-8 byte-order mark that editors put at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The most a fragment's base moves it left: the step of the section the
// engine starts in, so that a fragment that starts with statements or
// declarations can stand in column 0.
const std::int64_t kLeftmostBase = -IndentStack{}.entries[1].step;

// How often a fragment's base and style are worked out again until they
// agree, at most.
constexpr int kBaseRounds = 3;

// Counts of the shifts seen; the most frequent, and among equals the one
// nearer no shift, then the one further left.
class ShiftCounts {
 public:
  void Add(std::int64_t shift) {
    for (auto& c : counts_) {
      if (c.first == shift) {
        ++c.second;
        return;
      }
    }
    counts_.emplace_back(shift, 1);
  }
  bool Empty() const { return counts_.empty(); }
  std::int64_t Mode() const {
    std::int64_t best = 0, bestCount = 0;
    for (const auto& [shift, count] : counts_) {
      const bool nearer = std::llabs(shift) < std::llabs(best) ||
                          (std::llabs(shift) == std::llabs(best) && shift < best);
      if (count > bestCount || (count == bestCount && nearer)) {
        best = shift;
        bestCount = count;
      }
    }
    return best;
  }

 private:
  std::vector<std::pair<std::int64_t, std::int64_t>> counts_;  // shift, lines
};

// The base of a fragment, from the engine indentation of its lines with no
// base (`plain`) and with the leftmost base (`leftmost`): the lines that
// differ between the two are those written while the section the engine
// starts in was open, the only ones a base left of 0 moves. A base right of
// 0 moves every line alike. Over the code lines, the shift from the engine's
// column to the author's: when most of the other lines need one to the
// right, that is the base (or, with none, when most of those in the first
// section do); otherwise, when most of those in the first section need one
// to the left, that (at most kLeftmostBase); else 0.
std::int64_t FragmentBaseOf(const LineClassification& classes, const ComingCodeIndents& plain,
                            const ComingCodeIndents& leftmost) {
  const std::size_t count = classes.kinds.size();
  if (plain.Lines() != count || leftmost.Lines() != count) return 0;
  ShiftCounts first, rest;
  std::size_t text = 0, code = 0;  // the next line's number among those with text, and Code lines
  for (std::size_t i = 0; i < count; ++i) {
    const LineKind kind = classes.kinds[i];
    if (kind == LineKind::Blank) continue;
    const std::int64_t width = classes.widths.OfText(text++);
    if (kind != LineKind::Code) continue;
    if (code >= plain.CodeCount() || code >= leftmost.CodeCount()) return 0;
    const std::int64_t e = plain.Code(code), left = leftmost.Code(code);
    ++code;
    if (e == 0) continue;  // copied
    const std::int64_t shift = width - std::max<std::int64_t>(e - 1, 0);
    (e != left ? first : rest).Add(shift);
  }
  const std::int64_t right = rest.Empty() ? first.Mode() : rest.Mode();
  if (right > 0) return right;
  const std::int64_t left = first.Mode();
  return left < 0 ? std::max(left, kLeftmostBase) : 0;
}

// What the final output needs of a run with `settings` (ComingCodeIndents),
// for a fragment with every Code line's engine indentation too.
ComingCodeIndents RecordIndentation(std::string_view text, const Settings& settings,
                                    const KeywordTable& keywords,
                                    const LineClassification& classes) {
  ComingCodeIndents kept(classes);
  if (!classes.wholeProgram) kept.KeepCodeLines();
  MemorySource source(text);
  DiscardSink nowhere, quiet;
  HeldOutput held;
  held.recorded = &kept;
  held.bodilessHeadings = BodilessOf(classes);
  ScanOnce(settings, keywords, source, nowhere, quiet, held);
  return kept;
}

// What a Free Pascal run with INDENT ON works out before it writes: the
// style (derived unless `settings` pin it), the fragment base, and, with
// `wantPlaces`, what the final output needs of a run with both.
struct TextLayout {
  Style style;
  std::int64_t base = 0;
  ComingCodeIndents places;
  std::int64_t score = 0;  // the last derivation's score of the style
  int runs = 0;            // the candidates of every derivation
};

TextLayout WorkOutLayout(std::string_view text, CodeTokenList& codeTokens,
                         const LineClassification& classes, const Settings& settings,
                         const KeywordTable& keywords, unsigned threads, bool wantPlaces,
                         bool keepTokens = false) {
  TextLayout layout;
  layout.style = settings.StyleInUse();
  // What the final output needs of a run with the style held and `base`.
  auto engineWith = [&](std::int64_t base) {
    Settings run = settings;
    run.style = layout.style;
    run.fragmentBase = base;
    run.declarationsOnly = DeclarationsOnly(classes);
    return RecordIndentation(text, run, keywords, classes);
  };
  // The seed, read once: the tokens it is read from go as soon as it is,
  // unless `keepTokens` asks for them after.
  std::optional<Style> seed;
  std::function<Style()> seedOf = [&] {
    if (!seed) {
      seed = SeedStyle(codeTokens, classes);
      if (!keepTokens) codeTokens.Release();
    }
    return *seed;
  };
  // Derives the style with `base`. The derivation may keep what the final
  // output's first run would keep of the run of the style it chose, with
  // that base.
  ComingCodeIndents kept;
  bool haveKept = false;
  auto derive = [&](std::int64_t base) {
    Derivation derived = DeriveStyleOfLines(text, seedOf, classes, keywords, threads, base,
                                            RunsAsCandidate(settings));
    layout.style = derived.style;
    layout.score = derived.score;
    layout.runs += derived.runs;
    haveKept = derived.haveIndentation;
    kept = std::move(derived.indentation);
  };
  if (!settings.style) derive(0);
  if (!keepTokens) codeTokens.Release();  // a text that shows no style asks for no seed
  if (classes.wholeProgram) {
    if (wantPlaces) layout.places = haveKept ? std::move(kept) : engineWith(0);
    return layout;
  }
  // A fragment gets the base its style asks for, and the style is derived
  // anew with that base, as candidates can score otherwise once lines move;
  // when the style changes, its own base is read again, until the two agree.
  ComingCodeIndents plain = haveKept ? std::move(kept) : engineWith(0);
  haveKept = false;
  for (int round = 0; round < kBaseRounds; ++round) {
    const std::int64_t base = FragmentBaseOf(classes, plain, engineWith(kLeftmostBase));
    if (base == layout.base) break;
    layout.base = base;
    if (settings.style) break;
    const Style before = layout.style;
    derive(base);
    if (layout.style == before) break;
    plain = engineWith(0);
  }
  if (wantPlaces) {
    if (layout.base == 0)
      layout.places = std::move(plain);
    else
      layout.places = haveKept ? std::move(kept) : engineWith(layout.base);
  }
  return layout;
}

// The place of every line of a run with `settings`, placed from `coming`
// (what a first run with the same settings kept), as the final output would
// place them, blank lines' only with `blankLinesToo`; nothing is written.
LinePlaces PlaceEveryLine(std::string_view text, const Settings& settings,
                          const KeywordTable& keywords, const LineClassification& classes,
                          const ComingCodeIndents& coming, bool blankLinesToo) {
  LinePlaces places(classes, blankLinesToo);
  StreamPlacer placer(classes, coming);
  MemorySource source(text);
  DiscardSink nowhere, quiet;
  HeldOutput held;
  held.placed = &placer;
  held.keptPlaces = &places;
  held.bodilessHeadings = BodilessOf(classes);
  ScanOnce(settings, keywords, source, nowhere, quiet, held);
  return places;
}

// True when a run with `settings` puts every code line at `placed`, the
// places of the lines of another run: the two write the same output.
bool PlacesCodeLinesAlike(std::string_view text, const Settings& settings,
                          const KeywordTable& keywords, const LineClassification& classes,
                          const LinePlaces& placed) {
  MemorySource source(text);
  DiscardSink nowhere, quiet;
  HeldOutput held;
  held.matched = &placed;
  held.kinds = &classes.kinds;
  held.bodilessHeadings = BodilessOf(classes);
  try {
    ScanOnce(settings, keywords, source, nowhere, quiet, held);
  } catch (const CandidateAbandoned&) {
    return false;
  }
  return true;
}

// The classification of the output a text's lines make at `placed`: its
// lines are the text's, with the margins the output writes.
LineClassification ClassesOfOutput(const LineClassification& classes, const LinePlaces& placed,
                                   bool tabs) {
  LineClassification output = classes;
  const std::size_t count = classes.kinds.size();
  output.widths = LineWidths();
  output.widths.Reserve(count);
  std::size_t code = 0, indented = 0, text = 0;
  output.tabMargins = output.blankMargins = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const LineKind kind = classes.kinds[i];
    if (kind == LineKind::Blank) {
      output.widths.Add(true, 0);
      continue;
    }
    std::int32_t width = classes.widths.OfText(text++);
    // A line at place 0 or below is written with no margin, or copied.
    if (placed.Holds(i) && placed[i] > 0) width = static_cast<std::int32_t>(placed[i] - 1);
    output.widths.Add(false, width);
    if (width >= 8) ++(tabs ? output.tabMargins : output.blankMargins);
    if (!IsCodeLine(kind)) continue;
    ++code;
    if (width > 0) ++indented;
  }
  output.unindented = indented * 10 < code;
  return output;
}

// The style derived for an output must be the style that made it. A
// derivation of the output starts with the default style and the seed read
// off the output, and keeps the first that writes the output again; so when
// either of them writes the same output as the style derived, that one is the
// style the text gets (the output stays as it is). When the seed of the
// output is another style that writes another output, the derivation of the
// output is made, and when the style it finds writes this same output too,
// that is the text's. `placed` are the output's places, `settings` those of
// the final run.
Style SettleStyle(std::string_view text, CodeTokenList& codeTokens,
                  const LineClassification& classes, const Settings& settings,
                  const KeywordTable& keywords, unsigned threads, const LinePlaces& placed) {
  const Style derived = *settings.style;
  if (classes.unindented) return derived;  // only the default was tried
  auto writesTheSame = [&](const Style& candidate) {
    Settings run = settings;
    run.style = candidate;
    return PlacesCodeLinesAlike(text, run, keywords, classes, placed);
  };
  Style plain;
  plain.tabs = derived.tabs;  // no candidate moves a tab: they are read apart
  if (plain != derived && writesTheSame(plain)) return plain;
  Style seed = SeedStyle(codeTokens, classes, &placed);
  seed.tabs = derived.tabs;
  if (seed == derived || seed == plain) return derived;
  if (writesTheSame(seed)) return seed;
  // The seed of the output moves away: follow the whole derivation there.
  const LineClassification output = ClassesOfOutput(classes, placed, derived.tabs);
  Settings fresh = settings;
  fresh.style.reset();
  fresh.fragmentBase = 0;
  const Style found =
      WorkOutLayout(text, codeTokens, output, fresh, keywords, threads, false).style;
  if (found != derived && writesTheSame(found)) return found;
  return derived;
}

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
  if (settings.dialect != Dialect::ObjFpc || settings.NoIndentation()) {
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
  // The lines are read once, where they lie in the text: the classification
  // keeps what the derivation's seed needs of them.
  CodeTokenList codeTokens;
  LineClassification classes = ClassifyText(text, settings.style ? nullptr : &codeTokens);
  if (!classes.wholeProgram) classes.bodilessHeadings = FindBodilessHeadings(text);
  // The final output in two runs: the first keeps the engine indentation of
  // the code lines that comment lines are placed from (the derivation may
  // have kept it: the run of the style it chose was that same run), and the
  // second places every line from it and writes it. When the style is
  // derived, the style the final run is made with is the one a derivation
  // of the output finds again; it writes the same output, so only a listing
  // or an X-ray, which show the engine's own state, need it, and only they
  // place their lines as a placing run placed them.
  const bool settles = !settings.style && !RunsAsCandidate(settings);
  TextLayout layout =
      WorkOutLayout(text, codeTokens, classes, settings, keywords, threads, true, settles);
  Settings final = settings;
  final.style = layout.style;
  final.fragmentBase = layout.base;
  final.declarationsOnly = DeclarationsOnly(classes);
  // Lines the pass does not know keep the engine's place.
  LinePlaces placed;
  if (settles && layout.places.Lines() == classes.kinds.size()) {
    placed = PlaceEveryLine(text, final, keywords, classes, layout.places, true);
    final.style = SettleStyle(text, codeTokens, classes, final, keywords, threads, placed);
  }
  codeTokens.Release();  // only the derivation reads them
  StreamPlacer placer(classes, layout.places);
  MemorySource source(text);
  HeldOutput held;
  if (placed.Lines() == 0)
    held.placed = &placer;
  else
    held.replayed = &placed;
  held.bodilessHeadings = BodilessOf(classes);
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
  CodeTokenList codeTokens;
  LineClassification classes = ClassifyText(text, &codeTokens);
  if (!classes.wholeProgram) classes.bodilessHeadings = FindBodilessHeadings(text);
  Settings plain;
  plain.dialect = Dialect::ObjFpc;
  TextLayout layout =
      WorkOutLayout(text, codeTokens, classes, plain, keywords, threads, true, true);
  Derivation derived;
  derived.style = layout.style;
  if (layout.places.Lines() == classes.kinds.size()) {
    Settings final = plain;
    final.style = layout.style;
    final.fragmentBase = layout.base;
    final.declarationsOnly = DeclarationsOnly(classes);
    const LinePlaces placed =
        PlaceEveryLine(text, final, keywords, classes, layout.places, false);
    derived.style = SettleStyle(text, codeTokens, classes, final, keywords, threads, placed);
  }
  derived.score = layout.score;
  derived.runs = layout.runs;
  return derived;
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
