// Settings files: which words they may hold and how a bad one is reported,
// and the search for the nearest one, up to the root.
#include "config/project_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/program_stop.h"
#include "config/program_options.h"
#include "config/style_flag.h"
#include "platform/file_queries.h"
#include "platform/paths.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::ScratchDir;

// The stop text of reading `text` as the settings file "/p/.nivelo"; ""
// when it reads (then `settings` holds the result).
std::string Read(std::string_view text, ProjectSettings& settings) {
  // The parser throws before the assignment takes place, so after a stop `settings` still holds
  // what it held before the call.
  try {
    settings = ParseProjectSettings("/p/.nivelo", text);
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.exitCode, 1);
    return stop.text;
  }
  return {};
}

// Writes the settings file `name` in `dir` as its owner alone may write it.
void WriteSettings(const ScratchDir& dir, const std::string& name, std::string_view text,
                   mode_t mode = 0644) {
  // The mode is set by a separate chmod because the umask of the test run would otherwise decide
  // it. A loose umask could make the file writable by the group, and the finder would pass it
  // over.
  dir.Write(name, text);
  chmod((dir / name).c_str(), mode);
}

// What `layer` sets, in table order, as words: "/INDENT:ON /KEYWORDS:LC",
// then "--style=default" for a reset and "--style=NAME=VALUE,..." for the
// parameters it fixes.
std::string Described(const SettingsLayer& layer) {
  // The enum values serve as indexes into these tables, so the names must stand in the order of
  // the enumerators. Dialect counts from 1, hence the 1 taken off below.
  static const char* const kCases[] = {"LC", "UC", "OWN"};
  static const char* const kIndents[] = {"ON", "OFF", "OWN"};
  static const char* const kDialects[] = {"TURBO",   "PASCAL86", "C-ZAM",
                                          "ZAM5100", "ZAM286",   "OBJFPC"};
  std::vector<std::string> words;
  // An unset option adds no word at all, which keeps "not set" apart from an explicit OFF.
  auto onOff = [&](const char* name, const std::optional<bool>& value) {
    if (value) words.push_back(std::string("/") + name + (*value ? ":ON" : ":OFF"));
  };
  onOff("NUMBERS", layer.numbers);
  onOff("MARK", layer.mark);
  onOff("LIST", layer.list);
  if (layer.indent)
    words.push_back(std::string("/INDENT:") + kIndents[static_cast<int>(*layer.indent)]);
  if (layer.keywords)
    words.push_back(std::string("/KEYWORDS:") + kCases[static_cast<int>(*layer.keywords)]);
  if (layer.variables)
    words.push_back(std::string("/VARIABLE:") + kCases[static_cast<int>(*layer.variables)]);
  if (layer.dialect)
    words.push_back(std::string("/PASCAL:") + kDialects[static_cast<int>(*layer.dialect) - 1]);
  onOff("XRAY", layer.xray);
  const StyleLayer& style = layer.style;
  // The reset goes in front because it drops what was fixed before it; the parameters still held
  // by the layer were fixed after it.
  if (style.reset) words.push_back("--style=default");
  // The parameters gather in one string, with a comma before each but the first, so that they end
  // up as a single --style word.
  std::string fixed;
  auto add = [&](const char* name, const std::optional<std::int64_t>& value) {
    if (value) fixed += std::string(fixed.empty() ? "" : ",") + name + "=" + std::to_string(*value);
  };
  add("step", style.step);
  add("secstep", style.secstep);
  if (style.ctlblock) {
    static const char* const kCtl[] = {"indent", "align", "flat"};
    fixed += std::string(fixed.empty() ? "" : ",") +
             "ctlblock=" + kCtl[static_cast<int>(*style.ctlblock)];
  }
  add("bodyindent", style.bodyindent);
  add("unitindent", style.unitindent);
  if (style.tabs)
    fixed += std::string(fixed.empty() ? "" : ",") + "tabs=" + (*style.tabs ? "1" : "0");
  if (!fixed.empty()) words.push_back("--style=" + fixed);
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// What the files of the settings in force set together, as Described().
std::string InForce(const ProjectSettings& settings) {
  // The merge starts from an empty layer and not from the built-in defaults, so the text shows
  // only what the files set. The layers run from the outermost to the nearest, and Overlay lets
  // the later one win.
  SettingsLayer merged;
  for (const auto& layer : settings.layers) Overlay(merged, layer->layer);
  return Described(merged);
}

// The expected text follows the table order of Described(), not the order of the words: /I:ON
// comes last in its file but is described first.
TEST(ParseProjectSettings, OptionWordsAndComments) {
  struct Case {
    std::string text;
    std::string described;
  };
  // A slash inside a word starts the next option, so "/K:UC/V:LC" makes two settings. "#/NUMBERS"
  // would be refused if it were read, so its row also shows that comment lines are dropped.
  // "/I:X/I:OFF" reads without a stop: the bad choice is replaced before the choices are checked.
  const Case cases[] = {
      {"", ""},
      {"/K:UC\n", "/KEYWORDS:UC"},
      {"# house style\n  /KEYWORDS:LC /V:UC\t/I:ON\r\n\n#/NUMBERS\n",
       "/INDENT:ON /KEYWORDS:LC /VARIABLE:UC"},
      {"/K:UC/V:LC", "/KEYWORDS:UC /VARIABLE:LC"},
      {"  # indented comment /Q\n/P:T", "/PASCAL:TURBO"},
      // Each later word wins, also within one word.
      {"/K:UC /V:UC\n/K:LC", "/KEYWORDS:LC /VARIABLE:UC"},
      {"/I:X/I:OFF", "/INDENT:OFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ProjectSettings settings;
    // ASSERT ends the whole test at the first row that does not read, since the settings of such a
    // row say nothing.
    ASSERT_EQ(Read(c.text, settings), "");
    EXPECT_EQ(Described(settings.layer), c.described);
    EXPECT_EQ(settings.path, "/p/.nivelo");
  }
}

TEST(ParseProjectSettings, LinesEndAtCrLfLfOrCr) {
  struct Case {
    std::string text;
    std::string described;   // when it reads
    std::string stop;        // when it does not
  };
  const Case cases[] = {
      {"# saved on an old Mac\r/K:UC\r/V:LC\r", "/KEYWORDS:UC /VARIABLE:LC", ""},
      {"# Windows\r\n/K:UC\r\n", "/KEYWORDS:UC", ""},
      {"#a\r#b\n#c\r\n/K:UC", "/KEYWORDS:UC", ""},
      {"/K:UC\r\r/QUIET\r", "", "/p/.nivelo:3:  Option not found:  /QUIET\n"},
      {"/K:UC\r\n\r\n/QUIET", "", "/p/.nivelo:3:  Option not found:  /QUIET\n"},
      {"#\n\r/QUIET", "", "/p/.nivelo:3:  Option not found:  /QUIET\n"},
      {"\r\n\r\r\n/QUIET", "", "/p/.nivelo:4:  Option not found:  /QUIET\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ProjectSettings settings;
    EXPECT_EQ(Read(c.text, settings), c.stop);
    if (c.stop.empty()) {
      EXPECT_EQ(Described(settings.layer), c.described);
    }
  }
}

// A mark left in place would stick to the first word, and a "#" behind it would no longer start a
// comment.
TEST(ParseProjectSettings, AByteOrderMarkAtTheStartIsPassedOver) {
  // Editors on Windows may save a file with the UTF-8 mark in front of it,
  // as they do a source.
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    std::string text;
    std::string described;   // when it reads
    std::string stop;        // when it does not
  };
  const Case cases[] = {
      {mark + "/K:UC\r\n", "/KEYWORDS:UC", ""},
      {mark + "# house style\r\n/K:UC /V:LC\r\n", "/KEYWORDS:UC /VARIABLE:LC", ""},
      {mark + "# old Mac\r/K:UC\r", "/KEYWORDS:UC", ""},
      {mark + "--style=step=4 /K:LC", "/KEYWORDS:LC --style=step=4", ""},
      {mark, "", ""},
      // Only at the very start: anywhere else it is a word like any other.
      {"/K:UC\n" + mark + "/V:LC\n", "",
       "/p/.nivelo:2: \\xef\\xbb\\xbf/V:LC is no option; a settings file holds only options\n"},
      {mark + mark + "/K:UC\n", "",
       "/p/.nivelo:1: \\xef\\xbb\\xbf/K:UC is no option; a settings file holds only options\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ProjectSettings settings;
    EXPECT_EQ(Read(c.text, settings), c.stop);
    if (c.stop.empty()) {
      EXPECT_EQ(Described(settings.layer), c.described);
    }
  }
}

// In the second text the reset drops step=4, which an earlier word fixed, but not tabs=1, which
// comes after it. Style words on separate lines add to each other just as parameters in one word
// do.
TEST(ParseProjectSettings, StyleFlagsFixTheStyleInTheirOrder) {
  ProjectSettings settings;
  ASSERT_EQ(Read("/K:LC --style=step=4\n--style=ctlblock=align\n", settings), "");
  EXPECT_EQ(Described(settings.layer), "/KEYWORDS:LC --style=step=4,ctlblock=align");
  ASSERT_EQ(Read("--style=step=4 --style=default --style=tabs=1", settings), "");
  EXPECT_EQ(Described(settings.layer), "--style=default --style=tabs=1");
  // rfind with position 0 can match only at the start, so this is a test of the prefix; the rest
  // of the message is left open.
  std::string stop = Read("\n--style=bogus=1", settings);
  EXPECT_EQ(stop.rfind("/p/.nivelo:2: unknown style parameter \"bogus\"", 0), 0u) << stop;
}

TEST(ParseProjectSettings, ABadWordIsReportedWithItsLine) {
  struct Case {
    std::string text;
    std::string stop;
  };
  // The value of an ON/OFF option is checked before the option itself is refused: "/N:maybe" is
  // reported as an illegal value, although a legal /NUMBERS may not stand in a settings file
  // either. A word with one dash gets a hint with the slash form, a word with two dashes does not.
  // Short names are reported in full, as /NUMBERS for /N.
  const Case cases[] = {
      {"/K:UC\n\n/V:LC /QUIET\n", "/p/.nivelo:3:  Option not found:  /QUIET\n"},
      {"/N:maybe", "/p/.nivelo:1: Illegal ON/OFF option: /NUMBERS:maybe\n"},
      {"#\n/INDENT:SOMETIMES", "/p/.nivelo:2: *** NIVELO ERROR *** Option not valid \n"},
      {"/P:Z", "/p/.nivelo:1: *** NIVELO ERROR *** Option not unique \n"},
      {"/", "/p/.nivelo:1:  Option must be specifyed: /\n"},
      {"prog.pas", "/p/.nivelo:1: prog.pas is no option; a settings file holds only options\n"},
      {"x/K:UC", "/p/.nivelo:1: x/K:UC is no option; a settings file holds only options\n"},
      {"/K:UC -V:UC", "/p/.nivelo:1: -V:UC is no option; options start with \"/\": /V:UC\n"},
      {"--check", "/p/.nivelo:1: --check cannot be used in a settings file\n"},
      {"\n--no-config", "/p/.nivelo:2: --no-config cannot be used in a settings file\n"},
      {"--root=yes", "/p/.nivelo:1: --root=yes cannot be used in a settings file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ProjectSettings settings;
    EXPECT_EQ(Read(c.text, settings), c.stop);
  }
}

TEST(ParseProjectSettings, ExclusionsAndRootAreKeptWithTheirLines) {
  ProjectSettings settings;
  ASSERT_EQ(
      Read("# generated code\n--exclude=gen/ /K:UC --exclude=**/*_gen.pas\n\n--root", settings),
      "");
  ASSERT_EQ(settings.excludes.size(), 2u);
  EXPECT_EQ(settings.excludes[0].text, "gen/");
  EXPECT_EQ(settings.excludes[0].line, 2u);
  EXPECT_EQ(settings.excludes[1].text, "**/*_gen.pas");
  EXPECT_TRUE(settings.root);
  EXPECT_EQ(Described(settings.layer), "/KEYWORDS:UC");  // none of them sets a setting
  // Text and line are joined into one string per word, so a single comparison checks the order,
  // the spelling and the lines together.
  std::vector<std::string> words;
  for (const SettingWord& word : settings.words)
    words.push_back(word.text + ":" + std::to_string(word.line));
  EXPECT_EQ(words, (std::vector<std::string>{"--exclude=gen/:2", "/K:UC:2",
                                             "--exclude=**/*_gen.pas:2", "--root:4"}));
  struct Case {
    std::string text;
    std::string stop;
  };
  // The pattern must be part of the same word. Given with a blank, as on a command line, it stops
  // with the corrected spelling in the message.
  const Case cases[] = {
      {"--exclude=",
       "/p/.nivelo:1: --exclude needs a PATTERN, as in --exclude=gen/ or --exclude=*_gen.pas\n"},
      {"\n--exclude=../shared/",
       "/p/.nivelo:2: --exclude=../shared/ reaches above the settings file's directory\n"},
      {"--exclude gen/",
       "/p/.nivelo:1: --exclude takes its PATTERN after \"=\" here: --exclude=gen/\n"},
      {"--force-exclude", "/p/.nivelo:1: --force-exclude cannot be used in a settings file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The object filled above is used again; these rows look only at the stop text, and a stop
    // leaves it unchanged.
    EXPECT_EQ(Read(c.text, settings), c.stop);
  }
}

// The option is refused whatever its value, so "/n:off" stops too, even though it would switch
// nothing on. Lower case and a place behind another option in the same word make no difference.
TEST(ParseProjectSettings, OptionsThatAddTextToTheLinesAreRefused) {
  struct Case {
    std::string text;
    std::string stop;
  };
  const Case cases[] = {
      {"/NUMBERS\n", "/p/.nivelo:1: /NUMBERS cannot be used in a settings file\n"},
      {"/K:UC\n/n:off", "/p/.nivelo:2: /NUMBERS cannot be used in a settings file\n"},
      {"/K:UC /M", "/p/.nivelo:1: /MARK cannot be used in a settings file\n"},
      {"/K:UC/LIST:ON", "/p/.nivelo:1: /LIST cannot be used in a settings file\n"},
      {"# /X\n\n/x", "/p/.nivelo:3: /XRAY cannot be used in a settings file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ProjectSettings settings;
    EXPECT_EQ(Read(c.text, settings), c.stop);
  }
}

// The limit is 40 characters of the quoted text; a longer one is cut there and gets "...". This
// keeps most of a long secret out of the output when the wrong file is read.
TEST(ParseProjectSettings, AMessageQuotesAtMostTheStartOfAWordAndNoControls) {
  const std::string forty = "CI_TOKEN=0123456789012345678901234567890";
  // The rows below lie on both sides of the limit, 40 characters quoted whole and 41 cut, so the
  // length of this string must be exact.
  ASSERT_EQ(forty.size(), 40u);
  struct Case {
    std::string text;
    std::string stop;
  };
  // The repeat counts follow from the 40: "AWS_SECRET=" takes 11 and leaves 29, "/NUMBERS:" takes
  // 9 and leaves 31, with the full name counted although /N was written. For the style value the
  // opening quote mark counts as well, so 39 digits are left and the closing mark is cut off. In
  // the row with escaped bytes the quote ends before the ESC without "...", so the word itself
  // ends there.
  const Case cases[] = {
      {forty, "/p/.nivelo:1: " + forty + " is no option; a settings file holds only options\n"},
      {forty + "X",
       "/p/.nivelo:1: " + forty + "... is no option; a settings file holds only options\n"},
      {"/K:UC AWS_SECRET=" + std::string(200, 'z'),
       "/p/.nivelo:1: AWS_SECRET=" + std::string(29, 'z') +
           "... is no option; a settings file holds only options\n"},
      {"caf\xc3\xa9\x7f\x1b[2J",
       "/p/.nivelo:1: caf\\xc3\\xa9\\x7f is no option; a settings file holds only options\n"},
      {"/" + std::string(60, 'Q'),
       "/p/.nivelo:1:  Option not found:  /" + std::string(39, 'Q') + "...\n"},
      {"/N:" + std::string(50, 'y'),
       "/p/.nivelo:1: Illegal ON/OFF option: /NUMBERS:" + std::string(31, 'y') + "...\n"},
      {"--style=step=" + std::string(50, '9'),
       "/p/.nivelo:1: bad value \"" + std::string(39, '9') +
           "... for step in --style (valid: 2, 3, 4, 1, 8)\n"},
      {"--" + std::string(45, 'x'),
       "/p/.nivelo:1: --" + std::string(38, 'x') + "... cannot be used in a settings file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ProjectSettings settings;
    EXPECT_EQ(Read(c.text, settings), c.stop);
  }
}

// The layer that the options of the command line `words` make.
SettingsLayer CommandLineLayer(const std::vector<std::string>& words) {
  // The result holds only what the words set, without defaults. Merged defaults would look like
  // options given by the user and would overrule every settings file.
  OptionTable parameters = ProgramParameters();
  OptionTable options = ProgramOptions();
  StopOn(ParseCommandLine(words, parameters, options, HostFileSystem()));
  SettingsLayer layer;
  StopOn(LayerFromOptions(options, layer));
  return layer;
}

TEST(SettingsInForce, TheCommandLineComesAfterAndWins) {
  ProjectSettings project;
  // The file is added to `layers`, the list of files in force, and not to `layer`, which is what a
  // single file sets. SettingsInForce works from the list.
  project.layers.push_back(
      std::make_shared<const ProjectSettings>(ParseProjectSettings("/p/.nivelo", "/K:UC /V:UC")));
  SettingsLayer commandLine = CommandLineLayer({"-", "/V:LC"});
  // The command line sets only the identifier case, so the keyword case of the file shows through,
  // and the indent, set by neither, falls back to the default.
  Settings settings = SettingsInForce(project, {&commandLine});
  EXPECT_EQ(settings.keywordCase, CaseMode::Uc);
  EXPECT_EQ(settings.identifierCase, CaseMode::Lc);
  EXPECT_EQ(settings.indent, IndentMode::On);  // the built-in default
  EXPECT_FALSE(settings.style.has_value());
}

// The layers of the settings in force, by path, outermost first.
std::vector<std::string> LayerPaths(const ProjectSettings& settings) {
  // The order of the list is part of what the tests check, because it decides which file wins.
  std::vector<std::string> paths;
  for (const auto& layer : settings.layers) paths.push_back(layer->path);
  return paths;
}

// The result for a directory names the nearest file in `path` and all files that count in
// `layers`. The two levels set the same option differently, so the merged text tells which one
// won.
TEST(ProjectSettingsFinder, FilesLayerFromTheOutermostToTheNearest) {
  ScratchDir dir;
  WriteSettings(dir, "p/.nivelo", "/K:UC");
  WriteSettings(dir, "p/a/.nivelo", "/K:LC\n");
  dir.Write("p/a/b/c/x.pas", "");
  dir.Write("p/q/.nivelo/not-a-file", "");  // a directory of that name does not count
  MemorySink warnings;
  ProjectSettingsFinder finder(&warnings);
  // Neither this directory nor the one above it holds a settings file, so the search has to climb
  // two levels to p/a.
  const ProjectSettings& deep = finder.ForDirectory(dir / "p/a/b/c");
  EXPECT_EQ(InForce(deep), "/KEYWORDS:LC");
  EXPECT_EQ(deep.path, dir / "p/a/.nivelo");
  EXPECT_EQ(LayerPaths(deep), (std::vector<std::string>{dir / "p/.nivelo", dir / "p/a/.nivelo"}));
  EXPECT_EQ(InForce(finder.ForDirectory(dir / "p/a")), "/KEYWORDS:LC");
  EXPECT_EQ(InForce(finder.ForDirectory(dir / "p")), "/KEYWORDS:UC");
  EXPECT_EQ(LayerPaths(finder.ForDirectory(dir / "p")),
            (std::vector<std::string>{dir / "p/.nivelo"}));
  EXPECT_EQ(finder.ForDirectory(dir / "p/q").path, dir / "p/.nivelo");
  // The dots are worked out first, which makes this p/q again. The warning about the directory
  // there must still appear only once, as the next check shows.
  EXPECT_EQ(finder.ForDirectory(dir / "p/a/../q/./").path, dir / "p/.nivelo");
  EXPECT_EQ(warnings.bytes, "nivelo: " + (dir / "p/q/.nivelo") + ": ignored, not a regular file\n");
  // A directory that does not exist is searched from its nearest parent.
  EXPECT_EQ(finder.ForDirectory(dir / "p/a/none/deeper").path, dir / "p/a/.nivelo");
  // Each file is read once: a change after the first look is not seen.
  WriteSettings(dir, "p/a/.nivelo", "/QUIET");
  EXPECT_EQ(InForce(finder.ForDirectory(dir / "p/a/b")), "/KEYWORDS:LC");
  // A new search reads it again, and reports the bad word.
  ProjectSettingsFinder fresh;
  // The file now holds a word that is no option. That the first finder still answers while this
  // one stops shows that the files read are kept per finder.
  EXPECT_THROW(fresh.ForDirectory(dir / "p/a/b"), ProgramStop);
}

// Three levels and the command line each set something different, so every value can be traced to
// the one place it comes from.
TEST(ProjectSettingsFinder, EachLaterWordWinsAndTheCommandLineWinsOverAll) {
  ScratchDir dir;
  WriteSettings(dir, "p/.nivelo", "/K:UC /V:UC --style=step=4\n/P:OBJFPC");
  WriteSettings(dir, "p/a/.nivelo", "/V:LC --style=ctlblock=align");
  WriteSettings(dir, "p/a/b/.nivelo", "# nothing but a comment\n");
  ProjectSettingsFinder finder;
  // Asked first for the outer directory, then for the inner one.
  EXPECT_EQ(InForce(finder.ForDirectory(dir / "p")),
            "/KEYWORDS:UC /VARIABLE:UC /PASCAL:OBJFPC --style=step=4");
  // The innermost file sets nothing, yet it counts as the nearest and gives its path. The answer
  // for p was worked out before and must not stand in for this one, nor lose what it passes down.
  const ProjectSettings& inner = finder.ForDirectory(dir / "p/a/b");
  EXPECT_EQ(inner.path, dir / "p/a/b/.nivelo");
  EXPECT_EQ(InForce(inner),
            "/KEYWORDS:UC /VARIABLE:LC /PASCAL:OBJFPC --style=step=4,ctlblock=align");
  SettingsLayer commandLine = CommandLineLayer({"-", "/P:TURBO"});
  // The dialect is set to the built-in default on purpose: a word that repeats a default must
  // still win over the /P:OBJFPC of a file.
  Settings settings = SettingsInForce(inner, {&commandLine});
  EXPECT_EQ(settings.keywordCase, CaseMode::Uc);     // the outermost file's
  EXPECT_EQ(settings.identifierCase, CaseMode::Lc);  // the inner file's, over the outer
  EXPECT_EQ(settings.dialect, Dialect::Turbo);       // the command line's, over both
}

// The file with --root still counts itself; only those above it are left out. The bad file at the
// top would stop the run if it were read, so each answer below it also proves that the search
// ended in time.
TEST(ProjectSettingsFinder, AFileWithRootIsTheOutermostThatCounts) {
  ScratchDir dir;
  WriteSettings(dir, "p/.nivelo", "/QUIET");  // never read: a file below holds --root
  // --root stands on the second line and before another option, for the checks of its line and its
  // place among the words.
  WriteSettings(dir, "p/vendor/.nivelo", "# their own project\n--root /K:LC\n");
  WriteSettings(dir, "p/vendor/lib/.nivelo", "/V:UC\n");
  WriteSettings(dir, "p/vendor/lib/more/.nivelo", "/K:UC --root");
  ProjectSettingsFinder finder;
  const ProjectSettings& lib = finder.ForDirectory(dir / "p/vendor/lib/deep");
  EXPECT_EQ(InForce(lib), "/KEYWORDS:LC /VARIABLE:UC");
  EXPECT_EQ(LayerPaths(lib),
            (std::vector<std::string>{dir / "p/vendor/.nivelo", dir / "p/vendor/lib/.nivelo"}));
  EXPECT_TRUE(lib.layers.front()->root);
  EXPECT_EQ(lib.layers.front()->words.front().text, "--root");
  EXPECT_EQ(lib.layers.front()->words.front().line, 2u);
  // Here --root is the last word of its file and works all the same: the /V:UC of the directory
  // above is missing from the result.
  EXPECT_EQ(InForce(finder.ForDirectory(dir / "p/vendor/lib/more")), "/KEYWORDS:UC");
  // The file above is bad, and so stops a search that reaches it.
  EXPECT_THROW(finder.ForDirectory(dir / "p"), ProgramStop);
}

// Such a file does not stop the run. It is reported, left out, and the search goes on upward, so
// the answer is the file in p.
TEST(ProjectSettingsFinder, FilesOthersCouldHaveWrittenArePassedOver) {
  ScratchDir dir;
  WriteSettings(dir, "p/.nivelo", "/K:UC");
  // The two modes differ in the bit they test: 0664 lets the group write, 0646 lets all others
  // write but not the group.
  WriteSettings(dir, "p/group/.nivelo", "/K:LC", 0664);
  WriteSettings(dir, "p/all/.nivelo", "/K:LC", 0646);
  MemorySink warnings;
  ProjectSettingsFinder finder(&warnings);
  EXPECT_EQ(finder.ForDirectory(dir / "p/group/deep").path, dir / "p/.nivelo");
  EXPECT_EQ(finder.ForDirectory(dir / "p/all").path, dir / "p/.nivelo");
  EXPECT_EQ(InForce(finder.ForDirectory(dir / "p/all")), "/KEYWORDS:UC");
  // Each one is reported once, however many directories below it ask.
  EXPECT_EQ(finder.ForDirectory(dir / "p/group").path, dir / "p/.nivelo");
  // The warnings come in the order in which the files were first met, so the order of the
  // questions above matters.
  EXPECT_EQ(warnings.bytes, "nivelo: " + (dir / "p/group/.nivelo") +
                                ": ignored, writable by others\n"
                                "nivelo: " +
                                (dir / "p/all/.nivelo") + ": ignored, writable by others\n");
}

// The text of `secret` is no option and would stop the run if it were parsed. That the lookups in
// p/a and p/d return at all therefore shows that it was not.
TEST(ProjectSettingsFinder, LinksAndWhatIsNoFileArePassedOverUnread) {
  ScratchDir dir;
  WriteSettings(dir, "p/.nivelo", "/K:UC");
  WriteSettings(dir, "p/secret", "CI_TOKEN=s3cr3t\n");
  WriteSettings(dir, "p/good", "/K:LC\n");
  ASSERT_EQ(mkdir((dir / "p/a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "p/b").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "p/c").c_str(), 0755), 0);
  // The target of a symbolic link is taken from the directory of the link, so "../secret" here
  // means p/secret.
  ASSERT_EQ(symlink("../secret", (dir / "p/a/.nivelo").c_str()), 0);
  ASSERT_EQ(symlink("../good", (dir / "p/b/.nivelo").c_str()), 0);  // not even a good one
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here; a finder
  // that simply opened the file would hang the test.
  ASSERT_EQ(mkfifo((dir / "p/c/.nivelo").c_str(), 0600), 0);        // never waited on
  ASSERT_EQ(mkdir((dir / "p/d").c_str(), 0755), 0);
  // A hard link looks like a plain file with the right owner and mode, and following no symbolic
  // links does not catch it; it shows in the link count, which is now 2.
  ASSERT_EQ(link((dir / "p/secret").c_str(), (dir / "p/d/.nivelo").c_str()), 0);
  MemorySink warnings;
  ProjectSettingsFinder finder(&warnings);
  EXPECT_EQ(finder.ForDirectory(dir / "p/a").path, dir / "p/.nivelo");
  EXPECT_EQ(finder.ForDirectory(dir / "p/b").path, dir / "p/.nivelo");
  EXPECT_EQ(finder.ForDirectory(dir / "p/c").path, dir / "p/.nivelo");
  EXPECT_EQ(finder.ForDirectory(dir / "p/d").path, dir / "p/.nivelo");
  // The warnings give the path and the reason but nothing from the contents, so a linked secret
  // does not reach the output this way.
  EXPECT_EQ(warnings.bytes,
            "nivelo: " + (dir / "p/a/.nivelo") + ": ignored, a symbolic link\n" +
                "nivelo: " + (dir / "p/b/.nivelo") + ": ignored, a symbolic link\n" +
                "nivelo: " + (dir / "p/c/.nivelo") + ": ignored, not a regular file\n" +
                "nivelo: " + (dir / "p/d/.nivelo") + ": ignored, a hard link\n");
}

TEST(ProjectSettingsFinder, AnotherUsersFileIsPassedOver) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ScratchDir dir;
  WriteSettings(dir, "p/.nivelo", "/K:UC");
  WriteSettings(dir, "p/theirs/.nivelo", "/K:LC /V:LC");
  // A group of -1 leaves the group as it is. The mode stays 0644, so the owner is the only thing
  // wrong with the file. The user id has to differ from that of the user who runs the test.
  ASSERT_EQ(chown((dir / "p/theirs/.nivelo").c_str(), 65534, static_cast<gid_t>(-1)), 0);
  MemorySink warnings;
  ProjectSettingsFinder finder(&warnings);
  EXPECT_EQ(finder.ForDirectory(dir / "p/theirs").path, dir / "p/.nivelo");
  EXPECT_EQ(warnings.bytes,
            "nivelo: " + (dir / "p/theirs/.nivelo") + ": ignored, owned by someone else\n");
}

// A file that is too large stops the run, unlike a link or a foreign file, which is only passed
// over with a warning.
TEST(ProjectSettingsFinder, AFileOverTheLimitStopsTheRunUnread) {
  ScratchDir dir;
  WriteSettings(dir, "p/.nivelo", "/K:UC");
  // A comment, so that only its size is wrong with it.
  WriteSettings(dir, "p/big/.nivelo", "#" + std::string(kProjectSettingsLimit, ' '));
  // The "#" counts as one byte: with limit - 1 blanks the file is exactly at the limit and is
  // read, while the one above is a single byte over it.
  WriteSettings(dir, "p/fits/.nivelo", "#" + std::string(kProjectSettingsLimit - 1, ' '));
  MemorySink warnings;
  ProjectSettingsFinder finder(&warnings);
  EXPECT_EQ(finder.ForDirectory(dir / "p/fits").path, dir / "p/fits/.nivelo");
  // EXPECT_THROW would not give access to the text and the exit code, so the stop is caught by
  // hand; ADD_FAILURE covers the case that nothing is thrown.
  try {
    finder.ForDirectory(dir / "p/big");
    ADD_FAILURE() << "read a settings file over the limit";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.text, "nivelo: " + (dir / "p/big/.nivelo") + ": refused, larger than 64 KB\n");
    EXPECT_EQ(stop.exitCode, 1);
  }
  // Nor is a sparse file of 2 GB read, which would take seconds and gigabytes.
  WriteSettings(dir, "p/huge/.nivelo", "");
  // truncate lengthens the empty file without writing data. The 2 is an off_t because 2 << 30 is
  // 2147483648, one more than a 32-bit int can hold.
  ASSERT_EQ(truncate((dir / "p/huge/.nivelo").c_str(), off_t{2} << 30), 0);
  EXPECT_THROW(finder.ForDirectory(dir / "p/huge"), ProgramStop);
  // The sink stays empty because a refusal travels in the stop itself and is not also given as a
  // warning.
  EXPECT_EQ(warnings.bytes, "");
}

// The search does not end at the scratch directory but climbs on into directories the test has no
// control over. A settings file there would be found rightly, so the test is skipped in that case.
TEST(ProjectSettingsFinder, NoFileUpToTheRoot) {
  ScratchDir dir;
  dir.Write("x/y/z.pas", "");
  // The loop ends at "/" and leaves the root to the check after it, where adding "/.nivelo" to "/"
  // would have made a double slash.
  for (std::string up = dir.Path(); up != "/"; up = ParentDirectory(up)) {
    if (IsRegularFile(up + "/.nivelo")) GTEST_SKIP() << "a settings file above: " << up;
  }
  if (IsRegularFile("/.nivelo")) GTEST_SKIP() << "a settings file at the root";
  ProjectSettingsFinder finder;
  // Finding nothing is no fault: the path is empty and no layer is in force, so only the defaults
  // and the command line are left.
  EXPECT_EQ(finder.ForDirectory(dir / "x/y").path, "");
  EXPECT_EQ(InForce(finder.ForDirectory(dir / "x/y")), "");
}

// Doubled and trailing slashes vanish, and ".." at the root stays there: "/a/../../b" drops "a",
// has nothing left to drop for the second "..", and gives "/b".
TEST(AbsolutePath, DotsAndSlashesWorkedOut) {
  struct Case {
    const char* path;
    const char* absolute;
  };
  const Case cases[] = {
      {"/", "/"},   {"/a/b", "/a/b"},     {"/a//b/", "/a/b"}, {"/a/./b/../c", "/a/c"},
      {"/..", "/"}, {"/a/../../b", "/b"}, {"//a", "/a"},
  };
  for (const Case& c : cases) EXPECT_EQ(AbsolutePath(c.path), c.absolute) << c.path;
  // The parent of "/" is "/" itself, so a loop that climbs with ParentDirectory must test for the
  // root to come to an end, as the one in NoFileUpToTheRoot does.
  EXPECT_EQ(ParentDirectory("/a/b"), "/a");
  EXPECT_EQ(ParentDirectory("/a"), "/");
  EXPECT_EQ(ParentDirectory("/"), "/");
}

}  // namespace
}  // namespace nivelo
