// What --diff prints applies with the tools that read diffs: patch -p0 and
// git apply -p0 turn a tree into what --in-place makes of it, also for
// names with blanks, names under "./" and a name built to pass for the
// lines of another file's diff, which must stay a name. Each tool is run
// where it is installed. And a diff is made as the text comes: a file far
// larger than the memory a run may take gets its diff all the same.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/unified_diff.h"
#include "engine/reindent.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using namespace nivelo::testing;

// A source that every line of changes, and one that a few lines of do.
constexpr char kFlat[] = "program x;\nbegin\nx := 1;\nend.\n";
constexpr char kMostlyIndented[] =
    "program y;\nbegin\n  a := 1;\n  b := 2;\n  c := 3;\nd := 4;\n  e := 5;\n"
    "  f := 6;\n  g := 7;\n  h := 8;\n  i := 9;\n  j := 10;\nk := 11;\nend.\n";

// A name that, written as it is, would read as the end of one file's diff
// and the start of another's, for a file that is no source at all.
const std::string kForgedName =
    "x.pas\n+++ Makefile\n@@ -1 +1 @@\n-all:\n+all: $(shell touch PWNED)\n.pas";

// The tree: sources under awkward names, and a Makefile that must stay.
void WriteTree(const ScratchDir& scratch, const std::string& root) {
  scratch.Write(root + "/a b.pas", kFlat);
  scratch.Write(root + "/sub dir/c\td.pas", kMostlyIndented);
  scratch.Write(root + "/plain.pas", kMostlyIndented);
  scratch.Write(root + "/" + kForgedName, kFlat);
  scratch.Write(root + "/Makefile", "all:\n");
}

ChildEnd RunIn(const fs::path& dir, const std::vector<std::string>& argv,
               const std::string& input = "") {
  ChildOptions options;
  options.workDir = dir;
  options.input = input;
  options.separateErrors = true;
  return RunChild(argv, options);
}

bool Installed(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(DiffApplies, WithPatchAndGitApplyOverAwkwardNames) {
  ScratchDir scratch;
  WriteTree(scratch, "expected");
  ChildEnd inPlace = RunIn(scratch / "expected", {NIVELO_BINARY, "--in-place", "."});
  ASSERT_EQ(inPlace.exitCode, 0) << inPlace.err;
  WriteTree(scratch, "work");
  ChildEnd diff = RunIn(scratch / "work", {NIVELO_BINARY, "--diff", "."});
  ASSERT_EQ(diff.exitCode, 1) << diff.err;

  // Four files, each named by exactly one pair of lines, none under "./".
  std::size_t headers = 0;
  for (std::size_t at = 0; at < diff.out.size(); at = diff.out.find('\n', at) + 1) {
    std::string_view line = std::string_view(diff.out).substr(at, diff.out.find('\n', at) - at);
    if (line.rfind("--- ", 0) == 0 || line.rfind("+++ ", 0) == 0) {
      ++headers;
      EXPECT_NE(line.substr(4, 2), "./") << line;
      EXPECT_NE(line.substr(4, 8), "Makefile") << line;
    }
  }
  EXPECT_EQ(headers, 8u) << diff.out;
  EXPECT_NE(diff.out.find("--- a b.pas\t"), std::string::npos) << diff.out;

  struct Tool {
    const char* name;
    std::vector<std::string> argv;
  };
  const Tool tools[] = {{"patch", {"patch", "-p0", "-s", "--batch"}},
                        {"git", {"git", "apply", "-p0"}}};
  int ran = 0;
  for (const Tool& tool : tools) {
    if (!Installed(tool.name)) continue;
    SCOPED_TRACE(tool.name);
    ++ran;
    const std::string copy = std::string("applied-") + tool.name;
    WriteTree(scratch, copy);
    ChildEnd applied = RunIn(scratch / copy, tool.argv, diff.out);
    EXPECT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    EXPECT_EQ(FileTree(scratch / copy), FileTree(scratch / "expected"));
  }
  if (ran == 0) GTEST_SKIP() << "neither patch nor git is installed";
}

TEST(DiffApplies, AFileLargerThanTheMemoryOfTheRun) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer's shadow memory defeats the data limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "a sanitizer's shadow memory defeats the data limit";
#endif
#endif
  if (!Installed("prlimit") || !Installed("taskset")) GTEST_SKIP() << "needs prlimit and taskset";
  std::string block;
  for (int b = 0; b < 1000; ++b) {
    block += "IF i > " + std::to_string(b) + " THEN\nBEGIN\ni := i - 1; { step }\nEND;\n";
  }
  std::string program = "PROGRAM big;\nVAR i: integer;\nBEGIN\n";
  for (int copy = 0; copy < 700; ++copy) program += block;
  program += "END.\n";
  // A re-indented program of some 50 MB with a line here and there out of
  // place: a small diff. And the program as it was, every line of which
  // changes: one hunk as large as the file.
  std::string sparse = ReindentMemory(program, Settings{}).output;
  ASSERT_GT(sparse.size(), 40u << 20);
  for (std::size_t at = sparse.find("\n  ", 1000); at != std::string::npos;
       at = sparse.find("\n  ", at + 1000000)) {
    sparse.erase(at + 1, 2);
  }
  for (const std::string* source : {&sparse, &program}) {
    SCOPED_TRACE(source == &sparse ? "sparse" : "every line");
    const std::string expected = UnifiedDiff(
        {"big.pas"}, *source, ReindentMemory(*source, Settings{}).output, DiffColor::Never);
    ASSERT_GT(expected.size(), 1000u);
    ScratchDir scratch;
    scratch.Write("big.pas", *source);
    const std::string limit = "--data=" + std::to_string(24 << 20);
    ChildEnd diff = RunIn(scratch.Path(), {"taskset", "-c", "0", "prlimit", limit, NIVELO_BINARY,
                                           "--diff", "big.pas"});
    EXPECT_EQ(diff.exitCode, 1) << diff.err;
    EXPECT_TRUE(diff.out == expected) << diff.out.size() << " bytes of " << expected.size();
    EXPECT_EQ(diff.err, "");
  }
}

}  // namespace
}  // namespace nivelo
