// The GNU-style flags that sit beside the DOS command line: --check,
// --diff, --color, --in-place, --show-style, --show-settings, --style=...,
// --exclude=..., --force-exclude, --no-config, --stdin-name, --jobs (or -j),
// --help and --version. They are taken out of the words before the option
// parser sees them, so they never meet the "/" syntax. A lone
// "--" ends the flags: every word after it is left to the DOS command line,
// even one that begins with "--".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/complaint.h"
#include "config/settings_layers.h"

namespace nivelo {

/// When a diff is coloured: --color=never, always or auto (when standard
/// output is a terminal).
enum class ColorWhen { Never, Always, Auto };

/// The flags found on the command line.
struct ExtensionFlags {
  bool check = false;    ///< --check: report the files that would change.
  bool inPlace = false;  ///< --in-place: re-indent the files into themselves.
  bool help = false;     ///< --help: the usage summary.
  bool version = false;  ///< --version: the version line.
  bool diff = false;     ///< --diff: a unified diff of each file that would change (sets `check`).
  ColorWhen color = ColorWhen::Auto;  ///< --color[=WHEN]: colours in the diff.
  bool showStyle = false;   ///< --show-style: print each file's derived house style.
  bool showSettings = false;  ///< --show-settings: print the settings in force for a file.
  StyleLayer style;           ///< What the --style flags fix, in order: given, no derivation.
  bool noConfig = false;  ///< --no-config: no settings files (.nivelo).
  std::string stdinName;  ///< --stdin-name PATH: the file standard input stands for.
  std::vector<std::string> excludes;  ///< --exclude=PATTERN: what a walk leaves out, in order.
  bool forceExclude = false;          ///< --force-exclude: named files matching are left out too.
  unsigned jobs = 0;      ///< --jobs N, -j N: the files re-indented at once; 0: one per core.
};

/// What the flags set of the settings of every file: the style that --style
/// fixes and, with --show-style, the Free Pascal dialect, whose house style
/// it shows whatever /PASCAL says.
SettingsLayer FlagLayer(const ExtensionFlags& flags);

/// The most workers that --jobs may ask for.
inline constexpr unsigned kMaxJobs = 1024;

/// Takes the flags out of `words` into `flags`, leaving the rest in order.
/// An unknown flag, a bad --color, --style or --jobs value (a whole number
/// from 1 to kMaxJobs, written "--jobs N", "--jobs=N", "-j N" or "-jN"), or
/// --check or --diff together with --in-place, or --show-style or
/// --show-settings with any of them or each other, is a complaint; so is
/// --root, which only a settings file may hold. Each --style fixes the
/// parameters it names, in the order given.
MaybeComplaint TakeExtensionFlags(std::vector<std::string>& words, ExtensionFlags& flags);

/// True when `word` is a flag that sets how files are re-indented rather
/// than what the run does: the kind that a settings file may hold
/// (--style=...). A settings file's own --root is read apart.
bool IsSettingFlag(std::string_view word);

/// The usage summary that --help prints: one screen, at most 24 lines of at
/// most 79 characters.
const char* UsageText();

}  // namespace nivelo
