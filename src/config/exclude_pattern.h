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

#include <string>
#include <string_view>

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

/// The message for a pattern that a settings file cannot hold (one that
/// reaches above its directory, or an empty one); empty when it is fine.
std::string ExcludePatternProblem(std::string_view text, bool inSettingsFile);

}  // namespace nivelo
