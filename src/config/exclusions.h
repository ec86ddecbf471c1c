// Exclusions: the files and directories that a directory walk passes over,
// by the patterns of the settings files in force in each directory and those
// of the command line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/exclude_pattern.h"
#include "config/project_settings.h"

namespace nivelo {

/// What a --check, --diff, --in-place or --show-style run leaves out: the
/// patterns of the settings files in force in each directory, and those of
/// the command line.
class ExclusionFilter {
 public:
  /// With the settings files that `finder` finds (none when null), the
  /// command line's `patterns` (relative to `workingDirectory`, absolute,
  /// from which relative paths are read too), and whether even the files
  /// named on the command line are left out.
  ExclusionFilter(ProjectSettingsFinder* finder, const std::vector<std::string>& patterns,
                  bool forceExclude, std::string workingDirectory);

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
  /// `hostPath` as an absolute path, from the working directory.
  std::string Absolute(const std::string& hostPath) const;

  ProjectSettingsFinder* finder_;            ///< The settings files; null: none.
  std::vector<ExcludePattern> commandLine_;  ///< The command line's patterns.
  bool forceExclude_;                        ///< Named files are left out too.
  std::string workingDirectory_;             ///< The working directory, absolute.
  /// The patterns of each settings file met so far, ready to match.
  std::map<const ProjectSettings*, std::vector<ExcludePattern>> compiled_;
};

}  // namespace nivelo
