// One whole run of the engine: the keyword table for the dialect, the scan
// and the end-of-run messages.
#include "engine/reindent.h"

#include <memory>

#include "engine/run.h"
#include "engine/scan_loop.h"
#include "keywords/dialects.h"

namespace nivelo {

void RunReindent(const Settings& settings, ByteSource& in, ByteSink& out, ByteSink& console) {
  auto run = std::make_unique<Run>();
  run->settings = settings;
  BuildKeywordTable(run->keywords);
  SelectDialect(run->keywords, settings.dialect);
  FinishKeywordTable(run->keywords, settings.xrayOn ? &console : nullptr);
  OpenLineReader(run->reader, in);
  OpenOutputWriter(run->writer, out);

  ScanSource(*run);

  FlushOutput(run->writer);
  if (run->cursor.prematureEnd) {
    static const char kMessage[] = " ** premature end of file  \n";
    console.Write(kMessage, sizeof kMessage - 1);
  }
}

ReindentResult ReindentMemory(std::string_view input, const Settings& settings) {
  MemorySource in(input);
  MemorySink out, console;
  RunReindent(settings, in, out, console);
  return {std::move(out.bytes), std::move(console.bytes)};
}

}  // namespace nivelo
