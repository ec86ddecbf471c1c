// File words, the directory walk and the removal of files named twice.
#include "config/file_list.h"

#include <cstdint>
#include <set>
#include <utility>

#include "config/option_parser.h"
#include "config/start_up.h"
#include "base/program_stop.h"
#include "base/quoted_name.h"
#include "platform/files.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

// The extension that a file word without "." may leave out.
constexpr char kDefaultExtension[] = ".ZAM";

// The extensions of the files a directory gives, in lower case.
constexpr std::string_view kSourceExtensions[] = {".pas", ".pp", ".inc", ".dpr", ".lpr", ".zam"};

// Stops the run over the words with `message`.
[[noreturn]] void WordError(const std::string& message) {
  throw ProgramStop{"nivelo: " + message + "\n", 1};
}

// The name under which `word` names an existing file: as written, else with
// the default extension when it holds no "."; empty when neither exists.
std::string ExistingFileName(const std::string& word) {
  if (FileExists(word, OpenMode::ReadOnly)) return word;
  if (word.find('.') == std::string::npos && FileExists(word + kDefaultExtension, OpenMode::ReadOnly)) {
    return word + kDefaultExtension;
  }
  return {};
}

// True when `word` is a file word whole, "/" and all: an existing file or
// directory, or a name in an existing directory other than the root.
bool IsWholeFileWord(const std::string& word) {
  if (!ExistingFileName(word).empty() || DirectoryExists(word)) return true;
  std::size_t slash = word.find_last_of('/');
  if (slash == std::string::npos) return false;
  std::string directory = word.substr(0, slash);
  while (!directory.empty() && directory.back() == '/') directory.pop_back();
  return !directory.empty() && DirectoryExists(directory);
}

// `directory` + "/" + `name`, without doubling a "/" that is already there.
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + '/' + name;
}

// The walk of one directory word: its source files, depth first and sorted.
void WalkDirectory(const std::string& root, std::vector<SourceFile>& files,
                   ExclusionFilter* filter) {
  // The entries still to visit, the next one last, so that each directory's
  // entries come in name order and a subdirectory is finished before the
  // entry after it. A stack of our own, as a tree may be deeper than calls.
  struct Pending {
    std::string path;  // the entry's host path
    bool isDirectory;  // a directory to list, else a file to take
  };
  std::vector<Pending> pending = {{root, true}};
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    if (!next.isDirectory) {
      files.push_back({next.path, next.path, 0, root.size()});
      continue;
    }
    int dosError = 0;
    std::vector<DirectoryEntry> entries = ReadDirectory(next.path, dosError);
    if (dosError != 0) files.push_back({next.path, next.path, dosError});
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      bool take = entry->isDirectory || (entry->isRegular && IsSourceFileName(entry->name));
      std::string path = JoinPath(next.path, entry->name);
      if (take && (filter == nullptr || !filter->Excludes(path, entry->isDirectory))) {
        pending.push_back({std::move(path), entry->isDirectory});
      }
    }
  }
}

// Stops the run when `settings` add text of their own to every line: the
// file would no longer be the program it was, and a second run would add it
// again. `where` ends the message.
void RefuseTextOptions(const Settings& settings, std::string_view flag, const std::string& where) {
  if (settings.numbersOn || settings.marksOn || settings.xrayOn) {
    WordError("/NUMBERS, /MARK, /LIST and /XRAY cannot be used with " + std::string(flag) + where);
  }
}

}  // namespace

FileListPlan ParseFileList(const std::vector<std::string>& words, std::string_view flag) {
  // Many words may name files in one directory in another letter case: its
  // listing is read once, not once for each.
  CachedListings listings;
  FileListPlan plan;
  OptionParser parser;
  parser.messagePrefix = "Parameters: ";
  OptionTable options = ProgramOptions();
  std::string optionText;
  bool standardInputNamed = false;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    if (word == kStreamName) {
      // Standard input can be read, but never rewritten, and only once.
      if (flag == "--in-place") {
        WordError("standard input (-) cannot be used with " + std::string(flag));
      }
      if (standardInputNamed) WordError("standard input (-) can be named only once");
      standardInputNamed = true;
      plan.fileWords.push_back(word);
      continue;
    }
    if (IsWholeFileWord(word)) {
      plan.fileWords.push_back(word);
      continue;
    }
    std::size_t slash = word.find('/');
    // A path into a missing directory, whose "/" part reads as no options,
    // was meant as a file: its open reports the missing directory.
    if (slash != std::string::npos && !FitsAsOptions(word.substr(slash), options) &&
        NamesPathInMissingDirectory(word, kDefaultExtension)) {
      plan.fileWords.push_back(word);
      continue;
    }
    std::string fileWord = word.substr(0, slash);
    if (LooksLikeDashOption(fileWord) && ExistingFileName(fileWord).empty()) {
      ReportOptionError(parser, DashOptionMessage(fileWord));
    }
    if (!fileWord.empty()) plan.fileWords.push_back(fileWord);
    if (slash != std::string::npos) optionText += word.substr(slash);
  }
  ParseOptionText(parser, optionText, options);
  plan.settings = SettingsFromOptions(options);
  plan.optionText = optionText;
  if (plan.fileWords.empty()) WordError(std::string(flag) + " needs a file or directory");
  RefuseTextOptions(plan.settings, flag, "");
  return plan;
}

Settings SettingsWithProject(const FileListPlan& plan, const ProjectSettings& project,
                             std::string_view flag) {
  if (project.path.empty()) return plan.settings;
  OptionTable options = ProgramOptions();
  ApplyProjectOptions(project, options);
  OptionParser parser;
  parser.messagePrefix = "Parameters: ";
  ParseOptionText(parser, plan.optionText, options);
  Settings settings = SettingsFromOptions(options);
  RefuseTextOptions(settings, flag, " (set in " + QuotedName(project.path) + ")");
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

std::vector<SourceFile> FindSourceFiles(const std::vector<std::string>& fileWords,
                                        ExclusionFilter* filter) {
  CachedListings listings;
  std::vector<SourceFile> found;
  for (const std::string& word : fileWords) {
    // A named file or directory is taken whatever the patterns say, unless
    // --force-exclude asks otherwise.
    if (filter != nullptr && word != kStreamName &&
        filter->ExcludesNamed(HostPathFor(word, UpperCaseChar), DirectoryExists(word))) {
      continue;
    }
    if (word == kStreamName) {
      SourceFile file{word, word};
      file.standardInput = true;
      found.push_back(std::move(file));
      continue;
    }
    std::string name = ExistingFileName(word);
    if (!name.empty()) {
      // A link named by the user is taken to where it leads, once, here.
      std::string hostPath = HostPathFor(name, UpperCaseChar);
      std::string target = FollowFinalLink(hostPath);
      found.push_back({target, hostPath, 0, target.find_last_of('/') + 1});
    } else if (DirectoryExists(word)) {
      WalkDirectory(HostPathFor(word, UpperCaseChar), found, filter);
    } else {
      std::string hostPath = HostPathFor(word, UpperCaseChar);
      found.push_back({hostPath, word, 0, hostPath.find_last_of('/') + 1});
    }
  }
  // Keep each file where it first appears.
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  std::vector<SourceFile> files;
  for (SourceFile& file : found) {
    std::uint64_t device = 0, inode = 0;
    if (file.dosError == 0 && !file.standardInput && FileIdentity(file.hostPath, device, inode) &&
        !seen.insert({device, inode}).second) {
      continue;
    }
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace nivelo
