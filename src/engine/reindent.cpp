// One whole run of the engine: the scan over a finished keyword table and
// the end-of-run messages; for a run on its own, the table first.
//
// The Free Pascal dialect with INDENT ON reads its whole source first: the
// lines are classified once, the house style is derived from plain
// candidate runs over the held text unless the user pinned it, and the
// final run places the lines the engine cannot reason about.
#include "engine/reindent.h"

#include <memory>

#include "engine/layout_pass.h"
#include "engine/run.h"
#include "engine/scan_loop.h"
#include "engine/style_search.h"
#include "keywords/dialects.h"

namespace nivelo {
namespace {

// A sink that drops everything: what a candidate run would write.
class NullSink : public ByteSink {
 public:
  void Write(const char*, std::size_t) override {}
};

// Runs the engine once. A Free Pascal run with INDENT ON holds its lines and
// places them with `lines` when they are given; with `scorer` it writes
// nothing and hands every line to the scorer instead.
void RunEngine(const Settings& settings, const KeywordTable& keywords, ByteSource& in,
               ByteSink& out, ByteSink& console, const LineClassification* lines,
               CandidateScorer* scorer) {
  auto run = std::make_unique<Run>(settings, keywords);
  OpenLineReader(run->reader, in);
  OpenOutputWriter(run->writer, out);
  run->held.active = settings.dialect == Dialect::ObjFpc && !settings.noIndentation;
  run->held.classification = lines;
  run->held.scorer = scorer;
  if (run->held.active) run->writer.block.Hold();

  ScanSource(*run);

  if (scorer) return;
  if (run->held.active)
    ReleaseHeldOutput(*run);
  else
    FlushOutput(run->writer);
  if (run->cursor.prematureEnd) {
    static const char kMessage[] = " ** premature end of file  \n";
    console.Write(kMessage, sizeof kMessage - 1);
  }
}

// Reads a source to its end.
std::string ReadAll(ByteSource& in) {
  std::string text;
  constexpr std::size_t kBlock = 1 << 16;
  for (;;) {
    const std::size_t used = text.size();
    text.resize(used + kBlock);
    const std::size_t got = in.Read(&text[used], kBlock);
    text.resize(used + got);
    if (got == 0) return text;
  }
}

// True when the text's last line has no line end: the output gains one, so
// its line count is not the source's.
bool LastLineUnended(std::string_view text) {
  std::size_t end = text.find('\x1a');
  if (end == std::string_view::npos) end = text.size();
  return end > 0 && text[end - 1] != '\n' && text[end - 1] != '\r';
}

// The Free Pascal dialect with INDENT ON: the style pinned or derived, then
// the final run over the held text.
void RunObjFpc(const Settings& settings, const KeywordTable& keywords, ByteSource& in,
               ByteSink& out, ByteSink& console) {
  const std::string text = ReadAll(in);
  Settings final = settings;
  LineClassification classification;
  {
    const std::vector<std::string_view> lines = SplitSourceLines(text);
    classification = ClassifyLines(lines);
    if (!settings.styleGiven) {
      // The candidates run plainly: no listing, no case conversion.
      Settings plain = settings;
      plain.numbersOn = plain.marksOn = plain.xrayOn = false;
      plain.keywordCase = plain.identifierCase = CaseMode::Own;
      // An output with another line count than its source scores nothing,
      // so such a source keeps the default style.
      const bool lineAdded = LastLineUnended(text);
      CandidateRun candidate = [&](const Style& style, CandidateScorer& scorer) {
        Settings run = plain;
        run.style = style;
        MemorySource source(text);
        NullSink sink, messages;
        RunEngine(run, keywords, source, sink, messages, &classification, &scorer);
        if (lineAdded) scorer.AddLine(1, false);
      };
      final.style = DeriveStyle(lines, classification, candidate).style;
    }
  }
  MemorySource source(text);
  RunEngine(final, keywords, source, out, console, &classification, nullptr);
}

}  // namespace

void RunReindent(const Settings& settings, const KeywordTable& keywords, ByteSource& in,
                 ByteSink& out, ByteSink& console) {
  if (settings.dialect == Dialect::ObjFpc && !settings.noIndentation) {
    RunObjFpc(settings, keywords, in, out, console);
    return;
  }
  RunEngine(settings, keywords, in, out, console, nullptr, nullptr);
}

void RunReindent(const Settings& settings, ByteSource& in, ByteSink& out, ByteSink& console) {
  const KeywordTable keywords =
      DialectKeywordTable(settings.dialect, settings.xrayOn ? &console : nullptr);
  RunReindent(settings, keywords, in, out, console);
}

ReindentResult ReindentMemory(std::string_view input, const Settings& settings) {
  MemorySource in(input);
  MemorySink out, console;
  RunReindent(settings, in, out, console);
  return {std::move(out.bytes), std::move(console.bytes)};
}

}  // namespace nivelo
