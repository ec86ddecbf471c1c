// One whole run of the engine: the scan over a finished keyword table and
// the end-of-run messages; for a run on its own, the table first.
#include "engine/reindent.h"

#include <memory>

#include "engine/run.h"
#include "engine/scan_loop.h"
#include "keywords/dialects.h"

namespace nivelo {

void RunReindent(const Settings& settings, const KeywordTable& keywords, ByteSource& in,
                 ByteSink& out, ByteSink& console) {
  auto run = std::make_unique<Run>(settings, keywords);
  OpenLineReader(run->reader, in);
  OpenOutputWriter(run->writer, out);
  // The Free Pascal dialect holds its lines for the layout pass.
  run->held.active = settings.dialect == Dialect::ObjFpc && !settings.noIndentation;
  run->writer.holding = run->held.active;

  ScanSource(*run);

  if (run->held.active)
    ReleaseHeldOutput(*run);
  else
    FlushOutput(run->writer);
  if (run->cursor.prematureEnd) {
    static const char kMessage[] = " ** premature end of file  \n";
    console.Write(kMessage, sizeof kMessage - 1);
  }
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
