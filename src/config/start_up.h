// The program's own command line and start-up: the settings that its
// options make over those of the settings files, the output name, and the
// overwrite question. Start-up either settles a run or stops the program.
// Either file may be "-", a standard stream; when the output is standard
// output, the program's own text moves to standard error and the banner is
// left out.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"
#include "base/settings.h"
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

/// Where the program's own text goes: standard output, or standard error
/// once standard output carries the re-indented text.
class ConsoleChannel : public ByteSink {
 public:
  /// Writes on `standardOutput` until told to use `standardError`.
  ConsoleChannel(ByteSink& standardOutput, ByteSink& standardError)
      : standardOutput_(standardOutput), standardError_(standardError) {}
  /// Writes the block on the channel in use.
  void Write(const char* data, std::size_t size) override {
    (onStandardError_ ? standardError_ : standardOutput_).Write(data, size);
  }
  /// From now on writes on standard error.
  void UseStandardError() { onStandardError_ = true; }
  /// True when the text goes to standard error.
  bool OnStandardError() const { return onStandardError_; }

 private:
  ByteSink& standardOutput_;      ///< The usual channel.
  ByteSink& standardError_;       ///< The channel beside re-indented text.
  bool onStandardError_ = false;  ///< Standard error is in use.
};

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
};

/// Reads one byte of the answer to the overwrite question: a byte, or -1 at
/// the end of the input. The answer is its first byte; the rest of its line
/// is read and dropped.
using AnswerReader = std::function<int()>;

/// Start-up: the help (when asked for), the banner, the options, the
/// settings, the file names and the overwrite question, which is asked when
/// a directory entry of the output's name exists (whatever its permissions;
/// a directory is no output file). `console` receives
/// the program's own text; when the output is standard output, start-up
/// writes no banner and moves `console` to standard error before anything
/// is written, so that a stop of start-up is reported there too. Returns
/// the plan of the run, or stops the program (a ProgramStop with exit code
/// 0 after the help or a "no"). With `project`, the options of the settings
/// files in force in the input's directory come first (for standard input:
/// in the directory of `project->stdinName`, else the working directory) and
/// the command line's options win over them; without it no settings file is
/// read. `flags` (what the command line's flags set) go over them all.
/// Which files the words name, their spellings on disk and whether the
/// output's entry exists are asked of `files` (the settings files are read
/// from the host).
RunPlan StartUp(const std::vector<std::string>& words, const FileSystem& files,
                ConsoleChannel& console, const AnswerReader& readAnswer,
                const ProjectLookup* project = nullptr, const SettingsLayer* flags = nullptr);

}  // namespace nivelo
