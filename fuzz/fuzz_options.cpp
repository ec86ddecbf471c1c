// Fuzz target: the option parser and start-up on arbitrary argument lists.
// The input is a list of words separated by NUL bytes (a command-line word
// can hold any other byte). Its first byte chooses what runs:
//   0: the program's start-up, as the binary runs it (never the help, and
//      the overwrite question is answered by the end of input);
//   1: the parser with the program's own two tables;
//   2: the parser with tables that hold every kind of row, a Numeric and an
//      InputFile among them, and one row with a kind code outside 0 to 4.
// Every run must end normally or with one of the parser's or start-up's own
// messages, and what it stores must be valid for its row. Numbers are also
// checked against a reading of the number rules of our own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/option_parser.h"
#include "config/start_up.h"
#include "driver/byte_stream.h"
#include "driver/program_stop.h"
#include "textutil/text_util.h"

namespace {

using namespace nivelo;

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

// The number rules, read independently: blanks, a sign, decimal digits up to
// 2147483647 or "$" and hexadecimal digits of at most 32 significant bits,
// nothing after them; "-" negates the 32-bit value.
std::optional<std::int32_t> ReferenceNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  std::string_view digits = text.substr(i);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
    if (value > (hex ? 0xFFFFFFFFull : 2147483647ull)) return std::nullopt;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = ~bits + 1u;
  return static_cast<std::int32_t>(bits);
}

void CheckNumber(std::string_view text) {
  std::int32_t number = 12345;
  bool ok = ParseNumber(text, number);
  std::optional<std::int32_t> expected = ReferenceNumber(text);
  if (ok != expected.has_value() || (ok && number != *expected) || (!ok && number != 0))
    Broken("ParseNumber(\"" + std::string(text) + "\") gives " + (ok ? std::to_string(number) : "failure"));
}

// The messages a stop of the parser or of start-up may carry.
void CheckStop(const ProgramStop& stop, bool startUp) {
  static const char* const kParserMessages[] = {
      "Too many parameters",           "Illegal ON/OFF parameter: ", "Illegal numeric parameter: ",
      "File not known, parameter: ",   " Option must be specifyed: /", " Option not unique:  /",
      " Option not found:  /",         "Illegal ON/OFF option: /",  "Illegal numeric option: /",
      "File not known, option: /",     "Illegal syntax, option: "};
  static const char* const kFatalMessages[] = {" Option not unique ", " Option not valid ",
                                               " FileName Clash"};
  const std::string& text = stop.text;
  if (startUp && stop.exitCode == 0 && text.empty()) return;  // the overwrite declined
  if (stop.exitCode != 1) Broken("a stop with exit code " + std::to_string(stop.exitCode));
  if (text.empty() || text.back() != '\n') Broken("a stop message without its line end");
  std::string_view body(text.data(), text.size() - 1);
  if (body.substr(0, 12) == "Parameters: ") {
    body.remove_prefix(12);
    for (const char* message : kParserMessages)
      if (body.substr(0, std::string_view(message).size()) == message) return;
    Broken("unknown parser message: " + text);
  }
  if (startUp && body.substr(0, 21) == "\n*** NIVELO ERROR ***") {
    body.remove_prefix(21);
    for (const char* message : kFatalMessages)
      if (body == message) return;
  }
  Broken("unknown stop message: " + text);
}

// What a successful parse must have stored in each row.
void CheckRows(const OptionTable& table, bool positional) {
  bool gapSeen = false;
  for (const OptionRecord& row : table) {
    if (positional) {
      if (row.given && gapSeen) Broken("positional row " + row.name + " given after a missing one");
      if (!row.given) gapSeen = true;
    }
    switch (row.kind) {
      case OptionKind::Switch:
        if (row.value != "ON" && row.value != "OFF") Broken("switch " + row.name + " holds " + row.value);
        break;
      case OptionKind::Numeric:
        if (row.given) {
          std::int32_t number = 0;
          if (!ParseNumber(row.value, number) || number != row.number)
            Broken("numeric " + row.name + " holds " + row.value);
        }
        break;
      case OptionKind::OutputFile:
        if (row.given && UpperCaseText(row.value) != row.value)
          Broken("output file " + row.name + " not upper-cased: " + row.value);
        break;
      case OptionKind::InputFile:
        if (row.given && !FileExists(row.value, OpenMode::ReadOnly))
          Broken("input file " + row.name + " does not exist: " + row.value);
        break;
      case OptionKind::Choice:
        break;
      default:
        if (row.given) Broken("row " + row.name + " of an unknown kind was given");
        break;
    }
  }
}

// Tables with a row of every kind, and one of a kind code the parser does
// not know.
void AllKindTables(OptionTable& positional, OptionTable& named) {
  positional = {{OptionKind::InputFile, false, "I", 0, ".PAS"},
                {OptionKind::Numeric, false, "N", 0, "0"},
                {OptionKind::Switch, false, "S", 0, "OFF"},
                {OptionKind::Choice, false, "C", 0, ""},
                {OptionKind::OutputFile, false, "O", 0, ""},
                {static_cast<OptionKind>(7), false, "BAD", 0, ""}};
  named = {{OptionKind::Switch, false, "SWITCH", 0, "OFF"},
           {OptionKind::Numeric, false, "NUMBER", 0, "0"},
           {OptionKind::Numeric, false, "NUMERAL", 0, "0"},
           {OptionKind::Choice, false, "CHOICE", 0, "A"},
           {OptionKind::OutputFile, false, "OUT", 0, ""},
           {OptionKind::InputFile, false, "IN", 0, ".ZAM"},
           {static_cast<OptionKind>(200), false, "WEIRD", 0, ""}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitTextUtilities();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int mode = data[0] % 3;
  std::vector<std::string> words;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (words.size() < 32) {
    std::size_t nul = rest.find('\0');
    words.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  for (const std::string& word : words) {
    CheckNumber(word);
    std::size_t colon = word.find(':');
    if (colon != std::string::npos) CheckNumber(std::string_view(word).substr(colon + 1));
  }

  if (mode == 0) {
    // The help viewer would take over the terminal: never asked for here.
    std::vector<std::string> given;
    for (const std::string& word : words)
      if (!word.empty()) given.push_back(word);
    if (given.empty() || given.front() == "?") return 0;
    MemorySink console;
    try {
      RunPlan plan = StartUp(words, console, [] { return -1; });
      // Without an input word the name is the bare default extension, which
      // the opening of the input then reports as not found.
      if (plan.inputName != ".ZAM" && !FileExists(plan.inputName, OpenMode::ReadOnly))
        Broken("start-up settled on a missing input: " + plan.inputName);
      if (plan.outputName.empty()) Broken("start-up settled on no output name");
    } catch (const ProgramStop& stop) {
      CheckStop(stop, true);
    }
    if (console.bytes.rfind(" NIVELO (v.", 0) != 0) Broken("no banner first");
    return 0;
  }

  OptionTable positional, named;
  if (mode == 1) {
    positional = ProgramParameters();
    named = ProgramOptions();
  } else {
    AllKindTables(positional, named);
  }
  try {
    ParseCommandLine(words, positional, named);
  } catch (const ProgramStop& stop) {
    CheckStop(stop, false);
    return 0;
  }
  CheckRows(positional, true);
  CheckRows(named, false);
  return 0;
}
