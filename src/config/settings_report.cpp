// The --show-settings report: the settings in force for one file, word by
// word, each with its origin.
#include "config/settings_report.h"

#include <algorithm>
#include <utility>

#include "base/program_stop.h"
#include "base/quoted_name.h"
#include "config/complaint.h"
#include "config/exclude_pattern.h"
#include "config/option_parser.h"
#include "config/program_options.h"
#include "config/project_settings.h"
#include "config/style_flag.h"
#include "platform/dos_names.h"
#include "platform/file_queries.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

// The rows that every report lists: the options a settings file may set.
constexpr OptionRow kLayoutRows[] = {kIndent, kKeywords, kVariable, kPascal};

// The rows that only the command line can set.
constexpr OptionRow kTextRows[] = {kNumbers, kMark, kList, kXray};

// The dialects by their code, less one.
constexpr const char* kDialectNames[] = {"TURBO",   "PASCAL86", "C-ZAM",
                                         "ZAM5100", "ZAM286",   "OBJFPC"};

// The origins as the report writes them.
constexpr char kDefaultOrigin[] = "(default)";
constexpr char kCommandLineOrigin[] = "(command line)";

// "(PATH:LINE)" for a word of a settings file.
std::string FileOrigin(const ProjectSettings& file, std::size_t line) {
  return "(" + QuotedName(file.path) + ":" + std::to_string(line) + ")";
}

// The name of a letter-case choice.
const char* CaseName(CaseMode mode) {
  return mode == CaseMode::Lc ? "LC" : mode == CaseMode::Uc ? "UC" : "OWN";
}

// The value of `row` in force, as its full choice or ON or OFF.
std::string ValueOf(OptionRow row, const Settings& settings, const OptionTable& table) {
  switch (row) {
    case kIndent:
      return settings.indent == IndentMode::Own ? "OWN" : settings.indent == IndentMode::Off ? "OFF" : "ON";
    case kKeywords:
      return CaseName(settings.keywordCase);
    case kVariable:
      return CaseName(settings.identifierCase);
    case kPascal:
      return kDialectNames[static_cast<int>(settings.dialect) - 1];
    default:
      return table[row].value;
  }
}

// The --style parameters in force, each with the origin of the word that
// set it last, in the order they were first named.
class StyleOrigins {
 public:
  /// Notes the value of a --style word (after "=") from `origin`.
  void Note(std::string_view text, const std::string& origin) {
    if (text == "default") {
      // Every parameter back to its default, and pinned there.
      resetOrigin_ = origin;
      items_.clear();
      return;
    }
    std::size_t start = 0;
    for (;;) {
      std::size_t comma = text.find(',', start);
      std::string item(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
      std::string name = item.substr(0, item.find('='));
      auto same = std::find_if(items_.begin(), items_.end(), [&](const auto& known) {
        return known.first.substr(0, known.first.find('=')) == name;
      });
      if (same != items_.end()) {
        *same = {item, origin};
      } else {
        items_.emplace_back(item, origin);
      }
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }

  /// The report's lines: the word and its origin.
  void AddLines(std::vector<std::pair<std::string, std::string>>& lines) const {
    if (!resetOrigin_.empty()) lines.emplace_back("--style=default", resetOrigin_);
    for (const auto& [item, origin] : items_) lines.emplace_back("--style=" + item, origin);
  }

 private:
  std::string resetOrigin_;                                 // of the last --style=default
  std::vector<std::pair<std::string, std::string>> items_;  // NAME=VALUE and its origin
};

// Marks the rows that the option word `word` sets as coming from `origin`.
void NoteOptions(const std::string& word, const std::string& origin,
                 std::vector<std::string>& origins) {
  OptionTable rows = ProgramOptions();
  StopOn(ParseOptionText(word, rows, HostFileSystem()));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].given) origins[row] = origin;
  }
}

// True when `word`, which begins with "/", is meant as options: when it
// reads as options, or names neither an existing file or directory nor an
// entry in an existing directory below the root (so "/QUIET" is a bad
// option, while "/home/me/new.pas" is a file).
bool IsOptionWord(const std::string& word) {
  if (FitsAsOptions(word, ProgramOptions(), HostFileSystem())) return true;
  std::string hostPath = HostPathFor(HostFileSystem(), word, UpperCaseChar);
  if (IsDirectory(hostPath) || IsRegularFile(hostPath)) return false;
  std::string parent = ParentDirectory(AbsolutePath(hostPath));
  return parent == "/" || !IsDirectory(parent);
}

}  // namespace

std::string SettingsReport(const std::vector<std::string>& words,
                           const std::vector<std::string>& arguments, const ExtensionFlags& flags,
                           ByteSink* warnings) {
  // The FILE, and the command line's options as separate words.
  std::string file;
  std::vector<std::string> optionWords;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    if (word.front() == '/' && IsOptionWord(word)) {
      optionWords.push_back(word);
    } else if (file.empty()) {
      file = word;
    } else {
      ProgramError("--show-settings takes one FILE (also given: " + QuotedName(word) + ")");
    }
  }
  if (file.empty()) ProgramError("--show-settings needs a FILE");
  std::string commandLineText;
  for (const std::string& word : optionWords) commandLineText += word;

  // Where the search starts: in a directory itself, else beside the file.
  std::string start;
  if (file == kStreamName) {
    start = flags.stdinName.empty() ? AbsolutePath(".") : SearchStartFor(flags.stdinName);
  } else if (IsDirectory(HostPathFor(HostFileSystem(), file, UpperCaseChar))) {
    start = AbsolutePath(HostPathFor(HostFileSystem(), file, UpperCaseChar));
  } else {
    start = SearchStartFor(file);
  }
  ProjectSettingsFinder finder(warnings);
  const ProjectSettings none;
  const ProjectSettings& project = flags.noConfig ? none : finder.ForDirectory(start);

  // The values in force, exactly as a run makes them.
  OptionTable table = ProgramOptions();
  StopOn(ParseOptionText(commandLineText, table, HostFileSystem()));
  SettingsLayer commandLine;
  StopOn(LayerFromOptions(table, commandLine));
  Settings settings = SettingsInForce(project, {&commandLine});

  // Where each came from: the last word that set it.
  std::vector<std::string> origins(kOptionRowCount);
  StyleOrigins style;
  std::string rootOrigin;
  struct Exclude {
    std::string word;    // "--exclude=PATTERN"
    std::string origin;  // where it comes from
    std::string base;    // the directory it is relative to
  };
  std::vector<Exclude> excludes;
  for (const auto& layer : project.layers) {
    for (const SettingWord& word : layer->words) {
      std::string origin = FileOrigin(*layer, word.line);
      if (word.text == kRootFlag) {
        rootOrigin = origin;
      } else if (word.text.rfind(kExcludeFlag, 0) == 0) {
        excludes.push_back({word.text, origin, ParentDirectory(layer->path)});
      } else if (word.text.rfind(kStyleFlag, 0) == 0) {
        style.Note(std::string_view(word.text).substr(sizeof kStyleFlag - 1), origin);
      } else {
        NoteOptions(word.text, origin, origins);
      }
    }
  }
  for (const std::string& word : optionWords) NoteOptions(word, kCommandLineOrigin, origins);
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
    if (arguments[i] == "--stdin-name") {
      ++i;  // its PATH, whatever it looks like
    } else if (arguments[i].rfind(kStyleFlag, 0) == 0) {
      style.Note(std::string_view(arguments[i]).substr(sizeof kStyleFlag - 1), kCommandLineOrigin);
    }
  }

  std::vector<std::pair<std::string, std::string>> lines;
  for (OptionRow row : kLayoutRows) {
    lines.emplace_back("/" + table[row].name + ":" + ValueOf(row, settings, table),
                       origins[row].empty() ? kDefaultOrigin : origins[row]);
  }
  for (OptionRow row : kTextRows) {
    if (!origins[row].empty()) {
      lines.emplace_back("/" + table[row].name + ":" + ValueOf(row, settings, table), origins[row]);
    }
  }
  style.AddLines(lines);
  if (!rootOrigin.empty()) lines.emplace_back(kRootFlag, rootOrigin);

  // The patterns, each marked when it leaves FILE out of a walk: when it
  // matches FILE or a directory above it (below the pattern's own).
  std::string workingDirectory = AbsolutePath(".");
  for (const std::string& pattern : flags.excludes) {
    excludes.push_back({kExcludeFlag + pattern, kCommandLineOrigin, workingDirectory});
  }
  std::string target = file != kStreamName
                           ? AbsolutePath(HostPathFor(HostFileSystem(), file, UpperCaseChar))
                       : flags.stdinName.empty() ? std::string()
                                                 : AbsolutePath(flags.stdinName);
  bool targetIsDirectory = !target.empty() && IsDirectory(target);
  for (const Exclude& exclude : excludes) {
    ExcludePattern pattern(std::string_view(exclude.word).substr(sizeof kExcludeFlag - 1),
                           exclude.base);
    bool leavesOut = false;
    bool directory = targetIsDirectory;
    for (std::string entry = target; !leavesOut && !entry.empty() && entry != "/";
         entry = ParentDirectory(entry), directory = true) {
      leavesOut = pattern.Matches(entry, directory);
    }
    lines.emplace_back(exclude.word, exclude.origin + (leavesOut ? "  excludes it" : ""));
  }
  if (flags.forceExclude) lines.emplace_back("--force-exclude", kCommandLineOrigin);

  // The origins in a column of their own, two blanks after the longest word.
  std::size_t width = 0;
  for (const auto& line : lines) width = std::max(width, line.first.size());
  std::string report;
  for (const auto& [word, origin] : lines) {
    report += word;
    report.append(width + 2 - word.size(), ' ');
    report += origin;
    report += '\n';
  }
  return report;
}

}  // namespace nivelo
