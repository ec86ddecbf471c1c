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

void ReplayFolder(const std::string& relative) {
  std::vector<fs::path> files = FilesUnder(fs::path(NIVELO_SOURCE_DIR) / relative);
  ASSERT_FALSE(files.empty()) << "no inputs in " << relative;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Settings settings;
    std::string_view source;
    if (!DecodeFuzzInput(bytes, settings, source)) continue;
    EXPECT_EQ(CheckReindentProperties(source, settings), "") << file.filename();
  }
}

TEST(FuzzReplay, EngineSeedCorpus) { ReplayFolder("fuzz/corpus/engine"); }

TEST(FuzzReplay, EngineFindings) { ReplayFolder("fuzz/regressions/engine"); }

}  // namespace
}  // namespace nivelo
