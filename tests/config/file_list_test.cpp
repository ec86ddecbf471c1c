// The command line of --check and --in-place: which words are files, the
// options among them, the directory walk and the files named twice.
#include "config/file_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/program_stop.h"
#include "config/style_flag.h"
#include "platform/dos_names.h"
#include "support/memory_file_system.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::MemoryFileSystem;
using testing::ScratchDir;

// A small tree twice: in memory, whose working directory it is, for the
// words; and in a scratch directory, for the walks over the host's
// directories, whose words are made absolute there.
class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"prog.zam", "unit.pas", "noext", "src/b.pas", "src/A.PAS",
                             "src/sub/c.pp", "src/sub/skip.txt", "src/z.Inc", "src/y.dpr",
                             "src/x.lpr", "src/w.zam", "src/v.pas.orig"}) {
      files.AddFile(name);
      dir_.Write(name, "x");
    }
  }

  // The stop text of parsing `words` in `fileSystem` (the tree in memory
  // unless given), or "" (then the plan is in `plan`).
  std::string Parse(const std::vector<std::string>& words, std::string_view flag = "--check",
                    const FileSystem* fileSystem = nullptr) {
    try {
      plan = ParseFileList(words, flag, fileSystem != nullptr ? *fileSystem : files);
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.exitCode, 1);
      return stop.text;
    }
    return {};
  }

  // The absolute path of `name` in the working directory of the tree in
  // memory.
  std::string InWorkingDirectory(const std::string& name) const {
    return files.WorkingDirectory() + "/" + name;
  }

  // `words` with each relative one but "-" made a path in the scratch
  // directory.
  std::vector<std::string> InScratch(const std::vector<std::string>& words) const {
    std::vector<std::string> paths;
    for (const std::string& word : words) {
      paths.push_back(word == "-" || word.front() == '/' ? word : dir_ / word);
    }
    return paths;
  }

  // The display names of what `words`, relative to the scratch directory,
  // find there, each told from the scratch directory.
  std::vector<std::string> Found(const std::vector<std::string>& words) {
    const std::string prefix = dir_.Path() + "/";
    std::vector<std::string> names;
    for (const SourceFile& file : FindSourceFiles(InScratch(words))) {
      const std::string& name = file.displayName;
      names.push_back(name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size())
                                                                  : name);
    }
    return names;
  }

  FileListPlan plan;       ///< The plan of the last Parse().
  MemoryFileSystem files;  ///< The tree in memory.
  ScratchDir dir_;         ///< The tree on the host.
};

TEST_F(FileListTest, FileWordsAndOptionWords) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> files;
    bool upper;  // keywords upper-cased
  };
  const Case cases[] = {
      {{"prog", "unit.pas", "/K:U"}, {"prog", "unit.pas"}, true},
      {{"prog/K:U", "unit.pas/K:OWN"}, {"prog", "unit.pas"}, false},
      // Existing paths are taken whole, also absolute ones and directories.
      {{"src/b.pas", "src", "src/sub/", InWorkingDirectory("src/b.pas")},
       {"src/b.pas", "src", "src/sub/", InWorkingDirectory("src/b.pas")},
       false},
      // A missing file in an existing directory is a file word ...
      {{"src/missing.pas", "/KEYWORDS:UC"}, {"src/missing.pas"}, true},
      // ... a missing name elsewhere is read as usual.
      {{"missing", "nodir/K:U"}, {"missing", "nodir"}, true},
      // ... unless its "/" part reads as no options: then its open reports
      // the missing directory in its place.
      {{"nodir/x.pas", InWorkingDirectory("nodir/y.pas")},
       {"nodir/x.pas", InWorkingDirectory("nodir/y.pas")},
       false},
      {{"SRC\\B.PAS", "", "noext"}, {"SRC\\B.PAS", "noext"}, false},
      // Standard input, once, in its place among the others.
      {{"prog", "-", "/K:U", "unit.pas"}, {"prog", "-", "unit.pas"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    ASSERT_EQ(Parse(c.words), "");
    EXPECT_EQ(plan.fileWords, c.files);
    EXPECT_EQ(plan.options.keywords == CaseMode::Uc, c.upper);
  }
}

TEST_F(FileListTest, WordErrors) {
  EXPECT_EQ(Parse({"prog", "/Q"}), "Parameters:  Option not found:  /Q\n");
  EXPECT_EQ(Parse({"prog", "/INDENT:X"}), "\n*** NIVELO ERROR *** Option not valid \n");
  EXPECT_EQ(Parse({"/N"}), "nivelo: --check needs a file or directory\n");
  EXPECT_EQ(Parse({}), "nivelo: --check needs a file or directory\n");
  // Standard input is read, never rewritten, and there is only one.
  EXPECT_EQ(Parse({"prog", "-"}, "--in-place"),
            "nivelo: standard input (-) cannot be used with --in-place\n");
  EXPECT_EQ(Parse({"-", "prog", "-"}), "nivelo: standard input (-) can be named only once\n");
  EXPECT_EQ(Parse({"-", "-"}, "--diff"), "nivelo: standard input (-) can be named only once\n");
  // The options that add text to every line, in any spelling; switched off
  // they are harmless.
  for (const char* option : {"/NUMBERS", "/n:on", "/MARK", "/LIST", "/L:ON", "/XRAY", "/x"}) {
    EXPECT_EQ(Parse({"prog", option}),
              "nivelo: /NUMBERS, /MARK, /LIST and /XRAY cannot be used with --check\n")
        << option;
  }
  for (const char* option : {"/NUMBERS:OFF", "/L:OFF", "/X:OFF", "/I:OWN", "/K:UC"}) {
    EXPECT_EQ(Parse({"prog", option}), "") << option;
  }
  EXPECT_EQ(Parse({"prog", "-K:U"}),
            "Parameters: -K:U names no file, and options start with \"/\": /K:U\n");
  EXPECT_EQ(Parse({"-n/K:U"}), "Parameters: -n names no file, and options start with \"/\": /n\n");
}

TEST_F(FileListTest, TheWordsOptionsGoOverTheSettingsFilesAndTheFlagsOverBoth) {
  ASSERT_EQ(Parse({"prog", "/V:LC", "/I:OFF"}), "");
  ProjectSettings project;
  project.path = "/p/.nivelo";
  project.layers.push_back(std::make_shared<const ProjectSettings>(
      ParseProjectSettings("/p/.nivelo", "/K:UC /V:UC /P:ZAM286 --style=step=4")));
  SettingsLayer flags;
  flags.dialect = Dialect::ObjFpc;
  ASSERT_FALSE(ReadStyleText("ctlblock=align", flags.style));
  Settings settings = SettingsWithProject(plan, project, flags, "--check");
  EXPECT_EQ(settings.keywordCase, CaseMode::Uc);     // the settings file's
  EXPECT_EQ(settings.identifierCase, CaseMode::Lc);  // the words', over the file's
  EXPECT_EQ(settings.indent, IndentMode::Off);
  EXPECT_EQ(settings.dialect, Dialect::ObjFpc);  // the flags', over the file's
  ASSERT_TRUE(settings.style.has_value());
  EXPECT_EQ(settings.style->step, 4);
  EXPECT_EQ(settings.style->ctlblock, CtlBlock::Align);
  // No settings file: the words and the flags alone.
  settings = SettingsWithProject(plan, ProjectSettings{}, SettingsLayer{}, "--check");
  EXPECT_EQ(settings.keywordCase, CaseMode::Own);
  EXPECT_EQ(settings.identifierCase, CaseMode::Lc);
  EXPECT_EQ(settings.dialect, Dialect::Turbo);
  EXPECT_FALSE(settings.style.has_value());
}

TEST(IsSourceFileName, ThePascalExtensionsInAnyCase) {
  for (const char* name : {"a.pas", "a.PAS", "a.Pp", "a.inc", "A.DPR", "x.y.lpr", "p.zam", ".pas"}) {
    EXPECT_TRUE(IsSourceFileName(name)) << name;
  }
  for (const char* name : {"a.pas.bak", "a.p", "a.ppu", "pas", "a_pas", "a.txt", "a.incl"}) {
    EXPECT_FALSE(IsSourceFileName(name)) << name;
  }
}

TEST_F(FileListTest, DirectoriesGiveTheirSourcesDepthFirstInNameOrder) {
  const std::vector<std::string> tree = {"src/A.PAS",    "src/b.pas", "src/sub/c.pp",
                                         "src/w.zam",    "src/x.lpr", "src/y.dpr",
                                         "src/z.Inc"};
  EXPECT_EQ(Found({"src"}), tree);
  EXPECT_EQ(Found({"src/"}), tree);
  EXPECT_EQ(Found({"SRC"}), tree) << "found as a DOS name would be";
  // Files named directly keep the word order; the default extension helps.
  EXPECT_EQ(Found({"unit.pas", "prog", "src/sub"}),
            (std::vector<std::string>{"unit.pas", "prog.zam", "src/sub/c.pp"}));
  // A file named directly counts whatever its extension.
  EXPECT_EQ(Found({"src/sub/skip.txt"}), (std::vector<std::string>{"src/sub/skip.txt"}));
}

TEST_F(FileListTest, LinksInsideADirectoryAreNotFollowed) {
  ASSERT_EQ(symlink("sub", (dir_ / "src/link").c_str()), 0);
  ASSERT_EQ(symlink("b.pas", (dir_ / "src/link.pas").c_str()), 0);
  ASSERT_EQ(symlink(".", (dir_ / "src/sub/loop").c_str()), 0);
  EXPECT_EQ(Found({"src/sub"}), (std::vector<std::string>{"src/sub/c.pp"}));
  // Named directly, a link counts.
  EXPECT_EQ(Found({"src/link", "src/link.pas"}),
            (std::vector<std::string>{"src/link/c.pp", "src/link.pas"}));
}

TEST_F(FileListTest, AFileNamedTwiceIsKeptWhereItFirstAppears) {
  EXPECT_EQ(Found({"src/sub/c.pp", "src", "./src/b.pas", "SRC/B.PAS", "src/../src/b.pas"}),
            (std::vector<std::string>{"src/sub/c.pp", "src/A.PAS", "src/b.pas", "src/w.zam",
                                      "src/x.lpr", "src/y.dpr", "src/z.Inc"}));
  // Missing files are never merged: each reports its own failure.
  std::vector<SourceFile> missing = FindSourceFiles(InScratch({"gone.pas", "gone.pas"}));
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].displayName, dir_ / "gone.pas");
}

// The size each file had when it was found, which a batch judges its work
// by; nothing known of standard input or of a file that is not there.
TEST_F(FileListTest, EachFileComesWithTheSizeItWasFoundWith) {
  dir_.Write("src/sub/c.pp", std::string(70000, 'x'));
  std::vector<SourceFile> found =
      FindSourceFiles(InScratch({"src/sub", "unit.pas", "-", "gone.pas"}));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].size, 70000u) << "a file of a walk";
  EXPECT_EQ(found[1].size, 1u) << "a file word";
  EXPECT_EQ(found[2].size, SourceFile::kUnknownSize) << "standard input";
  EXPECT_EQ(found[3].size, SourceFile::kUnknownSize) << "a missing file";
}

// "-" is standard input in its place, even beside a file named "-".
TEST_F(FileListTest, ADashIsStandardInputInItsPlace) {
  dir_.Write("-", "x");
  std::vector<SourceFile> found = FindSourceFiles(InScratch({"unit.pas", "-", "./-"}));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_FALSE(found[0].standardInput);
  EXPECT_TRUE(found[1].standardInput);
  EXPECT_EQ(found[1].displayName, "-");
  EXPECT_FALSE(found[2].standardInput);
  EXPECT_EQ(found[2].displayName, dir_ / "./-");
}

// The walk does not list the files it has passed, so it must tell a file
// met again from what it keeps: the directories it went through, and the
// files named by a word or having more names than one.
TEST_F(FileListTest, FilesMetAgainThroughOtherWordsOrNamesAreKeptOnce) {
  ASSERT_EQ(link((dir_ / "unit.pas").c_str(), (dir_ / "src/sub/hard.pas").c_str()), 0);
  ASSERT_EQ(link((dir_ / "src/y.dpr").c_str(), (dir_ / "src/sub/twin.pas").c_str()), 0);
  ASSERT_EQ(symlink("src", (dir_ / "alias").c_str()), 0);
  const std::vector<std::string> sub = {"src/sub/c.pp", "src/sub/hard.pas", "src/sub/twin.pas"};
  // The walk of src with the twin of y.dpr met first, in src/sub.
  const std::vector<std::string> src = {"src/A.PAS", "src/b.pas", "src/sub/c.pp",
                                        "src/sub/hard.pas", "src/sub/twin.pas", "src/w.zam",
                                        "src/x.lpr", "src/z.Inc"};
  using Names = std::vector<std::string>;
  auto join = [](Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    Names words;
    Names files;
  };
  const Case cases[] = {
      {{"src", "src"}, src},
      {{"src", "alias"}, src},
      {{"src", "src/sub"}, src},
      // A directory walked before: its part of the later walk is passed over.
      {{"src/sub", "src"}, join(sub, {"src/A.PAS", "src/b.pas", "src/w.zam", "src/x.lpr",
                                      "src/z.Inc"})},
      // A file word for a file the walk took, also under another name.
      {{"src", "src/sub/c.pp", "./src/b.pas", "unit.pas", "src/y.dpr"}, src},
      // A file word the walk could not take: not a source name.
      {{"src", "src/sub/skip.txt"}, join(src, {"src/sub/skip.txt"})},
      // Named first, a file is passed over by the walk, under any name.
      {{"unit.pas", "src/sub"}, {"unit.pas", "src/sub/c.pp", "src/sub/twin.pas"}},
      {{"src/y.dpr", "src/sub/c.pp", "src"},
       {"src/y.dpr", "src/sub/c.pp", "src/A.PAS", "src/b.pas", "src/sub/hard.pas", "src/w.zam",
        "src/x.lpr", "src/z.Inc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(Found(c.words), c.files);
  }
}

// Many words in another letter case than their files: each directory is
// listed once for all of them, not once for each word.
TEST_F(FileListTest, ManyWordsInAnotherCaseListTheirDirectoryOnce) {
  const int count = 3000;
  std::vector<std::string> words;
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i) {
    std::string name = "f" + std::to_string(i) + ".pas";
    dir_.Write("many/" + name, "x");
    expected.push_back("many/" + name);
    words.push_back(dir_ / ("MANY/F" + std::to_string(i) + ".PAS"));
  }
  std::uint64_t before = DirectoryListingsRead();
  ASSERT_EQ(Parse(words, "--check", &HostFileSystem()), "");
  EXPECT_EQ(Found(plan.fileWords), expected);
  EXPECT_LE(DirectoryListingsRead() - before, 4u);
}

TEST_F(FileListTest, AnUnreadableDirectoryIsReportedInItsPlace) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  dir_.Write("locked/a.pas", "x");
  ASSERT_EQ(chmod((dir_ / "locked").c_str(), 0), 0);
  std::vector<SourceFile> found = FindSourceFiles(InScratch({"prog", "locked", "unit.pas"}));
  chmod((dir_ / "locked").c_str(), 0755);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[1].displayName, dir_ / "locked");
  EXPECT_EQ(found[1].dosError, DosError::AccessDenied);
  EXPECT_EQ(found[2].displayName, dir_ / "unit.pas");
}

}  // namespace
}  // namespace nivelo
