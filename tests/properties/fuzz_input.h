// How the engine fuzz target reads its input: the first two bytes choose the
// settings, the rest is the source. The regression test replays the stored
// fuzz inputs through the same decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/settings.h"

namespace nivelo {

/// The number of leading input bytes that choose the settings.
constexpr std::size_t kFuzzSettingsBytes = 2;

/// Settings from the two leading bytes of a fuzz input.
/// First byte: bits 0-2 the dialect (0-4 the first five, 5 OBJFPC, 6 and 7
/// as 1 and 2), bits 3-4 INDENT ON, OFF or
/// OWN (3 counts as ON), bit 5 NUMBERS, bit 6 MARK, bit 7 XRAY.
/// Second byte: bits 0-1 KEYWORDS, bits 2-3 VARIABLE (0 OWN, 1 LC, 2 UC, 3 OWN);
/// bits 4 and 5 both set ask the fuzz target to compare the layouts of all
/// option sets.
inline Settings FuzzSettings(std::uint8_t first, std::uint8_t second) {
  Settings settings;
  const int dialect = first & 7;
  settings.dialect =
      dialect == 5 ? Dialect::ObjFpc : static_cast<Dialect>(1 + dialect % 5);
  int indent = (first >> 3) & 3;
  settings.indent = indent == 1 ? IndentMode::Off : indent == 2 ? IndentMode::Own : IndentMode::On;
  settings.numbersOn = (first >> 5) & 1;
  settings.marksOn = (first >> 6) & 1;
  settings.xrayOn = (first >> 7) & 1;
  auto mode = [](int bits) { return bits == 1 ? CaseMode::Lc : bits == 2 ? CaseMode::Uc : CaseMode::Own; };
  settings.keywordCase = mode(second & 3);
  settings.identifierCase = mode((second >> 2) & 3);
  return settings;
}

/// Splits a fuzz input into its settings and its source; false when it is
/// too short to hold the settings.
inline bool DecodeFuzzInput(std::string_view input, Settings& settings, std::string_view& source) {
  if (input.size() < kFuzzSettingsBytes) return false;
  settings = FuzzSettings(static_cast<std::uint8_t>(input[0]), static_cast<std::uint8_t>(input[1]));
  source = input.substr(kFuzzSettingsBytes);
  return true;
}

}  // namespace nivelo
