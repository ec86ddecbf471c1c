// The command line of --check and --in-place: any number of file and
// directory words among the DOS options, and the source files they name.
//
// A word is a file word when it names an existing file (as written, or with
// ".ZAM" when it holds no "."), an existing directory, or a file in an
// existing directory other than the root. Every other word is read the usual
// way: "/" starts option text, so "/NUMBERS" is an option and "prog/NUMBERS"
// is the file word "prog" and the option "/NUMBERS"; a word without "/" is a
// file word. A directory gives its Pascal sources, recursively.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "config/exclusions.h"
#include "config/project_settings.h"
#include "config/settings_layers.h"
#include "platform/dos_errors.h"
#include "platform/file_system.h"

namespace nivelo {

/// What the words of a --check or --in-place run ask for.
struct FileListPlan {
  SettingsLayer options;               ///< What the words' options set.
  std::vector<std::string> fileWords;  ///< The file and directory words, in order.
};

/// Sorts the words into file words and options and makes the settings. An
/// option error stops the run as it would for a single file; so do no file
/// word at all, the options that add text to the lines (NUMBERS, MARK, LIST,
/// XRAY), and a "-" (standard input) where `flag` cannot read it (only
/// --check, --diff and --show-style can, once). `flag` names the mode in
/// those messages. Which words name files and directories is asked of
/// `files`.
FileListPlan ParseFileList(const std::vector<std::string>& words, std::string_view flag,
                           const FileSystem& files);

/// The settings of a file in whose directory the settings `project` are in
/// force (an empty one for none): theirs, then the words' options over
/// them, then `flags` (the command line's flags). The options that add text
/// to every line stop the run here too, naming the settings file.
Settings SettingsWithProject(const FileListPlan& plan, const ProjectSettings& project,
                             const SettingsLayer& flags, std::string_view flag);

/// True when a file's name ends in .pas, .pp, .inc, .dpr, .lpr or .zam, in
/// any letter case: the files that a directory word gives.
bool IsSourceFileName(std::string_view name);

/// One file to re-indent, or a word or directory that failed.
struct SourceFile {
  std::string hostPath;     ///< The file on the host.
  std::string displayName;  ///< The name in the report.
  DosError dosError = DosError::None;  ///< Why the entry failed, if it did.
  /// How much of `hostPath` is the user's own word, looked up as usual: the
  /// directory word for a file of a walk, the file's own directory for a
  /// file word. Below it no link is followed.
  std::size_t trustedLength = 0;
  Settings settings{};      ///< The options it is re-indented with.
  /// The text comes from standard input ("-"): `hostPath` is not opened,
  /// and `displayName` is the name that stands for it.
  bool standardInput = false;
  /// Its size in bytes when it was found, for a batch to judge its work by;
  /// kUnknownSize when the walk did not look (standard input, a file of a
  /// walk that reads names only).
  std::uint64_t size = kUnknownSize;
  /// `size` when nothing is known.
  static constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};
};

/// The files that the words name, one at a time, in the order of the words.
/// A directory gives its source files depth first, each directory's entries
/// sorted by name; symbolic links inside a directory are not followed. A
/// file word that is a link stands for the file it leads to. A file named
/// twice (also through another path, or a directory given twice) is kept
/// only where it first appears, so that no two runs ever write the same
/// file. A word that names nothing is kept, for its open to fail and report
/// it; so is a directory that cannot be read, in its place in the walk. A
/// "-" is standard input, named "-" until the caller names it. With
/// `filter`, a walk passes over the entries it excludes, and a named file or
/// directory is left out only as --force-exclude asks.
///
/// The walk holds the directories on the way down to the file it is at,
/// each with its entries still to visit, and remembers the directories it
/// has been through and the files that may turn up again (those named by
/// a file word, and those with more than one name): never a list of every
/// file. The words' names are looked up when the object is made.
class SourceWalk {
 public:
  /// Prepares the walk over `fileWords`, leaving out what `filter` (when
  /// given) excludes; `filter` must outlive the walk. With `namesOnly` the
  /// files of a walk are not looked at themselves: one with more names than
  /// one may then come twice (for a walk that only reads the settings).
  explicit SourceWalk(const std::vector<std::string>& fileWords,
                      ExclusionFilter* filter = nullptr, bool namesOnly = false);
  ~SourceWalk();
  SourceWalk(const SourceWalk&) = delete;
  SourceWalk& operator=(const SourceWalk&) = delete;
  /// Fills `file` (all but its settings) with the next file; false when
  /// there is none left.
  bool Next(SourceFile& file);

 private:
  struct State;
  std::unique_ptr<State> state_;  ///< The words, the way down, what was seen.
};

/// All the files of a SourceWalk over `fileWords`, at once.
std::vector<SourceFile> FindSourceFiles(const std::vector<std::string>& fileWords,
                                        ExclusionFilter* filter = nullptr);

}  // namespace nivelo
