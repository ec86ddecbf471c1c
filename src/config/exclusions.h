// Exclusions: the files and directories that a directory walk passes over,
// given as --exclude=PATTERN in a settings file (relative to its directory)
// or on the command line (relative to the working directory). Generated
// files and vendored trees are what they are for.
//
// A pattern is a glob over a path relative to its directory:
//   *     any run of characters within one name (never "/")
//   ?     any one character but "/"
//   **    as a whole name: any number of directories ("**/gen", "lib/**",
//         "a/**/b"); elsewhere it is a "*"
// A pattern that ends in "/" matches directories only. A pattern with a "/"
// before its end is anchored at its directory ("src/gen/" is that one
// directory); one without matches a name at any depth below it ("*_gen.pas"
// anywhere), as a .gitignore line does. A leading "/" or "./" anchors too and
// is dropped. Every other character stands for itself.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/project_settings.h"

namespace nivelo {

/// True when the glob `pattern` matches the whole of `path` (both relative,
/// "/" between names; the rules above, without the trailing "/" and the
/// anchoring, which the caller works out).
bool GlobMatches(std::string_view pattern, std::string_view path);

/// One pattern, ready to match.
struct ExcludePattern {
  std::string glob;              ///< The glob over a path relative to `base`.
  bool directoriesOnly = false;  ///< It ended in "/".
  std::string base;              ///< The absolute directory it is relative to.

  /// Reads `text` (as written after "--exclude=") relative to `base`.
  ExcludePattern(std::string_view text, std::string base);
  /// True when it matches the entry at `absolutePath`, a directory or not.
  bool Matches(const std::string& absolutePath, bool isDirectory) const;
};

/// What a --check, --diff, --in-place or --show-style run leaves out: the
/// patterns of the settings files in force in each directory, and those of
/// the command line.
class ExclusionFilter {
 public:
  /// With the settings files that `finder` finds (none when null), the
  /// command line's `patterns` (relative to the working directory), and
  /// whether even the files named on the command line are left out.
  ExclusionFilter(ProjectSettingsFinder* finder, const std::vector<std::string>& patterns,
                  bool forceExclude);

  /// True when a walk passes over the entry at `hostPath` (a directory or
  /// not): a pattern in force in its directory matches it.
  bool Excludes(const std::string& hostPath, bool isDirectory);

  /// True when the file or directory that a word of the command line names
  /// at `hostPath` is left out: only with --force-exclude, when a pattern
  /// matches it or a directory above it.
  bool ExcludesNamed(const std::string& hostPath, bool isDirectory);

 private:
  /// True when a pattern in force in `directory` (absolute) matches the
  /// entry at `absolutePath` in or below it.
  bool Matches(const std::string& directory, const std::string& absolutePath, bool isDirectory);
  /// `hostPath` as an absolute path, from the working directory kept.
  std::string Absolute(const std::string& hostPath) const;

  ProjectSettingsFinder* finder_;            ///< The settings files; null: none.
  std::vector<ExcludePattern> commandLine_;  ///< The command line's patterns.
  bool forceExclude_;                        ///< Named files are left out too.
  std::string workingDirectory_;             ///< The working directory, absolute.
  /// The patterns of each settings file met so far, ready to match.
  std::map<const ProjectSettings*, std::vector<ExcludePattern>> compiled_;
};

/// The message for a pattern that a settings file cannot hold (one that
/// reaches above its directory, or an empty one); empty when it is fine.
std::string ExcludePatternProblem(std::string_view text, bool inSettingsFile);

}  // namespace nivelo
