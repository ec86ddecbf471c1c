// Golden command-line cases: the real binary runs in a scratch directory, and
// its standard output, exit code and the files it leaves are compared byte for
// byte with what the case expects.
//
// Each folder under tests/golden/cli is one case:
//   args       the command-line words, one per line; "@DIR@" stands for the
//              scratch directory's absolute path (also in the standard output)
//   args.2 ... further command lines that must give exactly the same results
//   wrapper    optional: words run in front of the binary (prlimit --fsize=N)
//   stdin      optional: the bytes on standard input; without it the input is
//              empty, so the overwrite question meets its end at once
//   files/     optional: the scratch directory's contents before the run,
//              none of them writable by group or others
//   setup      optional: a shell script run in the scratch directory first
//   stdout     the expected standard output
//   stderr     optional: the expected standard error; without it, standard
//              error must stay empty
//   exit-code  the expected exit code
//   expected/  optional: every regular file in the scratch directory after
//              the run; without it, the files of files/ must come out
//              unchanged, and no other file may appear
//
// With NIVELO_UPDATE_GOLDEN=1 the runner writes the actual results of `args`
// into stdout, stderr (only when there is any), exit-code and expected/
// (only when the files changed) instead of comparing them. Read every such
// change before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

namespace fs = std::filesystem;
using namespace nivelo::testing;

// The folder that holds the cases.
fs::path GoldenRoot() {
  return fs::path(NIVELO_SOURCE_DIR) / "tests/golden/cli";
}

// The results of one command line of a case.
struct Results {
  ChildEnd outcome;                          ///< Exit code and output streams.
  std::map<std::string, std::string> files;  ///< The scratch directory afterwards.
};

// The lines of a file, one word each.
std::vector<std::string> ReadWords(const fs::path& path) {
  std::vector<std::string> words;
  std::string bytes = ReadBytes(path);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    words.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// Sets up a fresh scratch directory for `caseDir` and runs `argsFile` in it.
Results RunCase(const fs::path& caseDir, const fs::path& argsFile) {
  ScratchDir scratch;
  fs::path work = scratch / "work";
  fs::create_directories(work);
  if (fs::exists(caseDir / "files")) fs::copy(caseDir / "files", work, fs::copy_options::recursive);
  // Settings files that others may write are not read: a checkout made
  // under a umask of 002 must not turn every case's files into such.
  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      fs::permissions(entry.path(), fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }
  if (fs::exists(caseDir / "setup")) {
    ChildEnd setup = RunChild({"/bin/sh", (caseDir / "setup").string()}, StreamsApart(work));
    EXPECT_EQ(setup.exitCode, 0) << "setup failed: " << setup.err;
  }
  std::vector<std::string> argv;
  if (fs::exists(caseDir / "wrapper")) argv = ReadWords(caseDir / "wrapper");
  argv.push_back(NIVELO_BINARY);
  for (const std::string& word : ReadWords(argsFile)) {
    argv.push_back(ReplaceAll(word, "@DIR@", work.string()));
  }
  fs::path stdinPath = fs::exists(caseDir / "stdin") ? caseDir / "stdin" : fs::path("/dev/null");
  Results results;
  // Standard output into a file, as a wrapper's file-size limit must reach it.
  ChildOptions options = StreamsApart(work, stdinPath);
  options.captureDir = scratch / "capture";
  fs::create_directories(*options.captureDir);
  results.outcome = RunChild(argv, options);
  results.outcome.out = ReplaceAll(results.outcome.out, work.string(), "@DIR@");
  results.outcome.err = ReplaceAll(results.outcome.err, work.string(), "@DIR@");
  results.files = FileTree(work);
  return results;
}

// Bytes made readable for a failure message.
std::string Visible(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      shown += "\\n\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < 32 || c > 126) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// The names of all cases.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  if (!fs::exists(GoldenRoot())) return names;
  for (const auto& entry : fs::directory_iterator(GoldenRoot())) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class CliGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(CliGolden, MatchesExpectedResults) {
  fs::path caseDir = GoldenRoot() / GetParam();
  std::vector<fs::path> argsFiles;
  for (const auto& entry : fs::directory_iterator(caseDir)) {
    std::string name = entry.path().filename().string();
    if (name == "args" || name.rfind("args.", 0) == 0) argsFiles.push_back(entry.path());
  }
  std::sort(argsFiles.begin(), argsFiles.end());
  ASSERT_FALSE(argsFiles.empty()) << "no args in " << caseDir;

  const char* update = std::getenv("NIVELO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    Results actual = RunCase(caseDir, caseDir / "args");
    WriteBytes(caseDir / "stdout", actual.outcome.out);
    if (actual.outcome.err.empty()) {
      fs::remove(caseDir / "stderr");
    } else {
      WriteBytes(caseDir / "stderr", actual.outcome.err);
    }
    WriteBytes(caseDir / "exit-code", std::to_string(actual.outcome.exitCode) + "\n");
    fs::remove_all(caseDir / "expected");
    if (actual.files != FileTree(caseDir / "files")) {
      fs::create_directories(caseDir / "expected");
      for (const auto& [name, bytes] : actual.files) WriteBytes(caseDir / "expected" / name, bytes);
    }
  }

  std::string expectedOut = ReadBytes(caseDir / "stdout");
  std::string expectedErr = ReadBytes(caseDir / "stderr");
  int expectedCode = std::atoi(ReadBytes(caseDir / "exit-code").c_str());
  std::map<std::string, std::string> expectedFiles =
      FileTree(fs::exists(caseDir / "expected") ? caseDir / "expected" : caseDir / "files");
  for (const fs::path& argsFile : argsFiles) {
    SCOPED_TRACE(argsFile.filename().string() + ": " + Visible(ReadBytes(argsFile)));
    Results actual = RunCase(caseDir, argsFile);
    EXPECT_EQ(actual.outcome.exitCode, expectedCode);
    EXPECT_EQ(actual.outcome.out, expectedOut) << "actual:\n"
                                               << Visible(actual.outcome.out) << "expected:\n"
                                               << Visible(expectedOut);
    EXPECT_EQ(actual.outcome.err, expectedErr) << "actual:\n"
                                               << Visible(actual.outcome.err) << "expected:\n"
                                               << Visible(expectedErr);
    for (const auto& [name, bytes] : expectedFiles) {
      auto found = actual.files.find(name);
      if (found == actual.files.end()) {
        ADD_FAILURE() << "missing file " << name;
      } else {
        EXPECT_EQ(found->second, bytes) << name << " actual:\n"
                                        << Visible(found->second) << "expected:\n"
                                        << Visible(bytes);
      }
    }
    for (const auto& [name, bytes] : actual.files) {
      EXPECT_TRUE(expectedFiles.count(name)) << "unexpected file " << name << ":\n"
                                             << Visible(bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliGolden, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A golden folder that is moved or emptied must not pass as no cases at all.
TEST(CliGoldenCases, AreFound) {
  EXPECT_FALSE(CaseNames().empty()) << "no cases under " << GoldenRoot();
}

}  // namespace
}  // namespace nivelo
