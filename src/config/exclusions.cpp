// The filter that a directory walk asks: the exclusion patterns in force.
#include "config/exclusions.h"

#include <utility>

#include "platform/paths.h"

namespace nivelo {

// Answers whether a path is left out, first by the command line's patterns and then by those of
// the settings files in force in its directory. Both public questions make the path absolute and
// hand it to Matches, Excludes once and ExcludesNamed again for the directories above. Compiled
// patterns are cached under the address of their settings object, so the finder must keep those
// objects alive as long as the filter is used.
ExclusionFilter::ExclusionFilter(ProjectSettingsFinder* finder,
                                 const std::vector<std::string>& patterns, bool forceExclude,
                                 std::string workingDirectory)
    : finder_(finder), forceExclude_(forceExclude), workingDirectory_(std::move(workingDirectory)) {
  for (const std::string& pattern : patterns) commandLine_.emplace_back(pattern, workingDirectory_);
}

std::string ExclusionFilter::Absolute(const std::string& hostPath) const {
  // The working directory as given, not asked for again for every entry of
  // a walk.
  return AbsolutePath(
      !hostPath.empty() && hostPath.front() == '/' ? hostPath : workingDirectory_ + "/" + hostPath);
}

bool ExclusionFilter::Excludes(const std::string& hostPath, bool isDirectory) {
  if (finder_ == nullptr && commandLine_.empty()) return false;
  std::string absolutePath = Absolute(hostPath);
  return Matches(ParentDirectory(absolutePath), absolutePath, isDirectory);
}

bool ExclusionFilter::ExcludesNamed(const std::string& hostPath, bool isDirectory) {
  if (!forceExclude_) return false;
  std::string entry = Absolute(hostPath);
  // Climbs towards the root: for /w/a/b.pas it tries b.pas with the caller's `isDirectory`, then
  // /w/a and /w as directories. "/" itself is not tried.
  for (bool directory = isDirectory; entry != "/"; directory = true) {
    std::string parent = ParentDirectory(entry);
    if (Matches(parent, entry, directory)) return true;
    entry = parent;
  }
  return false;
}

bool ExclusionFilter::Matches(const std::string& directory, const std::string& absolutePath,
                              bool isDirectory) {
  for (const ExcludePattern& pattern : commandLine_) {
    if (pattern.Matches(absolutePath, isDirectory)) return true;
  }
  if (finder_ == nullptr) return false;
  for (const auto& layer : finder_->ForDirectory(directory).layers) {
    auto compiled = compiled_.find(layer.get());
    if (compiled == compiled_.end()) {
      std::vector<ExcludePattern> patterns;
      // Relative patterns count from the directory of the settings file that holds them, not from
      // the one being walked.
      std::string base = ParentDirectory(layer->path);
      for (const SettingWord& word : layer->excludes) patterns.emplace_back(word.text, base);
      // A layer without excludes is stored too, as an empty list, so it is not compiled again.
      compiled = compiled_.emplace(layer.get(), std::move(patterns)).first;
    }
    for (const ExcludePattern& pattern : compiled->second) {
      if (pattern.Matches(absolutePath, isDirectory)) return true;
    }
  }
  return false;
}

}  // namespace nivelo
