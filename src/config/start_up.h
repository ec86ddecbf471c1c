// The program's own command line and start-up, in two steps with the
// program's I/O between them: the command line read (the help, or where the
// program's own text goes and the words), then the plan of the run (the
// settings that its options make over those of the settings files, the file
// names, and whether to ask before the output is replaced). Either file may
// be "-", a standard stream; when the output is standard output, the
// program's own text goes to standard error and the banner is left out.
// Start-up writes nothing and asks nothing itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "config/complaint.h"
#include "config/option_parser.h"
#include "config/settings_layers.h"
#include "platform/file_system.h"

namespace nivelo {

/// The version text that the banner shows.
inline constexpr char kVersionText[] = "1.2";

/// The banner line: " NIVELO (v.", the version text, ")" and a line end.
std::string BannerText();

/// What --version prints: "nivelo", a blank, the version text and a line end.
std::string VersionLine();

/// The output name for `inputName`: its directory and base name with ".IND".
/// An input that already ends in ".IND" stops the run (" FileName Clash").
std::string DeriveOutputName(std::string_view inputName);

/// How start-up finds the settings file (.nivelo) of a run.
struct ProjectLookup {
  std::string stdinName;  ///< The file that standard input stands for (--stdin-name); empty: none.
};

/// What start-up has settled for one run. The names are the program's own,
/// upper-cased, for every rule and message; the paths are the host paths of
/// the same files in the user's spelling, for the file system and for the
/// lines of failed file operations.
struct RunPlan {
  Settings settings;            ///< The options of the run.
  std::string inputName;        ///< The source file, as the program names it.
  std::string outputName;       ///< The output file, as the program names it.
  std::string inputPath;        ///< The source file on the host ("-" for a stream).
  std::string outputPath;       ///< The output file on the host ("-" for a stream): as
                                ///< given, or the source's directory and base name as
                                ///< found on disk with ".IND".
  bool inputIsStream = false;   ///< The source is standard input ("-").
  bool outputIsStream = false;  ///< The output is standard output ("-").
  bool askBeforeOverwriting = false;  ///< The output exists: it is replaced only when the
                                      ///< user says so.
};

/// The command line of one run, read: whether it asks for the help, where
/// the program's own text goes, and its words in the program's tables.
/// Nothing but the files the words name has been looked at.
struct CommandLine {
  bool help = false;               ///< No words, or "?" first: the help, and nothing else.
  bool outputIsStream = false;     ///< The output is standard output, as far as the words
                                   ///< were read: the program's own text goes to standard
                                   ///< error, and no banner is written.
  MaybeComplaint refused;          ///< The first word that the parser refused.
  std::vector<std::string> words;  ///< The words, less the empty ones.
  OptionTable parameters;          ///< The positional rows, filled as far as the parser got.
  OptionTable options;             ///< The named rows, filled as far as the parser got.
};

/// Reads the command-line `words`; an empty word counts as none, as the
/// blanks of a DOS command tail. Which files the words name is asked of
/// `files`. With `help` set, nothing is read.
CommandLine ReadCommandLine(const std::vector<std::string>& words, const FileSystem& files);

/// The plan of the run that `line` asks for (read without a complaint):
/// the settings, the file names, and whether to ask before the output is
/// replaced, which is so when a directory entry of the output's name exists
/// (whatever its permissions; a directory is no output file) and neither
/// file is a stream. With `project`, the settings files in force in the
/// input's directory (for standard input: in the directory of
/// `project->stdinName`, else the working directory) go under the command
/// line's options; without it no settings file is read. `flags` (what the
/// command line's flags set) go over them all. Spellings on disk and the
/// output's entry are asked of `files` (the settings files are read from
/// the host). A bad settings file, a choice value that fits no choice and a
/// name clash stop the run, in this order.
RunPlan PlanRun(const CommandLine& line, const FileSystem& files,
                const ProjectLookup* project = nullptr, const SettingsLayer* flags = nullptr);

}  // namespace nivelo
