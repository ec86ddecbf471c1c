// Replays the stored fuzz inputs, the seed corpus and every past finding,
// through the same decoding and checks as the fuzz target, so that each of
// them stays fixed in every build, not only in the fuzz build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "properties/fuzz_input.h"
#include "properties/invariants.h"
#include "properties/option_checks.h"

namespace nivelo {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Runs `check` on every stored input of a folder of the repository. An
// input that the fuzz target would pass over unread is a broken file here,
// as it no longer shows what it was stored for.
template <typename Check>
void ReplayFolder(const std::string& relative, Check check) {
  std::vector<fs::path> files = FilesUnder(fs::path(NIVELO_SOURCE_DIR) / relative);
  ASSERT_FALSE(files.empty()) << "no inputs in " << relative;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(check(bytes), "") << file.filename();
  }
}

std::string CheckEngineInput(const std::string& bytes) {
  Settings settings;
  std::string_view source;
  if (!DecodeFuzzInput(bytes, settings, source)) return "does not decode: too short for the settings";
  // As the fuzz target: the Free Pascal dialect's stability is the corpus test's.
  const bool stable = settings.dialect != Dialect::ObjFpc;
  std::string problem = CheckReindentProperties(source, settings, stable);
  if (problem.empty()) problem = CheckShortReadsAgree(source, settings);
  if (problem.empty() && (static_cast<unsigned char>(bytes[1]) & 0x30) == 0x30)
    problem = CheckAllOptionSets(source, settings.dialect, stable);
  return problem;
}

TEST(FuzzReplay, EngineSeedCorpus) { ReplayFolder("fuzz/corpus/engine", CheckEngineInput); }

TEST(FuzzReplay, EngineFindings) { ReplayFolder("fuzz/regressions/engine", CheckEngineInput); }

std::string CheckStoredOptionInput(const std::string& bytes) {
  if (!DecodesAsOptionInput(bytes)) return "does not decode: empty or too long";
  return CheckOptionInput(bytes);
}

TEST(FuzzReplay, OptionSeedCorpus) { ReplayFolder("fuzz/corpus/options", CheckStoredOptionInput); }

TEST(FuzzReplay, InputsThatDoNotDecodeFail) {
  EXPECT_NE(CheckEngineInput(""), "");
  EXPECT_NE(CheckEngineInput("\x01"), "");
  EXPECT_EQ(CheckEngineInput(std::string("\x01\x00", 2)), "") << "the settings alone, no source";
  EXPECT_NE(CheckStoredOptionInput(""), "");
  EXPECT_NE(CheckStoredOptionInput(std::string(kMaxOptionInput + 1, 'x')), "");
}

}  // namespace
}  // namespace nivelo
