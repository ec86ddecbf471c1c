// Exclusions: the globs, a pattern's anchoring and directories-only form,
// and what a walk over a small tree leaves out, by the patterns of its
// settings files and of the command line, with and without --force-exclude.
#include "config/exclusions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/file_list.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using testing::ScratchDir;

TEST(GlobMatches, StarsQuestionMarksAndWholeDirectories) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"a.pas", "a.pas", true},
      {"a.pas", "b.pas", false},
      {"a.pas", "x/a.pas", false},  // a glob is matched whole
      {"*.pas", "unit.pas", true},
      {"*.pas", ".pas", true},
      {"*.pas", "src/unit.pas", false},  // "*" stays within one name
      {"*_gen.pas", "table_gen.pas", true},
      {"*_gen.pas", "table_gen.pas.orig", false},
      {"?.pas", "a.pas", true},
      {"?.pas", "ab.pas", false},
      {"src?a.pas", "src/a.pas", false},  // "?" is never a "/"
      {"src/*", "src/a.pas", true},
      {"src/*", "src/x/a.pas", false},
      {"**/gen", "gen", true},  // none or more directories
      {"**/gen", "a/b/gen", true},
      {"**/gen", "a/gen/b", false},
      {"lib/**", "lib/a.pas", true},  // everything below
      {"lib/**", "lib/x/y/a.pas", true},
      {"lib/**", "lib", false},
      {"lib/**", "library/a.pas", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"**/*_gen.pas", "deep/down/t_gen.pas", true},
      {"**", "any/thing/at/all", true},
      {"a**b", "axxb", true},  // not a whole name: a "*"
      {"a**b", "ax/xb", false},
      {"**x", "ax", true},
      {"**x", "a/x", false},
      {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlobMatches(c.pattern, c.path), c.matches) << c.pattern << " on " << c.path;
  }
}

TEST(ExcludePattern, NamesAnywherePathsAnchoredDirectoriesOnly) {
  struct Case {
    const char* pattern;
    const char* entry;  // below /p
    bool isDirectory;
    bool matches;
  };
  const Case cases[] = {
      {"*_gen.pas", "/p/t_gen.pas", false, true},  // a name at any depth
      {"*_gen.pas", "/p/a/b/t_gen.pas", false, true},
      {"gen.pas", "/p/a/gen.pas", false, true},
      {"src/gen.pas", "/p/src/gen.pas", false, true},  // a path is anchored
      {"src/gen.pas", "/p/a/src/gen.pas", false, false},
      {"/gen.pas", "/p/gen.pas", false, true},  // so is a leading "/"
      {"/gen.pas", "/p/a/gen.pas", false, false},
      {"./gen.pas", "/p/gen.pas", false, true},  // and "./"
      {"./gen.pas", "/p/a/gen.pas", false, false},
      {"vendor/", "/p/vendor", true, true},  // directories only
      {"vendor/", "/p/x/vendor", true, true},
      {"vendor/", "/p/vendor", false, false},
      {"vendor", "/p/vendor", false, true},
      {"src/gen/", "/p/src/gen", true, true},
      {"src/gen/", "/p/src/gen", false, false},
      {"*.pas", "/p", true, false},  // never the directory itself
      // The command line's patterns may meet entries beside their directory
      // (a walk of "../q"): a name matches there too, a path reaches up.
      {"*.pas", "/q/a.pas", false, true},
      {"q/a.pas", "/q/a.pas", false, false},
      {"../q/a.pas", "/q/a.pas", false, true},
  };
  for (const Case& c : cases) {
    ExcludePattern pattern(c.pattern, "/p");
    EXPECT_EQ(pattern.Matches(c.entry, c.isDirectory), c.matches)
        << c.pattern << " on " << c.entry << (c.isDirectory ? " (directory)" : "");
  }
}

TEST(ExcludePatternProblem, EmptyOrAboveItsDirectory) {
  const char* kEmpty = "--exclude needs a PATTERN, as in --exclude=gen/ or --exclude=*_gen.pas";
  EXPECT_EQ(ExcludePatternProblem("", false), kEmpty);
  EXPECT_EQ(ExcludePatternProblem("/", true), kEmpty);
  EXPECT_EQ(ExcludePatternProblem("./", true), kEmpty);
  EXPECT_EQ(ExcludePatternProblem("../x", true),
            "--exclude=../x reaches above the settings file's directory");
  EXPECT_EQ(ExcludePatternProblem("a/../../x/", true),
            "--exclude=a/../../x/ reaches above the settings file's directory");
  EXPECT_EQ(ExcludePatternProblem("../x", false), "");
  EXPECT_EQ(ExcludePatternProblem("..x/y..", true), "");
  EXPECT_EQ(ExcludePatternProblem("gen/", true), "");
}

// A tree with settings files that exclude, walked from its top, or from the
// working directory that a test names.
class ExclusionWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"a.pas", "t_gen.pas", "src/b.pas", "src/gen/g.pas", "src/deep/c.pas",
          "src/deep/u_gen.pas", "vendor/v.pas", "vendor/lib/w.pas", "other/gen/o.pas"}) {
      dir_.Write(name, "x");
    }
    Settings(".nivelo", "--exclude=vendor/ --exclude=*_gen.pas\n");
    Settings("src/.nivelo", "# generated here\n--exclude=gen/\n");
    workingDirectory_ = dir_.Path();
  }

  void Settings(const std::string& name, const std::string& text) {
    dir_.Write(name, text);
    chmod((dir_ / name).c_str(), 0644);
  }
  // The display names of the files that `words` give, the words and names
  // relative to the working directory (given to the walk as absolute paths).
  std::vector<std::string> Found(const std::vector<std::string>& words,
                                 const std::vector<std::string>& patterns = {},
                                 bool forceExclude = false, bool noConfig = false) {
    ProjectSettingsFinder finder;
    ExclusionFilter filter(noConfig ? nullptr : &finder, patterns, forceExclude, workingDirectory_);
    const std::string prefix = workingDirectory_ + "/";
    std::vector<std::string> paths;
    for (const std::string& word : words) paths.push_back(prefix + word);
    std::vector<std::string> names;
    for (const SourceFile& file : FindSourceFiles(paths, &filter)) {
      const std::string& name = file.displayName;
      names.push_back(name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size())
                                                                  : name);
    }
    return names;
  }

  ScratchDir dir_;
  std::string workingDirectory_;  ///< Absolute; the scratch directory unless a test moves it.
};

using Names = std::vector<std::string>;

TEST_F(ExclusionWalkTest, AWalkPassesOverWhatTheSettingsFilesExclude) {
  EXPECT_EQ(Found({"."}),
            (Names{"./a.pas", "./other/gen/o.pas", "./src/b.pas", "./src/deep/c.pas"}));
  EXPECT_EQ(Found({"src"}), (Names{"src/b.pas", "src/deep/c.pas"}));
  // src/.nivelo's "gen/" is anchored nowhere but below src.
  EXPECT_EQ(Found({"other"}), (Names{"other/gen/o.pas"}));
  EXPECT_EQ(Found({"."}, {}, false, true),
            (Names{"./a.pas", "./other/gen/o.pas", "./src/b.pas", "./src/deep/c.pas",
                   "./src/deep/u_gen.pas", "./src/gen/g.pas", "./t_gen.pas", "./vendor/lib/w.pas",
                   "./vendor/v.pas"}));
}

TEST_F(ExclusionWalkTest, TheCommandLinesPatternsAreRelativeToTheWorkingDirectory) {
  EXPECT_EQ(Found({"."}, {"src/deep/", "a.pas"}), (Names{"./other/gen/o.pas", "./src/b.pas"}));
  EXPECT_EQ(Found({"src"}, {"**/gen/*"}, false, true),
            (Names{"src/b.pas", "src/deep/c.pas", "src/deep/u_gen.pas"}));
  workingDirectory_ = dir_ / "src";
  EXPECT_EQ(Found({"../other"}, {"../other/gen/"}), (Names{}));
  EXPECT_EQ(Found({"."}, {"deep"}), (Names{"./b.pas"}));
}

TEST_F(ExclusionWalkTest, NamedFilesAreTakenUnlessForced) {
  const Names named = {"t_gen.pas", "vendor/v.pas", "src/gen/g.pas", "src/b.pas"};
  EXPECT_EQ(Found(named), named);
  EXPECT_EQ(Found(named, {}, true), (Names{"src/b.pas"}));
  // A named directory is walked, and what is below it still filtered.
  EXPECT_EQ(Found({"vendor", "src/gen"}),
            (Names{"vendor/lib/w.pas", "vendor/v.pas", "src/gen/g.pas"}));
  EXPECT_EQ(Found({"vendor", "src/gen", "src/deep"}, {}, true), (Names{"src/deep/c.pas"}));
  // Forced: a file below an excluded directory is left out with it.
  EXPECT_EQ(Found({"vendor/lib/w.pas"}, {}, true), (Names{}));
  EXPECT_EQ(Found({"src/deep/c.pas"}, {"src/"}, true), (Names{}));
  EXPECT_EQ(Found({"src/deep/c.pas"}, {"src/"}, false), (Names{"src/deep/c.pas"}));
}

}  // namespace
}  // namespace nivelo
