// The option parser: words into option text and positional values, option
// text into named values, and the checks of every kind of value.
#include "config/option_parser.h"

#include "platform/dos_names.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

// The longest option name that can match.
constexpr std::size_t kMaxNameLength = 8;

// The value of one hexadecimal digit, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// True when a word holding a "/" is meant as a host path for `row`: for an
// input row it names an existing file of `files` (as written or with the
// default extension), for an output row its directory part is an existing
// directory other than the root. Such a word is not split into options.
bool IsHostPathFor(const FileSystem& files, const OptionRecord& row, const std::string& word) {
  switch (row.kind) {
    case OptionKind::InputFile:
      return FileExists(files, word, OpenMode::ReadOnly) ||
             FileExists(files, word + row.value, OpenMode::ReadOnly);
    case OptionKind::OutputFile: {
      std::string directory = word.substr(0, word.find_last_of('/') + 1);
      while (!directory.empty() && directory.back() == '/') directory.pop_back();
      return !directory.empty() && DirectoryExists(files, directory);
    }
    default:
      return false;
  }
}

// True when `word`, as a file for `row` (null past the last row), names an
// existing file of `files`: as written, or with an input row's default extension.
bool NamesExistingFile(const FileSystem& files, const OptionRecord* row, const std::string& word) {
  if (FileExists(files, word, OpenMode::ReadOnly)) return true;
  return row != nullptr && row->kind == OptionKind::InputFile &&
         word.find('.') == std::string::npos &&
         FileExists(files, word + row->value, OpenMode::ReadOnly);
}

// Stores the file name `word` in an InputFile `row`: upper-cased as the
// value, as written as the spelling, each with the default extension when
// `word` holds no "."; true when the file exists in `files`.
bool StoreInputName(const FileSystem& files, OptionRecord& row, const std::string& word) {
  const std::string extension = word.find('.') != std::string::npos ? std::string() : row.value;
  row.value = UpperCaseText(word) + extension;
  row.spelling = word + extension;
  return FileExists(files, row.spelling, OpenMode::ReadOnly);
}

// The parser's complaint `message`.
Complaint Refused(std::string message) {
  return {ComplaintKind::Parameters, std::move(message)};
}

// Stores the positional value `word` in `row`.
MaybeComplaint StorePositional(const FileSystem& files, OptionRecord& row,
                               const std::string& word) {
  switch (row.kind) {
    case OptionKind::Switch:
      row.value = UpperCaseText(word);
      if (row.value != "OFF" && row.value != "ON") {
        return Refused("Illegal ON/OFF parameter: " + word);
      }
      row.given = true;
      return std::nullopt;
    case OptionKind::Numeric:
      row.value = word;
      row.given = ParseNumber(word, row.number);
      if (!row.given) return Refused("Illegal numeric parameter: " + word);
      return std::nullopt;
    case OptionKind::Choice:
      row.value = word;
      row.given = true;
      return std::nullopt;
    case OptionKind::OutputFile:
      row.value = UpperCaseText(word);
      row.spelling = word;
      row.given = true;
      return std::nullopt;
    case OptionKind::InputFile:
      // "-" is standard input: no extension, nothing to test.
      if (word == kStreamName) {
        row.value = row.spelling = word;
        row.given = true;
        return std::nullopt;
      }
      // Without a "." the row's current value is the default extension.
      row.given = StoreInputName(files, row, word);
      if (!row.given) return Refused("File not known, parameter: " + word);
      return std::nullopt;
  }
  return Refused("Illegal syntax, option: " + row.name);
}

// Stores the named value `value` in `row`.
MaybeComplaint StoreNamed(const FileSystem& files, OptionRecord& row, const std::string& value) {
  switch (row.kind) {
    case OptionKind::Switch:
      if (value.empty()) {
        row.value = "ON";
        row.given = true;
        return std::nullopt;
      }
      row.value = UpperCaseText(value);
      if (row.value != "OFF" && row.value != "ON") {
        return Refused("Illegal ON/OFF option: /" + row.name + ":" + value);
      }
      row.given = true;
      return std::nullopt;
    case OptionKind::Numeric:
      row.value = value;
      row.given = ParseNumber(value, row.number);
      if (!row.given) {
        return Refused("Illegal numeric option: /" + row.name + ":" + value);
      }
      return std::nullopt;
    case OptionKind::Choice:
      row.value = value;
      row.given = true;
      return std::nullopt;
    case OptionKind::OutputFile:
      row.value = UpperCaseText(value);
      row.spelling = value;
      row.given = true;
      return std::nullopt;
    case OptionKind::InputFile:
      row.given = StoreInputName(files, row, value);
      if (!row.given) {
        return Refused("File not known, option: /" + row.name + ":" + value);
      }
      return std::nullopt;
  }
  return Refused("Illegal syntax, option: " + row.name);
}

}  // namespace

MaybeComplaint ParseCommandLine(const std::vector<std::string>& words, OptionTable& positional,
                                OptionTable& named, const FileSystem& files) {
  std::string optionText;
  std::size_t counter = 0;
  for (const std::string& argument : words) {
    if (argument.empty()) continue;
    std::string word = argument;
    bool wholePath = word.find('/') != std::string::npos && counter < positional.size() &&
                     IsHostPathFor(files, positional[counter], word);
    if (!wholePath) {
      // A path into a directory that does not exist would otherwise be
      // split into a file and options that make no sense ("nodir/out.pas"
      // gives "/out.pas"): when the options do not read, the path was meant.
      std::size_t firstSlash = word.find('/');
      if (firstSlash != std::string::npos &&
          !FitsAsOptions(word.substr(firstSlash), named, files)) {
        bool inputRow = counter < positional.size() &&
                        positional[counter].kind == OptionKind::InputFile;
        if (NamesPathInMissingDirectory(word, inputRow ? positional[counter].value : "", files)) {
          return Complaint{ComplaintKind::PathNotFound, word};
        }
      }
      if (word.front() == '/') {
        optionText += word;
        continue;
      }
      std::size_t slash = word.find('/');
      if (slash != std::string::npos) {
        optionText += word.substr(slash);
        word.erase(slash);
      }
    }
    // "-K:U" would otherwise become a file of that name.
    const OptionRecord* row = counter < positional.size() ? &positional[counter] : nullptr;
    if (LooksLikeDashOption(word) && !NamesExistingFile(files, row, word)) {
      return Refused(DashOptionMessage(word));
    }
    ++counter;
    if (counter > positional.size()) return Refused("Too many parameters");
    if (MaybeComplaint bad = StorePositional(files, positional[counter - 1], word)) return bad;
  }
  return ParseOptionText(optionText, named, files);
}

bool FitsAsOptions(std::string_view optionText, const OptionTable& named, const FileSystem& files) {
  OptionTable rows = named;
  return !ParseOptionText(optionText, rows, files);
}

bool NamesPathInMissingDirectory(std::string_view word, std::string_view defaultExtension,
                                 const FileSystem& files) {
  // Walk the directories the word names, down to the first one missing.
  bool absolute = !word.empty() && word.front() == '/';
  bool onlyRoot = absolute;  // no directory below the root exists so far
  std::size_t start = absolute ? word.find_first_not_of('/') : 0;
  while (start != std::string_view::npos && start < word.size()) {
    std::size_t slash = word.find('/', start);
    if (slash == std::string_view::npos) return false;  // every directory exists
    std::string directory(word.substr(0, slash));
    if (!DirectoryExists(files, directory)) {
      // The root alone says nothing: "/NUMBERS/..." is options. A missing
      // directory that is a file's name ("prog" for prog.zam) is a file
      // followed by options.
      if (onlyRoot) return false;
      std::string_view component = word.substr(start, slash - start);
      if (FileExists(files, directory, OpenMode::ReadOnly)) return false;
      return component.find('.') != std::string_view::npos || defaultExtension.empty() ||
             !FileExists(files, directory + std::string(defaultExtension), OpenMode::ReadOnly);
    }
    onlyRoot = false;
    start = word.find_first_not_of('/', slash);
  }
  return false;
}

bool LooksLikeDashOption(std::string_view word) {
  return word.size() >= 2 && word[0] == '-' &&
         ((word[1] >= 'A' && word[1] <= 'Z') || (word[1] >= 'a' && word[1] <= 'z'));
}

std::string DashOptionMessage(std::string_view word) {
  return std::string(word) + " names no file, and options start with \"/\": /" +
         std::string(word.substr(1));
}

MaybeComplaint ParseOptionText(std::string_view optionText, OptionTable& named,
                               const FileSystem& files) {
  std::string rest(optionText);
  while (rest.find('/') != std::string::npos) {
    // One item: the text between this slash and the next one.
    std::string item = rest.substr(1);
    std::size_t slash = item.find('/');
    if (slash == std::string::npos) {
      rest.clear();
    } else {
      rest.erase(0, slash + 1);
      item.erase(slash);
    }
    std::size_t colon = item.find(':');
    std::string name = item.substr(0, colon);
    std::string value = colon == std::string::npos ? std::string() : item.substr(colon + 1);
    if (name.empty()) return Refused(" Option must be specifyed: /");
    int row = FindOption(name, named);
    if (row == -1) return Refused(" Option not unique:  /" + name);
    if (row == 0) return Refused(" Option not found:  /" + name);
    if (MaybeComplaint bad = StoreNamed(files, named[static_cast<std::size_t>(row - 1)], value)) {
      return bad;
    }
  }
  return std::nullopt;
}

int FindOption(std::string_view name, const OptionTable& named) {
  std::string wanted = UpperCaseText(name);
  int result = 0;
  for (std::size_t i = 0; i < named.size(); ++i) {
    const std::string& full = named[i].name;
    if (wanted.size() <= kMaxNameLength && full.compare(0, wanted.size(), wanted) == 0) {
      result = result == 0 ? static_cast<int>(i + 1) : -1;
    }
  }
  return result;
}

int MatchChoice(std::string_view value, int width, std::string_view choices) {
  if (width <= 0) return 0;
  std::string wanted = UpperCaseText(value);
  std::size_t fieldWidth = static_cast<std::size_t>(width);
  std::size_t fields = choices.size() / fieldWidth;
  int result = 0;
  for (std::size_t i = 0; i < fields; ++i) {
    std::string_view field = choices.substr(i * fieldWidth, fieldWidth);
    if (wanted.size() <= fieldWidth && field.compare(0, wanted.size(), wanted) == 0) {
      result = result == 0 ? static_cast<int>(i + 1) : -1;
    }
  }
  return result;
}

bool ParseNumber(std::string_view text, std::int32_t& number) {
  number = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t magnitude = 0;
  std::size_t firstDigit;
  if (i < text.size() && text[i] == '$') {
    // Hexadecimal: any 32-bit pattern.
    firstDigit = ++i;
    for (; i < text.size(); ++i) {
      int digit = HexDigit(text[i]);
      if (digit < 0) return false;
      magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
      if (magnitude > 0xFFFFFFFFu) return false;
    }
  } else {
    firstDigit = i;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
      if (magnitude > 2147483647u) return false;
    }
  }
  if (i == firstDigit) return false;
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  number = static_cast<std::int32_t>(bits);
  return true;
}

}  // namespace nivelo
