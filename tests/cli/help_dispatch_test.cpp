// The help request: no words at all, or "?" as the first word, shows the help
// instead of running, whatever follows; nothing is parsed and no file is
// written. Without a terminal the viewer ends by itself.
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace nivelo {
namespace {

using namespace nivelo::testing;

TEST(HelpDispatch, NoWordsOrAQuestionMarkFirstShowTheHelp) {
  const std::vector<std::vector<std::string>> commandLines = {
      {}, {""}, {"?"}, {"", "?"}, {"?", "prog", "/NUMBERS"}, {"?", "missing", "/Q:x", "third"}};
  for (const auto& words : commandLines) {
    SCOPED_TRACE(::testing::PrintToString(words));
    ScratchDir scratch;
    fs::create_directories(scratch / "work");
    scratch.Write("work/prog.zam", "BEGIN END.\r\n");
    std::vector<std::string> argv = {NIVELO_BINARY};
    argv.insert(argv.end(), words.begin(), words.end());
    ChildEnd outcome = RunChild(argv, StreamsApart(scratch / "work"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out.find("NIVELO (v."), std::string::npos) << "no banner: " << outcome.out;
    EXPECT_EQ(outcome.out.find("Parameters:"), std::string::npos) << "nothing parsed";
    EXPECT_EQ(FileTree(scratch / "work").size(), 1u) << "no file written";
  }
}

}  // namespace
}  // namespace nivelo
