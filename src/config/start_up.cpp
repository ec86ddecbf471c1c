// Start-up: from the command-line words to the settings and file names of
// one run.
#include "config/start_up.h"

#include "base/program_stop.h"
#include "config/complaint.h"
#include "config/program_options.h"
#include "config/project_settings.h"
#include "platform/dos_names.h"
#include "platform/paths.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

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

CommandLine ReadCommandLine(const std::vector<std::string>& words, const FileSystem& files) {
  CommandLine line;
  for (const std::string& word : words) {
    if (!word.empty()) line.words.push_back(word);
  }
  line.help = line.words.empty() || line.words.front() == "?";
  if (line.help) return line;
  // The words are parsed before anything is written, because only they
  // tell where the program's text goes. A parser error leaves the
  // positional rows filled as far as it got, which is far enough to tell.
  line.parameters = ProgramParameters();
  line.options = ProgramOptions();
  line.refused = ParseCommandLine(line.words, line.parameters, line.options, files);
  line.outputIsStream = OutputIsStream(line.parameters, line.words);
  return line;
}

RunPlan PlanRun(const CommandLine& line, const FileSystem& files, const ProjectLookup* project,
                const SettingsLayer* flags) {
  const OptionTable& parameters = line.parameters;
  // The project's settings go under the command line's, and its flags over
  // both. The choice values of the command line are read only after the
  // settings files, which are read, and checked, first.
  RunPlan plan;
  ProjectSettingsFinder finder;
  const ProjectSettings none;
  const ProjectSettings* found = &none;
  if (project != nullptr) {
    const std::string& input = parameters[kInput].spelling;
    std::string start = input != kStreamName           ? SearchStartFor(input)
                        : !project->stdinName.empty() ? SearchStartFor(project->stdinName)
                                                       : AbsolutePath(".");
    found = &finder.ForDirectory(start);
  }
  SettingsLayer commandLine;
  StopOn(LayerFromOptions(line.options, commandLine));
  plan.settings = SettingsInForce(*found, {&commandLine, flags});
  plan.inputName = parameters[kInput].value;
  plan.inputIsStream = plan.inputName == kStreamName;
  plan.inputPath = plan.inputIsStream
                       ? std::string(kStreamName)
                       : HostPathFor(files, parameters[kInput].spelling, UpperCaseChar);
  plan.outputIsStream = line.outputIsStream;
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
  plan.askBeforeOverwriting =
      !plan.inputIsStream && !plan.outputIsStream && files.WouldReplace(plan.outputPath);
  return plan;
}

}  // namespace nivelo
