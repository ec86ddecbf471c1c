// Stand-in until the engine lands: copies the input through unchanged.
#include "driver/reindent.h"

namespace nivelo {

void RunReindent(const Settings&, ByteSource& in, ByteSink& out, ByteSink&) {
  char buffer[65536];
  while (std::size_t n = in.Read(buffer, sizeof buffer)) out.Write(buffer, n);
}

ReindentResult ReindentMemory(std::string_view input, const Settings& settings) {
  MemorySource in(input);
  MemorySink out, console;
  RunReindent(settings, in, out, console);
  return {std::move(out.bytes), std::move(console.bytes)};
}

}  // namespace nivelo
