// The extension flags and the usage summary.
#include "config/extension_flags.h"

#include <string>

#include "config/exclude_pattern.h"
#include "config/style_flag.h"

namespace nivelo {

namespace {

// The complaint `message` about the flags.
Complaint FlagError(std::string message) {
  return {ComplaintKind::Program, std::move(message)};
}

// Reads the value of a --color flag into `color`: --color alone is "auto",
// as with diff.
MaybeComplaint ColorOf(const std::string& word, ColorWhen& color) {
  // The value must be joined with "=": in "--color always" the flag means auto and "always" stays
  // behind as an ordinary word. On a complaint `color` keeps its earlier value.
  if (word == "--color" || word == "--color=auto") {
    color = ColorWhen::Auto;
  } else if (word == "--color=always") {
    color = ColorWhen::Always;
  } else if (word == "--color=never") {
    color = ColorWhen::Never;
  } else {
    return FlagError("invalid " + word + " (--color=never, --color=always or --color=auto)");
  }
  return std::nullopt;
}

// Reads the number of workers that `value` asks for, given as `written`
// ("--jobs 4", "-j4"), into `result`: a whole number from 1 to kMaxJobs.
MaybeComplaint JobsOf(const std::string& value, const std::string& written, unsigned& result) {
  unsigned jobs = 0;
  bool valid = !value.empty();
  for (char c : value) {
    // The limit is tested before the next digit is added, so `jobs` cannot overflow however long
    // the value is. "99999" grows to 9999 and stops at the fifth digit; the largest number ever
    // formed is 10249.
    if (c < '0' || c > '9' || jobs > kMaxJobs) {
      valid = false;
      break;
    }
    jobs = jobs * 10 + static_cast<unsigned>(c - '0');
  }
  // Catches what the loop lets through: an empty value, "0", and a number that passes the limit
  // with its last digit, such as 1025. Leading zeros are accepted, so "004" gives 4.
  if (!valid || jobs == 0 || jobs > kMaxJobs) {
    return FlagError("invalid " + written +
                     " (the files to re-indent at once: a whole number from 1 to " +
                     std::to_string(kMaxJobs) + ")");
  }
  result = jobs;
  return std::nullopt;
}

// True when `word` is -j with its number joined to it ("-j4").
bool IsJoinedShortJobs(const std::string& word) {
  // More than two characters are required, so a bare "-j" is not taken here. "-j4x" does not match
  // either and is left among the other words, while "-j0" matches and is then refused by JobsOf.
  return word.size() > 2 && word.compare(0, 2, "-j") == 0 &&
         word.find_first_not_of("0123456789", 2) == std::string::npos;
}

}  // namespace

// Makes one pass over the words, moving those that are not flags into `rest`, and checks the
// combinations only afterwards, so the order of the flags does not matter to them. `words` is
// replaced only on success: after a complaint some of its strings have been moved from and `flags`
// may be half filled, so neither should be used.
MaybeComplaint TakeExtensionFlags(std::vector<std::string>& words, ExtensionFlags& flags) {
  flags = ExtensionFlags{};
  std::vector<std::string> rest;
  bool flagsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string& word = words[i];
    // The -j forms come before the test for "--" because they begin with a single "-" and would
    // otherwise be passed on as ordinary words.
    if (!flagsEnded && (word == "-j" || word == "--jobs")) {
      // The number is the next word, whatever it looks like.
      if (i + 1 == words.size() || words[i + 1].empty()) {
        return FlagError(word + " needs the number of files to re-indent at once, as in " + word +
                         " 4");
      }
      // The next word is consumed even when it looks like a flag: "-j --check" complains about an
      // invalid number and does not turn on --check.
      if (MaybeComplaint bad = JobsOf(words[i + 1], word + " " + words[i + 1], flags.jobs)) {
        return bad;
      }
      ++i;
    } else if (!flagsEnded && IsJoinedShortJobs(word)) {
      if (MaybeComplaint bad = JobsOf(word.substr(2), word, flags.jobs)) return bad;
    } else if (flagsEnded || word.compare(0, 2, "--") != 0) {
      // Takes the words without a leading "--", among them "-" and the empty word, and whatever
      // follows the end marker. Since this comes before the test for "--", a second "--" is kept
      // as an ordinary word.
      rest.push_back(std::move(word));
    } else if (word == "--") {
      flagsEnded = true;
    } else if (word == "--check") {
      flags.check = true;
    } else if (word == "--in-place") {
      flags.inPlace = true;
    } else if (word == "--help") {
      flags.help = true;
    } else if (word == "--version") {
      flags.version = true;
    } else if (word == "--diff") {
      flags.diff = true;
    } else if (word == "--color" || word.compare(0, 8, "--color=") == 0) {
      // Only "--color" and words starting with "--color=" get here, so "--colors" ends as an
      // unknown flag, while "--color=" is refused by ColorOf. The last valid one given wins.
      if (MaybeComplaint bad = ColorOf(word, flags.color)) return bad;
    } else if (word == "--show-style") {
      flags.showStyle = true;
    } else if (word == "--show-settings") {
      flags.showSettings = true;
    } else if (word.rfind(kStyleFlag, 0) == 0) {
      // `sizeof` counts the terminating null of the array, hence the - 1 that leaves just the text
      // after the prefix. The view points into `word`, which stays in place during the call.
      std::string_view style = std::string_view(word).substr(sizeof kStyleFlag - 1);
      if (MaybeComplaint bad = ReadStyleText(style, flags.style)) {
        return bad;
      }
    } else if (word == "--style") {
      return FlagError(
          "--style needs a value, as in --style=step=4,ctlblock=align or --style=default");
    } else if (word == "--root") {
      return FlagError(
          "--root belongs in a settings file (.nivelo), where it ends the search above it");
    } else if (word.compare(0, 10, "--exclude=") == 0 || word == "--exclude") {
      // As with --stdin-name, the pattern may also be the next word.
      std::string pattern = word == "--exclude" ? (i + 1 < words.size() ? words[++i] : "")
                                                : word.substr(10);
      // An --exclude that is the last word arrives here as an empty pattern and is judged like the
      // rest.
      std::string problem = ExcludePatternProblem(pattern, false);
      if (!problem.empty()) return FlagError(problem);
      flags.excludes.push_back(pattern);
    } else if (word == "--force-exclude") {
      flags.forceExclude = true;
    } else if (word.compare(0, 7, "--jobs=") == 0) {
      if (MaybeComplaint bad = JobsOf(word.substr(7), word, flags.jobs)) return bad;
    } else if (word == "--no-config") {
      flags.noConfig = true;
    } else if (word == "--stdin-name") {
      // The name is the next word, whatever it looks like.
      if (i + 1 == words.size() || words[i + 1].empty())
        return FlagError("--stdin-name needs a PATH");
      flags.stdinName = words[++i];
    } else if (word.compare(0, 13, "--stdin-name=") == 0) {
      flags.stdinName = word.substr(13);
      if (flags.stdinName.empty()) return FlagError("--stdin-name needs a PATH");
    } else {
      // Names are compared exactly, letter case included, so "--Check" is refused here. A misspelt
      // flag thus never reaches the option parser as a file name, unless it follows "--".
      return FlagError("unknown flag " + word + " (nivelo --help shows the usage)");
    }
  }
  if (flags.diff && flags.inPlace) return FlagError("--diff and --in-place cannot be combined");
  if (flags.check && flags.inPlace) return FlagError("--check and --in-place cannot be combined");
  if (flags.showStyle && (flags.check || flags.diff || flags.inPlace)) {
    // Names one conflicting flag even when several were given, taking --diff first, then --check,
    // then --in-place.
    return FlagError(std::string("--show-style and ") +
                     (flags.diff    ? "--diff"
                      : flags.check ? "--check"
                                    : "--in-place") +
                     " cannot be combined");
  }
  if (flags.showSettings && (flags.check || flags.diff || flags.inPlace || flags.showStyle)) {
    return FlagError(std::string("--show-settings and ") +
                     (flags.diff      ? "--diff"
                      : flags.check   ? "--check"
                      : flags.inPlace ? "--in-place"
                                      : "--show-style") +
                     " cannot be combined");
  }

  // A single file is always the one named: there is no walk to leave
  // anything out of.
  if ((!flags.excludes.empty() || flags.forceExclude) &&
      !(flags.check || flags.diff || flags.inPlace || flags.showStyle || flags.showSettings ||
        flags.help || flags.version)) {
    // With both flags given, the message names --force-exclude.
    return FlagError(std::string(flags.forceExclude ? "--force-exclude" : "--exclude") +
                     " needs --check, --diff, --in-place or --show-style");
  }

  // A diff is what --check finds, shown in full.
  if (flags.diff) flags.check = true;
  words = std::move(rest);
  return std::nullopt;
}

SettingsLayer FlagLayer(const ExtensionFlags& flags) {
  SettingsLayer layer;
  layer.style = flags.style;
  // SettingsWithProject passes this layer after the words' options, which is how the dialect set
  // here overrides /PASCAL. Without --show-style the dialect is left unset.
  if (flags.showStyle) layer.dialect = Dialect::ObjFpc;
  return layer;
}

bool IsSettingFlag(std::string_view word) {
  // Looks at the prefix only: a bare "--style" gives false, and a bad value after the prefix still
  // gives true.
  return word.rfind(kStyleFlag, 0) == 0;
}

const char* UsageText() {
  // The text already fills its 24 lines, so a new line has to take the place of another. When
  // measuring the width, count each escaped quote as one character. The literal lives as long as
  // the program, so the caller must not free it.
  return "Usage: nivelo INPUT [OUTPUT] [/OPTION[:VALUE]]...\n"
         "       nivelo --check|--diff|--in-place|--show-style FILE|DIR... [/OPTION]...\n"
         "       nivelo ? | --help | --version   ? or no words at a terminal: full help\n"
         "INPUT   the source; \".ZAM\" is added to a name without \".\"; - reads stdin\n"
         "OUTPUT  INPUT's name with \".IND\" unless given; - (and \"nivelo -\"): stdout\n"
         "Options, in any letter case, by any unambiguous abbreviation:\n"
         "  /NUMBERS[:ON|OFF]    number the lines    /MARK[:ON|OFF]  ! under blocks\n"
         "  /LIST[:ON|OFF]       NUMBERS and MARK    /XRAY[:ON|OFF]  trace, keywords\n"
         "  /INDENT:ON|OFF|OWN   re-indent (ON), no indentation, keep each line\n"
         "  /KEYWORDS:LC|UC|OWN  case of keywords  /VARIABLE:LC|UC|OWN  of other words\n"
         "  /PASCAL:TURBO|PASCAL86|C-ZAM|ZAM5100|ZAM286|OBJFPC   the dialect (TURBO)\n"
         "Flags:\n"
         "  --check  list each file that would change  --diff  show it as a unified diff\n"
         "  --color=never|always|auto  diff colours    --in-place  rewrite changed files\n"
         "  --show-style  each file's OBJFPC style: NAME: --style=...; then (all): ...\n"
         "  --style=NAME=VALUE,...  fix the OBJFPC style (the rest default); or =default\n"
         "  --no-config  read no .nivelo  --stdin-name PATH  names stdin  -j N  N at once\n"
         "  --show-settings FILE  each setting in force for FILE and where it is from\n"
         "  --exclude=GLOB  a DIR walk skips it     --force-exclude  named FILEs too\n"
         "A DIR gives its .pas .pp .inc .dpr .lpr .zam files (any case), recursively.\n"
         "Exit: 0 done; 1 bad option, or a file --check would change; 2 file not found;\n"
         "3 path not found; 4 too many open files; 5 access denied; 70 out of memory or\n"
         "internal failure; 100 read, 101 write failure; 141 reader gone. Many: highest.\n"
         "Filter, as in vim:  :%!nivelo - -          In CI:  nivelo --check src\n";
}

}  // namespace nivelo
