// File words, the directory walk and the removal of files named twice.
#include "config/file_list.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "base/program_stop.h"
#include "base/quoted_name.h"
#include "config/complaint.h"
#include "config/option_parser.h"
#include "config/program_options.h"
#include "platform/directory_listing.h"
#include "platform/dos_names.h"
#include "platform/file_queries.h"
#include "platform/file_system.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

// The extensions of the files a directory gives, in lower case.
constexpr std::string_view kSourceExtensions[] = {".pas", ".pp", ".inc", ".dpr", ".lpr", ".zam"};

// The name under which `word` names an existing file of `files`: as written,
// else with the default extension when it holds no "."; empty when neither
// exists.
std::string ExistingFileName(const FileSystem& files, const std::string& word,
                             DirectoryListings* listings) {
  if (FileExists(files, word, OpenMode::ReadOnly, listings)) return word;
  if (word.find('.') == std::string::npos &&
      FileExists(files, word + kDefaultExtension, OpenMode::ReadOnly, listings)) {
    return word + kDefaultExtension;
  }
  return {};
}

// True when `word` is a file word whole, "/" and all: an existing file or
// directory of `files`, or a name in an existing directory other than the
// root.
bool IsWholeFileWord(const FileSystem& files, const std::string& word,
                     DirectoryListings& listings) {
  if (!ExistingFileName(files, word, &listings).empty() ||
      DirectoryExists(files, word, &listings)) {
    return true;
  }
  std::size_t slash = word.find_last_of('/');
  if (slash == std::string::npos) return false;
  std::string directory = word.substr(0, slash);
  while (!directory.empty() && directory.back() == '/') directory.pop_back();
  return !directory.empty() && DirectoryExists(files, directory, &listings);
}

// `directory` + "/" + `name`, without doubling a "/" that is already there.
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + '/' + name;
}

// Stops the run when `settings` add text of their own to every line: the
// file would no longer be the program it was, and a second run would add it
// again. `where` ends the message.
void RefuseTextOptions(const Settings& settings, std::string_view flag, const std::string& where) {
  if (settings.numbersOn || settings.marksOn || settings.xrayOn) {
    ProgramError("/NUMBERS, /MARK, /LIST and /XRAY cannot be used with " + std::string(flag) +
                 where);
  }
}

}  // namespace

FileListPlan ParseFileList(const std::vector<std::string>& words, std::string_view flag,
                           const FileSystem& files) {
  // Many words may name files in one directory in another letter case: its
  // listing is read once, not once for each.
  DirectoryListings listings;
  FileListPlan plan;
  OptionTable options = ProgramOptions();
  std::string optionText;
  bool standardInputNamed = false;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    if (word == kStreamName) {
      // Standard input can be read, but never rewritten, and only once.
      if (flag == "--in-place") {
        ProgramError("standard input (-) cannot be used with " + std::string(flag));
      }
      if (standardInputNamed) ProgramError("standard input (-) can be named only once");
      standardInputNamed = true;
      plan.fileWords.push_back(word);
      continue;
    }
    if (IsWholeFileWord(files, word, listings)) {
      plan.fileWords.push_back(word);
      continue;
    }
    std::size_t slash = word.find('/');
    // A path into a missing directory, whose "/" part reads as no options,
    // was meant as a file: its open reports the missing directory.
    if (slash != std::string::npos && !FitsAsOptions(word.substr(slash), options, files) &&
        NamesPathInMissingDirectory(word, kDefaultExtension, files)) {
      plan.fileWords.push_back(word);
      continue;
    }
    std::string fileWord = word.substr(0, slash);
    if (LooksLikeDashOption(fileWord) && ExistingFileName(files, fileWord, &listings).empty()) {
      throw StopFor({ComplaintKind::Parameters, DashOptionMessage(fileWord)});
    }
    if (!fileWord.empty()) plan.fileWords.push_back(fileWord);
    if (slash != std::string::npos) optionText += word.substr(slash);
  }
  StopOn(ParseOptionText(optionText, options, files));
  StopOn(LayerFromOptions(options, plan.options));
  if (plan.fileWords.empty()) ProgramError(std::string(flag) + " needs a file or directory");
  RefuseTextOptions(SettingsInForce(ProjectSettings{}, {&plan.options}), flag, "");
  return plan;
}

Settings SettingsWithProject(const FileListPlan& plan, const ProjectSettings& project,
                             const SettingsLayer& flags, std::string_view flag) {
  Settings settings = SettingsInForce(project, {&plan.options, &flags});
  if (!project.path.empty()) {
    RefuseTextOptions(settings, flag, " (set in " + QuotedName(project.path) + ")");
  }
  return settings;
}

bool IsSourceFileName(std::string_view name) {
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return false;
  std::string extension;
  for (char c : name.substr(dot)) {
    extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  for (std::string_view known : kSourceExtensions) {
    if (extension == known) return true;
  }
  return false;
}

namespace {

// Which file or directory a path is: its device and inode.
using Identity = std::pair<std::uint64_t, std::uint64_t>;

// One file word, looked up.
struct LookedUpWord {
  enum Kind { File, Directory, Missing, StandardInput };
  Kind kind = Missing;
  std::string hostPath;  // the word's path on the host
  std::string target;    // a file: where a final link leads
  std::string display;   // a missing name: the word as written
};

}  // namespace

struct SourceWalk::State {
  // A directory on the way down, with its entries to visit.
  struct Level {
    std::string path;                     // its host path
    std::vector<DirectoryEntry> entries;  // its subdirectories and source files, by name
    std::size_t next = 0;                 // the entry to visit next
  };

  std::vector<LookedUpWord> words;  // the file words, in order
  std::size_t nextWord = 0;         // the word to take next
  std::string root;                 // the directory word being walked
  std::vector<Level> levels;        // from `root` down to the directory being listed
  std::set<Identity> walked;        // every directory entered so far
  std::set<Identity> seen;          // the files that could be met again
  ExclusionFilter* filter = nullptr;  // what the walk passes over; null: nothing
  bool namesOnly = false;             // the walk's files are not looked at

  // True when a walk takes the entry `entry` of the directory `directory`:
  // a subdirectory to enter or a source file, unless it is excluded.
  bool Takes(const std::string& directory, const DirectoryEntry& entry) {
    if (!entry.isDirectory && !(entry.isRegular && IsSourceFileName(entry.name))) return false;
    return filter == nullptr || !filter->Excludes(JoinPath(directory, entry.name), entry.isDirectory);
  }

  // Enters the directory `path` of the walk of `root`, unless it has been
  // walked already. True when its listing failed: `file` then reports it.
  bool Enter(const std::string& path, SourceFile& file) {
    Identity id;
    if (FileIdentity(path, id.first, id.second) && !walked.insert(id).second) return false;
    DosError dosError = DosError::None;
    std::vector<DirectoryEntry> entries = ReadDirectory(path, dosError);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const DirectoryEntry& entry) { return !Takes(path, entry); }),
                  entries.end());
    entries.shrink_to_fit();
    levels.push_back({path, std::move(entries), 0});
    if (dosError == DosError::None) return false;
    file = {path, path, dosError};
    return true;
  }

  // The next entry of the walk under way: true when it gave `file`.
  bool Step(SourceFile& file) {
    Level& level = levels.back();
    if (level.next == level.entries.size()) {
      levels.pop_back();
      return false;
    }
    const DirectoryEntry& entry = level.entries[level.next++];
    std::string path = JoinPath(level.path, entry.name);
    if (entry.isDirectory) return Enter(path, file);
    // A file with one name is met only once: its directory is entered only
    // once. Another name of it may turn up anywhere.
    Identity id;
    std::uint64_t links = 0, size = SourceFile::kUnknownSize;
    if (!namesOnly && FileIdentity(path, id.first, id.second, &links, &size)) {
      if (seen.count(id) != 0) return false;
      if (links > 1) seen.insert(id);
    }
    file = {path, path, DosError::None, root.size()};
    file.size = size;
    return true;
  }

  // The file that the file word `word` names: true unless it was met before.
  bool TakeFileWord(const LookedUpWord& word, SourceFile& file) {
    Identity id;
    std::uint64_t size = SourceFile::kUnknownSize;
    if (FileIdentity(word.target, id.first, id.second, nullptr, &size)) {
      if (seen.count(id) != 0) return false;
      // A walk through its directory has taken it already, unless it
      // passed over it.
      std::size_t slash = word.target.find_last_of('/');
      std::string directory = slash == std::string::npos ? "." : word.target.substr(0, slash);
      if (directory.empty()) directory = "/";
      Identity where;
      DirectoryEntry entry;
      entry.name = word.target.substr(slash + 1);
      entry.isRegular = true;
      if (FileIdentity(directory, where.first, where.second) && walked.count(where) != 0 &&
          Takes(directory, entry)) {
        return false;
      }
      seen.insert(id);
    }
    file = {word.target, word.hostPath, DosError::None, word.target.find_last_of('/') + 1};
    file.size = size;
    return true;
  }
};

SourceWalk::SourceWalk(const std::vector<std::string>& fileWords, ExclusionFilter* filter,
                       bool namesOnly)
    : state_(std::make_unique<State>()) {
  state_->filter = filter;
  state_->namesOnly = namesOnly;
  // Many words may name files of one directory: its listing is read once.
  // Nothing has been written yet, so the listings stay true. The walk goes
  // through the host's directories, so its words are looked up there too.
  const FileSystem& files = HostFileSystem();
  DirectoryListings listings;
  for (const std::string& word : fileWords) {
    // A named file or directory is taken whatever the patterns say, unless
    // --force-exclude asks otherwise.
    if (filter != nullptr && word != kStreamName &&
        filter->ExcludesNamed(HostPathFor(files, word, UpperCaseChar, &listings),
                              DirectoryExists(files, word, &listings))) {
      continue;
    }
    LookedUpWord found;
    if (word == kStreamName) {
      found.kind = LookedUpWord::StandardInput;
      state_->words.push_back(std::move(found));
      continue;
    }
    std::string name = ExistingFileName(files, word, &listings);
    if (!name.empty()) {
      // A link named by the user is taken to where it leads, once, here.
      found.kind = LookedUpWord::File;
      found.hostPath = HostPathFor(files, name, UpperCaseChar, &listings);
      found.target = FollowFinalLink(found.hostPath);
    } else if (DirectoryExists(files, word, &listings)) {
      found.kind = LookedUpWord::Directory;
      found.hostPath = HostPathFor(files, word, UpperCaseChar, &listings);
    } else {
      found.hostPath = HostPathFor(files, word, UpperCaseChar, &listings);
      found.display = word;
    }
    state_->words.push_back(std::move(found));
  }
}

SourceWalk::~SourceWalk() = default;

bool SourceWalk::Next(SourceFile& file) {
  State& state = *state_;
  for (;;) {
    if (!state.levels.empty()) {
      if (state.Step(file)) return true;
      continue;
    }
    if (state.nextWord == state.words.size()) return false;
    const LookedUpWord& word = state.words[state.nextWord++];
    switch (word.kind) {
      case LookedUpWord::File:
        if (state.TakeFileWord(word, file)) return true;
        break;
      case LookedUpWord::Directory:
        state.root = word.hostPath;
        if (state.Enter(word.hostPath, file)) return true;
        break;
      case LookedUpWord::Missing:
        // Never merged with another: each reports its own failure.
        file = {word.hostPath, word.display, DosError::None, word.hostPath.find_last_of('/') + 1};
        return true;
      case LookedUpWord::StandardInput:
        file = {std::string(kStreamName), std::string(kStreamName)};
        file.standardInput = true;
        return true;
    }
  }
}

std::vector<SourceFile> FindSourceFiles(const std::vector<std::string>& fileWords,
                                        ExclusionFilter* filter) {
  SourceWalk walk(fileWords, filter);
  std::vector<SourceFile> files;
  for (SourceFile file; walk.Next(file);) files.push_back(std::move(file));
  return files;
}

}  // namespace nivelo
