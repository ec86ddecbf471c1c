// Reading and checking settings files, and the search upward for the
// nearest one.
#include "config/project_settings.h"

#include "base/program_stop.h"
#include "base/quoted_name.h"
#include "config/complaint.h"
#include "config/exclude_pattern.h"
#include "config/extension_flags.h"
#include "config/option_parser.h"
#include "config/program_options.h"
#include "config/style_flag.h"
#include "platform/dos_errors.h"
#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/standard_streams.h"
#include "platform/trusted_file.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

// Stops the run over line `line` of the settings file `path`.
[[noreturn]] void SettingsError(const std::string& path, std::size_t line,
                                const Complaint& complaint) {
  throw SettingsFileStop(path, line, complaint);
}

// The same for a complaint of the settings file's own.
[[noreturn]] void SettingsError(const std::string& path, std::size_t line, std::string message) {
  SettingsError(path, line, Complaint{ComplaintKind::Program, std::move(message)});
}

// The words of one line, split at blanks and control characters, as the
// command line of the program's first home was.
std::vector<std::string> WordsOf(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && static_cast<unsigned char>(line[i]) <= ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && static_cast<unsigned char>(line[i]) > ' ') ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// The options that add text of their own to every line: a settings file
// may not switch them on (nor off), so that the files of a project stay the
// programs they are whoever runs the program over them.
constexpr std::string_view kTextOptions[] = {"NUMBERS", "MARK", "LIST", "XRAY"};

// The reason why a settings file that is there is not read, for the
// message "NAME: ignored, REASON"; empty for one that is read.
std::string_view IgnoredBecause(TrustedFileState state) {
  // clang-format off
  switch (state) {
    case TrustedFileState::SymbolicLink: return "a symbolic link";
    case TrustedFileState::NotRegular: return "not a regular file";
    case TrustedFileState::HardLink: return "a hard link";
    case TrustedFileState::OwnedByOther: return "owned by someone else";
    case TrustedFileState::WritableByOthers: return "writable by others";
    default: return {};
  }
  // clang-format on
}

}  // namespace

ProjectSettings ParseProjectSettings(const std::string& path, std::string_view text) {
  ProjectSettings settings;
  settings.path = path;
  std::size_t lineNumber = 0;
  // A UTF-8 mark that an editor put in front of the file is no word, as
  // at the start of a source.
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    // A line ends at CR LF, at a lone LF or at a lone CR, as a source line
    // does: a file saved with CR line ends is not one long comment.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string> words = WordsOf(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++lineNumber;
    if (words.empty() || words.front().front() == '#') continue;
    for (const std::string& word : words) {
      if (word == kRootFlag) {
        settings.root = true;
        settings.words.push_back({word, lineNumber});
        continue;
      }
      if (word.rfind(kExcludeFlag, 0) == 0) {
        std::string pattern = word.substr(sizeof kExcludeFlag - 1);
        std::string problem = ExcludePatternProblem(pattern, true);
        if (!problem.empty()) SettingsError(path, lineNumber, problem);
        settings.excludes.push_back({pattern, lineNumber});
        settings.words.push_back({word, lineNumber});
        continue;
      }
      if (word == "--exclude") {
        SettingsError(path, lineNumber,
                      "--exclude takes its PATTERN after \"=\" here: --exclude=gen/");
      }
      if (word.rfind("--", 0) == 0) {
        if (!IsSettingFlag(word)) {
          SettingsError(path, lineNumber, word + " cannot be used in a settings file");
        }
        // Read as the command line's flag is, after the words before it.
        std::string_view style = std::string_view(word).substr(sizeof kStyleFlag - 1);
        if (MaybeComplaint bad = ReadStyleText(style, settings.layer.style)) {
          SettingsError(path, lineNumber, *bad);
        }
        settings.words.push_back({word, lineNumber});
        continue;
      }
      if (word.front() != '/') {
        if (LooksLikeDashOption(word)) {
          SettingsError(path, lineNumber,
                        word + " is no option; options start with \"/\": /" + word.substr(1));
        }
        SettingsError(path, lineNumber, word + " is no option; a settings file holds only options");
      }
      // The option parser reads the word, and its choice values are read
      // into a layer, as for the command line; each word on a table of its
      // own, so that the report names the line of the bad word.
      OptionTable options = ProgramOptions();
      if (MaybeComplaint bad = ParseOptionText(word, options, HostFileSystem())) {
        SettingsError(path, lineNumber, *bad);
      }
      for (const OptionRecord& row : options) {
        for (std::string_view refused : kTextOptions) {
          if (row.given && row.name == refused) {
            SettingsError(path, lineNumber, "/" + row.name + " cannot be used in a settings file");
          }
        }
      }
      SettingsLayer wordLayer;
      if (MaybeComplaint bad = LayerFromOptions(options, wordLayer)) {
        SettingsError(path, lineNumber, *bad);
      }
      Overlay(settings.layer, wordLayer);
      settings.words.push_back({word, lineNumber});
    }
  }
  return settings;
}

Settings SettingsInForce(const ProjectSettings& project,
                         std::initializer_list<const SettingsLayer*> above) {
  std::vector<const SettingsLayer*> layers = {&BuiltInLayer()};
  for (const auto& file : project.layers) layers.push_back(&file->layer);
  layers.insert(layers.end(), above.begin(), above.end());
  return MergeLayers(layers);
}

void ProjectSettingsFinder::Warn(const std::string& text) {
  if (warnings_ != nullptr) {
    warnings_->Write(text.data(), text.size());
  } else {
    WriteStandardError(text);
  }
}

std::string SearchStartFor(std::string_view name) {
  std::string hostPath = HostPathFor(HostFileSystem(), name, UpperCaseChar);
  return ParentDirectory(AbsolutePath(hostPath));
}

const ProjectSettings& ProjectSettingsFinder::ForDirectory(const std::string& directory) {
  // Up from the directory to one whose settings are known, to a file that
  // holds --root, or to the root: each directory on the way with its own
  // file, if it has one that is read.
  struct Visit {
    std::string directory;
    std::shared_ptr<const ProjectSettings> own;
  };
  std::vector<Visit> visited;
  std::shared_ptr<const ProjectSettings> above;  // the settings in force above the last visit
  std::string current = AbsolutePath(directory);
  for (;;) {
    auto known = nearest_.find(current);
    if (known != nearest_.end()) {
      above = known->second;
      break;
    }
    visited.push_back({current, ReadSettingsIn(current)});
    if ((visited.back().own != nullptr && visited.back().own->root) || current == "/") {
      above = std::make_shared<const ProjectSettings>();
      break;
    }
    current = ParentDirectory(current);
  }
  // Down again: each file's words come after those of the files above it.
  for (auto visit = visited.rbegin(); visit != visited.rend(); ++visit) {
    if (visit->own != nullptr) {
      auto layered = std::make_shared<ProjectSettings>();
      layered->path = visit->own->path;
      layered->layers = above->layers;
      layered->layers.push_back(visit->own);
      above = std::move(layered);
    }
    nearest_[visit->directory] = above;
  }
  return *above;
}

std::shared_ptr<const ProjectSettings> ProjectSettingsFinder::ReadSettingsIn(
    const std::string& directory) {
  std::string candidate = directory == "/" ? std::string("/") + kProjectSettingsName
                                           : directory + "/" + kProjectSettingsName;
  TrustedFile file = ReadTrustedFile(candidate, kProjectSettingsLimit);
  if (file.state == TrustedFileState::Failed) FileError(file.dosError, candidate);
  if (file.state == TrustedFileState::TooLarge) {
    ProgramError(QuotedName(candidate) + ": refused, larger than " +
                 std::to_string(kProjectSettingsLimit / 1024) + " KB");
  }
  if (file.state == TrustedFileState::Read) {
    return std::make_shared<const ProjectSettings>(ParseProjectSettings(candidate, file.text));
  }
  std::string_view reason = IgnoredBecause(file.state);
  if (!reason.empty()) {
    Warn(ProgramLine(QuotedName(candidate) + ": ignored, " + std::string(reason)));
  }
  return nullptr;
}

}  // namespace nivelo
