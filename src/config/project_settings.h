// Project settings: a file named ".nivelo" holds option words exactly as on
// the command line ("/PASCAL:OBJFPC /KEYWORDS:LC"), any number per line; a
// line whose first word begins with "#" is a comment. A file is re-indented
// with every such file in its own directory and above it, read from the
// outermost to the innermost, each later word winning over an earlier one;
// a file that holds "--root" is the outermost, as no file above it counts.
// The command line comes after them all and wins. A settings file that
// another user could have written is passed over. Every word is read when
// the file is read, by the same parsers as the command line, into the
// file's layer of settings, and a bad one stops the run with the file's
// path, its line and the parser's own message.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"
#include "base/settings.h"
#include "config/settings_layers.h"

namespace nivelo {

/// The name of a settings file.
inline constexpr char kProjectSettingsName[] = ".nivelo";

/// The word of a settings file that makes it the outermost that counts.
inline constexpr char kRootFlag[] = "--root";

/// How a word of a settings file that names what a walk leaves out begins.
inline constexpr char kExcludeFlag[] = "--exclude=";

/// The largest settings file that is read, in bytes; a larger one is
/// refused unread.
inline constexpr std::uint64_t kProjectSettingsLimit = 64 * 1024;

/// One word of a settings file that counts, with its line.
struct SettingWord {
  std::string text;      ///< The word as written ("/K:UC", "--style=step=4", "--root").
  std::size_t line = 0;  ///< The line it stands on, from 1.
};

/// One settings file, read and checked; or the settings in force in a
/// directory, made of the files that apply there.
struct ProjectSettings {
  std::string path;                    ///< Its absolute path (of the settings in force: the
                                       ///< innermost file's); empty when there is none.
  SettingsLayer layer;                 ///< What a file's options and --style flags set.
  std::vector<SettingWord> words;      ///< A file's own words that count, in order.
  std::vector<SettingWord> excludes;   ///< A file's own --exclude patterns (after the "=").
  bool root = false;                   ///< A file that holds "--root": none above it counts.
  /// Of the settings in force: the files they are made of, outermost first.
  std::vector<std::shared_ptr<const ProjectSettings>> layers;
};

/// Reads the text of the settings file at `path`: every word is an option
/// (from "/") or a flag that sets how files are re-indented. Any other word,
/// any word the parsers refuse, and the options that add text to every line
/// (NUMBERS, MARK, LIST, XRAY) stop the run with "PATH:LINE: " and the
/// message (exit code 1).
ProjectSettings ParseProjectSettings(const std::string& path, std::string_view text);

/// The settings of a run in a directory where `project` is in force: the
/// built-in defaults, the layers of its files from the outermost in, and
/// `above` over them all, the lowest first (a null one counts for none).
Settings SettingsInForce(const ProjectSettings& project,
                         std::initializer_list<const SettingsLayer*> above);

/// The directory where the search for the settings of `name` starts: the
/// directory of the file that a DOS name or host path names.
std::string SearchStartFor(std::string_view name);

/// Finds the nearest settings file of directories, reading each settings
/// file and looking in each directory only once.
///
/// A settings file is read only when the user running the program could
/// have written it alone: one owned by another user (root excepted), or
/// writable by its group or by others, is passed over with
/// "nivelo: PATH: ignored, owned by someone else" (or "writable by others")
/// and the search goes on above it; so is a link of either kind and what
/// is no regular file. A settings file over the size limit
/// stops the run without being read.
class ProjectSettingsFinder {
 public:
  /// Reports passed-over files on `warnings`, or on standard error when
  /// there is none.
  explicit ProjectSettingsFinder(ByteSink* warnings = nullptr) : warnings_(warnings) {}

  /// The settings in force in `directory` (a host path): those of every
  /// ".nivelo" from the root, or from the nearest one that holds "--root",
  /// down to the directory's own, each file's words after those of the
  /// files above it; none when no directory on the way has one. A settings
  /// file that is there but cannot be read, or holds a bad word, stops the
  /// run.
  const ProjectSettings& ForDirectory(const std::string& directory);

 private:
  /// The settings file of `directory` (absolute) on its own, when it has
  /// one that is read; null otherwise.
  std::shared_ptr<const ProjectSettings> ReadSettingsIn(const std::string& directory);
  /// Writes `text` where passed-over files are reported.
  void Warn(const std::string& text);

  ByteSink* warnings_;  ///< Where passed-over files are reported; null: standard error.
  /// The settings in force in each absolute directory already looked at.
  std::map<std::string, std::shared_ptr<const ProjectSettings>> nearest_;
};

}  // namespace nivelo
