// Start-up: from the command-line words to the settings and file names of
// one run.
#include "config/start_up.h"

#include "base/program_stop.h"
#include "config/project_settings.h"
#include "help/help_viewer.h"
#include "platform/dos_names.h"
#include "platform/paths.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

// Rows of the parameter table.
enum ParameterRow : std::size_t { kInput, kOutput };

// The choice lists, in fields of 4 and 9 characters.
constexpr char kIndentChoices[] = "ON  OFF OWN ";
constexpr char kCaseChoices[] = "LC  UC  OWN ";
constexpr char kDialectChoices[] = "TURBO    PASCAL86 C-ZAM    ZAM5100  ZAM286   OBJFPC   ";

// The field that `value` selects from `choices`; an ambiguous or unknown
// value stops the run.
int ChooseOrStop(const std::string& value, int width, std::string_view choices) {
  int choice = MatchChoice(value, width, choices);
  if (choice == -1) FatalError(" Option not unique ");
  if (choice == 0) FatalError(" Option not valid ");
  return choice;
}

// The case mode of field 1 (LC), 2 (UC) or 3 (OWN).
CaseMode CaseModeOf(int choice) {
  return choice == 1 ? CaseMode::Lc : choice == 2 ? CaseMode::Uc : CaseMode::Own;
}

// Writes `text` on the console.
void Say(ByteSink& console, std::string_view text) {
  console.Write(text.data(), text.size());
}

// True when the parameters, as far as they were filled, send the output to
// standard output: a given output "-", or no output and the input "-". When
// the input itself was refused, a word "-" among `words` can only be meant
// as the output.
bool OutputIsStream(const OptionTable& parameters, const std::vector<std::string>& words) {
  const OptionRecord& output = parameters[kOutput];
  const OptionRecord& input = parameters[kInput];
  if (output.given) return output.value == kStreamName;
  if (input.given) return input.value == kStreamName;
  for (const std::string& word : words) {
    if (word == kStreamName) return true;
  }
  return false;
}

}  // namespace

std::string BannerText() {
  return std::string(" NIVELO (v.") + kVersionText + ")\n";
}

std::string VersionLine() {
  return std::string("nivelo ") + kVersionText + "\n";
}

OptionTable ProgramParameters() {
  return {{OptionKind::InputFile, false, "I", 0, ".ZAM"},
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

Settings SettingsFromOptions(const OptionTable& options) {
  Settings settings;
  settings.numbersOn = options[kNumbers].value == "ON";
  settings.marksOn = options[kMark].value == "ON";
  if (options[kList].value == "ON") {
    settings.numbersOn = true;
    settings.marksOn = true;
  }
  // The choices are checked in this order, so only the first bad one shows.
  int indent = ChooseOrStop(options[kIndent].value, 4, kIndentChoices);
  settings.indent = indent == 1 ? IndentMode::On : indent == 2 ? IndentMode::Off : IndentMode::Own;
  settings.keywordCase = CaseModeOf(ChooseOrStop(options[kKeywords].value, 4, kCaseChoices));
  settings.identifierCase = CaseModeOf(ChooseOrStop(options[kVariable].value, 4, kCaseChoices));
  settings.dialect = static_cast<Dialect>(ChooseOrStop(options[kPascal].value, 9, kDialectChoices));
  settings.xrayOn = options[kXray].value == "ON";
  return settings;
}

std::string DeriveOutputName(std::string_view inputName) {
  // Directory part up to the last separator; base name up to the first "."
  // of the file-name part; the extension from there on.
  std::size_t cut = inputName.find_last_of("\\:/");
  std::size_t fileStart = cut == std::string_view::npos ? 0 : cut + 1;
  std::string_view directory = inputName.substr(0, fileStart);
  std::string_view file = inputName.substr(fileStart);
  std::size_t dot = file.find('.');
  std::string_view base = file.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : file.substr(dot);
  if (UpperCaseText(extension) == ".IND") FatalError(" FileName Clash");
  std::string outputName(directory);
  outputName += base;
  outputName += ".IND";
  return outputName;
}

RunPlan StartUp(const std::vector<std::string>& words, const FileSystem& files,
                ConsoleChannel& console, const AnswerReader& readAnswer,
                const ProjectLookup* project) {
  // Empty arguments count as absent, like the blanks of a DOS command tail.
  std::vector<std::string> given;
  for (const std::string& word : words) {
    if (!word.empty()) given.push_back(word);
  }
  if (given.empty() || given.front() == "?") {
    ShowHelp();
    throw ProgramStop{"", 0};
  }

  // The words are parsed before the banner is written, because only they
  // tell where the program's text goes. A parser error leaves the
  // positional rows filled as far as it got, which is far enough to tell.
  // The banner still comes first, as the parsing writes nothing itself.
  //
  // With the output on standard output the banner is left out: editors run
  // a filter with its standard error in the same capture as its standard
  // output (vim's ":%!" does), and a banner there would land in the text.
  // Everything else still goes to standard error.
  OptionTable parameters = ProgramParameters();
  OptionTable options = ProgramOptions();
  auto announce = [&] {
    if (OutputIsStream(parameters, given)) {
      console.UseStandardError();
    } else {
      Say(console, BannerText());
    }
  };
  try {
    ParseCommandLine(given, parameters, options, files);
  } catch (const ProgramStop&) {
    announce();
    throw;
  }
  announce();

  // The project's settings go under the command line: parsed first, then
  // the command line once more over them. The files it names are the same.
  RunPlan plan;
  if (project != nullptr) {
    const std::string& input = parameters[kInput].spelling;
    std::string start = input != kStreamName           ? SearchStartFor(input)
                        : !project->stdinName.empty() ? SearchStartFor(project->stdinName)
                                                       : AbsolutePath(".");
    ProjectSettingsFinder finder;
    const ProjectSettings& found = finder.ForDirectory(start);
    if (!found.path.empty()) {
      parameters = ProgramParameters();
      options = ProgramOptions();
      ApplyProjectOptions(found, options);
      ParseCommandLine(given, parameters, options, files);
      plan.projectSettingsPath = found.path;
      plan.projectFlagWords = found.flagWords;
    }
  }

  plan.settings = SettingsFromOptions(options);
  plan.inputName = parameters[kInput].value;
  plan.inputIsStream = plan.inputName == kStreamName;
  plan.inputPath = plan.inputIsStream
                       ? std::string(kStreamName)
                       : HostPathFor(files, parameters[kInput].spelling, UpperCaseChar);
  plan.outputIsStream = OutputIsStream(parameters, given);
  if (plan.outputIsStream) {
    plan.outputName = plan.outputPath = kStreamName;
  } else if (parameters[kOutput].given) {
    plan.outputName = parameters[kOutput].value;
    plan.outputPath = HostPathFor(files, parameters[kOutput].spelling, UpperCaseChar);
  } else {
    // The name clash is found on the program's name; the new file takes
    // the source's spelling as it stands on disk.
    plan.outputName = DeriveOutputName(plan.inputName);
    // The input's path is the host's already: the new name goes in its
    // directory as one entry, whatever "\" or ":" its own name holds.
    std::string output = DeriveOutputName(plan.inputPath);
    std::size_t slash = output.find_last_of('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    plan.outputPath =
        HostPathIn(files, output.substr(0, nameStart), output.substr(nameStart), UpperCaseChar);
  }

  // A stream is never overwritten. With the source on standard input the
  // answer could not be read from there either; naming an output beside
  // "-" is taken as the wish to replace it.
  if (!plan.inputIsStream && !plan.outputIsStream && files.WouldReplace(plan.outputPath)) {
    Say(console, plan.outputName + ", already exists, OVERWRITE (Y/N)?");
    int answer = readAnswer();
    // The rest of the answer's line is the answer's too: left unread, it
    // would go to whatever reads the input next (the shell, at a terminal).
    for (int rest = answer; rest != '\n' && rest != -1;) rest = readAnswer();
    if (answer != 'y' && answer != 'Y') throw ProgramStop{"", 0};
  }
  return plan;
}

}  // namespace nivelo
