// The checks of the option fuzz target, shared with the replay test.
// See option_checks.h for the input format and what is checked.
#include "properties/option_checks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"
#include "base/program_stop.h"
#include "cli/program.h"
#include "config/option_parser.h"
#include "config/program_options.h"
#include "config/start_up.h"
#include "platform/dos_names.h"
#include "textutil/text_util.h"

namespace nivelo {
namespace {

// Thrown by a broken invariant; carries what was wrong.
struct Broken {
  std::string what;
};

[[noreturn]] void Fail(const std::string& what) { throw Broken{what}; }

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
    Fail("ParseNumber(\"" + std::string(text) + "\") gives " + (ok ? std::to_string(number) : "failure"));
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
  // A path into a missing directory, whose "/" part reads as no options.
  if (stop.exitCode == 3 && text.rfind("I/O error 3 (path not found): ", 0) == 0 &&
      text.back() == '\n' && text.find('/') != std::string::npos) {
    return;
  }
  if (stop.exitCode != 1) Fail("a stop with exit code " + std::to_string(stop.exitCode));
  if (text.empty() || text.back() != '\n') Fail("a stop message without its line end");
  std::string_view body(text.data(), text.size() - 1);
  if (body.substr(0, 12) == "Parameters: ") {
    body.remove_prefix(12);
    for (const char* message : kParserMessages)
      if (body.substr(0, std::string_view(message).size()) == message) return;
    // Another tool's option: "-" and a letter, naming no file.
    if (body.size() > 2 && body[0] == '-' && body.find(" names no file, and options start with \"/\": /") != std::string_view::npos)
      return;
    Fail("unknown parser message: " + text);
  }
  if (startUp && body.substr(0, 21) == "\n*** NIVELO ERROR ***") {
    body.remove_prefix(21);
    for (const char* message : kFatalMessages)
      if (body == message) return;
  }
  Fail("unknown stop message: " + text);
}

// What a successful parse must have stored in each row.
void CheckRows(const OptionTable& table, bool positional) {
  bool gapSeen = false;
  for (const OptionRecord& row : table) {
    if (positional) {
      if (row.given && gapSeen) Fail("positional row " + row.name + " given after a missing one");
      if (!row.given) gapSeen = true;
    }
    switch (row.kind) {
      case OptionKind::Switch:
        if (row.value != "ON" && row.value != "OFF") Fail("switch " + row.name + " holds " + row.value);
        break;
      case OptionKind::Numeric:
        if (row.given) {
          std::int32_t number = 0;
          if (!ParseNumber(row.value, number) || number != row.number)
            Fail("numeric " + row.name + " holds " + row.value);
        }
        break;
      case OptionKind::OutputFile:
        if (row.given && UpperCaseText(row.value) != row.value)
          Fail("output file " + row.name + " not upper-cased: " + row.value);
        break;
      case OptionKind::InputFile:
        // A positional "-" is standard input.
        if (row.given && !(positional && row.value == kStreamName) &&
            !FileExists(HostFileSystem(), row.value, OpenMode::ReadOnly))
          Fail("input file " + row.name + " does not exist: " + row.value);
        break;
      case OptionKind::Choice:
        break;
      default:
        if (row.given) Fail("row " + row.name + " of an unknown kind was given");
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


// Runs one input; throws Broken when an invariant does not hold.
void RunOptionInput(std::string_view input) {
  if (!DecodesAsOptionInput(input)) return;
  const int mode = static_cast<unsigned char>(input[0]) % 3;
  std::vector<std::string> words;
  std::string_view rest = input.substr(1);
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
    if (given.empty() || given.front() == "?") return;
    MemorySink standardOutput, standardError;
    ConsoleChannel console(standardOutput, standardError);
    try {
      // A "no" to the overwrite question ends the run with no plan.
      std::optional<RunPlan> started =
          StartOne(words, HostFileSystem(), console, [] { return -1; });
      if (started) {
        const RunPlan& plan = *started;
        // Without an input word the name is the bare default extension, which
        // the opening of the input then reports as not found.
        if (!plan.inputIsStream && plan.inputName != kDefaultExtension &&
            !FileExists(HostFileSystem(), plan.inputName, OpenMode::ReadOnly))
          Fail("start-up settled on a missing input: " + plan.inputName);
        if (!plan.outputIsStream && plan.outputName.empty())
          Fail("start-up settled on no output name");
        if (plan.outputIsStream && !console.OnStandardError())
          Fail("the output is standard output, but so are the messages");
      }
    } catch (const ProgramStop& stop) {
      CheckStop(stop, true);
    }
    // Standard output carries either the re-indented text, and then nothing
    // else, or the banner first.
    if (console.OnStandardError()) {
      if (!standardOutput.bytes.empty()) Fail("text on standard output beside the re-indented text");
    } else if (standardOutput.bytes.rfind(" NIVELO (v.", 0) != 0) {
      Fail("no banner first");
    }
    return;
  }

  OptionTable positional, named;
  if (mode == 1) {
    positional = ProgramParameters();
    named = ProgramOptions();
  } else {
    AllKindTables(positional, named);
  }
  if (MaybeComplaint refused = ParseCommandLine(words, positional, named, HostFileSystem())) {
    CheckStop(StopFor(*refused), false);
    return;
  }
  CheckRows(positional, true);
  CheckRows(named, false);
  return;
}

}  // namespace

std::string CheckOptionInput(std::string_view input) {
  try {
    RunOptionInput(input);
    return "";
  } catch (const Broken& broken) {
    return broken.what;
  }
}

}  // namespace nivelo
