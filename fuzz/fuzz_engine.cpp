// Fuzz target: the whole engine on arbitrary bytes. The first two bytes
// choose the settings (see tests/properties/fuzz_input.h); the rest is the
// source. Every run must keep the invariants of the re-indentation, not just
// survive, and must not depend on how the input arrives (short reads, as
// from a pipe): a violation aborts, which libFuzzer reports as a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "properties/fuzz_input.h"
#include "properties/invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nivelo::Settings settings;
  std::string_view source;
  if (!nivelo::DecodeFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size),
                               settings, source))
    return 0;
  // The Free Pascal dialect derives its house style from the source's own
  // indentation and places lines by their offsets in it; on arbitrary bytes
  // a second pass may read another style, so its stability is checked on
  // real code (the corpus test) and not here.
  const bool stable = settings.dialect != nivelo::Dialect::ObjFpc;
  std::string problem = nivelo::CheckReindentProperties(source, settings, stable);
  if (problem.empty()) problem = nivelo::CheckShortReadsAgree(source, settings);
  // Now and then the layout of all option sets of the dialect is compared.
  if (problem.empty() && (data[1] & 0x30) == 0x30)
    problem = nivelo::CheckAllOptionSets(source, settings.dialect, stable);
  if (!problem.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
