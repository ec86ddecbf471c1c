// Names on their way to the file system, with the real binary: the file the
// user named is the one read or written, even beside a neighbour whose name
// differs only in letter case; a new file gets the user's spelling, or the
// source's own on disk; bytes above 127 are never changed; and an output
// that exists is always asked about, whatever its permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/reindent.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace nivelo::testing {
namespace {

// The two programs differ in one letter only, x against y, so the text of an output shows which of
// two similarly named inputs was read.
const std::string kFirst = "BEGIN\r\nx;\r\nEND.\r\n";
const std::string kSecond = "BEGIN\r\ny;\r\nEND.\r\n";
const std::string kOld = "old\r\n";

// The expected text comes from the engine called in this process with default settings. The tests
// therefore judge which file was read or written, and not whether the layout itself is right.
std::string Reindented(const std::string& source) {
  return ReindentMemory(source, Settings{}).output;
}

// Each case lays out a small tree, runs the binary in it once and compares the tree afterwards
// with the one expected. A wrong choice between two neighbours shows up as the wrong entry
// changed.
TEST(NameSpelling, TheFileNamedIsTheFileUsed) {
  using Tree = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    // Keys are paths below the scratch directory. A slash separates directories, while a backslash
    // is an ordinary character of a name here, so "a\\b.pas" and "a/b.pas" are two different
    // files.
    Tree before;
    std::vector<std::string> words;
    std::string answer;
    Tree after;
    std::string question;  // the question expected, or "" for none
  };
  const std::string wrote = Reindented(kFirst);
  // The neighbours that differ only in case need a case-sensitive file system; elsewhere the
  // second write would land on the first file. In the first case Out.pas and out.pas both start as
  // kOld and only out.pas may end as `wrote`. The expected questions show the name in capitals
  // even where the file on disk has small letters.
  const Case cases[] = {
      {"an exact output wins over a neighbour in another case",
       {{"in.pas", kFirst}, {"Out.pas", kOld}, {"out.pas", kOld}},
       {"in.pas", "out.pas"},
       "y\n",
       {{"in.pas", kFirst}, {"Out.pas", kOld}, {"out.pas", wrote}},
       "OUT.PAS, already exists, OVERWRITE (Y/N)?"},
      {"an exact input wins over a neighbour in another case",
       {{"a.pas", kFirst}, {"A.PAS", kSecond}},
       {"a.pas"},
       "",
       {{"a.pas", kFirst}, {"A.PAS", kSecond}, {"a.IND", wrote}},
       ""},
      {"... and the other one when that is named",
       {{"a.pas", kFirst}, {"A.PAS", kSecond}},
       {"A.PAS"},
       "",
       {{"a.pas", kFirst}, {"A.PAS", kSecond}, {"A.IND", Reindented(kSecond)}},
       ""},
      {"a new output gets the spelling given",
       {{"in.pas", kFirst}},
       {"in.pas", "New.Ind"},
       "",
       {{"in.pas", kFirst}, {"New.Ind", wrote}},
       ""},
      {"the default output takes the source's name on disk",
       {{"src/Demo.pas", kFirst}},
       {"SRC/DEMO.PAS"},
       "",
       {{"src/Demo.pas", kFirst}, {"src/Demo.IND", wrote}},
       ""},
      {"with the default extension too",
       {{"src/prog.zam", kFirst}},
       {"src/PROG"},
       "",
       {{"src/prog.zam", kFirst}, {"src/prog.IND", wrote}},
       ""},
      {"without an exact match another case is taken",
       {{"prog.zam", kFirst}, {"PROG.ind", kOld}},
       {"PROG"},
       "y\n",
       {{"prog.zam", kFirst}, {"PROG.ind", wrote}},
       "PROG.IND, already exists, OVERWRITE (Y/N)?"},
      {"a name with a backslash that exists as written is that file, not the one the DOS "
       "reading finds; its output goes beside it",
       {{"a\\b.pas", kFirst}, {"a/b.pas", kSecond}},
       {"a\\b.pas"},
       "",
       {{"a\\b.pas", kFirst}, {"a/b.pas", kSecond}, {"a\\b.IND", wrote}},
       ""},
      {"... with the default extension too",
       {{"a\\b.zam", kFirst}, {"a/b.zam", kSecond}},
       {"a\\b"},
       "",
       {{"a\\b.zam", kFirst}, {"a/b.zam", kSecond}, {"a\\b.IND", wrote}},
       ""},
      {"an output named as written is the file replaced",
       {{"in.pas", kFirst}, {"out\\new.ind", kOld}, {"out/new.ind", kOld}},
       {"in.pas", "out\\new.ind"},
       "y\n",
       {{"in.pas", kFirst}, {"out\\new.ind", wrote}, {"out/new.ind", kOld}},
       "already exists, OVERWRITE (Y/N)?"},
      {"without such a file the backslash reads as a separator",
       {{"a/b.pas", kSecond}},
       {"a\\b.pas"},
       "",
       {{"a/b.pas", kSecond}, {"a/b.IND", Reindented(kSecond)}},
       ""},
      {"bytes above 127 are never changed",
       {{"\x81x.pas", kFirst}, {"\x9AX.PAS", kSecond}},
       {"\x81x.pas"},
       "",
       {{"\x81x.pas", kFirst}, {"\x9AX.PAS", kSecond}, {"\x81x.IND", wrote}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    for (const auto& [name, bytes] : c.before) {
      WriteBytes(dir / name, bytes);
    }
    std::vector<std::string> argv = {NIVELO_BINARY};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ChildEnd end = RunChild(argv, StreamsTogether(dir.Path(), c.answer));
    EXPECT_EQ(end.exitCode, 0) << end.out;
    EXPECT_EQ(FileTree(dir.Path()), c.after);
    // Compares two truths, so it fails both when an expected question is missing and when one is
    // asked that the case does not expect, as for "a.pas", whose `question` is empty.
    EXPECT_EQ(end.out.find("OVERWRITE") != std::string::npos, !c.question.empty()) << end.out;
    if (!c.question.empty()) {
      EXPECT_NE(end.out.find(c.question), std::string::npos) << end.out;
    }
  }
}

// The same rule for --in-place and --check, where a word may name a directory as well as a file:
// an entry that exists under the exact name wins, and the backslash counts as a separator only
// when there is none.
TEST(NameSpelling, ABatchWordNamedAsWrittenIsTheFileOrDirectoryUsed) {
  using Tree = std::map<std::string, std::string>;
  const std::string wrote = Reindented(kFirst);
  struct Case {
    const char* name;
    Tree before;
    std::vector<std::string> words;
    int exitCode;
    Tree after;
  };
  // In the --check case the exit code carries the proof, since no file changes: a\b.pas already
  // holds `wrote`, giving 0, whereas picking a/b.pas would check kFirst, and a file that would be
  // re-indented gives 1.
  const Case cases[] = {
      {"a file, in place",
       {{"a\\b.pas", kFirst}, {"a/b.pas", kFirst}},
       {"--in-place", "a\\b.pas"},
       0,
       {{"a\\b.pas", wrote}, {"a/b.pas", kFirst}}},
      {"a file, checked: only the file named counts",
       {{"a\\b.pas", wrote}, {"a/b.pas", kFirst}},
       {"--check", "a\\b.pas"},
       0,
       {{"a\\b.pas", wrote}, {"a/b.pas", kFirst}}},
      {"a directory",
       {{"d\\e/x.pas", kFirst}, {"d/e/x.pas", kFirst}},
       {"--in-place", "d\\e"},
       0,
       {{"d\\e/x.pas", wrote}, {"d/e/x.pas", kFirst}}},
      {"without such a file, the DOS reading",
       {{"a/b.pas", kFirst}},
       {"--in-place", "a\\b.pas"},
       0,
       {{"a/b.pas", wrote}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    for (const auto& [name, bytes] : c.before) WriteBytes(dir / name, bytes);
    std::vector<std::string> argv = {NIVELO_BINARY};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ChildEnd end = RunChild(argv, StreamsTogether(dir.Path()));
    EXPECT_EQ(end.exitCode, c.exitCode) << end.out;
    EXPECT_EQ(FileTree(dir.Path()), c.after);
  }
}

// The words in front of the binary that run it as an ordinary user: as root
// the permission bits would not matter.
std::vector<std::string> AsOrdinaryUser() {
  // An empty prefix leaves the binary as the first word of the command.
  if (geteuid() != 0) return {};
  // Root's supplementary groups are dropped too, as they could still grant access. The "--" ends
  // setpriv's own options, so that what follows is taken as the command.
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

// A file that can be written but not read would look absent to a test that opens it for reading,
// and would then be overwritten without the question.
TEST(NameSpelling, AnOutputThatCannotBeReadStillExists) {
  // Only root needs setpriv; for another user the first condition is false and the shell is not
  // started.
  if (geteuid() == 0 && system("setpriv --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs setpriv to run as an ordinary user";
  // Both answers end with exit code 0, so the content of out.pas is what tells a refusal from an
  // overwrite.
  for (const char* answer : {"n\n", "y\n"}) {
    SCOPED_TRACE(answer);
    ScratchDir dir;
    WriteBytes(dir / "in.pas", kFirst);
    WriteBytes(dir / "out.pas", kOld);
    chmod((dir / "out.pas").c_str(), 0200);  // write-only
    // The child runs as 65534, so it must own out.pas for the owner bits of 0200 to apply to it,
    // in.pas to be sure of reading it, and the directory to be able to create files there.
    if (geteuid() == 0) {
      ASSERT_EQ(chown(dir.Path().c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown((dir / "in.pas").c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown((dir / "out.pas").c_str(), 65534, 65534), 0);
    }
    std::vector<std::string> argv = AsOrdinaryUser();
    argv.insert(argv.end(), {NIVELO_BINARY, "in.pas", "out.pas"});
    ChildEnd end = RunChild(argv, StreamsTogether(dir.Path(), answer));
    EXPECT_EQ(end.exitCode, 0) << end.out;
    EXPECT_NE(end.out.find("OUT.PAS, already exists, OVERWRITE (Y/N)?"), std::string::npos)
        << end.out;
    // Read permission has to come back before ReadBytes, because without root this process could
    // not open the file either.
    chmod((dir / "out.pas").c_str(), 0600);
    EXPECT_EQ(ReadBytes(dir / "out.pas"), answer[0] == 'y' ? Reindented(kFirst) : kOld);
  }
}

}  // namespace
}  // namespace nivelo::testing
