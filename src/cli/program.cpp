// The program's entry: the extension flags, then either one re-indentation
// from the input to the output (files or standard streams) or a batch of
// files (--check, --in-place), and the exit code. Start-up says what to do;
// the program does the I/O it asks for (the help, the banner, the overwrite
// question) and decides the exit. Every stop of a failed run arrives here as
// a ProgramStop; its text goes to the program's console channel and its code
// is returned.
//
// The console channel is standard output, except where standard output
// carries something else: the re-indented text (output "-"), or the list of
// --check. Then the program's own text goes to standard error. Errors in the
// flags themselves go to standard error too, as with any GNU-style flag.
#include "cli/program.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/complaint.h"
#include "config/exclusions.h"
#include "config/extension_flags.h"
#include "config/file_list.h"
#include "config/project_settings.h"
#include "config/settings_report.h"
#include "config/start_up.h"
#include "cli/batch_run.h"
#include "cli/held_back_output.h"
#include "cli/writer_thread.h"
#include "base/program_stop.h"
#include "engine/reindent.h"
#include "help/help_viewer.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/input_files.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "platform/processors.h"
#include "platform/signals.h"
#include "platform/standard_streams.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

// Writes `text` on `sink`.
void Say(ByteSink& sink, std::string_view text) {
  sink.Write(text.data(), text.size());
}

// Writes `text` on the console as far as that goes: the last words of a run
// that is stopping anyway. When the console is standard output and that
// fails (a full disk, say), they go to standard error.
void SayLastWords(ConsoleChannel& console, ByteSink& standardError, std::string_view text) {
  try {
    Say(console, text);
    return;
  } catch (const ProgramStop&) {
    if (console.OnStandardError()) return;
  }
  try {
    Say(standardError, text);
  } catch (const ProgramStop&) {
    // Nowhere left to report it; the exit code still tells.
  }
}

// Reports the stop `stop` of the run and gives its exit code.
int Stopped(ConsoleChannel& console, ByteSink& standardError, const ProgramStop& stop) {
  SayLastWords(console, standardError, stop.text);
  return stop.exitCode;
}

// How many threads a run may keep busy: as --jobs says, else one per core.
unsigned Workers(const ExtensionFlags& flags) {
  return flags.jobs != 0 ? flags.jobs : UsableProcessors();
}

// One re-indentation: start-up, then the input to the output.
int RunOne(const std::vector<std::string>& words, const ExtensionFlags& flags,
           ConsoleChannel& console) {
  ProjectLookup project{flags.stdinName};
  const SettingsLayer flagLayer = FlagLayer(flags);
  std::optional<RunPlan> started = StartOne(words, HostFileSystem(), console, ReadStandardInputByte,
                                            flags.noConfig ? nullptr : &project, &flagLayer);
  if (!started) return 0;
  const RunPlan& plan = *started;
  // The input is opened first, so that a missing input never touches an
  // existing output file.
  StandardInput standardInput;
  std::optional<InputFile> inFile;
  // A failed file operation names the path that was used.
  if (!plan.inputIsStream) inFile.emplace(plan.inputPath, plan.inputPath);
  StandardOutput standardOutput;
  std::optional<OutputFile> outFile;
  if (!plan.outputIsStream) {
    outFile.emplace(plan.outputPath, plan.outputPath);
    // Re-indenting a file into itself: an edit saved meanwhile is kept.
    if (inFile && outFile->Replaces(inFile->State())) outFile->KeepChangesOf(*inFile);
  }
  // On standard output the text is held back until the run has ended, so
  // that a run that fails writes nothing there (up to a size that any
  // editor's buffer fits in).
  HeldBackOutput heldBack(standardOutput, kHeldBackOutput);
  ByteSource& in = inFile ? static_cast<ByteSource&>(*inFile) : standardInput;
  // A long output file is written by a thread of its own while the run goes
  // on (standard output not: its text and the messages beside it on
  // standard error keep their order).
  std::optional<WriterThreadSink> toFile;
  if (outFile) toFile.emplace(*outFile);
  ByteSink& out = toFile ? static_cast<ByteSink&>(*toFile) : heldBack;
  // The candidate styles of a Free Pascal source are tried side by side.
  RunReindent(plan.settings, in, out, console, std::min(Workers(flags), 8u));
  if (toFile) toFile->Finish();
  // The input stays open until the output is in place, to be looked at
  // once more when it is the same file.
  if (outFile) outFile->Commit();
  if (inFile) inFile->Close();
  heldBack.Release();
  return 0;
}

// The files of a batch as the walk finds them, less what the settings files
// and the command line exclude, each with the settings in force in its
// directory. Each settings file is read once.
class BatchFiles : public SourceFileFeed {
 public:
  BatchFiles(const FileListPlan& plan, const ExtensionFlags& flags, const char* flagName)
      : plan_(plan),
        flags_(flags),
        flagLayer_(FlagLayer(flags)),
        flagName_(flagName),
        exclusions_(flags.noConfig ? nullptr : &finder_, flags.excludes, flags.forceExclude,
                    AbsolutePath(".")) {}

  // Starts over from the first word; with `namesOnly`, files met twice
  // are not looked for (a walk that only reads the settings).
  void Restart(bool namesOnly = false) {
    walk_.reset();
    walk_.emplace(plan_.fileWords, &exclusions_, namesOnly);
  }

  bool Next(SourceFile& file) override {
    if (!walk_) Restart();
    do {
      if (!walk_->Next(file)) return false;
      // Standard input named by --stdin-name is a named file like any other.
    } while (file.standardInput && !flags_.stdinName.empty() &&
             exclusions_.ExcludesNamed(flags_.stdinName, false));
    // Standard input goes by the name --stdin-name gives it, also for its
    // settings file; without one it is "-", in the working directory.
    if (file.standardInput && !flags_.stdinName.empty()) file.displayName = flags_.stdinName;
    file.settings = SettingsFor(file);
    return true;
  }

 private:
  // The settings of `file`: the nearest settings file's under the command
  // line's.
  const Settings& SettingsFor(const SourceFile& file) {
    if (flags_.noConfig) {
      if (!plain_) plain_ = SettingsWithProject(plan_, ProjectSettings{}, flagLayer_, flagName_);
      return *plain_;
    }
    // Files come directory by directory: the settings of the one before
    // hold while the directory part of the name stays the same.
    std::string_view hostDirectory = file.hostPath;
    hostDirectory = hostDirectory.substr(0, hostDirectory.find_last_of('/') + 1);
    if (last_ != nullptr && !file.standardInput && !lastWasStandardInput_ &&
        hostDirectory == lastDirectory_) {
      return *last_;
    }
    lastDirectory_ = hostDirectory;
    lastWasStandardInput_ = file.standardInput;
    std::string directory = !file.standardInput      ? ParentDirectory(AbsolutePath(file.hostPath))
                            : flags_.stdinName.empty() ? AbsolutePath(".")
                                                       : SearchStartFor(flags_.stdinName);
    const ProjectSettings& project = finder_.ForDirectory(directory);
    auto known = settingsOf_.find(project.path);
    if (known == settingsOf_.end()) {
      known = settingsOf_
                  .emplace(project.path, SettingsWithProject(plan_, project, flagLayer_, flagName_))
                  .first;
    }
    last_ = &known->second;
    return *last_;
  }

  const FileListPlan& plan_;
  const ExtensionFlags& flags_;
  const SettingsLayer flagLayer_;  // what the flags set over every file's settings
  const char* flagName_;
  ProjectSettingsFinder finder_;   // the settings files, each read once
  ExclusionFilter exclusions_;     // what the walk leaves out
  std::optional<SourceWalk> walk_;
  std::map<std::string, Settings> settingsOf_;  // by innermost settings file
  std::optional<Settings> plain_;               // with --no-config
  std::string lastDirectory_;                   // the directory part of the name before
  bool lastWasStandardInput_ = false;           // the file before was standard input
  const Settings* last_ = nullptr;              // its settings
};

// Many files: --check, --diff, --in-place or --show-style.
int RunMany(const std::vector<std::string>& words, const ExtensionFlags& flags,
            ByteSink& standardOutput, ConsoleChannel& console) {
  const char* flagName = flags.diff      ? "--diff"
                         : flags.check   ? "--check"
                         : flags.inPlace ? "--in-place"
                                         : "--show-style";
  FileListPlan plan = ParseFileList(words, flagName, HostFileSystem());
  BatchMode mode = flags.diff      ? BatchMode::Diff
                   : flags.check   ? BatchMode::Check
                   : flags.inPlace ? BatchMode::InPlace
                                   : BatchMode::ShowStyle;
  BatchFiles files(plan, flags, flagName);
  if (!flags.noConfig) {
    // Every settings file that a file will use is read, and checked, before
    // any file is touched: a walk that looks at the names only, then the
    // walk that does the work.
    files.Restart(true);
    for (SourceFile file; files.Next(file);) {
    }
    files.Restart();
  }
  return RunBatch(files, mode, Workers(flags), standardOutput, console,
                  DiffColorFor(flags.color, StandardOutputIsTerminal()));
}

}  // namespace

bool ConfirmOverwrite(ByteSink& console, std::string_view outputName,
                      const AnswerReader& readAnswer) {
  Say(console, std::string(outputName) + ", already exists, OVERWRITE (Y/N)?");
  int answer = readAnswer();
  // The rest of the answer's line is the answer's too: left unread, it
  // would go to whatever reads the input next (the shell, at a terminal).
  for (int rest = answer; rest != '\n' && rest != -1;) rest = readAnswer();
  return answer == 'y' || answer == 'Y';
}

std::optional<RunPlan> StartOne(const std::vector<std::string>& words, const FileSystem& files,
                                ConsoleChannel& console, const AnswerReader& readAnswer,
                                const ProjectLookup* project, const SettingsLayer* flags) {
  CommandLine line = ReadCommandLine(words, files);
  if (line.help) {
    ShowHelp();
    return std::nullopt;
  }
  // The banner comes first, even before a word the parser refused. With
  // the output on standard output it is left out: editors run a filter
  // with its standard error in the same capture as its standard output
  // (vim's ":%!" does), and a banner there would land in the text.
  // Everything else still goes to standard error.
  if (line.outputIsStream) {
    console.UseStandardError();
  } else {
    Say(console, BannerText());
  }
  StopOn(line.refused);
  RunPlan plan = PlanRun(line, files, project, flags);
  if (plan.askBeforeOverwriting && !ConfirmOverwrite(console, plan.outputName, readAnswer)) {
    return std::nullopt;
  }
  return plan;
}

DiffColor DiffColorFor(ColorWhen when, bool toTerminal) {
  if (when == ColorWhen::Auto) {
    // Linux names: whole and in their own letter case, unlike the DOS
    // lookup of the help directory.
    return toTerminal && EnvironmentValue("NO_COLOR").empty() &&
                   EnvironmentValue("TERM") != "dumb"
               ? DiffColor::Always
               : DiffColor::Never;
  }
  return when == ColorWhen::Always ? DiffColor::Always : DiffColor::Never;
}

namespace {

// The run itself: its exit code, once everything it opened is closed.
int RunToTheEnd(int argc, char** argv) {
  // Before anything is opened: a file opened with a stream's number would
  // receive the text meant for that stream. With no way to fill the gap
  // the program does not run at all.
  if (!OpenClosedStandardStreams()) return 1;
  // From here on a signal that ends the run leaves no temporary file and no
  // terminal in raw mode behind.
  HandleEndingSignals();
  StandardOutput standardOutput;
  StandardError standardError;
  ConsoleChannel console(standardOutput, standardError);
  try {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> words = arguments;
    ExtensionFlags flags;
    if (MaybeComplaint refused = TakeExtensionFlags(words, flags)) {
      // As with any GNU-style flag, its errors go to standard error.
      console.UseStandardError();
      return Stopped(console, standardError, StopFor(*refused));
    }
    if (flags.help) {
      Say(standardOutput, UsageText());
      return 0;
    }
    if (flags.version) {
      Say(standardOutput, VersionLine());
      return 0;
    }
    if (flags.showSettings) {
      console.UseStandardError();
      Say(standardOutput, SettingsReport(words, arguments, flags));
      return 0;
    }
    if (flags.check || flags.inPlace || flags.showStyle) {
      // Standard output carries the list of --check and nothing else; no
      // banner, as a report that many runs read should hold only results.
      console.UseStandardError();
      return RunMany(words, flags, standardOutput, console);
    }
    // No words at all with something piped in: a filter, as "- -" is.
    // At a terminal no words still ask for the help.
    if (std::all_of(words.begin(), words.end(), [](const std::string& w) { return w.empty(); }) &&
        !StandardInputIsTerminal()) {
      words = {std::string(kStreamName), std::string(kStreamName)};
    }
    return RunOne(words, flags, console);
  } catch (const ProgramStop& stop) {
    return Stopped(console, standardError, stop);
  } catch (...) {
    // Not a stop of our own (out of memory, say): still no temporary file
    // is left behind, which the unwinding to here has seen to. The message
    // is made without asking for memory.
    char text[256];
    int length =
        std::snprintf(text, sizeof text, "\n%s %s\n", kErrorHeading, CurrentFailureWords());
    if (length > 0) {
      SayLastWords(console, standardError,
                   std::string_view(text, std::min<std::size_t>(static_cast<std::size_t>(length),
                                                                sizeof text - 1)));
    }
    return kInternalFailureExitCode;
  }
}

}  // namespace

int RunProgram(int argc, char** argv) {
  int exitCode = RunToTheEnd(argc, argv);
  // Everything is cleaned up by now: no temporary file is left.
  if (exitCode == kReaderGoneExit) EndAsReaderGone();
  return exitCode;
}

}  // namespace nivelo
