// The program's option tables and the layer their values make.
#include "config/program_options.h"

namespace nivelo {

namespace {

// The choice lists, in fields of 4 and 9 characters.
constexpr char kIndentChoices[] = "ON  OFF OWN ";
constexpr char kCaseChoices[] = "LC  UC  OWN ";
constexpr char kDialectChoices[] = "TURBO    PASCAL86 C-ZAM    ZAM5100  ZAM286   OBJFPC   ";

// The field (from 1) that `value` selects from `choices`; an ambiguous or
// unknown value is a fatal complaint.
MaybeComplaint Choose(const std::string& value, int width, std::string_view choices, int& choice) {
  choice = MatchChoice(value, width, choices);
  if (choice == -1) return Complaint{ComplaintKind::Fatal, " Option not unique "};
  if (choice == 0) return Complaint{ComplaintKind::Fatal, " Option not valid "};
  return std::nullopt;
}

// The case mode of field 1 (LC), 2 (UC) or 3 (OWN).
CaseMode CaseModeOf(int choice) {
  return choice == 1 ? CaseMode::Lc : choice == 2 ? CaseMode::Uc : CaseMode::Own;
}

// The indentation mode of field 1 (ON), 2 (OFF) or 3 (OWN).
IndentMode IndentModeOf(int choice) {
  return choice == 1 ? IndentMode::On : choice == 2 ? IndentMode::Off : IndentMode::Own;
}

// The rows of `options` read into `layer`; with `all`, the defaults too.
MaybeComplaint ReadRows(const OptionTable& options, bool all, SettingsLayer& layer) {
  auto given = [&](OptionRow row) { return all || options[row].given; };
  auto on = [&](OptionRow row) { return options[row].value == "ON"; };
  if (given(kNumbers)) layer.numbers = on(kNumbers);
  if (given(kMark)) layer.mark = on(kMark);
  if (given(kList)) layer.list = on(kList);
  int choice = 0;
  if (given(kIndent)) {
    if (MaybeComplaint bad = Choose(options[kIndent].value, 4, kIndentChoices, choice)) return bad;
    layer.indent = IndentModeOf(choice);
  }
  if (given(kKeywords)) {
    if (MaybeComplaint bad = Choose(options[kKeywords].value, 4, kCaseChoices, choice)) return bad;
    layer.keywords = CaseModeOf(choice);
  }
  if (given(kVariable)) {
    if (MaybeComplaint bad = Choose(options[kVariable].value, 4, kCaseChoices, choice)) return bad;
    layer.variables = CaseModeOf(choice);
  }
  if (given(kPascal)) {
    if (MaybeComplaint bad = Choose(options[kPascal].value, 9, kDialectChoices, choice)) return bad;
    layer.dialect = static_cast<Dialect>(choice);
  }
  if (given(kXray)) layer.xray = on(kXray);
  return std::nullopt;
}

}  // namespace

OptionTable ProgramParameters() {
  return {{OptionKind::InputFile, false, "I", 0, kDefaultExtension},
          {OptionKind::OutputFile, false, "O", 0, ""}};
}

OptionTable ProgramOptions() {
  return {{OptionKind::Switch, false, "NUMBERS", 0, "OFF"},
          {OptionKind::Switch, false, "MARK", 0, "OFF"},
          {OptionKind::Switch, false, "LIST", 0, "OFF"},
          {OptionKind::Choice, false, "INDENT", 0, "ON"},
          {OptionKind::Choice, false, "KEYWORDS", 0, "OWN"},
          {OptionKind::Choice, false, "VARIABLE", 0, "OWN"},
          {OptionKind::Choice, false, "PASCAL", 0, "TURBO"},
          {OptionKind::Switch, false, "XRAY", 0, "OFF"}};
}

MaybeComplaint LayerFromOptions(const OptionTable& options, SettingsLayer& layer) {
  return ReadRows(options, false, layer);
}

const SettingsLayer& BuiltInLayer() {
  static const SettingsLayer defaults = [] {
    SettingsLayer layer;
    ReadRows(ProgramOptions(), true, layer);
    return layer;
  }();
  return defaults;
}

}  // namespace nivelo
